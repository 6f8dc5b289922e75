// A feature's section entities searched by id: plain entities, the components of a composite
// curve and the members of a curve set; with id -1 all of them are listed.
#include <sectools/feat_entities.h>
#include <sectools/sec_entity.h>
#include <store/part.h>

#include <qb/xar.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Entities 1 (line) -> 2 (composite of 3 and 4) -> 5 (curve set of 6 and 7); 8 follows 7 in the
// set's member chain but lies past its last member.
struct FeatEntities : ::testing::Test {
    sec_line line{};
    sec_compcrv composite{};
    sec_line parts[2]{};
    sec_crv_set_ent set{};
    sec_line members[3]{};
    td_feature_record feature{};

    void SetUp() override {
        line.id = 1;
        line.type = SEC_ENT_LINE;
        composite.id = 2;
        composite.type = SEC_ENT_COMPCRV;
        set.id = 5;
        set.type = SEC_ENT_CRV_SET;
        line.next_line_ptr = reinterpret_cast<sec_entity*>(&composite);
        composite.next_line_ptr = reinterpret_cast<sec_entity*>(&set);
        composite.comprefs = static_cast<sec_compref*>(xar_alloc(2, sizeof(sec_compref), 2));
        for (int i = 0; i < 2; ++i) {
            parts[i].id = 3 + i;
            parts[i].type = SEC_ENT_LINE;
            composite.comprefs[i].component_ptr = reinterpret_cast<sec_entity*>(&parts[i]);
        }
        for (int i = 0; i < 3; ++i) {
            members[i].id = 6 + i;
            members[i].type = SEC_ENT_LINE;
            members[i].next_line_ptr =
                i < 2 ? reinterpret_cast<sec_entity*>(&members[i + 1]) : nullptr;
        }
        set.first_ent = reinterpret_cast<sec_entity*>(&members[0]);
        set.last_ent = reinterpret_cast<sec_entity*>(&members[1]);
        feature.entity_ptr = reinterpret_cast<sec_entity_ptr*>(&line);
    }
    void TearDown() override { xar_free(&composite.comprefs); }
};

TEST_F(FeatEntities, IdsOfEntitiesComponentsAndMembersAreFound) {
    for (int32_t id : {1, 2, 3, 4, 5, 6, 7})
        EXPECT_EQ(feat_has_entity(&feature, id, nullptr), 1) << id;
    for (int32_t id : {0, 8, 9, -2})
        EXPECT_EQ(feat_has_entity(&feature, id, nullptr), 0) << id;
}

TEST_F(FeatEntities, AllAreListedForIdMinusOne) {
    sec_entity** list = nullptr;
    EXPECT_EQ(feat_has_entity(&feature, -1, &list), 1);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < xar_count(&list); ++i)
        ids.push_back(list[i]->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    xar_free(&list);
}

TEST_F(FeatEntities, NoFeatureNoEntitiesNoList) {
    EXPECT_EQ(feat_has_entity(nullptr, 1, nullptr), 0);
    EXPECT_EQ(feat_has_entity(&feature, -1, nullptr), 0);
    td_feature_record empty{};
    sec_entity** list = nullptr;
    EXPECT_EQ(feat_has_entity(&empty, -1, &list), 0);
    EXPECT_EQ(xar_count(&list), 0);
    xar_free(&list);
}

} // namespace
