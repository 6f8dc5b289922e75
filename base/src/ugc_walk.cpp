// The record walker of the model-file engine: writes the fields of a record by its schema entry
// as self-describing stored values, and reads them back by field name, so that fields a reader
// does not list are passed over and fields a file lacks keep their defaults.
//
// One stored item (a top record or a section) is a table of the field names it uses followed by
// one value. A value is a form byte and its payload; a record is a run of fields (name number,
// length, value) closed by a zero name number. docs/model-file-format.md has the details.
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <charconv>
#include <cstring>
#include <unordered_map>

#include "ugc_internal.h"

static_assert(sizeof(void*) == 8, "record pointers are stored as 64-bit values");

namespace ugc_walk_detail {

using namespace ugc_eng;

// ---- Shapes ---------------------------------------------------------------------------------

// How a field lies in memory, told from its kind word and member list.
enum Shape {
    SH_SKIP,          // declared only, or an include without its list: nothing stored
    SH_VALUE,         // one value of the element type
    SH_INLINE_ARRAY,  // fixed or per-file array of values inside the record
    SH_TEXT_INLINE,   // wide text of dim1 characters inside the record
    SH_TEXT_PTR,      // pointer to a wide text
    SH_TEXTS_FIXED,   // dim1 wide texts of dim2 characters inside the record
    SH_TEXTS_XAR,     // growable array of pointers to wide texts
    SH_XAR_VALUES,    // growable array of values (dim2 per element)
    SH_HAR_VALUES,    // huge array of values
    SH_COUNTED,       // growable array whose stored count a sibling field holds
    SH_EMBED,         // sub-record inside the record (kind 0 with members, include)
    SH_PTR_REC,       // pointer to a sub-record
    SH_CHOICE_INLINE, // one of the alternatives, inside the record
    SH_CHOICE_PTR,    // pointer to one of the alternatives
    SH_CHAIN,         // chained list of records (or of alternatives)
    SH_XAR_RECS,      // growable array of sub-records
    SH_XAR_PTRS,      // growable array of pointers to sub-records
    SH_HAR_RECS,      // huge array of sub-records
    SH_HAR_PTRS,      // huge array of pointers to sub-records
    SH_BAD,           // a kind word the engine cannot store
};

int32_t elem_bytes(int32_t type) {
    switch (type) {
    case UGC_K_INT32:
        return 4;
    case UGC_K_DOUBLE:
        return 8;
    case UGC_K_INT16:
        return 2;
    case UGC_K_INT8:
        return 1;
    case UGC_K_WCHAR:
        return 2;
    case UGC_K_RECPTR:
        return 8;
    default:
        return 0;
    }
}

Shape shape_of(const ugc_dd_entry& e) {
    const int32_t k = e.kind;
    const int32_t t = k & UGC_K_TYPE_MASK;
    const bool ptr = (k & UGC_K_PTR) != 0;
    const bool xar = (k & UGC_K_XAR) != 0;
    const bool har = (k & UGC_K_HUGE) != 0;
    const bool recs = e.members != nullptr && e.member_count > 0;
    const int32_t bytes = elem_bytes(t);
    if (k & UGC_K_INCLUDE)
        return recs ? SH_EMBED : SH_SKIP;
    if ((k & UGC_K_CHAINED) && !xar && !har)
        return ptr && recs ? SH_CHAIN : SH_BAD;
    if (k & UGC_K_CHOICE) {
        if (xar || har || !recs)
            return SH_BAD;
        return ptr ? SH_CHOICE_PTR : SH_CHOICE_INLINE;
    }
    if (xar || har) {
        if (recs)
            return ptr ? (xar ? SH_XAR_PTRS : SH_HAR_PTRS) : (xar ? SH_XAR_RECS : SH_HAR_RECS);
        if (t == UGC_K_WCHAR && ptr && xar)
            return SH_TEXTS_XAR;
        if (bytes > 0 && !ptr)
            return xar ? SH_XAR_VALUES : SH_HAR_VALUES;
        return SH_BAD;
    }
    if (ptr) {
        if (recs)
            return SH_PTR_REC;
        if (t == UGC_K_WCHAR)
            return SH_TEXT_PTR;
        return t == 0 || t == UGC_K_RUNTIME_LINK ? SH_SKIP : SH_BAD;
    }
    if (k & UGC_K_COUNTED)
        return bytes > 0 ? SH_COUNTED : SH_BAD;
    if (k & UGC_K_FIXED) {
        if (t == UGC_K_WCHAR)
            return SH_TEXTS_FIXED;
        return bytes > 0 && !recs ? SH_INLINE_ARRAY : SH_BAD;
    }
    if (k & UGC_K_FILE_LEN)
        return bytes > 0 ? SH_INLINE_ARRAY : SH_BAD;
    if (recs)
        return SH_EMBED;
    if (t == UGC_K_WCHAR)
        return SH_TEXT_INLINE;
    if (t == 0)
        return SH_SKIP;
    return bytes > 0 ? SH_VALUE : SH_BAD;
}

int32_t dim_or_one(int32_t d) {
    return d > 0 ? d : 1;
}

// Number of values of an array inside the record.
int64_t inline_count(const ugc_dd_entry& e) {
    if (e.dim1 <= 0)
        return 0;
    if (e.kind & UGC_K_FIXED)
        return int64_t{e.dim1} * dim_or_one(e.dim2) * dim_or_one(e.dim3);
    return e.dim1;
}

const char* name_of(const ugc_dd_entry* e) {
    return e != nullptr && e->name != nullptr ? e->name : "(unnamed)";
}

// Where a field's data lies: its external place, or its place in the record.
void* place_of(const ugc_dd_entry& m, void* record) {
    if (m.kind & UGC_K_EXTERNAL)
        return m.ext_addr;
    return record != nullptr ? static_cast<char*>(record) + m.mem_offset : nullptr;
}

// The member of `members` that links one element of the chain `chain` to the next: a chained
// field over the same record list.
const ugc_dd_entry* next_member(const ugc_dd_entry& element, const ugc_dd_entry& chain) {
    for (int32_t i = 0; i < element.member_count; ++i) {
        const ugc_dd_entry& m = element.members[i];
        if ((m.kind & UGC_K_CHAINED) && m.members == chain.members && !(m.kind & UGC_K_XAR))
            return &m;
    }
    return nullptr;
}

size_t wide_length(const char16_t* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

// ---- Writer ---------------------------------------------------------------------------------

struct Writer {
    explicit Writer(ugc_file* f) : file(f) {}
    ugc_file* file;
    std::vector<uint8_t> bytes;
    std::unordered_map<std::string, uint32_t> name_index;
    std::vector<std::string> names;
    int depth = 0;
    bool comment_ok = false;

    void u8(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void varint(uint64_t v) {
        while (v >= 0x80) {
            bytes.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        bytes.push_back(static_cast<uint8_t>(v));
    }
    void raw(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    void name_ref(const char* name) {
        auto [it, added] = name_index.emplace(name, static_cast<uint32_t>(names.size() + 1));
        if (added)
            names.emplace_back(name);
        varint(it->second);
    }
    size_t reserve32() {
        size_t at = bytes.size();
        u32(0);
        return at;
    }
    bool patch32(size_t at, size_t value) {
        if (value > UINT32_MAX)
            return false;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return true;
    }
};

int write_fields(Writer& w, ugc_dd_entry* entry, void* record, const ugc_dd_entry* skip);

int run_write_callback(Writer& w, ugc_record_fn fn, void* record, ugc_dd_entry* entry,
                       const char* which) {
    if (fn == nullptr)
        return UGC_OK;
    const bool was = w.comment_ok;
    w.comment_ok = true;
    const int rc = fn(record, entry, w.file);
    w.comment_ok = was;
    if (rc != 0) {
        dbg_err_crash("ugc_writestruct", "%s of \"%s\" answered %d", which, name_of(entry), rc);
        return UGC_E_CALLBACK;
    }
    return UGC_OK;
}

void put_values(Writer& w, int32_t type, uint64_t count, const void* data) {
    w.u8(FORM_VALUES);
    w.u8(static_cast<uint8_t>(type));
    w.u32(static_cast<uint32_t>(count));
    if (count > 0)
        w.raw(data, count * static_cast<uint64_t>(elem_bytes(type)));
}

// A record as one value: FORM_RECORD and its fields.
int put_record(Writer& w, ugc_dd_entry* entry, void* record, const ugc_dd_entry* skip = nullptr) {
    w.u8(FORM_RECORD);
    return write_fields(w, entry, record, skip);
}

int put_choice(Writer& w, ugc_dd_entry* alt, void* record, const ugc_dd_entry* skip = nullptr) {
    w.u8(FORM_CHOICE);
    const char* name = name_of(alt);
    const size_t n = std::strlen(name);
    w.varint(n);
    w.raw(name, n);
    return write_fields(w, alt, record, skip);
}

int put_texts(Writer& w, int64_t count, const char16_t* const* texts, const char16_t* inline_base,
              int32_t inline_len) {
    w.u8(FORM_TEXTS);
    w.u32(static_cast<uint32_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const char16_t* text =
            texts != nullptr ? texts[i] : inline_base + i * static_cast<int64_t>(inline_len);
        if (text == nullptr) {
            w.u8(0);
            continue;
        }
        const size_t n =
            texts != nullptr ? wide_length(text, SIZE_MAX) : wide_length(text, inline_len);
        w.u8(1);
        w.u32(static_cast<uint32_t>(n));
        w.raw(text, n * 2);
    }
    return UGC_OK;
}

// The count that a counted array's sibling field holds, or -1 when it cannot be found.
int64_t counted_value(const ugc_dd_entry* parent, const ugc_dd_entry& field, void* record) {
    if (parent == nullptr || field.count_field == nullptr)
        return -1;
    for (int32_t i = 0; i < parent->member_count; ++i) {
        const ugc_dd_entry& m = parent->members[i];
        if (m.name == nullptr || std::strcmp(m.name, field.count_field) != 0)
            continue;
        const void* p = place_of(m, record);
        if (p == nullptr)
            return -1;
        switch (m.kind & UGC_K_TYPE_MASK) {
        case UGC_K_INT32: {
            int32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case UGC_K_INT16: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case UGC_K_INT8:
            return *static_cast<const int8_t*>(p);
        default:
            return -1;
        }
    }
    return -1;
}

// The value of field `e` at `place` inside `record` (whose entry is `parent`).
int put_value(Writer& w, ugc_dd_entry& e, Shape shape, void* place, const ugc_dd_entry* parent,
              void* record, ugc_dd_entry* alt) {
    const int32_t t = e.kind & UGC_K_TYPE_MASK;
    const int32_t per = dim_or_one(e.dim2);
    switch (shape) {
    case SH_VALUE:
        put_values(w, t, 1, place);
        return UGC_OK;
    case SH_INLINE_ARRAY:
        put_values(w, t, static_cast<uint64_t>(inline_count(e)), place);
        return UGC_OK;
    case SH_TEXT_INLINE: {
        const auto* text = static_cast<const char16_t*>(place);
        put_values(w, UGC_K_WCHAR, wide_length(text, e.dim1 > 0 ? e.dim1 : 0), text);
        return UGC_OK;
    }
    case SH_TEXT_PTR: {
        const char16_t* text = *static_cast<char16_t**>(place);
        if (text == nullptr)
            w.u8(FORM_NULL);
        else
            put_values(w, UGC_K_WCHAR, wide_length(text, SIZE_MAX), text);
        return UGC_OK;
    }
    case SH_TEXTS_FIXED:
        return put_texts(w, e.dim1 > 0 ? e.dim1 : 0, nullptr, static_cast<const char16_t*>(place),
                         dim_or_one(e.dim2));
    case SH_TEXTS_XAR: {
        char16_t** texts = *static_cast<char16_t***>(place);
        if (texts == nullptr) {
            w.u8(FORM_NULL);
            return UGC_OK;
        }
        return put_texts(w, xar_count(place), texts, nullptr, 0);
    }
    case SH_XAR_VALUES:
    case SH_COUNTED: {
        void* data = *static_cast<void**>(place);
        if (data == nullptr) {
            w.u8(FORM_NULL);
            return UGC_OK;
        }
        int32_t size = 0;
        xar_params(place, &size, nullptr, nullptr, nullptr);
        int64_t count = xar_count(place);
        if (shape == SH_COUNTED) {
            if (size != elem_bytes(t)) {
                dbg_err_crash("ugc_writestruct", "\"%s\": elements of %d bytes, not %d", e.name,
                              size, elem_bytes(t));
                return UGC_E_SCHEMA;
            }
            const int64_t wanted = counted_value(parent, e, record);
            if (wanted >= 0 && wanted < count)
                count = wanted;
            put_values(w, t, static_cast<uint64_t>(count), data);
            return UGC_OK;
        }
        if (size != elem_bytes(t) * per) {
            dbg_err_crash("ugc_writestruct", "\"%s\": elements of %d bytes, not %d", e.name, size,
                          elem_bytes(t) * per);
            return UGC_E_SCHEMA;
        }
        put_values(w, t, static_cast<uint64_t>(count) * per, data);
        return UGC_OK;
    }
    case SH_HAR_VALUES: {
        void* har = *static_cast<void**>(place);
        if (har == nullptr) {
            w.u8(FORM_NULL);
            return UGC_OK;
        }
        int32_t size = 0, total = 0;
        har_params(har, &size, nullptr, &total);
        if (size != elem_bytes(t) * per) {
            dbg_err_crash("ugc_writestruct", "\"%s\": elements of %d bytes, not %d", e.name, size,
                          elem_bytes(t) * per);
            return UGC_E_SCHEMA;
        }
        w.u8(FORM_VALUES);
        w.u8(static_cast<uint8_t>(t));
        w.u32(static_cast<uint32_t>(int64_t{total} * per));
        for (int32_t i = 0; i < total; ++i)
            w.raw(har_access(har, i), static_cast<size_t>(size));
        return UGC_OK;
    }
    case SH_EMBED:
        return put_record(w, &e, place);
    case SH_PTR_REC: {
        void* sub = *static_cast<void**>(place);
        if (sub == nullptr) {
            w.u8(FORM_NULL);
            return UGC_OK;
        }
        return put_record(w, &e, sub);
    }
    case SH_CHOICE_INLINE:
        if (alt == nullptr) {
            w.u8(FORM_NULL);
            return UGC_OK;
        }
        return put_choice(w, alt, place);
    case SH_CHOICE_PTR: {
        void* sub = *static_cast<void**>(place);
        if (sub == nullptr || alt == nullptr) {
            w.u8(FORM_NULL);
            return UGC_OK;
        }
        return put_choice(w, alt, sub);
    }
    case SH_CHAIN: {
        w.u8(FORM_LIST);
        const size_t count_at = w.reserve32();
        uint64_t count = 0;
        std::set<const void*> seen;
        const bool choice = (e.kind & UGC_K_CHOICE) != 0;
        for (void* node = *static_cast<void**>(place); node != nullptr;) {
            if (!seen.insert(node).second) {
                dbg_err_crash("ugc_writestruct", "chained list \"%s\" runs in a circle", e.name);
                return UGC_E_BAD_ARG;
            }
            ugc_dd_entry* element = &e;
            if (choice) {
                element = e.select != nullptr ? e.select(&e, node) : nullptr;
                if (element == nullptr) {
                    dbg_err_crash("ugc_writestruct",
                                  "an element of \"%s\" has no alternative; it is not written",
                                  e.name);
                    return UGC_E_SCHEMA;
                }
            }
            const ugc_dd_entry* link = next_member(*element, e);
            const int rc =
                choice ? put_choice(w, element, node, link) : put_record(w, element, node, link);
            if (rc != UGC_OK)
                return rc;
            ++count;
            node = link != nullptr
                       ? *reinterpret_cast<void**>(static_cast<char*>(node) + link->mem_offset)
                       : nullptr;
        }
        w.patch32(count_at, count);
        return UGC_OK;
    }
    case SH_XAR_RECS:
    case SH_XAR_PTRS:
    case SH_HAR_RECS:
    case SH_HAR_PTRS: {
        void* holder = *static_cast<void**>(place);
        if (holder == nullptr) {
            w.u8(FORM_NULL);
            return UGC_OK;
        }
        const bool huge = shape == SH_HAR_RECS || shape == SH_HAR_PTRS;
        const bool ptrs = shape == SH_XAR_PTRS || shape == SH_HAR_PTRS;
        int32_t size = 0, total = 0;
        if (huge)
            har_params(holder, &size, nullptr, &total);
        else {
            xar_params(place, &size, nullptr, nullptr, nullptr);
            total = xar_count(place);
        }
        const int32_t want = ptrs ? static_cast<int32_t>(sizeof(void*)) : e.elem_size;
        if (size != want || want <= 0) {
            dbg_err_crash("ugc_writestruct", "\"%s\": elements of %d bytes, not %d", e.name, size,
                          want);
            return UGC_E_SCHEMA;
        }
        w.u8(FORM_LIST);
        w.u32(static_cast<uint32_t>(total));
        for (int32_t i = 0; i < total; ++i) {
            void* element = huge ? har_access(holder, i)
                                 : static_cast<char*>(holder) + static_cast<size_t>(i) * size;
            if (ptrs)
                element = *static_cast<void**>(element);
            if (element == nullptr) {
                w.u8(FORM_NULL);
                continue;
            }
            const int rc = put_record(w, &e, element);
            if (rc != UGC_OK)
                return rc;
        }
        return UGC_OK;
    }
    case SH_SKIP:
    case SH_BAD:
        break;
    }
    return UGC_E_SCHEMA;
}

int write_member(Writer& w, ugc_dd_entry* parent, ugc_dd_entry& m, void* record) {
    if (m.kind & (UGC_K_ABSENT | UGC_K_NOT_WRITTEN))
        return UGC_OK;
    const Shape shape = shape_of(m);
    if (shape == SH_SKIP)
        return UGC_OK;
    if (shape == SH_BAD) {
        dbg_err_crash("ugc_writestruct", "field \"%s\" of \"%s\": kind 0x%x cannot be stored",
                      name_of(&m), name_of(parent), static_cast<unsigned>(m.kind));
        return UGC_E_SCHEMA;
    }
    if (m.name == nullptr || m.name[0] == 0 || std::strcmp(m.name, COMMENT_FIELD) == 0) {
        dbg_err_crash("ugc_writestruct", "a field of \"%s\" has no usable name", name_of(parent));
        return UGC_E_SCHEMA;
    }
    if ((m.kind & UGC_K_CONDITIONAL) && m.select != nullptr && m.select(&m, record) == nullptr)
        return UGC_OK;
    void* place = place_of(m, record);
    if (place == nullptr)
        return UGC_OK; // an external field without a place holds nothing
    // The alternative is chosen before the field starts, so that the choice callback sees a
    // record between fields.
    ugc_dd_entry* alt = nullptr;
    if (shape == SH_CHOICE_INLINE || shape == SH_CHOICE_PTR) {
        const bool null_ptr = shape == SH_CHOICE_PTR && *static_cast<void**>(place) == nullptr;
        if (!null_ptr) {
            alt = m.select != nullptr ? m.select(&m, record) : nullptr;
            if (alt == nullptr && shape == SH_CHOICE_PTR) {
                dbg_err_crash("ugc_writestruct", "choice \"%s\" of \"%s\" has no alternative",
                              m.name, name_of(parent));
                return UGC_E_SCHEMA;
            }
        }
    }
    w.name_ref(m.name);
    const size_t length_at = w.reserve32();
    const int rc = put_value(w, m, shape, place, parent, record, alt);
    if (rc != UGC_OK)
        return rc;
    if (!w.patch32(length_at, w.bytes.size() - length_at - 4)) {
        dbg_err_crash("ugc_writestruct", "field \"%s\" is larger than 4 GB", m.name);
        return UGC_E_MALFORMED;
    }
    return UGC_OK;
}

int write_fields(Writer& w, ugc_dd_entry* entry, void* record, const ugc_dd_entry* skip) {
    if (++w.depth > MAX_DEPTH) {
        dbg_err_crash("ugc_writestruct", "records nest deeper than %d at \"%s\"", MAX_DEPTH,
                      name_of(entry));
        --w.depth;
        return UGC_E_SCHEMA;
    }
    adjust_once(w.file, entry);
    int status = run_write_callback(w, entry->before_write, record, entry, "before_write");
    if (status == UGC_OK) {
        for (int32_t i = 0; i < entry->member_count && status == UGC_OK; ++i) {
            ugc_dd_entry& m = entry->members[i];
            if (&m != skip)
                status = write_member(w, entry, m, record);
        }
        // after_write undoes what before_write changed, whatever became of the fields.
        const int undo = run_write_callback(w, entry->after_write, record, entry, "after_write");
        if (status == UGC_OK)
            status = undo;
    }
    w.varint(0);
    --w.depth;
    return status;
}

// Writes the name table and the value to `out`.
void finish_item(const Writer& w, std::vector<uint8_t>& out) {
    Writer head(w.file);
    head.varint(w.names.size());
    for (const std::string& name : w.names) {
        head.varint(name.size());
        head.raw(name.data(), name.size());
    }
    out.insert(out.end(), head.bytes.begin(), head.bytes.end());
    out.insert(out.end(), w.bytes.begin(), w.bytes.end());
}

// ---- Reader ---------------------------------------------------------------------------------

// What the reader allocated, so that a failed read gives it back. An entry whose block a
// later value of the same field freed is retired (slot null): the block is no longer the read's.
struct Undo {
    void** slot;
    void* block;
    enum How { MEM, XAR, HAR } how;
    int ext_level; // external fields the entry's place lies within
};

// The undo entries that the value of one field made, and the block the field was left holding.
struct ValueSpan {
    size_t from;
    size_t to;
    void* block;
    int ext_level;
    ugc_dd_entry* alt = nullptr; // for a pointer to a choice: the alternative the block holds
};

struct Reader {
    ugc_file* file;
    std::vector<std::string> names;
    std::vector<Undo> undo;
    int depth = 0;
    uint64_t budget; // bytes the read may still allocate
    // External fields being read: what lies inside one is not freed with the record around it.
    int ext_level = 0;
    // Per place of a field read so far: the undo entries its value made. A second value of the
    // field frees the first one, and those entries go with it.
    std::unordered_map<void*, ValueSpan> values;
    // Choices read into the records being filled, with the alternative the file named: each is
    // checked against the record's own select once all the record's fields are in.
    std::vector<std::pair<ugc_dd_entry*, ugc_dd_entry*>> choices;
    // The alternative of the pointer to a choice read last (see ValueSpan::alt).
    ugc_dd_entry* last_alt = nullptr;

    bool charge(uint64_t bytes, const char* what) {
        if (bytes > budget) {
            dbg_err_syserr("ugc_readstruct", "%s asks for more memory than the file can fill",
                           what);
            return false;
        }
        budget -= bytes;
        return true;
    }
};

struct Span {
    const uint8_t* p;
    size_t n;

    bool u8(uint8_t& v) {
        if (n < 1)
            return false;
        v = *p++;
        --n;
        return true;
    }
    bool u32(uint32_t& v) {
        if (n < 4)
            return false;
        v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        p += 4;
        n -= 4;
        return true;
    }
    bool varint(uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b;
            if (!u8(b))
                return false;
            v |= uint64_t{b & 0x7fu} << shift;
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }
    bool take(size_t count, Span& part) {
        if (count > n)
            return false;
        part = {p, count};
        p += count;
        n -= count;
        return true;
    }
};

int malformed(const char* what, const char* field) {
    dbg_err_syserr("ugc_readstruct", "%s in \"%s\"", what, field);
    return UGC_E_MALFORMED;
}

int read_fields(Reader& r, ugc_dd_entry* entry, void* record, Span body);

void remember_block(Reader& r, void** slot, void* block, Undo::How how) {
    r.undo.push_back({slot, block, how, r.ext_level});
}

void* reader_getmem(Reader& r, void** slot, size_t size) {
    void* block = getmem(size);
    *slot = block;
    remember_block(r, slot, block, Undo::MEM);
    return block;
}

// The default text of a field into its place: comma-separated values for the elements in
// order, the last repeated; "NULL" and an empty text leave the place as it is.
void apply_default(const ugc_dd_entry& m, Shape shape, void* place) {
    const char* text = m.default_text;
    if (text == nullptr || text[0] == 0 || std::strcmp(text, "NULL") == 0)
        return;
    const int32_t t = m.kind & UGC_K_TYPE_MASK;
    if (shape == SH_TEXT_INLINE || shape == SH_TEXTS_FIXED) {
        const int32_t len = shape == SH_TEXT_INLINE ? m.dim1 : dim_or_one(m.dim2);
        const int32_t count = shape == SH_TEXT_INLINE ? 1 : m.dim1;
        if (len <= 0)
            return;
        for (int32_t k = 0; k < count; ++k) {
            auto* out = static_cast<char16_t*>(place) + static_cast<size_t>(k) * len;
            int32_t i = 0;
            for (; text[i] != 0 && i < len - 1; ++i)
                out[i] = static_cast<unsigned char>(text[i]);
            out[i] = 0;
        }
        return;
    }
    const int64_t count = shape == SH_VALUE ? 1 : inline_count(m);
    const char* p = text;
    const char* end = text + std::strlen(text);
    double dv = 0;
    int64_t iv = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (p < end) {
            const char* comma = static_cast<const char*>(std::memchr(p, ',', end - p));
            const char* stop = comma != nullptr ? comma : end;
            while (p < stop && *p == ' ')
                ++p;
            if (t == UGC_K_DOUBLE) {
                if (std::from_chars(p, stop, dv).ec != std::errc())
                    return;
            } else if (std::from_chars(p, stop, iv).ec != std::errc()) {
                return;
            }
            p = comma != nullptr ? comma + 1 : end;
        }
        char* out = static_cast<char*>(place) + i * elem_bytes(t);
        switch (t) {
        case UGC_K_DOUBLE:
            std::memcpy(out, &dv, 8);
            break;
        case UGC_K_INT32: {
            const auto v = static_cast<int32_t>(iv);
            std::memcpy(out, &v, 4);
            break;
        }
        case UGC_K_INT16: {
            const auto v = static_cast<int16_t>(iv);
            std::memcpy(out, &v, 2);
            break;
        }
        case UGC_K_INT8:
            *out = static_cast<char>(iv);
            break;
        default:
            return;
        }
    }
}

void apply_defaults(const ugc_dd_entry* entry, void* record, int depth) {
    if (depth > MAX_DEPTH)
        return;
    for (int32_t i = 0; i < entry->member_count; ++i) {
        const ugc_dd_entry& m = entry->members[i];
        if (m.kind & UGC_K_ABSENT)
            continue;
        const Shape shape = shape_of(m);
        void* place = place_of(m, record);
        if (place == nullptr)
            continue;
        if (shape == SH_EMBED)
            apply_defaults(&m, place, depth + 1);
        else if (shape == SH_VALUE || shape == SH_INLINE_ARRAY || shape == SH_TEXT_INLINE ||
                 shape == SH_TEXTS_FIXED)
            apply_default(m, shape, place);
    }
}

int run_read_callback(Reader& r, ugc_record_fn fn, void* record, ugc_dd_entry* entry,
                      const char* which) {
    if (fn == nullptr)
        return UGC_OK;
    const int rc = fn(record, entry, r.file);
    if (rc != 0) {
        dbg_err_crash("ugc_readstruct", "%s of \"%s\" answered %d", which, name_of(entry), rc);
        return UGC_E_CALLBACK;
    }
    return UGC_OK;
}

// A FORM_VALUES payload: its element type and values.
struct Values {
    uint8_t type;
    uint32_t count;
    const uint8_t* data;
};

int get_values(Span payload, int32_t want_type, Values& v, const char* field) {
    if (!payload.u8(v.type) || !payload.u32(v.count))
        return malformed("values cut short", field);
    if (v.type != want_type)
        return malformed("values of another type", field);
    if (uint64_t{v.count} * elem_bytes(want_type) != payload.n)
        return malformed("a value count that does not fit its length", field);
    v.data = payload.p;
    return UGC_OK;
}

// The alternative of `choice` named `name`, or null.
ugc_dd_entry* alternative_named(const ugc_dd_entry& choice, const std::string& name) {
    for (int32_t i = 0; i < choice.member_count; ++i) {
        const char* n = choice.members[i].name;
        if (n != nullptr && name == n)
            return &choice.members[i];
    }
    return nullptr;
}

int get_choice_name(Span& payload, std::string& name, const char* field) {
    uint64_t n;
    Span part;
    if (!payload.varint(n) || n > payload.n || !payload.take(static_cast<size_t>(n), part))
        return malformed("a choice name cut short", field);
    name.assign(reinterpret_cast<const char*>(part.p), part.n);
    return UGC_OK;
}

// Reads one value (form byte and payload in `value`) into the place of field `e`.
int get_value(Reader& r, ugc_dd_entry& e, Shape shape, void* place, Span value);

void free_value(ugc_dd_entry& e, Shape shape, void* place, void* record, int depth);
void free_fields(ugc_dd_entry* entry, void* record, const ugc_dd_entry* skip, int depth);

// Gives the place's old owned data back before a new value takes it. When this read made that
// data (the field came twice), the undo entries of its blocks are retired first: the blocks are
// freed here, and a rollback must neither free them again nor look into them for their slots.
// Entries inside external fields stay: freeing a record does not free its external fields.
void free_old(Reader& r, ugc_dd_entry& e, Shape shape, void* place, void* record) {
    void* held = *static_cast<void**>(place);
    auto it = r.values.find(place);
    if (it != r.values.end()) {
        const ValueSpan span = it->second;
        r.values.erase(it);
        if (held != nullptr && held == span.block) {
            for (size_t k = span.from; k < span.to && k < r.undo.size(); ++k)
                if (r.undo[k].ext_level == span.ext_level)
                    r.undo[k].slot = nullptr;
        }
    }
    if (held != nullptr)
        free_value(e, shape, place, record, 0);
}

// A pointer to a choice given a second time: the block of its first value, with what that
// value's alternative holds, is freed and its undo entries retired. The alternative is the one
// the first value named, since the record's own select may not yet tell it. A pointer the read
// did not fill is the caller's and stays.
void free_old_choice(Reader& r, void* place) {
    auto it = r.values.find(place);
    if (it == r.values.end())
        return;
    const ValueSpan span = it->second;
    r.values.erase(it);
    void* held = *static_cast<void**>(place);
    if (held == nullptr || held != span.block)
        return;
    for (size_t k = span.from; k < span.to && k < r.undo.size(); ++k)
        if (r.undo[k].ext_level == span.ext_level)
            r.undo[k].slot = nullptr;
    if (span.alt != nullptr)
        free_fields(span.alt, held, nullptr, 0);
    relmem(place);
}

int get_list_count(Span& payload, uint32_t& count, const char* field) {
    if (!payload.u32(count))
        return malformed("a list count cut short", field);
    if (count > payload.n)
        return malformed("a list count that does not fit its length", field);
    return UGC_OK;
}

// One element of a list: its form and the span of its fields, which run to the end mark.
// Elements are not length-prefixed: the record reader finds the end mark and reports how far
// it read.
int read_element_record(Reader& r, ugc_dd_entry* entry, void* record, Span& payload,
                        const ugc_dd_entry* skip);

int get_value(Reader& r, ugc_dd_entry& e, Shape shape, void* place, Span value) {
    const int32_t t = e.kind & UGC_K_TYPE_MASK;
    const int32_t per = dim_or_one(e.dim2);
    const char* field = name_of(&e);
    uint8_t form;
    if (!value.u8(form))
        return malformed("an empty value", field);
    Values v{};
    switch (shape) {
    case SH_VALUE:
    case SH_INLINE_ARRAY: {
        if (form == FORM_NULL)
            return UGC_OK;
        if (form != FORM_VALUES)
            return malformed("a value of another form", field);
        if (int rc = get_values(value, t, v, field); rc != UGC_OK)
            return rc;
        const int64_t room = shape == SH_VALUE ? 1 : inline_count(e);
        const int64_t n = v.count < room ? v.count : room;
        std::memcpy(place, v.data, static_cast<size_t>(n) * elem_bytes(t));
        return UGC_OK;
    }
    case SH_TEXT_INLINE: {
        if (form == FORM_NULL)
            return UGC_OK;
        if (form != FORM_VALUES)
            return malformed("a text of another form", field);
        if (int rc = get_values(value, UGC_K_WCHAR, v, field); rc != UGC_OK)
            return rc;
        if (e.dim1 <= 0)
            return UGC_OK;
        const uint32_t n = v.count < static_cast<uint32_t>(e.dim1 - 1) ? v.count : e.dim1 - 1;
        std::memcpy(place, v.data, n * 2u);
        static_cast<char16_t*>(place)[n] = 0;
        return UGC_OK;
    }
    case SH_TEXT_PTR: {
        free_old(r, e, shape, place, nullptr);
        if (form == FORM_NULL)
            return UGC_OK;
        if (form != FORM_VALUES)
            return malformed("a text of another form", field);
        if (int rc = get_values(value, UGC_K_WCHAR, v, field); rc != UGC_OK)
            return rc;
        if (!r.charge((v.count + 1) * 2ull, field))
            return UGC_E_MALFORMED;
        auto* text = static_cast<char16_t*>(
            reader_getmem(r, static_cast<void**>(place), (v.count + 1) * size_t{2}));
        std::memcpy(text, v.data, v.count * size_t{2});
        return UGC_OK;
    }
    case SH_TEXTS_FIXED:
    case SH_TEXTS_XAR: {
        if (shape == SH_TEXTS_XAR)
            free_old(r, e, shape, place, nullptr);
        if (form == FORM_NULL)
            return UGC_OK;
        if (form != FORM_TEXTS)
            return malformed("texts of another form", field);
        uint32_t count;
        if (!value.u32(count) || count > value.n)
            return malformed("a text count that does not fit its length", field);
        char16_t** texts = nullptr;
        if (shape == SH_TEXTS_XAR) {
            if (!r.charge(uint64_t{count} * sizeof(void*), field))
                return UGC_E_MALFORMED;
            texts = static_cast<char16_t**>(
                xar_alloc(static_cast<int32_t>(count), sizeof(char16_t*), dim_or_one(e.dim1)));
            if (texts == nullptr)
                return malformed("a text array too large", field);
            *static_cast<void**>(place) = texts;
            remember_block(r, static_cast<void**>(place), texts, Undo::XAR);
        }
        const int32_t len = dim_or_one(e.dim2);
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t present;
            uint32_t n;
            if (!value.u8(present))
                return malformed("a text cut short", field);
            if (present == 0)
                continue;
            Span chars;
            if (present != 1 || !value.u32(n) || n > value.n / 2 ||
                !value.take(size_t{n} * 2, chars))
                return malformed("a text cut short", field);
            if (shape == SH_TEXTS_XAR) {
                if (!r.charge((n + 1ull) * 2, field))
                    return UGC_E_MALFORMED;
                reader_getmem(r, reinterpret_cast<void**>(&texts[i]), (n + size_t{1}) * 2);
                std::memcpy(texts[i], chars.p, chars.n);
            } else if (i < static_cast<uint32_t>(e.dim1)) {
                auto* out = static_cast<char16_t*>(place) + static_cast<size_t>(i) * len;
                const uint32_t k = n < static_cast<uint32_t>(len - 1) ? n : len - 1;
                std::memcpy(out, chars.p, k * size_t{2});
                out[k] = 0;
            }
        }
        if (value.n != 0)
            return malformed("bytes after the texts", field);
        return UGC_OK;
    }
    case SH_XAR_VALUES:
    case SH_COUNTED:
    case SH_HAR_VALUES: {
        free_old(r, e, shape, place, nullptr);
        if (form == FORM_NULL)
            return UGC_OK;
        if (form != FORM_VALUES)
            return malformed("an array of another form", field);
        if (int rc = get_values(value, t, v, field); rc != UGC_OK)
            return rc;
        const int32_t group = shape == SH_COUNTED ? 1 : per;
        if (v.count % group != 0)
            return malformed("a value count that is not whole elements", field);
        const uint32_t elements = v.count / group;
        const int32_t size = elem_bytes(t) * group;
        if (elements > INT32_MAX / static_cast<uint32_t>(size))
            return malformed("an array too large", field);
        if (!r.charge(uint64_t{elements} * size + 64, field))
            return UGC_E_MALFORMED;
        if (shape == SH_HAR_VALUES) {
            void* har = har_alloc(size, e.dim1 > 0 ? e.dim1 : 64);
            if (har == nullptr)
                return malformed("a bad huge array", field);
            *static_cast<void**>(place) = har;
            remember_block(r, static_cast<void**>(place), har, Undo::HAR);
            if (elements > 0 && har_append(har, static_cast<int32_t>(elements), v.data) == nullptr)
                return malformed("an array too large", field);
            return UGC_OK;
        }
        void* arr = xar_alloc(static_cast<int32_t>(elements), size,
                              shape == SH_COUNTED ? 1 : dim_or_one(e.dim1));
        if (arr == nullptr)
            return malformed("an array too large", field);
        *static_cast<void**>(place) = arr;
        remember_block(r, static_cast<void**>(place), arr, Undo::XAR);
        std::memcpy(arr, v.data, static_cast<size_t>(elements) * size);
        return UGC_OK;
    }
    case SH_EMBED: {
        if (form == FORM_NULL)
            return UGC_OK;
        if (form != FORM_RECORD)
            return malformed("a record of another form", field);
        Span body = value;
        if (int rc = read_element_record(r, &e, place, body, nullptr); rc != UGC_OK)
            return rc;
        return body.n == 0 ? UGC_OK : malformed("bytes after a record", field);
    }
    case SH_PTR_REC: {
        void* sub = *static_cast<void**>(place);
        if (form == FORM_NULL) {
            free_old(r, e, shape, place, nullptr);
            return UGC_OK;
        }
        if (form != FORM_RECORD)
            return malformed("a record of another form", field);
        if (sub == nullptr) {
            if (e.elem_size <= 0) {
                dbg_err_crash("ugc_readstruct", "record \"%s\" has no size", field);
                return UGC_E_SCHEMA;
            }
            if (!r.charge(static_cast<uint64_t>(e.elem_size), field))
                return UGC_E_MALFORMED;
            sub = reader_getmem(r, static_cast<void**>(place), static_cast<size_t>(e.elem_size));
        }
        Span body = value;
        if (int rc = read_element_record(r, &e, sub, body, nullptr); rc != UGC_OK)
            return rc;
        return body.n == 0 ? UGC_OK : malformed("bytes after a record", field);
    }
    case SH_CHOICE_INLINE:
    case SH_CHOICE_PTR: {
        if (form == FORM_NULL)
            return UGC_OK;
        if (form != FORM_CHOICE)
            return malformed("a choice of another form", field);
        std::string name;
        if (int rc = get_choice_name(value, name, field); rc != UGC_OK)
            return rc;
        ugc_dd_entry* alt = alternative_named(e, name);
        if (alt == nullptr) {
            dbg_err_syserr("ugc_readstruct", "\"%s\": unknown alternative \"%s\" passed over",
                           field, name.c_str());
            return UGC_OK;
        }
        void* target = place;
        if (shape == SH_CHOICE_PTR) {
            free_old_choice(r, place);
            if (alt->elem_size <= 0) {
                dbg_err_crash("ugc_readstruct", "alternative \"%s\" has no size", name.c_str());
                return UGC_E_SCHEMA;
            }
            if (!r.charge(static_cast<uint64_t>(alt->elem_size), field))
                return UGC_E_MALFORMED;
            target =
                reader_getmem(r, static_cast<void**>(place), static_cast<size_t>(alt->elem_size));
        }
        Span body = value;
        if (int rc = read_element_record(r, alt, target, body, nullptr); rc != UGC_OK)
            return rc;
        r.choices.emplace_back(&e, alt);
        if (shape == SH_CHOICE_PTR)
            r.last_alt = alt;
        return body.n == 0 ? UGC_OK : malformed("bytes after a record", field);
    }
    case SH_CHAIN: {
        free_old(r, e, shape, place, nullptr);
        if (form == FORM_NULL)
            return UGC_OK;
        if (form != FORM_LIST)
            return malformed("a list of another form", field);
        uint32_t count;
        if (int rc = get_list_count(value, count, field); rc != UGC_OK)
            return rc;
        const bool choice = (e.kind & UGC_K_CHOICE) != 0;
        void** link = static_cast<void**>(place);
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t element_form;
            if (!value.u8(element_form))
                return malformed("a list cut short", field);
            if (element_form == FORM_NULL)
                continue;
            ugc_dd_entry* element = &e;
            if (choice) {
                if (element_form != FORM_CHOICE)
                    return malformed("a list element of another form", field);
                std::string name;
                if (int rc = get_choice_name(value, name, field); rc != UGC_OK)
                    return rc;
                element = alternative_named(e, name);
                if (element == nullptr) {
                    dbg_err_syserr("ugc_readstruct", "\"%s\": unknown alternative \"%s\"", field,
                                   name.c_str());
                    return UGC_E_MALFORMED;
                }
            } else if (element_form != FORM_RECORD) {
                return malformed("a list element of another form", field);
            }
            if (link == nullptr) {
                dbg_err_crash("ugc_readstruct", "records of \"%s\" have no link to the next",
                              field);
                return UGC_E_SCHEMA;
            }
            if (element->elem_size <= 0) {
                dbg_err_crash("ugc_readstruct", "record \"%s\" has no size", name_of(element));
                return UGC_E_SCHEMA;
            }
            if (!r.charge(static_cast<uint64_t>(element->elem_size), field))
                return UGC_E_MALFORMED;
            void* node = reader_getmem(r, link, static_cast<size_t>(element->elem_size));
            const ugc_dd_entry* next = next_member(*element, e);
            if (int rc = read_element_record(r, element, node, value, next); rc != UGC_OK)
                return rc;
            // The element's own data must tell the alternative the file named; a record that
            // says otherwise would be taken for a record of another size.
            if (choice && (e.select == nullptr || e.select(&e, node) != element))
                return malformed("an element whose data names another alternative", field);
            link = next != nullptr
                       ? reinterpret_cast<void**>(static_cast<char*>(node) + next->mem_offset)
                       : nullptr;
        }
        return value.n == 0 ? UGC_OK : malformed("bytes after a list", field);
    }
    case SH_XAR_RECS:
    case SH_XAR_PTRS:
    case SH_HAR_RECS:
    case SH_HAR_PTRS: {
        free_old(r, e, shape, place, nullptr);
        if (form == FORM_NULL)
            return UGC_OK;
        if (form != FORM_LIST)
            return malformed("a list of another form", field);
        uint32_t count;
        if (int rc = get_list_count(value, count, field); rc != UGC_OK)
            return rc;
        const bool huge = shape == SH_HAR_RECS || shape == SH_HAR_PTRS;
        const bool ptrs = shape == SH_XAR_PTRS || shape == SH_HAR_PTRS;
        if (e.elem_size <= 0) {
            dbg_err_crash("ugc_readstruct", "records of \"%s\" have no size", field);
            return UGC_E_SCHEMA;
        }
        const int32_t size = ptrs ? static_cast<int32_t>(sizeof(void*)) : e.elem_size;
        if (count > static_cast<uint32_t>(INT32_MAX / size))
            return malformed("an array too large", field);
        if (!r.charge(uint64_t{count} * size + 64, field))
            return UGC_E_MALFORMED;
        void* holder;
        if (huge) {
            holder = har_alloc(size, e.dim1 > 0 ? e.dim1 : 64);
            if (holder == nullptr)
                return malformed("a bad huge array", field);
            *static_cast<void**>(place) = holder;
            remember_block(r, static_cast<void**>(place), holder, Undo::HAR);
            if (count > 0 && har_append(holder, static_cast<int32_t>(count), nullptr) == nullptr)
                return malformed("an array too large", field);
        } else {
            holder = xar_alloc(static_cast<int32_t>(count), size, dim_or_one(e.dim1));
            if (holder == nullptr)
                return malformed("an array too large", field);
            *static_cast<void**>(place) = holder;
            remember_block(r, static_cast<void**>(place), holder, Undo::XAR);
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t element_form;
            if (!value.u8(element_form))
                return malformed("a list cut short", field);
            if (element_form == FORM_NULL)
                continue;
            if (element_form != FORM_RECORD)
                return malformed("a list element of another form", field);
            void* element = huge ? har_access(holder, static_cast<int32_t>(i))
                                 : static_cast<char*>(holder) + static_cast<size_t>(i) * size;
            if (ptrs) {
                if (!r.charge(static_cast<uint64_t>(e.elem_size), field))
                    return UGC_E_MALFORMED;
                element = reader_getmem(r, static_cast<void**>(element),
                                        static_cast<size_t>(e.elem_size));
            }
            if (int rc = read_element_record(r, &e, element, value, nullptr); rc != UGC_OK)
                return rc;
        }
        return value.n == 0 ? UGC_OK : malformed("bytes after a list", field);
    }
    case SH_SKIP:
    case SH_BAD:
        break;
    }
    return UGC_OK;
}

// Finds where the fields of one record end (after its end mark), without reading them.
bool record_extent(Reader& r, Span from, size_t& used) {
    Span s = from;
    for (;;) {
        uint64_t ref;
        if (!s.varint(ref) || ref > r.names.size())
            return false;
        if (ref == 0)
            break;
        uint32_t length;
        Span skip;
        if (!s.u32(length) || !s.take(length, skip))
            return false;
    }
    used = from.n - s.n;
    return true;
}

int read_element_record(Reader& r, ugc_dd_entry* entry, void* record, Span& payload,
                        const ugc_dd_entry* skip) {
    size_t used;
    if (!record_extent(r, payload, used))
        return malformed("a record cut short", name_of(entry));
    Span body{payload.p, used};
    payload.p += used;
    payload.n -= used;
    (void)skip; // the link to the next element is never stored
    return read_fields(r, entry, record, body);
}

const ugc_dd_entry* member_named(const ugc_dd_entry* entry, const std::string& name) {
    for (int32_t i = 0; i < entry->member_count; ++i) {
        const char* n = entry->members[i].name;
        if (n != nullptr && name == n)
            return &entry->members[i];
    }
    return nullptr;
}

// Whether a field's place holds a pointer to what its value owns.
bool holds_pointer(Shape shape) {
    switch (shape) {
    case SH_TEXT_PTR:
    case SH_TEXTS_XAR:
    case SH_XAR_VALUES:
    case SH_COUNTED:
    case SH_HAR_VALUES:
    case SH_PTR_REC:
    case SH_CHAIN:
    case SH_XAR_RECS:
    case SH_XAR_PTRS:
    case SH_HAR_RECS:
    case SH_HAR_PTRS:
        return true;
    default:
        return false;
    }
}

int read_fields(Reader& r, ugc_dd_entry* entry, void* record, Span body) {
    if (++r.depth > MAX_DEPTH) {
        --r.depth;
        return malformed("records nested too deep", name_of(entry));
    }
    adjust_once(r.file, entry);
    apply_defaults(entry, record, 0);
    const size_t choices_before = r.choices.size();
    int status = run_read_callback(r, entry->on_read_start, record, entry, "on_read_start");
    while (status == UGC_OK) {
        uint64_t ref;
        if (!body.varint(ref) || ref > r.names.size()) {
            status = malformed("a bad field name number", name_of(entry));
            break;
        }
        if (ref == 0)
            break;
        uint32_t length;
        Span value;
        if (!body.u32(length) || !body.take(length, value)) {
            status = malformed("a field cut short", name_of(entry));
            break;
        }
        const std::string& name = r.names[ref - 1];
        if (name == COMMENT_FIELD)
            continue;
        auto* m = const_cast<ugc_dd_entry*>(member_named(entry, name));
        if (m == nullptr || (m->kind & UGC_K_ABSENT))
            continue; // a field this reader does not list, or does not read for this file
        const Shape shape = shape_of(*m);
        if (shape == SH_SKIP || shape == SH_BAD)
            continue;
        void* place = place_of(*m, record);
        if (place == nullptr)
            continue;
        const bool external = (m->kind & UGC_K_EXTERNAL) != 0;
        r.ext_level += external ? 1 : 0;
        const size_t from = r.undo.size();
        r.last_alt = nullptr;
        status = get_value(r, *m, shape, place, value);
        if (status == UGC_OK && (holds_pointer(shape) || shape == SH_CHOICE_PTR)) {
            // A record read again in place keeps the entries of its first value too.
            ValueSpan span{from, r.undo.size(), *static_cast<void**>(place), r.ext_level,
                           shape == SH_CHOICE_PTR ? r.last_alt : nullptr};
            auto [it, added] = r.values.emplace(place, span);
            if (!added) {
                if (it->second.block == span.block && it->second.from < span.from)
                    span.from = it->second.from;
                it->second = span;
            }
        }
        r.ext_level -= external ? 1 : 0;
    }
    if (status == UGC_OK && body.n != 0)
        status = malformed("bytes after the end of a record", name_of(entry));
    for (size_t k = choices_before; status == UGC_OK && k < r.choices.size(); ++k) {
        ugc_dd_entry* choice = r.choices[k].first;
        if (choice->select == nullptr || choice->select(choice, record) != r.choices[k].second)
            status = malformed("a choice whose record names another alternative", choice->name);
    }
    r.choices.resize(choices_before);
    if (status == UGC_OK)
        status = run_read_callback(r, entry->after_read, record, entry, "after_read");
    --r.depth;
    return status;
}

int read_names(Reader& r, Span& body) {
    uint64_t count;
    if (!body.varint(count) || count > body.n)
        return malformed("a bad name table", "(item)");
    r.names.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t n;
        Span part;
        if (!body.varint(n) || n == 0 || n > 255 || !body.take(static_cast<size_t>(n), part))
            return malformed("a bad name table", "(item)");
        r.names.emplace_back(reinterpret_cast<const char*>(part.p), part.n);
    }
    return UGC_OK;
}

void roll_back(Reader& r) {
    for (auto it = r.undo.rbegin(); it != r.undo.rend(); ++it) {
        if (it->slot == nullptr)
            continue; // retired: freed when the field was read again
        if (*it->slot != it->block)
            continue; // a callback took the block over
        switch (it->how) {
        case Undo::MEM:
            rlsmem(it->block);
            *it->slot = nullptr;
            break;
        case Undo::XAR:
            xar_free(it->slot);
            break;
        case Undo::HAR:
            har_free(it->slot);
            break;
        }
    }
    r.undo.clear();
}

// ---- Freeing --------------------------------------------------------------------------------

void free_fields(ugc_dd_entry* entry, void* record, const ugc_dd_entry* skip, int depth) {
    if (entry == nullptr || record == nullptr || depth > MAX_DEPTH)
        return;
    for (int32_t i = 0; i < entry->member_count; ++i) {
        ugc_dd_entry& m = entry->members[i];
        if (&m == skip || (m.kind & (UGC_K_ABSENT | UGC_K_EXTERNAL)))
            continue;
        const Shape shape = shape_of(m);
        if (shape == SH_SKIP || shape == SH_BAD || shape == SH_VALUE || shape == SH_INLINE_ARRAY ||
            shape == SH_TEXT_INLINE || shape == SH_TEXTS_FIXED)
            continue;
        free_value(m, shape, place_of(m, record), record, depth + 1);
    }
}

void free_value(ugc_dd_entry& e, Shape shape, void* place, void* record, int depth) {
    if (place == nullptr || depth > MAX_DEPTH)
        return;
    switch (shape) {
    case SH_TEXT_PTR:
        relmem(place);
        return;
    case SH_TEXTS_XAR: {
        auto* texts = *static_cast<char16_t***>(place);
        const int32_t n = xar_count(place);
        for (int32_t i = 0; texts != nullptr && i < n; ++i)
            rlsmem(texts[i]);
        xar_free(place);
        return;
    }
    case SH_XAR_VALUES:
    case SH_COUNTED:
        xar_free(place);
        return;
    case SH_HAR_VALUES:
        har_free(place);
        return;
    case SH_EMBED:
        free_fields(&e, place, nullptr, depth);
        return;
    case SH_PTR_REC: {
        void* sub = *static_cast<void**>(place);
        if (sub != nullptr) {
            free_fields(&e, sub, nullptr, depth);
            relmem(place);
        }
        return;
    }
    case SH_CHOICE_INLINE: {
        ugc_dd_entry* alt = e.select != nullptr ? e.select(&e, record) : nullptr;
        if (alt != nullptr)
            free_fields(alt, place, nullptr, depth);
        return;
    }
    case SH_CHOICE_PTR: {
        void* sub = *static_cast<void**>(place);
        if (sub == nullptr)
            return;
        ugc_dd_entry* alt = e.select != nullptr ? e.select(&e, record) : nullptr;
        if (alt != nullptr)
            free_fields(alt, sub, nullptr, depth);
        relmem(place);
        return;
    }
    case SH_CHAIN: {
        void* node = *static_cast<void**>(place);
        *static_cast<void**>(place) = nullptr;
        const bool choice = (e.kind & UGC_K_CHOICE) != 0;
        std::set<void*> seen;
        while (node != nullptr && seen.insert(node).second) {
            ugc_dd_entry* element =
                choice ? (e.select != nullptr ? e.select(&e, node) : nullptr) : &e;
            const ugc_dd_entry* link = element != nullptr ? next_member(*element, e) : nullptr;
            void* next =
                link != nullptr
                    ? *reinterpret_cast<void**>(static_cast<char*>(node) + link->mem_offset)
                    : nullptr;
            if (element != nullptr)
                free_fields(element, node, link, depth);
            rlsmem(node);
            node = next;
        }
        return;
    }
    case SH_XAR_RECS:
    case SH_XAR_PTRS:
    case SH_HAR_RECS:
    case SH_HAR_PTRS: {
        void* holder = *static_cast<void**>(place);
        if (holder == nullptr)
            return;
        const bool huge = shape == SH_HAR_RECS || shape == SH_HAR_PTRS;
        const bool ptrs = shape == SH_XAR_PTRS || shape == SH_HAR_PTRS;
        int32_t size = 0, total = 0;
        if (huge)
            har_params(holder, &size, nullptr, &total);
        else {
            xar_params(place, &size, nullptr, nullptr, nullptr);
            total = xar_count(place);
        }
        for (int32_t i = 0; i < total; ++i) {
            void* element = huge ? har_access(holder, i)
                                 : static_cast<char*>(holder) + static_cast<size_t>(i) * size;
            if (ptrs) {
                void* sub = *static_cast<void**>(element);
                if (sub != nullptr) {
                    free_fields(&e, sub, nullptr, depth);
                    rlsmem(sub);
                }
            } else {
                free_fields(&e, element, nullptr, depth);
            }
        }
        if (huge)
            har_free(place);
        else
            xar_free(place);
        return;
    }
    default:
        return;
    }
}

} // namespace ugc_walk_detail

namespace ugc_eng {

using namespace ugc_walk_detail;

void adjust_once(ugc_file* file, ugc_dd_entry* entry) {
    if (entry->adjust == nullptr || file == nullptr || file->io == nullptr)
        return;
    if (!file->io->adjusted.insert(entry).second)
        return;
    entry->adjust(entry, file); // its answer is not used: adjusts change the entries in place
}

namespace {
int write_item(ugc_file* file, ugc_dd_entry* entry, void* place, bool fields_only,
               std::vector<uint8_t>& out) {
    Writer w(file);
    void* saved = file->io->out.writer;
    file->io->out.writer = &w;
    int rc;
    if (fields_only) {
        w.u8(FORM_RECORD);
        rc = write_fields(w, entry, place, nullptr);
    } else {
        Shape shape = shape_of(*entry);
        if (shape == SH_SKIP || shape == SH_BAD || place == nullptr) {
            dbg_err_crash("ugc_writestruct", "\"%s\" (kind 0x%x) is not a record entry",
                          name_of(entry), static_cast<unsigned>(entry->kind));
            rc = UGC_E_BAD_ARG;
        } else {
            ugc_dd_entry* alt = nullptr;
            if (shape == SH_CHOICE_INLINE || shape == SH_CHOICE_PTR)
                alt = entry->select != nullptr ? entry->select(entry, place) : nullptr;
            rc = put_value(w, *entry, shape, place, nullptr, nullptr, alt);
        }
    }
    file->io->out.writer = saved;
    if (rc == UGC_OK)
        finish_item(w, out);
    return rc;
}

int read_item(ugc_file* file, ugc_dd_entry* entry, void* place, bool fields_only,
              const uint8_t* body, size_t length) {
    Reader r{file, {}, {}, 0, 0, 0, {}, {}};
    r.budget = (uint64_t{16} << 20) + uint64_t{256} * file->io->in.bytes.size();
    Span s{body, length};
    int rc = read_names(r, s);
    if (rc == UGC_OK) {
        if (fields_only) {
            uint8_t form;
            if (!s.u8(form) || form != FORM_RECORD)
                rc = malformed("a section that is not a record", name_of(entry));
            else
                rc = read_element_record(r, entry, place, s, nullptr);
            if (rc == UGC_OK && s.n != 0)
                rc = malformed("bytes after a section", name_of(entry));
        } else {
            Shape shape = shape_of(*entry);
            if (shape == SH_SKIP || shape == SH_BAD) {
                dbg_err_crash("ugc_readstruct", "\"%s\" (kind 0x%x) is not a record entry",
                              name_of(entry), static_cast<unsigned>(entry->kind));
                rc = UGC_E_BAD_ARG;
            } else {
                rc = get_value(r, *entry, shape, place, s);
            }
        }
    }
    if (rc != UGC_OK)
        roll_back(r);
    return rc;
}
} // namespace

int write_top_value(ugc_file* file, ugc_dd_entry* entry, void* place, std::vector<uint8_t>& out) {
    return write_item(file, entry, place, false, out);
}

int write_record_body(ugc_file* file, ugc_dd_entry* entry, void* record,
                      std::vector<uint8_t>& out) {
    return write_item(file, entry, record, true, out);
}

int read_top_value(ugc_file* file, ugc_dd_entry* entry, void* place, const uint8_t* body,
                   size_t length) {
    return read_item(file, entry, place, false, body, length);
}

int read_record_body(ugc_file* file, ugc_dd_entry* entry, void* record, const uint8_t* body,
                     size_t length) {
    return read_item(file, entry, record, true, body, length);
}

bool comment_into_record(ugc_file* file, const std::string& text) {
    auto* w = static_cast<Writer*>(file->io->out.writer);
    if (w == nullptr || !w->comment_ok)
        return false;
    w->name_ref(COMMENT_FIELD);
    w->u32(static_cast<uint32_t>(text.size() + 1));
    w->u8(FORM_COMMENT);
    w->raw(text.data(), text.size());
    return true;
}

} // namespace ugc_eng

extern "C" QB_API void ugc_free_struct(ugc_dd_entry* entry, void* place) {
    if (entry == nullptr || place == nullptr)
        return;
    using namespace ugc_walk_detail;
    const Shape shape = shape_of(*entry);
    if (shape == SH_SKIP || shape == SH_BAD)
        return;
    free_value(*entry, shape, place, nullptr, 0);
}
