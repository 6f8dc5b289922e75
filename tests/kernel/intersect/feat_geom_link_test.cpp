// After a read, the host's linking of feature geometry is called with the part and the last
// feature of its main list, only when a host bound it.
#include <intersect/feat_geom_link.h>

#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/part.h>
#include <store/part_model.h>

#include <qb/registry.h>
#include <qb/xar.h>

#include <store_test/features.h>

#include <gtest/gtest.h>

namespace {

int g_link_calls = 0;
sld_part* g_link_part = nullptr;
td_feature_record* g_link_last = nullptr;

int host_link(sld_part* part, td_feature_record* last) {
    ++g_link_calls;
    g_link_part = part;
    g_link_last = last;
    return 0;
}

} // namespace

TEST(FeatGeomLink, HostGetsThePartAndItsLastFeature) {
    sld_part whole{};
    whole.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&whole, 0, 'H'), 0);
    sld_part* part = &whole;
    td_feature_record* first = store_test::new_hand_feature(part, 917);
    td_feature_record* second = store_test::new_hand_feature(part, 917);
    insert_feat_chain(part, nullptr, first);
    insert_feat_chain(part, first, second);

    g_link_calls = 0;
    EXPECT_EQ(link_feat_geometry_after_read(part), 0);
    EXPECT_EQ(g_link_calls, 0); // nothing bound: nothing called

    ASSERT_TRUE(tal_bind("link_smt_feat_geometry", reinterpret_cast<tal_func>(&host_link)));
    EXPECT_EQ(link_feat_geometry_after_read(part), 0);
    EXPECT_EQ(g_link_calls, 1);
    EXPECT_EQ(g_link_part, part);
    EXPECT_EQ(g_link_last, second);

    // A part without features: the host hears null for the last feature.
    sld_part empty{};
    empty.type = MODEL_TYPE_PART;
    EXPECT_EQ(link_feat_geometry_after_read(&empty), 0);
    EXPECT_EQ(g_link_calls, 2);
    EXPECT_EQ(g_link_last, nullptr);
    EXPECT_EQ(link_feat_geometry_after_read(nullptr), 0);
    EXPECT_EQ(g_link_calls, 2);

    tal_bind("link_smt_feat_geometry", tal_call_get_default());
    release_feat_record(first);
    release_feat_record(second);
    xar_free(&whole.layer_list);
    dbkey_release(&whole);
}
