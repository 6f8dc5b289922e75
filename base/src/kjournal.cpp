// The journal record of one interface call, the journaling switch and the internal-error abort.
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <qb/kjournal.h>
#include <qb/report.h>

#include <charconv>
#include <limits>

namespace {

// Process-wide journaling state. The interface layer is single-threaded, as are these.
struct journal_state {
    bool asked = false;         // journaling was asked for at least once
    xrchandle<KCStream> stream; // the journal started; empty when none
    bool paused = false;        // a started journal whose records are not written meanwhile
    int32_t sessions_notified = 0;
};

// Destroyed at exit, which gives up a journal stream still held and so closes its file.
journal_state& state() {
    static journal_state s;
    return s;
}

void append_number(std::string& out, double value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void append_number(std::string& out, int32_t value) {
    char text[16];
    auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// Text between double quotes, with the quote and the backslash escaped and the control
// characters that would break the record's line written as escapes.
void append_quoted(std::string& out, const char* text) {
    out += '"';
    for (const char* p = text; *p != '\0'; ++p) {
        switch (*p) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += *p;
        }
    }
    out += '"';
}

// Writes `line` to the journal stream. A failing client stream is reported, never let out of
// the record's destructor.
void write_line(KCStream* stream, std::string& line) {
    if (line.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        dbg_err_crash("kkJournal", "a record is too long to write");
        return;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(line.data());
    int32_t size = static_cast<int32_t>(line.size());
    try {
        xrchandle<KByteBuffer> buffer = kkBaseCommonFuncs::CreateByteBuffer(bytes, size, size);
        if (stream->Write(buffer) == 0)
            dbg_err_crash("kkJournal", "the journal stream refused a record");
    } catch (xthrowable* thrown) {
        xrcunihandle<xthrowable> held(thrown);
        xrcunirelease(thrown);
        dbg_err_crash("kkJournal", "the journal stream raised %s while a record was written",
                      held->getCipTypeName());
    } catch (...) {
        dbg_err_crash("kkJournal", "the journal stream failed while a record was written");
    }
}

} // namespace

void _btkAbort(const char* message, const char* file, int32_t line) {
    dbg_err_crash("_btkAbort", "internal error%s%s at %s line %d", message != nullptr ? ": " : "",
                  message != nullptr ? message : "", file != nullptr ? file : "?",
                  static_cast<int>(line));
}

int32_t KGetQuarnelJournaling(void) {
    return state().asked ? 1 : 0;
}

int32_t KSetQuarnelJournaling(int32_t on) {
    int32_t previous = state().asked ? 1 : 0;
    state().asked = on != 0;
    return previous;
}

int32_t NotifySessionCreated(void) {
    int32_t calls = ++state().sessions_notified;
    if (calls > 1)
        dbg_err_crash("NotifySessionCreated", "session created again (call %d)",
                      static_cast<int>(calls));
    return calls;
}

kkJournal::kkJournal(const char* method, xobject* self) : name_(method != nullptr ? method : "?") {
    if (self != nullptr) {
        const char* type = self->getCipTypeName();
        if (type != nullptr && *type != '\0')
            name_ = std::string(type) + "." + name_;
    }
}

kkJournal::kkJournal(const char* name) : name_(name != nullptr ? name : "?") {}

kkJournal::~kkJournal() {
    if (!IsRecording())
        return;
    KCStream* stream = state().stream.GetPtr();
    std::string line = name_ + "(" + input_ + ")";
    if (!retval_.empty())
        line += " -> " + retval_;
    if (!exception_.empty())
        line += " ! " + exception_;
    if (!output_.empty())
        line += " : " + output_;
    if (!comment_.empty())
        line += " # " + comment_;
    line += '\n';
    // Held for the write: a record written by the stream itself must not lose it meanwhile.
    xrchandle<KCStream> held(stream);
    write_line(stream, line);
}

void kkJournal::SwitchTo(ArgType type) {
    arg_type_ = type;
    separators_ = 1;
}

kkJournal& kkJournal::In() {
    SwitchTo(ARG_INPUT);
    return *this;
}

kkJournal& kkJournal::Return() {
    SwitchTo(ARG_RETURN);
    return *this;
}

kkJournal& kkJournal::Exception() {
    SwitchTo(ARG_EXCEPTION);
    return *this;
}

std::string* kkJournal::CurrentPart() {
    switch (arg_type_) {
    case ARG_INPUT:
        return &input_;
    case ARG_RETURN:
        return &retval_;
    case ARG_EXCEPTION:
        return &exception_;
    default:
        _btkAbort("a value written outside an argument, result or exception part", "kkJournal",
                  __LINE__);
        return nullptr;
    }
}

void kkJournal::PutComma() {
    std::string* part = CurrentPart();
    if (part == nullptr)
        return;
    if (separators_ % 2 != 0)
        ++separators_;
    else
        *part += ',';
}

void kkJournal::PutStandard(const char* text) {
    PutComma();
    if (std::string* part = CurrentPart())
        *part += text != nullptr ? text : "null";
}

kkJournal& kkJournal::operator<<(int32_t value) {
    std::string text;
    append_number(text, value);
    PutStandard(text.c_str());
    return *this;
}

kkJournal& kkJournal::operator<<(unsigned char value) {
    std::string text;
    append_number(text, static_cast<int32_t>(value));
    PutStandard(text.c_str());
    return *this;
}

kkJournal& kkJournal::operator<<(double value) {
    std::string text;
    append_number(text, value);
    PutStandard(text.c_str());
    return *this;
}

kkJournal& kkJournal::operator<<(const char* text) {
    if (text == nullptr) {
        PutStandard(nullptr);
        return *this;
    }
    std::string quoted;
    append_quoted(quoted, text);
    PutStandard(quoted.c_str());
    return *this;
}

// The reserved values are written by name, so that a reader tells them from numbers.
kkJournal& kkJournal::operator<<(const xany& value) {
    std::string text;
    switch (value.getKind()) {
    case xany::XANY_UNSET:
        text = "unset";
        break;
    case xany::XANY_NULL:
        text = "null";
        break;
    case xany::XANY_INT:
    case xany::XANY_INT2:
        append_number(text, value.getInt());
        break;
    case xany::XANY_BOOL:
        text = value.getBool() != 0 ? "true" : "false";
        break;
    case xany::XANY_REAL:
        append_number(text, value.getReal());
        break;
    case xany::XANY_STRING:
        append_quoted(text, value.getString().c_str());
        break;
    case xany::XANY_OBJECT: {
        xobject* object = value.getObject();
        text = object != nullptr ? object->getCipTypeName() : "null";
        break;
    }
    }
    PutStandard(text.c_str());
    return *this;
}

bool kkJournal::IsRecording() {
    return !state().stream.IsNull() && !state().paused;
}

bool kkJournal::Start(xrchandle<KCStream> stream) {
    if (stream.IsNull() || !state().stream.IsNull())
        return false;
    state().asked = true;
    state().stream = stream;
    state().paused = false;
    return true;
}

bool kkJournal::Stop() {
    if (state().stream.IsNull())
        return false;
    state().stream = nullptr;
    state().paused = false;
    return true;
}

bool kkJournal::Pause() {
    if (state().stream.IsNull() || state().paused)
        return false;
    state().paused = true;
    return true;
}

bool kkJournal::Resume() {
    if (!state().paused)
        return false;
    state().paused = false;
    return true;
}
