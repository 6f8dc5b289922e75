// The old-format copy of a feature's topology increment and the old-format switch. The copy
// must hold the same values in arrays of its own, leave out what older files have no place for,
// and be released without touching the original.
#include <regen/old_format.h>
#include <regen/part_backup.h>

#include <qb/har.h>
#include <qb/mem.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

template <class T>
T* xar_of(const std::vector<T>& values, int32_t growth = 2) {
    auto* out = static_cast<T*>(xar_alloc(0, sizeof(T), growth));
    for (const T& v : values)
        xar_append(&out, 1, &v);
    return out;
}

template <class T>
std::vector<T> values_of(T* array) {
    const int32_t n = array ? xar_count(&array) : 0;
    return std::vector<T>(array, array + n);
}

// Stand-ins for records the increment names but never owns.
geom_record* const k_srf = reinterpret_cast<geom_record*>(0x1000);
edge_record* const k_edge_a = reinterpret_cast<edge_record*>(0x2000);
edge_record* const k_edge_b = reinterpret_cast<edge_record*>(0x3000);
srf_prim* const k_shared_prim = reinterpret_cast<srf_prim*>(0x4000);

topo_increment* hand_increment() {
    auto* incr = static_cast<topo_increment*>(getmem(sizeof(topo_increment)));
    std::memset(incr, 0, sizeof(topo_increment));
    incr->orient = xar_of<incr_orient>({{k_srf, 11, 1, -1}, {k_srf, 12, -1, 1}});
    incr->srf_prim = xar_of<incr_srf_prim>({{k_srf, 11, 34, INCR_PRIM_NOT_OWNED, -1, k_shared_prim,
                                             34, INCR_PRIM_NOT_OWNED, -1, k_shared_prim}});
    incr_cntr_descr removed = {xar_of<int32_t>({4, 5}), 4, 1, 7, {{0, 0}, {1, 1}}};
    incr_cntr_descr inserted = {xar_of<int32_t>({6}), 6, -1, 8, {{0, 0}, {2, 2}}};
    incr_contours cntr = {k_srf, 11, xar_of<edge_record*>({k_edge_a, k_edge_b}),
                          xar_of<incr_cntr_descr>({removed}), xar_of<incr_cntr_descr>({inserted})};
    incr->contours = xar_of<incr_contours>({cntr});
    incr->crv_pnts = har_alloc(sizeof(incr_crv_pnts), 2);
    incr_crv_pnts pnts = {k_edge_a, 21, nullptr, nullptr};
    using pnt4 = double[4];
    pnts.crv_pnt_arr = static_cast<pnt4*>(xar_alloc(3, sizeof(pnt4), 2));
    pnts.crv_pnt_arr[2][3] = 42.0;
    har_append(incr->crv_pnts, 1, &pnts);
    incr->fac_rep_restore = xar_of<incr_fac_rep_restore>({{nullptr, 31, nullptr, 0, nullptr, 1}});
    incr->avail_feat_parents = xar_of<int32_t>({3, 4});
    incr->topology_parents = xar_of<int32_t>({1});
    auto* merged = xar_of<incr_merged_srf>({{51, -1, 2, {{0, 0}, {1, 1}}}});
    incr->newobj_table = xar_of<incr_newobj>({{NEWOBJ_MERGED_SRFS, merged}});
    incr->xform_increment = static_cast<incr_xform*>(getmem(sizeof(incr_xform)));
    std::memset(incr->xform_increment, 0, sizeof(incr_xform));
    incr->xform_increment->feat_type = 923;
    incr->xform_increment->matrix[3][0] = 5.0;
    auto* diff = static_cast<incr_diff*>(getmem(sizeof(incr_diff)));
    *diff = {61, xar_of<int32_t>({62, 63}), nullptr};
    incr->geom_diff = xar_of<incr_diff*>({diff});
    incr->roll_back_id = 17;
    incr->outline[1][2] = 9.5;
    incr->attributes = INCR_REVERSIBLE;
    return incr;
}

} // namespace

