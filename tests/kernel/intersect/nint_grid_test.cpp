// The start-point grid and its point sets, against lists worked out by hand: locating a
// quadruple, removing, inserting, refining and rebuilding values with the points' line indices
// kept right, snapping a candidate onto a line, envelope bounds, filtered additions along a grid
// line of a plane and a cylinder, and the edges made from point lists.
#include <intersect/nint_grid.h>

#include <intersect/nint_pnts.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/feat_create.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/record_checks.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry_test/analytic.h"
#include "store_test/feature_part.h"

namespace {

namespace gt = geometry_test;

struct NintGrid : store_test::feature_part_test {
    nint_grid* grid = nullptr;
    nint_pnts set{};
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(feature_part_test::SetUp());
        grid = grid_alloc();
        nint_pnts_init(&set);
    }
    void TearDown() override {
        grid_free(grid);
        nint_pnts_free(&set);
        feature_part_test::TearDown();
    }
    void list(int k, std::vector<double> v) {
        ASSERT_EQ(grid_set_list(grid, k, static_cast<int32_t>(v.size()) - 1, v.data()), 0);
    }
    std::vector<double> values(int k) const {
        return std::vector<double>(grid->vals[k], grid->vals[k] + grid->n[k] + 1);
    }
    void add(std::vector<double> x, int32_t l, int32_t i) {
        ASSERT_EQ(nint_pnts_insert(&set, 4, nint_pnts_count(&set), x.data(), l, i, 0, 0, nullptr,
                                   nullptr),
                  0);
    }
};

void expect_values(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-14) << i;
}

TEST_F(NintGrid, LineSearchFindsTheIntervalWithTolerantEnds) {
    const double lines[4] = {0, 1, 2, 4};
    struct row {
        double v;
        int want;
    };
    const row rows[] = {{0.5, 0},    {1.0, 1},       {3.9, 2},    {4.0, 2},  {0.0, 0},
                        {-5e-10, 0}, {4 + 5e-10, 3}, {-1e-8, -1}, {4.1, -1}, {NAN, -1}};
    fidtab_fix_bit_set(feat->idtab_ptr, 1454, 1);
    for (const row& r : rows)
        EXPECT_EQ(grid_line_search(r.v, 4, lines), r.want) << r.v;
    EXPECT_EQ(grid_line_search(0.5, 1, lines), -1);
    EXPECT_EQ(grid_line_search(0.5, 4, nullptr), -1);
}

// Without fix 1454 a value just outside the lines is outside; inside nothing changes.
TEST_F(NintGrid, LineSearchWithoutFix1454KeepsNothingOutside) {
    const double three[3] = {0, 1, 2};
    struct row {
        double v;
        int with_fix, without;
    };
    const row rows[] = {{1.0, 1, 1}, {2.0, 1, 1}, {2 + 5e-10, 2, -1}, {-5e-10, 0, -1},
                        {0.0, 0, 0}, {1.5, 1, 1}, {2 + 2e-9, -1, -1}, {-2e-9, -1, -1}};
    for (int on = 0; on < 2; ++on) {
        fidtab_fix_bit_set(feat->idtab_ptr, 1454, on);
        for (const row& r : rows)
            EXPECT_EQ(grid_line_search(r.v, 3, three), on ? r.with_fix : r.without)
                << r.v << " fix " << on;
    }
}

