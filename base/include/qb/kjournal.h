// The journal record of one interface call, the journaling switch and the internal-error abort.
//
// A record collects the text of one call in parts: the arguments (after In()), the result
// (after Return()), an escaping exception (after Exception()), and output and comment text.
// While a journal is being written (IsRecording) the record's destructor writes the call as one
// line to the journal stream:
//   name(arguments)[ -> result][ ! exception][ : output][ # comment]
// docs/journal-format.md describes the text of every value.
//
// A record collects its text while the journal records, and in a process that never asked for
// journaling (where a record serves only to read its own text back); in a journaling process
// whose journal is stopped or paused, a record opened meanwhile collects nothing, so that the
// journaled calls cost little while nothing is written.
//
// Separators. Values written into a part are separated by commas, through PutComma and one
// separator counter per record: an odd counter means no value has been written yet at the
// current level (no comma due), an even one that a comma comes before the next value. Each
// part starts at 1; a list opens at the next odd value (StartSequence) and closing it returns
// to the even value of the level around it (EndSequence).
#pragma once
#include <stdint.h>

#include <string>

#include <qb/KBase_enums.h>
#include <qb/KCStream.h>
#include <qb/export.h>
#include <qb/kfwd.h>
#include <qb/kjournal_tables.h>
#include <qb/xany.h>
#include <qb/xobject.h>

struct sld_part;

QB_BEGIN_C
// Reports an internal error through the base library's report (message, source file and line;
// each may be null) and returns: the caller goes on with a fallback value.
QB_API void _btkAbort(const char* message, const char* file, int32_t line);
// 1 once journaling has been asked for in this process (kkJournal::Start or
// KSetQuarnelJournaling), else 0.
QB_API int32_t KGetQuarnelJournaling(void);
// Asks for journaling (non-zero) or withdraws the request (0) without starting a journal, so that
// a host can choose before the library's first root call; answers the previous value (0 or 1).
// kkJournal::Start still asks for it whatever was set here.
QB_API int32_t KSetQuarnelJournaling(int32_t on);
// Told by the library when its environment (and with it the session) is first created; meant
// to come once per process. Answers the number of calls so far; a repeated call is reported.
QB_API int32_t NotifySessionCreated(void);
QB_END_C

class QB_API kkJournal {
public:
    // The part being written, as GetArgType answers it.
    enum ArgType : int32_t {
        ARG_NONE = 0,      // the call's name only, before In()
        ARG_INPUT = 1,     // the arguments
        ARG_RETURN = 3,    // the result
        ARG_EXCEPTION = 4, // an escaping exception
    };

    // Opens the record of the call `method` on `self` (which the record does not keep) or of the
    // free call `name`; a null name is recorded as "?".
    kkJournal(const char* method, xobject* self);
    explicit kkJournal(const char* name);
    // Closes the record: while recording, its line goes to the journal stream.
    ~kkJournal();
    kkJournal(const kkJournal&) = delete;
    kkJournal& operator=(const kkJournal&) = delete;

    // Switch the part written; each part starts with no value.
    kkJournal& In();
    kkJournal& Return();
    kkJournal& Exception();
    ArgType GetArgType() const { return arg_type_; }

    // Writes "," into the part being written when a value came before at the current level.
    void PutComma();

