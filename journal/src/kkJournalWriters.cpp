// The sequence writers and the type names of sequence records.
#include <journal/kkJournalWriters.h>

#include <cstring>

void kkJournalTypeName(const char* registered, char* out, size_t size) {
    if (size == 0)
        return;
    out[0] = '\0';
    if (registered == nullptr)
        return;
    const char* colon = std::strchr(registered, ':');
    const char* from = registered;
    size_t at = 0;
    if (colon != nullptr) {
        // The text after the first ':', its first character (the second ':') made 'K'.
        from = colon + 1;
        if (*from != '\0' && size > 1) {
            out[at++] = 'K';
            ++from;
        }
    }
    while (*from != '\0' && at + 1 < size)
        out[at++] = *from++;
    out[at] = '\0';
}

namespace {

// Opens the record of a number sequence under the type name its registered name gives; false
// (after the abort report, nothing written) for a sequence of another registered name.
bool kkjw_start_number_sequence(kkJournal& record, xobject* sequence) {
    const char* name = sequence->getCipTypeName();
    if (std::strcmp(name, "intseq") == 0)
        record.StartSequence("xintsequence", nullptr);
    else if (std::strcmp(name, "realseq") == 0)
        record.StartSequence("xrealsequence", nullptr);
    else {
        _btkAbort(nullptr, "kkJournal", 422);
        return false;
    }
    return true;
}

template <class S>
kkJournal& kkjw_number_sequence(kkJournal& record, S* sequence) {
    if (!kkJournal::IsRecording())
        return record;
    if (sequence == nullptr)
        return record << static_cast<const char*>(nullptr);
    if (!kkjw_start_number_sequence(record, sequence))
        return record;
    int count = sequence->GetCount();
    for (int i = 0; i < count; ++i)
        record << sequence->Get(i);
    record.EndSequence();
    return record;
}

} // namespace

kkJournal& JournalNumberSequence(kkJournal& record, xrealsequence* sequence) {
    return kkjw_number_sequence(record, sequence);
}

kkJournal& JournalNumberSequence(kkJournal& record, xintsequence* sequence) {
    return kkjw_number_sequence(record, sequence);
}

kkJournal& JournalStringSequence(kkJournal& record, xstringsequence* sequence) {
    if (!kkJournal::IsRecording())
        return record;
    if (sequence == nullptr)
        return record << static_cast<const char*>(nullptr);
    if (std::strcmp(sequence->getCipTypeName(), "stringseq") != 0) {
        _btkAbort(nullptr, "kkJournal", 335);
        return record;
    }
    record.StartSequence("xstringsequence", nullptr);
    int count = sequence->GetCount();
    for (int i = 0; i < count; ++i) {
        xstring element = sequence->Get(i); // destroyed once written
        record << (element.isNull() ? static_cast<const char*>(nullptr) : element.c_str());
    }
    record.EndSequence();
    return record;
}