// A candidate just past the last line of a list (fix 1454) lands on that line.
TEST_F(NintGrid, SnapPastTheLastLineLandsOnIt) {
    fidtab_fix_bit_set(feat->idtab_ptr, 1454, 1);
    list(0, {0, 1, 2, 3});
    list(1, {0, 1, 2, 3});
    list(2, {0, 10});
    list(3, {0, 4, 8});
    // Parameter 0 lies 5e-10 above its last line 3; the other steep one (3) lies on its first
    // line: both are end lines, and the earlier parameter takes the point.
    const nint_grid_pnt p = {{3 + 5e-10, 0.5, 5.0, 0.0}, {1, 0.01, 0.01, 1}};
    ASSERT_EQ(grid_snap_pnt(grid, &set, &p), 1);
    ASSERT_EQ(nint_pnts_count(&set), 1);
    EXPECT_EQ(set.list[0], 0);
    EXPECT_EQ(set.index[0], 3);
    EXPECT_EQ(grid->n[0], 3);
    EXPECT_NEAR(grid->vals[0][3], 3.0, 1e-9);
    // Without the fix the point lies outside list 0: nothing happens.
    fidtab_fix_bit_set(feat->idtab_ptr, 1454, 0);
    list(0, {0, 1, 2, 3});
    nint_pnts_clear(&set);
    EXPECT_EQ(grid_snap_pnt(grid, &set, &p), 0);
    EXPECT_EQ(nint_pnts_count(&set), 0);
}

// A parameter exactly on a grid value answers 0 for it, even after an earlier parameter lay in
// the middle of its interval; otherwise the interval nearest its middle (later lists on ties).
TEST_F(NintGrid, LocateAnswersTheValueOrTheMostCentralInterval) {
    list(0, {0, 1, 2, 3});
    list(1, {0, 2, 4});
    list(2, {10, 20});
    list(3, {-1, 0, 1});
    int32_t l = -1, i = -1;
    const double on_value[4] = {1.5, 3.1, 15, 0.0};
    EXPECT_EQ(grid_locate_pnt(4, grid, on_value, nullptr, &l, &i), 0);
    EXPECT_EQ(l, 3);
    EXPECT_EQ(i, 1);
    // r: list 0 0.2 - 0.5, list 1 0.55 - 0.5, list 2 0.5 - 0.5 = 0: list 2 wins.
    const double inside[4] = {1.2, 3.1, 15, 0.3};
    EXPECT_EQ(grid_locate_pnt(4, grid, inside, nullptr, &l, &i), 1);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(i, 0);
    // Two intervals both centred on their values: the later list wins.
    const double tie[4] = {1.5, 3.1, 15, 0.3};
    EXPECT_EQ(grid_locate_pnt(3, grid, tie, nullptr, &l, &i), 1);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(i, 0);
    // Skipped lists are checked for range but not scanned.
    const int32_t skip[4] = {0, 0, 1, 1};
    EXPECT_EQ(grid_locate_pnt(4, grid, inside, skip, &l, &i), 1);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(i, 1);
    // The last value is a value too.
    const double at_end[4] = {3.0, 1, 15, 0.5};
    EXPECT_EQ(grid_locate_pnt(2, grid, at_end, nullptr, &l, &i), 0);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(i, 3);
    // Outside a list: -1; just outside only with fix 4503's slack.
    const double out[4] = {1, 1, 25, 0};
    EXPECT_EQ(grid_locate_pnt(4, grid, out, nullptr, &l, &i), -1);
    const double just[4] = {3 + 5e-10, 1, 15, 0.5};
    fidtab_fix_bit_set(feat->idtab_ptr, 4503, 0);
    EXPECT_EQ(grid_locate_pnt(4, grid, just, nullptr, &l, &i), -1);
    fidtab_fix_bit_set(feat->idtab_ptr, 4503, 1);
    EXPECT_EQ(grid_locate_pnt(4, grid, just, nullptr, &l, &i), 0);
    EXPECT_EQ(i, 3);
}

