// Copy stamps and change stamps of copied geometry, against sums worked out by hand from the
// records built here.
#include <store/copy_stamp.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <kernel/status.h>
#include <regen/part_backup.h>
#include <xml/pobj.h>

#include <qb/xar.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A feature of `id` and revision `revnum`, chained by the fixture.
td_feature_record make_feature(int32_t id, int32_t revnum) {
    td_feature_record f{};
    f.id = id;
    f.t_feature = 3;
    f.revnum = revnum;
    return f;
}

struct stamp_fixture : testing::Test {
    sld_part source{};
    sld_part reference{};
    part_revnum source_rev{};
    part_revnum reference_rev{};
    std::vector<td_feature_record> features;

    void SetUp() override {
        source.type = MODEL_TYPE_PART;
        reference.type = MODEL_TYPE_PART;
        source_rev.geom_revnum = 5;
        source_rev.cosm_revnum = 8;
        reference_rev.geom_revnum = 100;
        reference_rev.cosm_revnum = 40;
        source.revnum_ptr = &source_rev;
        reference.revnum_ptr = &reference_rev;
        features = {make_feature(10, 5), make_feature(20, 7), make_feature(30, 2)};
        chain(source, features);
        // The configuration: (feature id, second word) per feature.
        source.layer_list = static_cast<layer_entry*>(xar_alloc(3, sizeof(layer_entry), 2));
        const int32_t words[3][2] = {{10, 1}, {20, 2}, {30, 3}};
        for (int i = 0; i < 3; ++i) {
            source.layer_list[i].feat_id = words[i][0];
            source.layer_list[i].layer_id = words[i][1];
        }
    }
    static void chain(sld_part& part, std::vector<td_feature_record>& fs) {
        part.first_feat_ptr = fs.empty() ? nullptr : &fs[0];
        for (size_t i = 0; i + 1 < fs.size(); ++i)
            fs[i].next_feat_ptr = &fs[i + 1];
    }
    void TearDown() override {
        xar_free(&source.layer_list);
        release_copy_stamp(&source);
        release_copy_stamp(&reference);
    }
};

TEST_F(stamp_fixture, OnlyPartsAndAssembliesHaveAChangeStamp) {
    sld_part drawing{};
    drawing.type = 4;
    EXPECT_EQ(model_change_stamp(&drawing, 30, 0, &reference), -1);
    EXPECT_EQ(model_change_stamp(nullptr, 30, 0, &reference), -1);
}

TEST_F(stamp_fixture, SummedStampOverTheEntriesBeforeTheFeature) {
    // Reference revisions 100 + 40; entry 10: 10 + 1 + revision 5 + no id table (-1);
    // entry 20: 20 + 2 + 7 - 1. The entry of feature 30 ends the walk.
    EXPECT_EQ(model_change_stamp(&source, 30, 0, &reference), 140 + 15 + 28);
    // Mode 1 weighs each revision by the entry's position: 5 x 0 and 7 x 1.
    EXPECT_EQ(model_change_stamp(&source, 30, 1, &reference), 140 + 10 + 28);
    // Up to feature 20 only the first entry counts.
    EXPECT_EQ(model_change_stamp(&source, 20, 0, &reference), 140 + 15);
}

TEST_F(stamp_fixture, IdTableSizesCount) {
    fid_tab table{};
    table.srf_id_tab_ptr = static_cast<srf_id_entry**>(xar_alloc(2, sizeof(void*), 2));
    table.lo_id_tab_ptr = static_cast<lo_id_entry**>(xar_alloc(1, sizeof(void*), 2));
    features[0].idtab_ptr = &table;
    // Feature 10 now counts 3 ids instead of -1.
    EXPECT_EQ(model_change_stamp(&source, 30, 0, &reference), 140 + 15 + 28 + 4);
    features[0].idtab_ptr = nullptr;
    xar_free(&table.srf_id_tab_ptr);
    xar_free(&table.lo_id_tab_ptr);
}

