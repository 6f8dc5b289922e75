// The journal text of this library's enumerations and of a client's user data.
#include <journal/kkJournalEnums.h>
#include <journal/kkJournalWriter.h>

#include <charconv>
#include <cstring>

template <class E>
const char* JournalEnumValue<E>::Format() {
    char* out = text_;
    char* end = text_ + sizeof text_ - 1;
    size_t length = std::strlen(type_name_);
    if (length > static_cast<size_t>(end - out) - 14)
        length = static_cast<size_t>(end - out) - 14; // never: the tables' names are short
    std::memcpy(out, type_name_, length);
    out += length;
    *out++ = '(';
    out = std::to_chars(out, end, static_cast<int32_t>(value_)).ptr;
    *out++ = ')';
    *out = '\0';
    return text_;
}

// The recording test comes first: without a recording journal a value costs one call.
#define KK_JOURNAL_DEFINE_ENUM_WRITER(E)                                                           \
    template class JournalEnumValue<E>;                                                            \
    kkJournal& operator<<(kkJournal& journal, E value) {                                           \
        if (!kkJournal::IsRecording())                                                             \
            return journal;                                                                        \
        JournalEnumValue<E> text(value);                                                           \
        kkJournalWriter::PutStandard(journal, text.GetText());                                     \
        return journal;                                                                            \
    }
QUARNEL_JOURNAL_ENUMS(KK_JOURNAL_DEFINE_ENUM_WRITER)
#undef KK_JOURNAL_DEFINE_ENUM_WRITER

kkJournal& operator<<(kkJournal& journal, KCUserData* data) {
    if (!kkJournal::IsRecording() || data == nullptr)
        return journal;
    // The whole address: a 64-bit address is not cut to 32 bits.
    char text[24] = "0x";
    char* end =
        std::to_chars(text + 2, text + sizeof text - 1, reinterpret_cast<uintptr_t>(data), 16).ptr;
    *end = '\0';
    if (journal.GetArgType() == kkJournal::ARG_RETURN)
        kkJournalWriter::AddRetval(journal, text);
    else
        kkJournalWriter::AddInput(journal, text);
    return journal;
}