// Removing value 0 renumbers every point on that list and marks the points on it -99; the set's
// update then drops them.
TEST_F(NintGrid, RemovingAValueRenumbersThePoints) {
    list(0, {0, 1, 2, 3});
    list(1, {0, 1});
    add({0, 0, 0, 0}, 0, 0);
    add({1, 0, 0, 0}, 0, 1);
    add({3, 0, 0, 0}, 0, 3);
    add({0, 1, 0, 0}, 1, 1);
    add({0.5, 0, 0, 0}, NINT_PNT_NO_LINE, NINT_PNT_NO_LINE);
    ASSERT_EQ(grid_remove_value(grid, &set, nint_pnts_count(&set), 0, 0), 0);
    expect_values(values(0), {1, 2, 3});
    EXPECT_EQ(set.list[0], NINT_PNT_LINE_REMOVED);
    EXPECT_EQ(set.index[0], NINT_PNT_LINE_REMOVED);
    EXPECT_EQ(set.index[1], 0);
    EXPECT_EQ(set.index[2], 2);
    EXPECT_EQ(set.index[3], 1); // another list
    EXPECT_EQ(set.list[4], NINT_PNT_NO_LINE);
    nint_pnts_grid_update(&set, 4);
    ASSERT_EQ(nint_pnts_count(&set), 4);
    EXPECT_EQ(nint_pnts_at(&set, 4, 0)[0], 1.0);
    // Only the first `count` points are renumbered.
    ASSERT_EQ(grid_remove_value(grid, &set, 1, 0, 0), 0);
    EXPECT_EQ(set.list[0], NINT_PNT_LINE_REMOVED);
    EXPECT_EQ(set.index[1], 2);
}

TEST_F(NintGrid, RefiningSplitsEveryFlaggedInterval) {
    list(0, {0, 1, 3, 4});
    list(1, {0, 1});
    const int32_t flags[4] = {1, 0, 0, 0};
    ASSERT_EQ(grid_refine_lists(grid, flags, 2), 0);
    EXPECT_EQ(grid->n[0], 6);
    expect_values(values(0), {0, 0.5, 1, 2, 3, 3.5, 4});
    expect_values(values(1), {0, 1});
    // A refinement past any sensible size is refused, the lists stay.
    EXPECT_EQ(grid_refine_lists(grid, flags, 1 << 30), K_FAILED);
    EXPECT_EQ(grid->n[0], 6);
}

TEST_F(NintGrid, RebuildingPutsThePointOnALine) {
    list(0, {0, 1});
    list(1, {0, 3, 6});
    list(2, {2, 5});
    list(3, {0, 1});
    // x at the middle of [0, 1], n = 1: h = 1/3, k1 = k2 = 2: 0, 0.25, 0.5, 0.75, 1.
    const double x[4] = {0.5, 6.0, 2.0, 0.9};
    const int32_t skip[4] = {0, 0, 0, 1};
    int32_t l = -1, i = -1;
    ASSERT_EQ(grid_rebuild_through(4, grid, x, skip, &l, &i), 0);
    expect_values(values(0), {0, 0.25, 0.5, 0.75, 1});
    // At the last value: 6 intervals of 1 ending there.
    expect_values(values(1), {0, 1, 2, 3, 4, 5, 6});
    // At the first value: 3 intervals of 1 from there.
    expect_values(values(2), {2, 3, 4, 5});
    // Skipped: 3 intervals from the first value.
    expect_values(values(3), {0, 1.0 / 3, 2.0 / 3, 1});
    EXPECT_EQ(l, 2);
    EXPECT_EQ(i, 0);
    const double outside[4] = {2.0, 0, 0, 0};
    EXPECT_EQ(grid_rebuild_through(1, grid, outside, nullptr, &l, &i), K_FAILED);
    const int32_t all[4] = {1, 1, 1, 1};
    EXPECT_EQ(grid_rebuild_through(4, grid, x, all, &l, &i), K_FAILED);
    // A list of one repeated value has no spacing; a value that is not a number lies nowhere.
    list(0, {1, 1});
    const double one[4] = {1, 0, 0, 0};
    EXPECT_EQ(grid_rebuild_through(1, grid, one, nullptr, &l, &i), K_FAILED);
    list(0, {0, 1});
    const double nan[4] = {NAN, 0, 0, 0};
    EXPECT_EQ(grid_rebuild_through(1, grid, nan, nullptr, &l, &i), K_FAILED);
    expect_values(values(0), {0, 1});
}

