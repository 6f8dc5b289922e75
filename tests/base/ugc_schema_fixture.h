// A small schema with a field of every kind the model-file engine stores, shared by the engine's
// tests and its fuzz target. Records are plain structs; every callback appends to a log so that
// the tests can check the order in which the engine runs them.
#pragma once
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/ugc_dd.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ugc_fixture {

struct Leaf {
    int32_t a;
    double b;
};

struct Inner {
    int16_t s;
    int8_t c;
};

struct Node {
    int32_t id;
    Node* next;
    char16_t tag[8];
};

// Alternatives of a chained list of mixed records; the first word tells which.
struct MixA {
    int32_t type; // 1
    int32_t value;
    void* next;
};
struct MixB {
    int32_t type; // 2
    double value;
    void* next;
};

struct AltA {
    int32_t x;
};
struct AltB {
    double y;
    int32_t z;
};

struct Rec {
    int32_t i32;
    double d;
    int16_t i16;
    int8_t i8;
    char16_t name[16];
    char16_t* note;
    char16_t labels[3][6];
    char16_t** words;
    int32_t grid[2][3];
    int32_t per_file[4];
    int32_t count;
    int32_t* counted;
    double* vecs; // growable array of 3-vectors
    void* huge_values;
    Leaf* leaf;
    Inner inner;
    Inner shared;
    Leaf* leaves;
    Leaf** leaf_ptrs;
    void* huge_leaves;
    void* huge_leaf_ptrs;
    Node* chain;
    void* mixed;
    int32_t alt_kind; // 1: inline_alt holds AltA, 2: AltB
    union {
        AltA a;
        AltB b;
    } inline_alt;
    int32_t alt_ptr_kind; // the same for alt_ptr
    void* alt_ptr;
    int32_t unread; // read when the file holds it, never written
    int32_t absent;
    int32_t optional; // written only when non-zero
    void* recptr;
    int32_t declared;
    int32_t attr_value;
};

inline std::vector<std::string>& log() {
    static std::vector<std::string> entries;
    return entries;
}

// The external field's place.
inline int32_t& external_value() {
    static int32_t value = 0;
    return value;
}

#define UGC_FIXTURE_CALLBACK(fn, tag)                                                              \
    inline int fn(void*, ugc_dd_entry* entry, ugc_file*) {                                         \
        log().push_back(std::string(tag) + ":" + entry->name);                                     \
        return 0;                                                                                  \
    }
UGC_FIXTURE_CALLBACK(on_start, "start")
UGC_FIXTURE_CALLBACK(on_after_read, "read")
UGC_FIXTURE_CALLBACK(on_before_write, "write")
UGC_FIXTURE_CALLBACK(on_after_write, "written")
#undef UGC_FIXTURE_CALLBACK

inline ugc_dd_entry* on_adjust(ugc_dd_entry* entry, ugc_file*) {
    log().push_back(std::string("adjust:") + entry->name);
    return nullptr;
}

inline ugc_dd_entry* select_inline(ugc_dd_entry* choice, void* record) {
    const int32_t k = static_cast<Rec*>(record)->alt_kind;
    return k == 1 || k == 2 ? &choice->members[k - 1] : nullptr;
}
inline ugc_dd_entry* select_ptr(ugc_dd_entry* choice, void* record) {
    const int32_t k = static_cast<Rec*>(record)->alt_ptr_kind;
    return k == 1 || k == 2 ? &choice->members[k - 1] : nullptr;
}
inline ugc_dd_entry* select_mix(ugc_dd_entry* choice, void* node) {
    const int32_t k = *static_cast<int32_t*>(node);
    return k == 1 || k == 2 ? &choice->members[k - 1] : nullptr;
}
inline ugc_dd_entry* when_non_zero(ugc_dd_entry* field, void* record) {
    return static_cast<Rec*>(record)->optional != 0 ? field : nullptr;
}

#define OFF(type, field) static_cast<int32_t>(offsetof(type, field))

// The schema. Entries are copied per test (make_schema) so that what a test changes in them
// does not reach the next test.
struct Schema {
    ugc_dd_entry leaf_fields[2];
    ugc_dd_entry inner_fields[2];
    ugc_dd_entry shared_fields[2];
    ugc_dd_entry shared_record;
    ugc_dd_entry node_fields[3];
    ugc_dd_entry chain;
    ugc_dd_entry mix_a_fields[3];
    ugc_dd_entry mix_b_fields[3];
    ugc_dd_entry mix_alts[2];
    ugc_dd_entry mixed;
    ugc_dd_entry alt_a_fields[1];
    ugc_dd_entry alt_b_fields[2];
    ugc_dd_entry inline_alts[2];
    ugc_dd_entry ptr_alts[2];
    ugc_dd_entry rec_fields[37];
    ugc_dd_entry rec;   // "Rec": a pointer to a Rec
    ugc_dd_entry view1; // section views over Rec
    ugc_dd_entry view1_fields[3];
    ugc_dd_entry view2;
    ugc_dd_entry view2_fields[2];
};

inline ugc_dd_entry leaf_list(const char* name, int32_t kind, int32_t off, Schema& s) {
    return {.name = name,
            .kind = kind,
            .default_text = "NULL",
            .dim1 = 4,
            .on_read_start = &on_start,
            .after_read = &on_after_read,
            .before_write = &on_before_write,
            .after_write = &on_after_write,
            .elem_size = sizeof(Leaf),
            .members = s.leaf_fields,
            .member_count = 2,
            .adjust = &on_adjust,
            .mem_offset = off};
}

// Fills `s` (which must not move afterwards: entries point into it).
inline void make_schema(Schema& s) {
    s = {};
    s.leaf_fields[0] = {
        .name = "a", .kind = UGC_K_INT32, .default_text = "7", .mem_offset = OFF(Leaf, a)};
    s.leaf_fields[1] = {
        .name = "b", .kind = UGC_K_DOUBLE, .default_text = "0.5", .mem_offset = OFF(Leaf, b)};
    s.inner_fields[0] = {
        .name = "s", .kind = UGC_K_INT16, .default_text = "-3", .mem_offset = OFF(Inner, s)};
    s.inner_fields[1] = {
        .name = "c", .kind = UGC_K_INT8, .default_text = "9", .mem_offset = OFF(Inner, c)};
    s.shared_fields[0] = s.inner_fields[0];
    s.shared_fields[1] = s.inner_fields[1];
    s.shared_record = {.name = "shared_rec",
                       .after_read = &on_after_read,
                       .elem_size = sizeof(Inner),
                       .members = s.shared_fields,
                       .member_count = 2};
    s.chain = {.name = "node",
               .kind = UGC_K_CHAINED | UGC_K_PTR,
               .default_text = "NULL",
               .after_read = &on_after_read,
               .elem_size = sizeof(Node),
               .members = s.node_fields,
               .member_count = 3};
    s.node_fields[0] = {.name = "id", .kind = UGC_K_INT32, .mem_offset = OFF(Node, id)};
    s.node_fields[1] = s.chain;
    s.node_fields[1].name = "next";
    s.node_fields[1].mem_offset = OFF(Node, next);
    s.node_fields[2] = {
        .name = "tag", .kind = UGC_K_WCHAR, .dim1 = 8, .mem_offset = OFF(Node, tag)};

    s.mixed = {.name = "mixed",
               .kind = UGC_K_CHAINED | UGC_K_CHOICE | UGC_K_PTR,
               .default_text = "NULL",
               .members = s.mix_alts,
               .member_count = 2,
               .select = &select_mix};
    s.mix_a_fields[0] = {.name = "type", .kind = UGC_K_INT32, .mem_offset = OFF(MixA, type)};
    s.mix_a_fields[1] = {.name = "value", .kind = UGC_K_INT32, .mem_offset = OFF(MixA, value)};
    s.mix_a_fields[2] = s.mixed;
    s.mix_a_fields[2].name = "next";
    s.mix_a_fields[2].mem_offset = OFF(MixA, next);
    s.mix_b_fields[0] = {.name = "type", .kind = UGC_K_INT32, .mem_offset = OFF(MixB, type)};
    s.mix_b_fields[1] = {.name = "value", .kind = UGC_K_DOUBLE, .mem_offset = OFF(MixB, value)};
    s.mix_b_fields[2] = s.mixed;
    s.mix_b_fields[2].name = "next";
    s.mix_b_fields[2].mem_offset = OFF(MixB, next);
    s.mix_alts[0] = {
        .name = "(mix_a)", .elem_size = sizeof(MixA), .members = s.mix_a_fields, .member_count = 3};
    s.mix_alts[1] = {
        .name = "(mix_b)", .elem_size = sizeof(MixB), .members = s.mix_b_fields, .member_count = 3};

    s.alt_a_fields[0] = {.name = "x", .kind = UGC_K_INT32, .mem_offset = OFF(AltA, x)};
    s.alt_b_fields[0] = {.name = "y", .kind = UGC_K_DOUBLE, .mem_offset = OFF(AltB, y)};
    s.alt_b_fields[1] = {.name = "z", .kind = UGC_K_INT32, .mem_offset = OFF(AltB, z)};
    s.inline_alts[0] = {
        .name = "(alt_a)", .elem_size = sizeof(AltA), .members = s.alt_a_fields, .member_count = 1};
    s.inline_alts[1] = {
        .name = "(alt_b)", .elem_size = sizeof(AltB), .members = s.alt_b_fields, .member_count = 2};
    s.ptr_alts[0] = s.inline_alts[0];
    s.ptr_alts[1] = s.inline_alts[1];

    ugc_dd_entry* f = s.rec_fields;
    int i = 0;
    f[i++] = {
        .name = "i32", .kind = UGC_K_INT32, .default_text = "-1", .mem_offset = OFF(Rec, i32)};
    f[i++] = {
        .name = "d", .kind = UGC_K_DOUBLE, .default_text = "0.0012", .mem_offset = OFF(Rec, d)};
    f[i++] = {.name = "i16", .kind = UGC_K_INT16, .default_text = "3", .mem_offset = OFF(Rec, i16)};
    f[i++] = {.name = "i8", .kind = UGC_K_INT8, .default_text = "-2", .mem_offset = OFF(Rec, i8)};
    f[i++] = {.name = "name",
              .kind = UGC_K_WCHAR,
              .default_text = "INCH",
              .dim1 = 16,
              .mem_offset = OFF(Rec, name)};
    f[i++] = {.name = "note",
              .kind = UGC_K_PTR | UGC_K_WCHAR,
              .default_text = "NULL",
              .mem_offset = OFF(Rec, note)};
    f[i++] = {.name = "labels",
              .kind = UGC_K_FIXED | UGC_K_WCHAR,
              .dim1 = 3,
              .dim2 = 6,
              .mem_offset = OFF(Rec, labels)};
    f[i++] = {.name = "words",
              .kind = UGC_K_XAR | UGC_K_PTR | UGC_K_WCHAR,
              .default_text = "NULL",
              .dim1 = 2,
              .mem_offset = OFF(Rec, words)};
    f[i++] = {.name = "grid",
              .kind = UGC_K_FIXED | UGC_K_INT32,
              .default_text = "-1,-2",
              .dim1 = 2,
              .dim2 = 3,
              .mem_offset = OFF(Rec, grid)};
    f[i++] = {.name = "per_file",
              .kind = UGC_K_FILE_LEN | UGC_K_INT32,
              .default_text = "0",
              .dim1 = 3,
              .mem_offset = OFF(Rec, per_file)};
    f[i++] = {
        .name = "count", .kind = UGC_K_INT32, .default_text = "0", .mem_offset = OFF(Rec, count)};
    f[i++] = {.name = "counted",
              .kind = UGC_K_COUNTED | UGC_K_INT32,
              .default_text = "NULL",
              .count_field = "count",
              .mem_offset = OFF(Rec, counted)};
    f[i++] = {.name = "vecs",
              .kind = UGC_K_XAR | UGC_K_DOUBLE,
              .default_text = "NULL",
              .dim1 = 4,
              .dim2 = 3,
              .mem_offset = OFF(Rec, vecs)};
    f[i++] = {.name = "huge_values",
              .kind = UGC_K_HUGE | UGC_K_INT32,
              .default_text = "NULL",
              .dim1 = 3,
              .mem_offset = OFF(Rec, huge_values)};
    f[i++] = leaf_list("leaf", UGC_K_PTR, OFF(Rec, leaf), s);
    f[i++] = {.name = "inner",
              .elem_size = sizeof(Inner),
              .members = s.inner_fields,
              .member_count = 2,
              .mem_offset = OFF(Rec, inner)};
    f[i++] = {.name = "shared", .kind = UGC_K_INCLUDE, .mem_offset = OFF(Rec, shared)};
    f[i++] = leaf_list("leaves", UGC_K_XAR, OFF(Rec, leaves), s);
    f[i++] = leaf_list("leaf_ptrs", UGC_K_XAR | UGC_K_PTR, OFF(Rec, leaf_ptrs), s);
    f[i++] = leaf_list("huge_leaves", UGC_K_HUGE, OFF(Rec, huge_leaves), s);
    f[i++] = leaf_list("huge_leaf_ptrs", UGC_K_HUGE | UGC_K_PTR, OFF(Rec, huge_leaf_ptrs), s);
    f[i] = s.chain;
    f[i].name = "chain";
    f[i++].mem_offset = OFF(Rec, chain);
    f[i] = s.mixed;
    f[i++].mem_offset = OFF(Rec, mixed);
    f[i++] = {.name = "alt_kind", .kind = UGC_K_INT32, .mem_offset = OFF(Rec, alt_kind)};
    f[i++] = {.name = "inline_alt",
              .kind = UGC_K_CHOICE,
              .members = s.inline_alts,
              .member_count = 2,
              .select = &select_inline,
              .mem_offset = OFF(Rec, inline_alt)};
    f[i++] = {.name = "alt_ptr_kind", .kind = UGC_K_INT32, .mem_offset = OFF(Rec, alt_ptr_kind)};
    f[i++] = {.name = "alt_ptr",
              .kind = UGC_K_CHOICE | UGC_K_PTR,
              .default_text = "NULL",
              .members = s.ptr_alts,
              .member_count = 2,
              .select = &select_ptr,
              .mem_offset = OFF(Rec, alt_ptr)};
    f[i++] = {.name = "external",
              .kind = UGC_K_EXTERNAL | UGC_K_INT32,
              .default_text = "0",
              .ext_addr = &external_value()};
    f[i++] = {.name = "unread",
              .kind = UGC_K_NOT_WRITTEN | UGC_K_INT32,
              .default_text = "44",
              .mem_offset = OFF(Rec, unread)};
    f[i++] = {.name = "absent",
              .kind = UGC_K_ABSENT | UGC_K_INT32,
              .default_text = "55",
              .mem_offset = OFF(Rec, absent)};
    f[i++] = {.name = "optional",
              .kind = UGC_K_CONDITIONAL | UGC_K_INT32,
              .default_text = "0",
              .select = &when_non_zero,
              .mem_offset = OFF(Rec, optional)};
    f[i++] = {.name = "recptr", .kind = UGC_K_RECPTR, .mem_offset = OFF(Rec, recptr)};
    f[i++] = {.name = "declared", .mem_offset = OFF(Rec, declared)};
    // Engine attribute bits are carried and change nothing.
    f[i++] = {.name = "attr_int",
              .kind = UGC_K_ATTR_4000 | UGC_K_ATTR_400000 | UGC_K_INT32,
              .mem_offset = OFF(Rec, attr_value)};
    while (i < 37)
        f[i++] = {.name = "unused"};
    s.rec = {.name = "Rec",
             .kind = UGC_K_PTR,
             .default_text = "NULL",
             .on_read_start = &on_start,
             .after_read = &on_after_read,
             .before_write = &on_before_write,
             .after_write = &on_after_write,
             .elem_size = sizeof(Rec),
             .members = s.rec_fields,
             .member_count = 37,
             .adjust = &on_adjust};
    ugc_load_entry(&s.rec, "shared", &s.shared_record);

    s.view1_fields[0] = s.rec_fields[0];  // i32
    s.view1_fields[1] = s.rec_fields[4];  // name
    s.view1_fields[2] = s.rec_fields[14]; // leaf
    s.view1 = {.name = "Rec_One",
               .kind = UGC_K_PTR,
               .elem_size = sizeof(Rec),
               .members = s.view1_fields,
               .member_count = 3};
    s.view2_fields[0] = s.rec_fields[1];  // d
    s.view2_fields[1] = s.rec_fields[21]; // chain
    s.view2 = {.name = "Rec_Two",
               .kind = UGC_K_PTR,
               .elem_size = sizeof(Rec),
               .members = s.view2_fields,
               .member_count = 2};
}

#undef OFF

inline char16_t* wide_dup(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    auto* out = static_cast<char16_t*>(getmem((n + 1) * 2));
    std::memcpy(out, text, n * 2);
    return out;
}

// A record with known values in every field (getmem'd, freed with ugc_free_struct).
inline Rec* make_sample() {
    auto* r = static_cast<Rec*>(getmem(sizeof(Rec)));
    r->i32 = 123456;
    r->d = -2.5e-7;
    r->i16 = -1234;
    r->i8 = 100;
    std::memcpy(r->name, u"bracket", 16);
    r->note = wide_dup(u"a longer note");
    std::memcpy(r->labels[0], u"one", 8);
    std::memcpy(r->labels[2], u"three", 12);
    r->words = static_cast<char16_t**>(xar_alloc(3, sizeof(char16_t*), 2));
    r->words[0] = wide_dup(u"alpha");
    r->words[2] = wide_dup(u"gamma");
    for (int k = 0; k < 6; ++k)
        r->grid[k / 3][k % 3] = 10 * (k + 1);
    r->per_file[0] = 5;
    r->per_file[1] = 6;
    r->per_file[2] = 7;
    r->per_file[3] = 99; // beyond the per-file length: never stored
    r->count = 2;
    r->counted = static_cast<int32_t*>(xar_alloc(3, sizeof(int32_t), 1));
    r->counted[0] = 41;
    r->counted[1] = 42;
    r->counted[2] = 43; // beyond the count: never stored
    r->vecs = static_cast<double*>(xar_alloc(2, 3 * sizeof(double), 4));
    for (int k = 0; k < 6; ++k)
        r->vecs[k] = 0.25 * k;
    r->huge_values = har_alloc(sizeof(int32_t), 3);
    for (int32_t k = 0; k < 7; ++k) {
        int32_t v = k * k;
        har_append(r->huge_values, 1, &v);
    }
    r->leaf = static_cast<Leaf*>(getmem(sizeof(Leaf)));
    *r->leaf = {11, 1.5};
    r->inner = {-300, 12};
    r->shared = {301, -13};
    r->leaves = static_cast<Leaf*>(xar_alloc(2, sizeof(Leaf), 4));
    r->leaves[0] = {21, 2.5};
    r->leaves[1] = {22, 3.5};
    r->leaf_ptrs = static_cast<Leaf**>(xar_alloc(3, sizeof(Leaf*), 4));
    r->leaf_ptrs[0] = static_cast<Leaf*>(getmem(sizeof(Leaf)));
    *r->leaf_ptrs[0] = {31, 4.5};
    r->leaf_ptrs[2] = static_cast<Leaf*>(getmem(sizeof(Leaf)));
    *r->leaf_ptrs[2] = {33, 5.5};
    r->huge_leaves = har_alloc(sizeof(Leaf), 4);
    Leaf hl[2] = {{41, 6.5}, {42, 7.5}};
    har_append(r->huge_leaves, 2, hl);
    r->huge_leaf_ptrs = har_alloc(sizeof(Leaf*), 4);
    Leaf* hp = static_cast<Leaf*>(getmem(sizeof(Leaf)));
    *hp = {51, 8.5};
    har_append(r->huge_leaf_ptrs, 1, &hp);
    Node** link = &r->chain;
    for (int32_t k = 0; k < 3; ++k) {
        auto* n = static_cast<Node*>(getmem(sizeof(Node)));
        n->id = 100 + k;
        n->tag[0] = static_cast<char16_t>(u'a' + k);
        *link = n;
        link = &n->next;
    }
    auto* ma = static_cast<MixA*>(getmem(sizeof(MixA)));
    auto* mb = static_cast<MixB*>(getmem(sizeof(MixB)));
    auto* ma2 = static_cast<MixA*>(getmem(sizeof(MixA)));
    *ma = {1, 61, mb};
    *mb = {2, 62.5, ma2};
    *ma2 = {1, 63, nullptr};
    r->mixed = ma;
    r->alt_kind = 2;
    r->inline_alt.b = {71.25, 72};
    r->alt_ptr_kind = 1;
    r->alt_ptr = getmem(sizeof(AltA));
    static_cast<AltA*>(r->alt_ptr)->x = 81;
    r->unread = 91;
    r->absent = 92;
    r->optional = 93;
    r->recptr = reinterpret_cast<void*>(uintptr_t{0x123456789abcdefull});
    r->declared = 94;
    r->attr_value = 95;
    return r;
}

} // namespace ugc_fixture
