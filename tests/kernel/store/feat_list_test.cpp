// Feature lists and feature data access on a part built in memory: walks forwards and back,
// positions with their cached index, layer counts, attribute and flag bits, object types.
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <kernel/status.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A part of four features (ids 1 to 4) chained in order and kept under their ids in the part's
// key table, with a layer list of the given ids.
struct TestPart : ::testing::Test {
    sld_part part{};
    feat_type types[4]{};
    td_feature_record feats[4]{};

    void SetUp() override {
        part.type = MODEL_TYPE_PART;
        for (int i = 0; i < 4; ++i) {
            feats[i].id = i + 1;
            feats[i].t_feature = FEAT_KIND_FEATURE;
            feats[i].feat_type_ptr = &types[i];
            feats[i].layer_index = -1;
            types[i].type = 900 + i;
            feats[i].next_feat_ptr = i < 3 ? &feats[i + 1] : nullptr;
        }
        part.first_feat_ptr = &feats[0];
        part.last_feat_ptr = &feats[3];
        ASSERT_EQ(dbkey_init(&part, 5, DBKEY_KIND_HASHED), K_OK);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(dbkey_put(&part, &feats[i], feats[i].id), K_OK);
    }
    void TearDown() override {
        xar_free(&part.layer_list);
        dbkey_release(&part);
    }
    void layers(std::vector<int32_t> ids) {
        if (!part.layer_list)
            part.layer_list = static_cast<layer_entry*>(xar_alloc(0, sizeof(layer_entry), 4));
        for (size_t i = 0; i < ids.size(); ++i) {
            const layer_entry e{int32_t(i) + 1, ids[i], 0, {0, 0}};
            xar_append(&part.layer_list, 1, &e);
        }
    }
};