// Setting a value drops the points on it above the fixed count; the all form drops fixed points.
TEST_F(NintGrid, SettingAValueDropsItsPoints) {
    list(0, {0, 1, 2});
    add({1, 0, 0, 0}, 0, 1); // fixed
    add({1, 0, 0, 1}, 0, 1);
    add({2, 0, 0, 0}, 0, 2);
    set.n_fixed = 1;
    ASSERT_EQ(grid_set_value(grid, &set, 0, 1, 1.25), 0);
    EXPECT_EQ(values(0)[1], 1.25);
    ASSERT_EQ(nint_pnts_count(&set), 2);
    EXPECT_EQ(set.index[1], 2);
    ASSERT_EQ(grid_set_value_all(grid, &set, 0, 1, 1.5), 0);
    ASSERT_EQ(nint_pnts_count(&set), 1);
    EXPECT_EQ(set.index[0], 2);
    EXPECT_EQ(set.n_fixed, 0);
    EXPECT_EQ(grid_set_value(grid, &set, 0, 3, 1.0), K_FAILED);
}

// A candidate in the middle of list 0's interval [1, 2] is inserted there; list 1's line 2,
// within a tenth of an interval of it, is split into 5/3 and 7/3.
TEST_F(NintGrid, SnappingInsertsOrMovesALineAndClearsOthers) {
    list(0, {0, 1, 2, 3});
    list(1, {0, 1, 2, 3});
    list(2, {0, 10});
    list(3, {0, 4, 8});
    add({0, 2, 0, 0}, 1, 2);
    add({0, 3, 0, 0}, 1, 3);
    add({2, 0, 0, 0}, 0, 2);
    const nint_grid_pnt p = {{1.5, 2.05, 3.0, 5.0}, {1, 1, 1, 1}};
    ASSERT_EQ(grid_snap_pnt(grid, &set, &p), 1);
    expect_values(values(0), {0, 1, 1.5, 2, 3});
    expect_values(values(1), {0, 1, 5.0 / 3, 7.0 / 3, 3});
    expect_values(values(2), {0, 10});
    expect_values(values(3), {0, 4, 8});
    ASSERT_EQ(nint_pnts_count(&set), 4);
    EXPECT_EQ(set.index[0], 3);
    EXPECT_EQ(set.index[1], 4);
    EXPECT_EQ(set.index[2], 3);
    EXPECT_EQ(set.list[3], 0);
    EXPECT_EQ(set.index[3], 2);

    // Parameters 0 and 2 run flat (steepness 4); of the steep ones both lie near an inner line:
    // the first (list 1) has its line moved onto the point, list 3's line 4 is split.
    list(0, {0, 1, 2, 3});
    list(1, {0, 1, 2, 3});
    list(3, {0, 4, 8});
    nint_pnts_clear(&set);
    add({0, 1, 0, 0}, 1, 1);
    const nint_grid_pnt q = {{0.5, 1.02, 5.0, 4.2}, {0.01, 1, 0.01, 1}};
    ASSERT_EQ(grid_snap_pnt(grid, &set, &q), 1);
    expect_values(values(1), {0, 1.02, 2, 3});
    expect_values(values(3), {0, 8.0 / 3, 16.0 / 3, 8});
    expect_values(values(0), {0, 1, 2, 3});
    ASSERT_EQ(nint_pnts_count(&set), 1); // the point on the moved line is dropped
    EXPECT_EQ(set.list[0], 1);
    EXPECT_EQ(set.index[0], 1);

    // A parameter outside its list: nothing happens.
    const nint_grid_pnt far = {{9, 1, 1, 1}, {1, 1, 1, 1}};
    EXPECT_EQ(grid_snap_pnt(grid, &set, &far), 0);
    EXPECT_EQ(nint_pnts_count(&set), 1);
}