    // Each writes one value, after PutComma, into the part being written.
    kkJournal& operator<<(int32_t value);
    kkJournal& operator<<(unsigned char value);
    kkJournal& operator<<(double value);
    kkJournal& operator<<(const char* text); // quoted; null is written as null
    kkJournal& operator<<(const xany& value);
    kkJournal& operator<<(xstring text) {
        return *this << (text.isNull() ? static_cast<const char*>(nullptr) : text.c_str());
    }
    // Objects by name: the registered type name, and "#" with the object's journal number when
    // it has an implementation part (implementation objects and journal proxies); null as null.
    kkJournal& operator<<(KCommon* object);
    kkJournal& operator<<(KCCommon* object);
    kkJournal& operator<<(KXException* object);
    kkJournal& operator<<(xobject* object);
    // A kernel part record by its address, "0x" and lower-case hexadecimal; null as null.
    kkJournal& operator<<(sld_part* part);
    // Value objects by value: Name(data,...); null as null.
#define QB_JOURNAL_DECLARE_VALUE(Name) kkJournal& operator<<(Name* value);
    QB_JOURNAL_VALUE_CLASSES(QB_JOURNAL_DECLARE_VALUE)
#undef QB_JOURNAL_DECLARE_VALUE
    // The base library's enumerations: Name(number).
#define QB_JOURNAL_DECLARE_ENUM(Name) kkJournal& operator<<(Name value);
    QB_JOURNAL_ENUMS(QB_JOURNAL_DECLARE_ENUM)
#undef QB_JOURNAL_DECLARE_ENUM

    // Lists: "sequence<" list type [ "," element type ] ">(" elements ")".
    void StartSequence(const char* list_type, const char* element_type) {
        PutComma();
        if (!collect_) {
            ++separators_;
            return;
        }
        PutSeparator("sequence<");
        PutSeparator(list_type);
        if (element_type != nullptr) {
            PutSeparator(",");
            PutSeparator(element_type);
        }
        PutSeparator(">(");
        ++separators_;
    }
    void EndSequence() {
        if (collect_)
            PutSeparator(")");
        --separators_;
        if (separators_ > 0 && separators_ % 2 == 1)
            --separators_;
    }

    // The parts' text so far.
    const std::string& InputText() const {
        return input_;
    }
    const std::string& OutputText() const {
        return output_;
    }
    const std::string& ReturnText() const {
        return retval_;
    }
    const std::string& ExceptionText() const {
        return exception_;
    }
    const std::string& CommentText() const {
        return comment_;
    }
    int32_t GetSeparatorCount() const {
        return separators_;
    }
    // Whether this record collects text (see above).
    bool IsCollecting() const {
        return collect_;
    }

    // True while a journal is being written: started and not paused.
    static bool IsRecording();
    // Asks for journaling and starts writing the journal to `stream`. False (and nothing
    // changes) for a null stream or while a journal is already started, paused or not.
    static bool Start(xrchandle<KCStream> stream);
    // Stops writing the journal, paused or not, and gives the stream up (closing it is the
    // caller's). False when no journal was started.
    static bool Stop();
    // Pauses a started journal: records closed meanwhile are not written, and the stream stays
    // held. False when no journal was started or it is paused already.
    static bool Pause();
    // Writes the paused journal again from the next record on. False when it was not paused.
    static bool Resume();

private:
    // The journal writers of the interface layer reach the members below through this class.
    friend struct kkJournalWriter;

    void AddInput(const char* text) {
        PutComma();
        if (collect_)
            input_ += text;
    }
    void AddOutput(const char* text) {
        if (collect_)
            output_ += text;
    }
    void AddRetval(const char* text) {
        PutComma();
        if (collect_)
            retval_ += text;
    }
    void AddComment(const char* text) {
        if (collect_)
            comment_ += text;
    }
    void PutSeparator(const char* text) {
        if (arg_type_ == ARG_INPUT)
            input_ += text;
        else if (arg_type_ == ARG_RETURN)
            retval_ += text;
        else
            _btkAbort(nullptr, "kkJournal", 175);
    }
    // Appends one complete value to the part being written, after PutComma.
    void PutStandard(const char* text);
    // The part being written; null (after an abort report) when there is none.
    std::string* CurrentPart();
    // PutComma, then the part to append one value to; null when the record collects nothing.
    std::string* BeginValue();
    void SwitchTo(ArgType type);

    bool collect_ = true;
    std::string name_;
    ArgType arg_type_ = ARG_NONE;
    int32_t separators_ = 1;
    std::string input_;
    std::string output_;
    std::string retval_;
    std::string exception_;
    std::string comment_;
};