TEST_F(TestPart, WalkForwardSkipsMissingAndStopsAtTheLastEntry) {
    layers({0, 0, 0, 0});
    std::vector<int32_t> seen;
    td_feature_record* f = get_first_feat(&part, nullptr);
    int32_t pos = 0;
    while (f) {
        seen.push_back(f->id);
        td_feature_record* next = nullptr;
        EXPECT_EQ(get_next_feat_ex(&part, f, &next, &pos), 0);
        f = next;
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(TestPart, StepCodesTellTheLayerIdOfTheEntryReached) {
    layers({0, -1, 5, 0});
    td_feature_record* next = nullptr;
    int32_t pos = -1;
    EXPECT_EQ(get_next_feat_ex(&part, &feats[0], &next, &pos), LAYER_STEP_MINUS_1);
    EXPECT_EQ(next, &feats[1]);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(get_next_feat_ex(&part, &feats[1], &next, &pos), LAYER_STEP_OTHER);
    // Mode 0 goes on to the next regular entry.
    pos = -1;
    EXPECT_EQ(get_next_feat_quick(&part, &feats[0], &next, &pos, nullptr, 0), 0);
    EXPECT_EQ(next, &feats[3]);
    EXPECT_EQ(get_next_feat_ex(&part, &feats[3], &next, &pos), 0);
    EXPECT_EQ(next, nullptr);
}

TEST_F(TestPart, EntriesOfFeaturesNotInThePartAreSkipped) {
    layers({0, 0, 0, 0});
    part.layer_list[1].feat_id = 77;
    part.layer_list[2].feat_id = 78;
    td_feature_record* next = nullptr;
    int32_t pos = -1;
    EXPECT_EQ(get_next_feat_ex(&part, &feats[0], &next, &pos), 0);
    EXPECT_EQ(next, &feats[3]);
    EXPECT_EQ(pos, 3);
}

TEST_F(TestPart, ChainToArrayListsTheFeaturesLastFirst) {
    td_feature_record** array = nullptr;
    ASSERT_EQ(feat_chain_to_array(&feats[1], &array), K_OK);
    ASSERT_EQ(xar_count(&array), 3);
    EXPECT_EQ(array[0], &feats[3]);
    EXPECT_EQ(array[2], &feats[1]);
    xar_free(&array);
    EXPECT_EQ(feat_chain_to_array(&feats[0], nullptr), K_INVALID_INPUT);
}

TEST_F(TestPart, StaleCachedIndexIsFoundAgainAndCorrected) {
    layers({0, 0, 0, 0});
    feats[2].layer_index = 0; // entry 0 carries another feature
    int32_t index = -1;
    EXPECT_EQ(feat_list_index(part.layer_list, &feats[2], &index, 0), K_OK);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(feats[2].layer_index, 0);
    EXPECT_EQ(feat_list_index(part.layer_list, &feats[2], &index, 1), K_OK);
    EXPECT_EQ(feats[2].layer_index, 2);
    // The list changes under the cache: the entry moves and is found by id again.
    remove_layer_entry(&part.layer_list, 1);
    EXPECT_EQ(feat_list_index(part.layer_list, &feats[2], &index, 1), K_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(feat_list_index(part.layer_list, nullptr, &index, 1), K_NOT_FOUND);
    EXPECT_EQ(index, -1);
}

TEST_F(TestPart, LayerCountFromTheLayerIds) {
    struct Case {
        std::vector<int32_t> ids;
        int32_t count;
    } cases[] = {{{0, 3, -20}, 4}, {{0, -20}, 2}, {{0}, 1}};
    for (const Case& c : cases) {
        xar_free(&part.layer_list);
        layers(c.ids);
        refresh_layer_count(&part);
        EXPECT_EQ(part.layer_count, c.count);
    }
    xar_resize(&part.layer_list, 0);
    refresh_layer_count(&part);
    EXPECT_EQ(part.layer_count, 1);
    xar_free(&part.layer_list);
    refresh_layer_count(&part);
    EXPECT_EQ(part.layer_count, 0);
}

TEST_F(TestPart, InsertStopsBeforeTheEndMarker) {
    layers({0, LAYER_END_MARK_A, 0});
    ASSERT_EQ(insert_layer_entry(&part.layer_list, 2, 9, 0), K_OK);
    EXPECT_EQ(part.layer_list[1].feat_id, 9);
    EXPECT_EQ(part.layer_list[2].layer_id, LAYER_END_MARK_A);
}

TEST_F(TestPart, OrderAndCompaction) {
    layers({0, LAYER_SET_ASIDE, 7, 0});
    int32_t first = 0, second = 0;
    EXPECT_EQ(feat_order(&part, 4, 2, &first, &second), K_OK);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(feat_is_after(&part, 4, 2), 1);
    EXPECT_EQ(feat_order(&part, 50, 51, &first, &second), K_FAILED);
    ASSERT_EQ(compact_feat_list(&part), K_OK);
    EXPECT_EQ(layer_list_length(&part), 3); // layer id 7 went, -20 stays
    EXPECT_EQ(part.first_feat_ptr, &feats[0]);
    EXPECT_EQ(feats[0].next_feat_ptr, &feats[3]); // the chain holds layer id 0 only
    EXPECT_EQ(part.last_feat_ptr, &feats[3]);
    EXPECT_EQ(part.layer_count, 2);
}

int collect(sld_part*, td_feature_record* f, void* data, int32_t) {
    static_cast<std::vector<int32_t>*>(data)->push_back(f->id);
    return f->id == 99 ? 5 : 0;
}

TEST_F(TestPart, VisitWalksTheMainListThenTheFooter) {
    part_footer footer{};
    feats[1].next_feat_ptr = nullptr;
    part.last_feat_ptr = &feats[1];
    footer.foot_first_feat_ptr = &feats[2];
    part.footer = &footer;
    set_feat_attr(&feats[2], FEAT_ATTR_FOOTER);
    set_feat_attr(&feats[3], FEAT_ATTR_FOOTER);
    std::vector<int32_t> seen;
    EXPECT_EQ(visit_feats_12(&part, collect, &seen), 0);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(get_next_or_second_first(&part, &feats[1]), &feats[2]);
    EXPECT_EQ(get_next_or_second_first(&part, &feats[3]), nullptr);
}

TEST(FeatBits, AttributesAndFlags) {
    feat_type type{};
    td_feature_record f{};
    f.t_feature = FEAT_KIND_FEATURE;
    f.feat_type_ptr = &type;
    set_feat_attr(&f, 1);
    EXPECT_EQ(feat_attr_1_set(&f), 1);
    EXPECT_EQ(type.attributes[0], 1);
    set_feat_attr(&f, 138);
    EXPECT_EQ(type.attributes[4], 1 << 9); // attribute 138 is bit 9 of word 4
    EXPECT_EQ(feat_attr_138_set(&f), 1);
    f.t_feature = FEAT_KIND_MEMBER;
    EXPECT_EQ(feat_attr_138_set(&f), 0);
    EXPECT_EQ(feat_form_type(&f), FEAT_TYPE_MEMBER);
    clear_feat_attr(&f, 1);
    EXPECT_EQ(feat_attr_1_set(&f), 0);
    EXPECT_EQ(feat_attr_is_set(&f, 225), 0);
    EXPECT_EQ(feat_attr_is_set(nullptr, 1), 0);
    feat_flag_set(&f, 33); // flag 33 is bit 0
    EXPECT_EQ(f.indep_attributes, 1);
    EXPECT_EQ(is_obj_flag1_set(&f), 1);
    put_feat_has_curves_attr(&f);
    EXPECT_EQ(f.indep_attributes & 0x800, 0x800);
    obj_flag1_clear(&f);
    EXPECT_EQ(f.indep_attributes, 0x800);
    EXPECT_EQ(feat_attr_block_size(), 28);
}

TEST(FeatBits, CurrentFeatureIsSwapped) {
    td_feature_record a{}, b{};
    EXPECT_EQ(swap_cur_feat(&a), nullptr);
    EXPECT_EQ(swap_cur_feat(&b), &a);
    EXPECT_EQ(get_cur_feat(), &b);
    swap_cur_feat(nullptr);
}

TEST(ObjTypes, ConversionsOfTheTable) {
    struct Case {
        int32_t (*fn)(int32_t);
        int32_t in, out;
    } cases[] = {
        {obj_type_hist_kind, 66, 3},   {obj_type_hist_kind, 919, 1}, {obj_type_hist_kind, -1, -1},
        {obj_type_id_kind, 919, 5},    {obj_type_id_kind, 66, 86},   {obj_type_id_kind, 86, -1},
        {obj_type_id_kind, 626, 640},  {detail_to_general, 608, -1}, {detail_to_general, 86, -1},
        {detail_to_general, 270, 5},   {detail_to_general, 352, 6},  {obj_type_general, 101, 3},
        {obj_type_general, 12345, -1}, {field_type_hist_kind, 7, 4}, {field_type_hist_kind, 2, 2},
        {obj_type_collapse, 367, 626},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << c.in;
    EXPECT_EQ(misc_to_type(500, 531), 21);
    EXPECT_EQ(misc_to_type(500, 571), 25);
    EXPECT_EQ(misc_to_type(500, 1), 62);
    EXPECT_EQ(misc_to_type(999, 0), -1);
}

TEST(PartAccess, AttributesModelTypesAndOutline) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    EXPECT_EQ(set_part_attr_bit(32, &part.attrib_array), 2);
    refresh_part_attr_count(&part, 0);
    EXPECT_EQ(get_part_attr(&part, 33), 1); // attribute 33: bit 0 of word 1
    EXPECT_EQ(get_part_attr(&part, 1), 0);
    part.type = 27;
    EXPECT_EQ(get_part_attr(&part, 33), 0);
    EXPECT_EQ(is_part_model(&part), 0);
    part.type = MODEL_TYPE_ASSEMBLY;
    EXPECT_EQ(is_assembly_model(&part), 1);
    clear_part_attr_bit(32, part.attrib_array);
    EXPECT_EQ(get_part_attr(&part, 33), 0);
    xar_free(&part.attrib_array);

    double box[2][3] = {{0, 0, 1}, {10, 5, 1}};
    widen_flat_box(box);
    EXPECT_DOUBLE_EQ(box[0][2], 1 - 3.75);
    EXPECT_DOUBLE_EQ(box[1][2], 1 + 3.75);
    double point[2][3] = {{1, 2, 3}, {1, 2, 3}};
    widen_flat_box(point);
    EXPECT_EQ(point[1][0], 1);
    EXPECT_EQ(store_outline_box(&part, 2, box), K_OK);
    EXPECT_EQ(part.outline_boxes[1][1][0], 10);
    EXPECT_EQ(store_outline_box(&part, 4, box), K_OK);
    EXPECT_EQ(feat_date_stamp(), 271005);
}

} // namespace