TEST_F(NintGrid, EnvelopeBoundsJoinTheLists) {
    gt::srf_handle a = gt::make_plane(gt::identity_frame(), -2, -3, 2, 3);
    gt::srf_handle b = gt::make_cylinder(gt::identity_frame(), 1.0, -4, 4);
    list(0, {-1, 1});
    list(1, {0, 1});
    list(2, {1, 2});
    list(3, {0, 1});
    add({1, 0, 0, 0}, 0, 1);
    add({0, 1, 0, 0}, 1, 1);
    grid->bnd_flag[0][0] = 1; // u1 low: -2
    grid->bnd_flag[1][1] = 1; // v1 high: 3
    grid->bnd_flag[2][1] = 1; // u2 high: 2 pi
    grid->bnd_flag[3][0] = 1; // v2 low: -4
    ASSERT_EQ(grid_add_envelope_bounds(a.get(), b.get(), grid, &set), 0);
    expect_values(values(0), {-2, -1, 1});
    expect_values(values(1), {0, 1, 3});
    expect_values(values(2), {1, 2, 6.283185307179586});
    expect_values(values(3), {-4, 0, 1});
    EXPECT_EQ(grid->bnd[0][0], -2.0);
    EXPECT_EQ(grid->bnd[3][0], -4.0);
    EXPECT_EQ(set.index[0], 2); // list 0 grew in front
    EXPECT_EQ(set.index[1], 1); // list 1 grew at the end
}

int reject_positive_u2(int kind, const double* x, void*, void* user) {
    ++*static_cast<int*>(user);
    return kind == 1 && x[2] > 0 ? 1 : 0;
}

// Points along list 0's line u1 = 0 of a plane z = 0 and the cylinder x^2 + y^2 = 1: where the
// normals are not nearly parallel they are added; nearly parallel ones only when the filter
// accepts; strict additions always ask the filter.
TEST_F(NintGrid, LinePointsPassTheNormalTestOrTheFilter) {
    gt::srf_handle pl = gt::make_plane(gt::identity_frame(), -2, -2, 2, 2);
    // A cylinder along x: its normal at u is (0, cos u, sin u); at u = pi / 2 it is the plane's.
    const gt::frame cf = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}};
    gt::srf_handle cyl = gt::make_cylinder(cf, 1.0, -2, 2);
    list(0, {0, 1});
    int calls = 0;
    grid->filter = &reject_positive_u2;
    grid->filter_data = &calls;
    const double triples[3][3] = {{0, 0.0, 0}, {0, 1.5707963267948966, 0}, {0, -1.5, 0}};
    EXPECT_EQ(grid_add_line_pnts(grid, 0, 0, 0, 3, triples, &set, 1, pl.get(), cyl.get()), 2);
    EXPECT_EQ(calls, 1); // only the parallel one asks the filter, and is refused
    ASSERT_EQ(nint_pnts_count(&set), 2);
    EXPECT_EQ(nint_pnts_at(&set, 4, 1)[2], -1.5);
    EXPECT_EQ(set.list[1], 0);
    EXPECT_EQ(set.index[1], 0);
    // Without the normal test everything is added; strict: the filter decides for all.
    EXPECT_EQ(grid_add_line_pnts(grid, 0, 1, 0, 3, triples, &set, 0, pl.get(), cyl.get()), 3);
    EXPECT_EQ(nint_pnts_at(&set, 4, 2)[0], 1.0);
    calls = 0;
    EXPECT_EQ(grid_add_line_pnts(grid, 0, 1, 1, 3, triples, &set, 1, pl.get(), cyl.get()), 2);
    EXPECT_EQ(calls, 3);

    // All tangent: only at u = pi / 2.
    nint_pnts only{};
    nint_pnts_init(&only);
    const double tangent[4] = {0.3, 0.2, 1.5707963267948966, 0.3};
    nint_pnts_insert(&only, 4, 0, tangent, -1, -1, 0, 0, nullptr, nullptr);
    EXPECT_EQ(pnts_all_tangent(pl.get(), cyl.get(), &only), 1);
    const double crossing[4] = {0.3, 0.2, 0.7, 0.3};
    nint_pnts_insert(&only, 4, 1, crossing, -1, -1, 0, 0, nullptr, nullptr);
    EXPECT_EQ(pnts_all_tangent(pl.get(), cyl.get(), &only), 0);
    nint_pnts_free(&only);

    // The point check reached by name refuses too.
    const tal_func saved = tal_call(NINT_SRV_PNT_CHECK);
    grid->filter = nullptr;
    const double cand[4] = {0.1, 0.2, 0.3, 0.4};
    const int before = nint_pnts_count(&set);
    EXPECT_EQ(grid_try_add_pnt(grid, &set, 4, cand), 1);
    tal_bind(NINT_SRV_PNT_CHECK, reinterpret_cast<tal_func>(+[](int, const double*) { return 3; }));
    EXPECT_EQ(grid_try_add_pnt(grid, &set, 4, cand), 0);
    tal_bind(NINT_SRV_PNT_CHECK, saved);
    ASSERT_EQ(nint_pnts_count(&set), before + 1);
    EXPECT_EQ(set.list[before], NINT_PNT_NO_LINE);
    EXPECT_EQ(nint_pnts_at(&set, 4, before)[3], 0.4);
}

