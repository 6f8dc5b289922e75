// A model's copy stamp takes the persistent id of the model's name-list item when the feature it
// is taken at has a time stamp. The name lists and the metadata reader are bound process-wide,
// so this runs in an executable of its own.
#include <store/copy_stamp.h>
#include <store/name_list.h>
#include <store/part.h>

#include <kernel/status.h>
#include <regen/part_backup.h>
#include <xml/pobj.h>

#include <qb/registry.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

int free_meta_of_item(void** meta) {
    auto* m = static_cast<pobj_meta*>(*meta);
    free_pmeta(&m);
    *meta = nullptr;
    return 0;
}

constexpr int32_t k_part_list = 2;

TEST(CopyStampHost, TimeStampedFeatureTakesTheModelsPersistentId) {
    ASSERT_TRUE(tal_bind("pmeta_free", reinterpret_cast<tal_func>(&free_meta_of_item)));
    ASSERT_TRUE(tal_bind("unload_pmeta", reinterpret_cast<tal_func>(&unload_pmeta)));
    bind_name_list_funcs();
    sld_part model{};
    model.type = MODEL_TYPE_PART;
    nl_item_desc desc{};
    desc.name = u"COPIED";
    desc.model = &model;
    desc.store_idx = -1;
    const uobj_id id = {1700000000, 250000, 77};
    pobj_meta* meta = nullptr;
    ASSERT_EQ(alloc_and_load_pmeta(&id, &meta), 0);
    desc.meta = meta;
    model.id = add_name_list_item(k_part_list, &desc);
    ASSERT_GE(model.id, 0);

    uobj_id feature_stamp = {5, 6, 7};
    topo_increment incr{};
    incr.time_stamp = &feature_stamp;
    td_feature_record feature{};
    feature.id = 12;
    feature.t_feature = 3;
    feature.topology_increment = &incr;
    ASSERT_EQ(set_copy_stamp(&model, &feature), K_OK);
    const copy_stamp* stamp = get_copy_stamp(&model);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->feat_id, 12);
    ASSERT_NE(stamp->persistent, nullptr);
    EXPECT_EQ(stamp->persistent->time_sec, 1700000000);
    EXPECT_EQ(stamp->persistent->time_usec, 250000);

    // A feature without a time stamp keeps the id the stamp has.
    td_feature_record plain{};
    plain.id = 13;
    plain.t_feature = 3;
    ASSERT_EQ(set_copy_stamp(&model, &plain), K_OK);
    EXPECT_EQ(get_copy_stamp(&model)->feat_id, 13);
    EXPECT_EQ(get_copy_stamp(&model)->persistent->rand_num, 77);

    // The persistent stamp of a source whose last feature before the copied one is a feature
    // without a time stamp: the reference model's copy stamp answers 250000 x 65536 + seconds,
    // kept in 32 bits.
    sld_part source{};
    source.type = MODEL_TYPE_PART;
    td_feature_record s1{}, s2{};
    s1.id = 13;
    s1.t_feature = 3;
    s2.id = 14;
    s2.t_feature = 3;
    s1.next_feat_ptr = &s2;
    source.first_feat_ptr = &s1;
    model.first_feat_ptr = &plain;
    const int32_t want = static_cast<int32_t>(uint32_t{250000} * 65536u + uint32_t{1700000000});
    EXPECT_EQ(model_change_stamp(&source, 14, -1, &model), want);

    release_copy_stamp(&model);
    release_copy_stamp(&source);
    EXPECT_EQ(remove_name_list_item(k_part_list, model.id), 1);
}

} // namespace