TEST_F(stamp_fixture, PersistentStampFromTheReferenceFeatureTimeStamp) {
    // The reference model holds feature 20 with a time-stamped increment.
    std::vector<td_feature_record> ref_features = {make_feature(20, 1)};
    uobj_id id = {3, 2, 77};
    topo_increment incr{};
    incr.time_stamp = &id;
    ref_features[0].topology_increment = &incr;
    chain(reference, ref_features);
    // Before feature 30: last feature 20 (revision 7) is also the highest.
    EXPECT_EQ(model_change_stamp(&source, 30, -1, &reference), 2 * 65536 + 3);
    // A last feature below the highest one that is not older takes its place: still feature 20.
    features[1].revnum = 1;
    EXPECT_EQ(model_change_stamp(&source, 30, -1, &reference), 2 * 65536 + 3);
    // Other modes never try it.
    EXPECT_EQ(model_change_stamp(&source, 30, 0, &reference), 140 + 15 + 22);
    reference.first_feat_ptr = nullptr;
}

TEST_F(stamp_fixture, PersistentStampSkippedForPartAttribute87) {
    std::vector<td_feature_record> ref_features = {make_feature(20, 1)};
    uobj_id id = {3, 2, 77};
    topo_increment incr{};
    incr.time_stamp = &id;
    ref_features[0].topology_increment = &incr;
    chain(reference, ref_features);
    ASSERT_EQ(put_part_attr(&source, 87), K_OK);
    ASSERT_EQ(get_part_attr(&source, 87), 1);
    EXPECT_EQ(model_change_stamp(&source, 30, -1, &reference), 140 + 15 + 28);
    xar_free(&source.attrib_array);
    source.attrib_count = 0;
    reference.first_feat_ptr = nullptr;
}

TEST_F(stamp_fixture, SetCopyStampTakesTheFeatureId) {
    EXPECT_EQ(get_copy_stamp(&source), nullptr);
    // No time stamp on the feature and no id before: no id results.
    EXPECT_EQ(set_copy_stamp(&source, &features[1]), 4);
    copy_stamp* stamp = get_copy_stamp(&source);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->feat_id, 20);
    EXPECT_EQ(stamp->persistent, nullptr);
    // A record that is not a feature gives -1.
    td_feature_record member = make_feature(44, 0);
    member.t_feature = 18;
    set_copy_stamp(&source, &member);
    EXPECT_EQ(get_copy_stamp(&source)->feat_id, -1);
    EXPECT_EQ(set_copy_stamp(nullptr, &features[1]), K_INVALID_INPUT);
    release_copy_stamp(&source);
    EXPECT_EQ(get_copy_stamp(&source), nullptr);
}

TEST_F(stamp_fixture, CopiedGeometryIsCurrentByRevisionsAndMagicNumber) {
    // The copying model: no configuration, so its summed stamp is the source's revisions 5 + 8.
    sld_part model{};
    model.type = MODEL_TYPE_PART;
    feat_type block{};
    block.type = 1061;
    cutcpy_data data{};
    td_feature_record copy = make_feature(50, 1);
    copy.feat_type_ptr = &block;
    copy.dat_ptr = &data;
    const struct {
        int32_t geom, cosm, magic;
        int want;
    } rows[] = {
        {5, 2, 7, 1},    // 5 == 5 and 13 - 8 == 7 - 2
        {5, 2, 8, 0},    // the magic number moved
        {6, 2, 7, 0},    // the geometry revision moved
        {-1, -1, 13, 1}, // no revisions kept: the stamp itself
        {-1, -1, 12, 0},
    };
    for (const auto& r : rows) {
        data.geom_revnum = r.geom;
        data.cosm_revnum = r.cosm;
        data.magic_number = r.magic;
        EXPECT_EQ(copy_geom_is_current(&model, &copy, &source, &features[2]), r.want)
            << r.geom << " " << r.cosm << " " << r.magic;
    }
    // Not a copied-geometry feature.
    block.type = 1060;
    data = {0, 5, 2, 7};
    EXPECT_EQ(copy_geom_is_current(&model, &copy, &source, &features[2]), 0);
    EXPECT_EQ(copy_geom_is_current(nullptr, &copy, &source, &features[2]), 0);
    release_copy_stamp(&model);
}

} // namespace
