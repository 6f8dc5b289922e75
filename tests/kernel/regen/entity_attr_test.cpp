// Attributes of section entities: attribute n is bit n - 1 of the entity's attribute word, which
// the text keeps in a word of its own and a dimension does not have.
#include <regen/entity_attr.h>

#include <sectools/sec_entity.h>

#include <qb/mem.h>

#include <gtest/gtest.h>

namespace {

template <typename T>
T* new_entity(int32_t code) {
    auto* e = static_cast<T*>(getmem(sizeof(T)));
    e->id = 3;
    e->db_type = SEC_ENT_DB_TYPE;
    e->type = code | SEC_FLAG_REFERENCE; // flags above the low byte leave the type as it is
    return e;
}

TEST(EntityAttributes, AttributeNIsBitNMinusOneOfTheWord) {
    auto* line = new_entity<sec_line>(SEC_ENT_LINE);
    const struct {
        uint32_t word;
        int32_t n;
        int set;
    } cases[] = {
        {0x1, 1, 1},         {0x1, 2, 0},         {0x200, 10, 1},       {0x200, 9, 0},
        {0x200, 11, 0},      {0x8, 4, 1}, // the infinite line
        {0x40000000, 31, 1}, {0x80000000, 32, 1}, {0x80000000, 31, 0},  {0xFFFFFDFF, 10, 0},
        {0xFFFFFFFF, 0, 0},  {0xFFFFFFFF, 33, 0}, {0xFFFFFFFF, -10, 0},
    };
    for (const auto& c : cases) {
        line->gen_info.attributes = static_cast<int32_t>(c.word);
        EXPECT_EQ(entity_has_attr(line, c.n), c.set)
            << std::hex << c.word << std::dec << " " << c.n;
    }
    rlsmem(line);
}

TEST(EntityAttributes, TheWordOfEachKindOfRecord) {
    // Entities of different record layouts with attribute 10 in their display data.
    auto* point = new_entity<sec_point>(SEC_ENT_POINT);
    auto* csys = new_entity<sec_coord_sys>(SEC_ENT_COORD_SYS);
    auto* comp = new_entity<sec_compcrv>(SEC_ENT_COMPCRV);
    for (sec_entity* e : {reinterpret_cast<sec_entity*>(point), reinterpret_cast<sec_entity*>(csys),
                          reinterpret_cast<sec_entity*>(comp)}) {
        e->gen_info.attributes = 0x200;
        EXPECT_EQ(entity_has_attr(e, 10), 1) << (e->type & SEC_TYPE_CODE_MASK);
        EXPECT_EQ(entity_has_attr(e, 1), 0) << (e->type & SEC_TYPE_CODE_MASK);
    }
    // A composite curve's own attribute word is not the one tested.
    comp->gen_info.attributes = 0;
    comp->attributes = 0x200;
    EXPECT_EQ(entity_has_attr(comp, 10), 0);

    // The text keeps its attribute word after its own fields.
    auto* text = new_entity<sec_text>(SEC_ENT_TEXT);
    text->height = -1.0; // where the others keep their display data
    text->txt_attrib = 0x200;
    EXPECT_EQ(entity_has_attr(text, 10), 1);
    EXPECT_EQ(entity_has_attr(text, 11), 0);

    // A dimension keeps its values' array in that place: it has no attributes.
    auto* dim = new_entity<sec_dimen>(SEC_ENT_DIMENSION);
    dim->dim_values = reinterpret_cast<double*>(~uintptr_t(0));
    for (int32_t n : {1, 10, 32})
        EXPECT_EQ(entity_has_attr(dim, n), 0) << n;

    for (void* e : {static_cast<void*>(point), static_cast<void*>(csys), static_cast<void*>(comp),
                    static_cast<void*>(text), static_cast<void*>(dim)})
        rlsmem(e);
}

TEST(EntityAttributes, NoRecordOrAnotherKindOfRecordHasNone) {
    EXPECT_EQ(entity_has_attr(nullptr, 10), 0);
    // A surface-like record whose words would read as a set attribute word.
    int32_t other[16];
    for (int32_t& w : other)
        w = -1;
    other[1] = 5; // record kind: a surface
    EXPECT_EQ(entity_has_attr(other, 10), 0);
}

} // namespace
