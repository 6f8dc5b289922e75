// The journal record of one interface call, the journaling switch and the internal-error abort.
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <qb/kimpl.h>
#include <qb/kjournal.h>
#include <qb/kwrap.h>
#include <qb/report.h>

#include <qb/KBox3D.h>
#include <qb/KBoxUV.h>
#include <qb/KColorRGB.h>
#include <qb/KCsys.h>
#include <qb/KCurveEvalData.h>
#include <qb/KFacetVertex.h>
#include <qb/KFacetdata.h>
#include <qb/KMatrix3D.h>
#include <qb/KPoint3D.h>
#include <qb/KPointUV.h>
#include <qb/KRay.h>
#include <qb/KSingularity.h>
#include <qb/KSurfaceEvalData.h>
#include <qb/KVector3D.h>
#include <qb/KVectorUV.h>

#include <charconv>
#include <cstring>
#include <limits>

namespace {

// Process-wide journaling state. The interface layer is single-threaded, as are these.
struct journal_state {
    bool asked = false;         // journaling was asked for at least once
    xrchandle<KCStream> stream; // the journal started; empty when none
    bool paused = false;        // a started journal whose records are not written meanwhile
    bool writing = false;       // a record's line is being written (its stream's own calls
                                // are not recorded)
    int32_t sessions_notified = 0;
    int32_t epoch = 0;   // journals started so far; the objects' numbers belong to one
    int32_t next_id = 0; // the last object number given in the current journal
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

void append_number(std::string& out, unsigned char value) {
    append_number(out, static_cast<int32_t>(value));
}

void append_hex(std::string& out, uintptr_t value) {
    char text[2 + 2 * sizeof value];
    auto result = std::to_chars(text, text + sizeof text, value, 16);
    out += "0x";
    out.append(text, result.ptr);
}

// Text between double quotes. The quote and the backslash are escaped, and so is every control
// character, so that a record stays one line: \n, \r and \t by letter, the others as \x and
// exactly two hexadecimal digits. Other bytes (UTF-8 text included) are written as they are.
void append_quoted(std::string& out, const char* text) {
    static const char digits[] = "0123456789abcdef";
    out += '"';
    for (const char* p = text; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        switch (c) {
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
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += digits[c >> 4];
                out += digits[c & 0xf];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// An object by name: its registered type name and, when it has an implementation part, "#" and
// its number in the current journal.
void append_object(std::string& out, xobject* object) {
    if (object == nullptr) {
        out += "null";
        return;
    }
    out += object->getCipTypeName();
    if (kkImplPart* part = kkImplPartOf(object)) {
        out += '#';
        append_number(out, part->kkJournalId());
    }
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

kkJournal::kkJournal(const char* method, xobject* self)
    : collect_(IsRecording() || !state().asked) {
    if (!collect_)
        return;
    if (self != nullptr) {
        append_object(name_, self);
        name_ += '.';
    }
    name_ += method != nullptr ? method : "?";
}

kkJournal::kkJournal(const char* name) : collect_(IsRecording() || !state().asked) {
    if (collect_)
        name_ = name != nullptr ? name : "?";
}

kkJournal::~kkJournal() {
    if (!collect_ || !IsRecording())
        return;
    KCStream* stream = state().stream.GetPtr();
    std::string line;
    line.reserve(name_.size() + input_.size() + retval_.size() + exception_.size() + 16);
    line += name_;
    line += '(';
    line += input_;
    line += ')';
    if (!retval_.empty()) {
        line += " -> ";
        line += retval_;
    }
    if (!exception_.empty()) {
        line += " ! ";
        line += exception_;
    }
    if (!output_.empty()) {
        line += " : ";
        line += output_;
    }
    if (!comment_.empty()) {
        line += " # ";
        line += comment_;
    }
    line += '\n';
    // Held for the write: a record written by the stream itself must not lose it meanwhile.
    xrchandle<KCStream> held(stream);
    state().writing = true;
    write_line(stream, line);
    state().writing = false;
}

// Room for the usual call is taken once per part, so that writing its values allocates nothing
// value by value.
constexpr size_t journal_part_room = 256;

void kkJournal::SwitchTo(ArgType type) {
    arg_type_ = type;
    separators_ = 1;
    if (!collect_)
        return;
    if (std::string* part = CurrentPart())
        part->reserve(journal_part_room);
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
    if (separators_ % 2 != 0) {
        ++separators_;
        return;
    }
    if (!collect_)
        return;
    if (std::string* part = CurrentPart())
        *part += ',';
}

std::string* kkJournal::BeginValue() {
    PutComma();
    return collect_ ? CurrentPart() : nullptr;
}

void kkJournal::PutStandard(const char* text) {
    if (std::string* part = BeginValue())
        *part += text != nullptr ? text : "null";
}

kkJournal& kkJournal::operator<<(int32_t value) {
    if (std::string* part = BeginValue())
        append_number(*part, value);
    return *this;
}

kkJournal& kkJournal::operator<<(unsigned char value) {
    if (std::string* part = BeginValue())
        append_number(*part, value);
    return *this;
}

kkJournal& kkJournal::operator<<(double value) {
    if (std::string* part = BeginValue())
        append_number(*part, value);
    return *this;
}

kkJournal& kkJournal::operator<<(const char* text) {
    if (std::string* part = BeginValue()) {
        if (text == nullptr)
            *part += "null";
        else
            append_quoted(*part, text);
    }
    return *this;
}

// The reserved values are written by name, so that a reader tells them from numbers.
kkJournal& kkJournal::operator<<(const xany& value) {
    std::string* part = BeginValue();
    if (part == nullptr)
        return *this;
    std::string& text = *part;
    switch (value.getKind()) {
    case xany::XANY_UNSET:
        text += "unset";
        break;
    case xany::XANY_NULL:
        text += "null";
        break;
    case xany::XANY_INT:
    case xany::XANY_INT2:
        append_number(text, value.getInt());
        break;
    case xany::XANY_BOOL:
        text += value.getBool() != 0 ? "true" : "false";
        break;
    case xany::XANY_REAL:
        append_number(text, value.getReal());
        break;
    case xany::XANY_STRING:
        append_quoted(text, value.getString().c_str());
        break;
    case xany::XANY_OBJECT:
        append_object(text, value.getObject());
        break;
    }
    return *this;
}

kkJournal& kkJournal::operator<<(KCommon* object) {
    return *this << static_cast<xobject*>(object);
}

kkJournal& kkJournal::operator<<(KCCommon* object) {
    return *this << static_cast<xobject*>(object);
}

kkJournal& kkJournal::operator<<(KXException* object) {
    return *this << static_cast<xobject*>(object);
}

kkJournal& kkJournal::operator<<(xobject* object) {
    if (std::string* part = BeginValue())
        append_object(*part, object);
    return *this;
}

kkJournal& kkJournal::operator<<(sld_part* record) {
    if (std::string* part = BeginValue()) {
        if (record == nullptr)
            *part += "null";
        else
            append_hex(*part, reinterpret_cast<uintptr_t>(record));
    }
    return *this;
}

#define QB_JOURNAL_VALUE_FIELD(member)                                                             \
    if (!first)                                                                                    \
        *part += ',';                                                                              \
    first = false;                                                                                 \
    append_number(*part, value->member);
#define QB_JOURNAL_DEFINE_VALUE(Name)                                                              \
    kkJournal& kkJournal::operator<<(Name* value) {                                                \
        std::string* part = BeginValue();                                                          \
        if (part == nullptr)                                                                       \
            return *this;                                                                          \
        if (value == nullptr) {                                                                    \
            *part += "null";                                                                       \
            return *this;                                                                          \
        }                                                                                          \
        *part += #Name "(";                                                                        \
        bool first = true;                                                                         \
        QB_JOURNAL_FIELDS_##Name(QB_JOURNAL_VALUE_FIELD)* part += ')';                             \
        return *this;                                                                              \
    }
QB_JOURNAL_VALUE_CLASSES(QB_JOURNAL_DEFINE_VALUE)
#undef QB_JOURNAL_DEFINE_VALUE
#undef QB_JOURNAL_VALUE_FIELD

#define QB_JOURNAL_DEFINE_ENUM(Name)                                                               \
    kkJournal& kkJournal::operator<<(Name value) {                                                 \
        if (std::string* part = BeginValue()) {                                                    \
            *part += #Name "(";                                                                    \
            append_number(*part, static_cast<int32_t>(value));                                     \
            *part += ')';                                                                          \
        }                                                                                          \
        return *this;                                                                              \
    }
QB_JOURNAL_ENUMS(QB_JOURNAL_DEFINE_ENUM)
#undef QB_JOURNAL_DEFINE_ENUM

int32_t kkImplPart::kkJournalId() {
    journal_state& s = state();
    if (journal_id_ == 0 || journal_epoch_ != s.epoch) {
        journal_epoch_ = s.epoch;
        journal_id_ = ++s.next_id;
    }
    return journal_id_;
}

bool kkJournal::IsRecording() {
    const journal_state& s = state();
    return !s.stream.IsNull() && !s.paused && !s.writing;
}

bool kkJournal::Start(xrchandle<KCStream> stream) {
    if (stream.IsNull() || !state().stream.IsNull())
        return false;
    state().asked = true;
    state().stream = stream;
    state().paused = false;
    ++state().epoch;
    state().next_id = 0;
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