// Two systems 2.5 apart along the first one's z: the value 2.5 joins list 3 (a = 0) after its
// interval, or nothing when it lies outside the list.
TEST_F(NintGrid, AxisOffsetJoinsItsList) {
    list(0, {0, 1});
    list(1, {0, 1});
    list(2, {0, 1});
    list(3, {0, 1, 4});
    add({0, 0, 0, 4}, 3, 2);
    const double s1[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {7, 7, 1}};
    const double s2[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 3, 3.5}};
    ASSERT_EQ(grid_add_axis_value(0, grid, s1, s2, &set), 0);
    expect_values(values(3), {0, 1, 2.5, 4});
    EXPECT_EQ(set.index[0], 3);
    ASSERT_EQ(grid_add_axis_value(1, grid, s1, s2, &set), 0); // list 1 ends at 1
    expect_values(values(1), {0, 1});
}

TEST_F(NintGrid, PointSetsKeepTheirArraysInStep) {
    const double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, c[4] = {9, 10, 11, 12};
    const double ta[4] = {0.1, 0.2, 0.3, 0.4};
    int r1 = 0, r2 = 0;
    ASSERT_EQ(nint_pnts_insert(&set, 4, 0, a, 0, 1, 5, 1, ta, &r1), 0);
    ASSERT_EQ(nint_pnts_insert(&set, 4, 1, c, 2, 0, 7, 0, nullptr, nullptr), 0);
    ASSERT_EQ(nint_pnts_insert(&set, 4, 1, b, 1, 3, 6, 0, nullptr, &r2), 0);
    ASSERT_EQ(nint_pnts_count(&set), 3);
    EXPECT_EQ(nint_pnts_at(&set, 4, 1)[0], 5.0);
    EXPECT_EQ(set.index[1], 3);
    EXPECT_EQ(set.extra[2], 7);
    EXPECT_EQ(set.recs[1], &r2);
    EXPECT_EQ(xar_count(&set.tans), 4);
    nint_pnts other{};
    nint_pnts_init(&other);
    ASSERT_EQ(nint_pnts_move(&set, &other, 0, 4, 1), 0);
    ASSERT_EQ(nint_pnts_count(&set), 2);
    ASSERT_EQ(nint_pnts_count(&other), 1);
    EXPECT_EQ(nint_pnts_at(&other, 4, 0)[3], 4.0);
    EXPECT_EQ(other.tans[2], 0.3);
    EXPECT_EQ(other.recs[0], &r1);
    EXPECT_EQ(xar_count(&set.tans), 0);
    nint_pnts copy{};
    nint_pnts_copy(&copy, &set);
    EXPECT_EQ(nint_pnts_count(&copy), 2);
    EXPECT_EQ(nint_pnts_at(&copy, 4, 1)[1], 10.0);
    EXPECT_EQ(nint_pnts_remove(&copy, 2, 4, 1), K_FAILED);
    EXPECT_EQ(nint_pnts_insert(&copy, 4, 5, a, 0, 0, 0, 0, nullptr, nullptr), K_FAILED);
    nint_pnts_free(&copy);
    nint_pnts_free(&other);
    EXPECT_EQ(nint_pnts_count(nullptr), 0);
    EXPECT_EQ(nint_pnts_at(&set, 4, 2), nullptr);
}