TEST(OldFormatIncrement, CopyHoldsTheSameValuesInItsOwnArrays) {
    topo_increment* incr = hand_increment();
    topo_increment* old = incr_to_old_format(nullptr, incr);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(old, incr);

    ASSERT_NE(old->orient, incr->orient);
    ASSERT_EQ(xar_count(&old->orient), 2);
    EXPECT_EQ(old->orient[1].srf_id, 12);
    EXPECT_EQ(old->orient[1].orient, -1);
    EXPECT_EQ(old->orient[0].p_srf, k_srf);

    // A primitive the increment does not own stays shared and keeps its flags.
    EXPECT_EQ(old->srf_prim[0].srf_prim_ptr, k_shared_prim);
    EXPECT_EQ(old->srf_prim[0].copy_flag, INCR_PRIM_NOT_OWNED);

    incr_contours& c = old->contours[0];
    ASSERT_NE(c.start_crv_arr, incr->contours[0].start_crv_arr);
    EXPECT_EQ(values_of(c.start_crv_arr), (std::vector<edge_record*>{k_edge_a, k_edge_b}));
    ASSERT_NE(c.removed[0].edges, incr->contours[0].removed[0].edges);
    EXPECT_EQ(values_of(c.removed[0].edges), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(c.removed[0].first_edge_id, 4);
    EXPECT_EQ(c.removed[0].envlp[1][1], 1.0);
    // Older files keep no previous contour of a removed contour; inserted ones keep theirs.
    EXPECT_EQ(c.removed[0].prev_cntr_id, -1);
    EXPECT_EQ(incr->contours[0].removed[0].prev_cntr_id, 7);
    EXPECT_EQ(c.inserted[0].prev_cntr_id, 8);
    EXPECT_EQ(values_of(c.inserted[0].edges), (std::vector<int32_t>{6}));

    ASSERT_NE(old->crv_pnts, incr->crv_pnts);
    ASSERT_EQ(har_total(old->crv_pnts), 1);
    auto* p = static_cast<incr_crv_pnts*>(har_access(old->crv_pnts, 0));
    auto* q = static_cast<incr_crv_pnts*>(har_access(incr->crv_pnts, 0));
    ASSERT_NE(p->crv_pnt_arr, q->crv_pnt_arr);
    EXPECT_EQ(xar_count(&p->crv_pnt_arr), 3);
    EXPECT_EQ(p->crv_pnt_arr[2][3], 42.0);
    EXPECT_EQ(p->crv_pnt_arr2, nullptr);

    // What older files have no place for is left out.
    EXPECT_EQ(old->fac_rep_restore, nullptr);
    EXPECT_EQ(old->avail_feat_parents, nullptr);

    EXPECT_EQ(values_of(old->topology_parents), (std::vector<int32_t>{1}));
    ASSERT_EQ(xar_count(&old->newobj_table), 1);
    ASSERT_NE(old->newobj_table[0].data, incr->newobj_table[0].data);
    auto* merged = static_cast<incr_merged_srf*>(old->newobj_table[0].data);
    EXPECT_EQ(merged[0].id, 51);
    ASSERT_NE(old->xform_increment, incr->xform_increment);
    EXPECT_EQ(old->xform_increment->feat_type, 923);
    EXPECT_EQ(old->xform_increment->matrix[3][0], 5.0);
    ASSERT_NE(old->geom_diff[0], incr->geom_diff[0]);
    EXPECT_EQ(old->geom_diff[0]->list_id, 61);
    EXPECT_EQ(values_of(old->geom_diff[0]->ids_inserted), (std::vector<int32_t>{62, 63}));
    EXPECT_EQ(old->roll_back_id, 17);
    EXPECT_EQ(old->outline[1][2], 9.5);
    EXPECT_EQ(old->attributes, INCR_REVERSIBLE);

    // Releasing the copy leaves the original whole.
    release_feat_increment(old);
    EXPECT_EQ(values_of(incr->contours[0].removed[0].edges), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(values_of(incr->avail_feat_parents), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(xar_count(&incr->fac_rep_restore), 1);
    EXPECT_EQ(static_cast<incr_merged_srf*>(incr->newobj_table[0].data)[0].id, 51);
    EXPECT_EQ(incr->xform_increment->matrix[3][0], 5.0);
    release_feat_increment(incr);
}

TEST(OldFormatIncrement, NothingToCopy) {
    EXPECT_EQ(incr_to_old_format(nullptr, nullptr), nullptr);
    release_feat_increment(nullptr);
}

TEST(OldFormatSwitch, SetAnswersThePreviousValue) {
    EXPECT_EQ(old_format_switch(), 1);
    EXPECT_EQ(set_old_format_switch(0), 1);
    EXPECT_EQ(old_format_switch(), 0);
    EXPECT_EQ(set_old_format_switch(1), 0);
    EXPECT_EQ(old_format_switch(), 1);
}