TEST_F(NintGrid, CurrentSetCollectsMergedPoints) {
    grid_pnts_current_release();
    ASSERT_EQ(grid_pnts_merge_current(&set), 0);
    nint_pnts* cur = grid_pnts_current();
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(nint_pnts_count(cur), 0);
    add({1, 2, 3, 4}, 0, 0);
    add({5, 6, 7, 8}, -1, -1);
    ASSERT_EQ(grid_pnts_merge_current(&set), 0);
    EXPECT_EQ(nint_pnts_count(&set), 0);
    ASSERT_EQ(nint_pnts_count(cur), 2);
    EXPECT_EQ(nint_pnts_at(cur, 4, 1)[2], 7.0);
    grid_pnts_current_release();
    EXPECT_EQ(grid_pnts_current(), nullptr);
}

TEST_F(NintGrid, PointListsBecomeIntersectionEdges) {
    gt::srf_handle a = gt::make_plane(gt::identity_frame());
    gt::srf_handle b = gt::make_cylinder(gt::identity_frame(), 1.0);
    auto* flat = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    const double v[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    xar_append(&flat, 9, v); // two whole quadruples
    edge_record** edges = nullptr;
    ASSERT_EQ(grid_pnts_to_quads(a.get(), b.get(), flat, &edges), 0);
    ASSERT_EQ(xar_count(&edges), 1);
    edge_record* e = edges[0];
    EXPECT_EQ(e->crv_hdr_geom_ptr[0], a.get());
    EXPECT_EQ(e->crv_hdr_geom_ptr[1], b.get());
    EXPECT_EQ(e->crv_pnt_dir[0], 1);
    EXPECT_EQ(e->crv_pnt_dir[1], 1);
    EXPECT_EQ(e->type, UNINIT_EDGE);
    ASSERT_EQ(xar_count(&e->crv_pnt_arr), 2);
    EXPECT_EQ(e->crv_pnt_arr[1][0], 5.0);
    EXPECT_EQ(e->crv_pnt_arr[1][3], 8.0);
    double dst[2][4];
    copy_quads(e->crv_pnt_arr, dst, 2);
    EXPECT_EQ(dst[0][2], 3.0);
    free_edge_record(e);
    xar_free(&edges);
    xar_free(&flat);
    EXPECT_EQ(grid_pnts_to_quads(a.get(), b.get(), nullptr, &edges), K_FAILED);
}

} // namespace

namespace {

// Two planes meeting along the x axis: z = 0 (uv = (x, y)) and y = 0 (uv = (x, z)).
struct NintGridEdges : NintGrid {
    gt::srf_handle floor_ = gt::make_plane(gt::identity_frame(), -1e4, -1e4, 1e4, 1e4);
    gt::srf_handle wall =
        gt::make_plane({{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0}}, -1e4, -1e4, 1e4, 1e4);
    edge_record** edges = nullptr;
    // The unit of lengths here: ten part accuracies (set once the part is current).
    double U = 1.0;
    void SetUp() override {
        NintGrid::SetUp();
        U = 10.0 * get_part_eps();
    }
    // An edge of the pair from x = a to x = b along the axis (its points offset by dy on the floor
    // when asked, which takes it off the axis).
    void edge(double a, double b, double dy = 0) {
        auto* pts = static_cast<double(*)[4]>(xar_alloc(2, sizeof(double[4]), 4));
        a *= U;
        b *= U;
        dy *= U;
        const double p0[4] = {a, dy, a, 0}, p1[4] = {b, dy, b, 0};
        std::memcpy(pts[0], p0, sizeof p0);
        std::memcpy(pts[1], p1, sizeof p1);
        add_int_edge_rec(floor_.get(), wall.get(), &edges, pts);
    }
    void TearDown() override {
        for (int32_t i = 0; i < xar_count(&edges); ++i)
            free_edge_record(edges[i]);
        xar_free(&edges);
        NintGrid::TearDown();
    }
};

TEST_F(NintGridEdges, EdgesNearThePointStay) {
    edge(0, 1);      // passes (0.5, 0, 0)
    edge(3, 4);      // the foot lies beyond its start
    edge(0, 1, 0.5); // half a unit off the point
    edge(-2, 2);     // passes
    edge(0.5, 0.75); // starts at the point
    const double x[4] = {0.5 * U, 0, 0.5 * U, 0};
    ASSERT_EQ(edges_near_pnt(floor_.get(), wall.get(), x, &edges), 0);
    ASSERT_EQ(xar_count(&edges), 3);
    EXPECT_EQ(edges[0]->crv_pnt_arr[1][0], 1.0 * U);
    EXPECT_EQ(edges[1]->crv_pnt_arr[1][0], 2.0 * U);
    EXPECT_EQ(edges[2]->crv_pnt_arr[0][0], 0.5 * U);
    // A quadruple whose two points lie apart: 25, nothing dropped.
    const double apart[4] = {0.5 * U, 0.3 * U, 0.5 * U, 0};
    EXPECT_EQ(edges_near_pnt(floor_.get(), wall.get(), apart, &edges), 25);
    EXPECT_EQ(xar_count(&edges), 3);
}

TEST_F(NintGridEdges, EdgesThroughNoPointGo) {
    edge(0, 1);
    edge(3, 4);
    edge(5, 6, 1.0);
    edge(-1, 0.2);
    const double quads[2][4] = {{3.5 * U, 0, 3.5 * U, 0}, {0.1 * U, 0, 0.1 * U, 0}};
    ASSERT_EQ(edges_through_pnts(floor_.get(), wall.get(), quads, 2, &edges), 0);
    ASSERT_EQ(xar_count(&edges), 3);
    EXPECT_EQ(edges[0]->crv_pnt_arr[1][0], 1.0 * U);
    EXPECT_EQ(edges[1]->crv_pnt_arr[1][0], 4.0 * U);
    EXPECT_EQ(edges[2]->crv_pnt_arr[1][0], 0.2 * U);
    const double apart[1][4] = {{0.5 * U, 1.0 * U, 0.5 * U, 0}};
    EXPECT_EQ(edges_through_pnts(floor_.get(), wall.get(), apart, 1, &edges), 25);
    EXPECT_EQ(xar_count(&edges), 3);
    ASSERT_EQ(edges_through_pnts(floor_.get(), wall.get(), nullptr, 0, &edges), 0);
    EXPECT_EQ(xar_count(&edges), 0);
}

// The collector stand-in hands back two lists: one edge each, lists freed (the leak checker
// sees them).
int two_lists(nint_grid*, void* data, double*** lists) {
    ++*static_cast<int*>(data);
    for (int k = 0; k < 2; ++k) {
        auto* l = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
        const double q[8] = {0.0 + k, 0, 0.0 + k, 0, 1.0 + k, 0, 1.0 + k, 0};
        xar_append(&l, 8, q);
        xar_append(lists, 1, &l);
    }
    return 0;
}

TEST_F(NintGridEdges, CollectedListsBecomeEdges) {
    const tal_func saved = tal_call(NINT_SRV_GRID_PNT_LISTS);
    tal_bind(NINT_SRV_GRID_PNT_LISTS, tal_call_get_default());
    EXPECT_EQ(grid_collect_pnt_lists(floor_.get(), wall.get(), grid, nullptr, &edges), 0);
    EXPECT_EQ(xar_count(&edges), 0);
    int calls = 0;
    tal_bind(NINT_SRV_GRID_PNT_LISTS, reinterpret_cast<tal_func>(&two_lists));
    EXPECT_EQ(grid_collect_pnt_lists(floor_.get(), wall.get(), grid, &calls, &edges), 2);
    EXPECT_EQ(grid_collect_pnt_lists(floor_.get(), wall.get(), grid, &calls, &edges), 2);
    tal_bind(NINT_SRV_GRID_PNT_LISTS, saved);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(xar_count(&edges), 4);
    EXPECT_EQ(xar_count(&edges[1]->crv_pnt_arr), 2);
    EXPECT_EQ(edges[1]->crv_pnt_arr[1][0], 2.0);
    EXPECT_EQ(edges[3]->crv_hdr_geom_ptr[1], wall.get());
}

} // namespace
