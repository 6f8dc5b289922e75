// Type-wise comparison of surface data: a deep copy of a record of every type is the same
// surface, a copy moved past the tolerance is not, and the records' orientations multiply into
// the answer; the per-type rules are pinned where they differ from "same data".
#include <geometry/srf_compare.h>

#include <qb/mem.h>

#include "srf_cmp_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace srf_cmp_test;

constexpr double kTol = 1e-7;

TEST(IsSameSrfByType, CopySameMovedCopyDifferentForEveryType) {
    const double away[3] = {1e-5, 0, 0}; // a hundred tolerances
    const double near[3] = {2e-10, 0, 0};
    for (int32_t type : all_types()) {
        SCOPED_TRACE(type_name(type));
        srf_handle a = make_type(type);
        ASSERT_TRUE(a);
        srf_handle b = clone(a.get());
        EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), kTol, 1e-15), 1);
        EXPECT_EQ(is_same_srf_by_type(a.get(), a.get(), kTol, 1e-15), 1);
        b->orient = -1;
        EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), kTol, 1e-15), -1);
        b->orient = 1;
        shift(b.get(), away);
        EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), kTol, 1e-15), 0);
        // Moved by far less than the tolerance: the types whose points are compared within the
        // tolerance still find the same surface.
        if (type != SPLSRF && type != SPLSRF2DER && type != CYL_SPLSRF) {
            srf_handle c = clone(a.get());
            shift(c.get(), near);
            EXPECT_EQ(is_same_srf_by_type(a.get(), c.get(), kTol, 1e-15), 1);
        }
    }
}

TEST(IsSameSrfByType, NullAndMixedTypes) {
    srf_handle p = make_type(PLANE);
    srf_handle c = make_type(CYLINDER);
    EXPECT_EQ(is_same_srf_by_type(p.get(), nullptr, kTol, 1e-15), 0);
    EXPECT_EQ(is_same_srf_by_type(nullptr, p.get(), kTol, 1e-15), 0);
    EXPECT_EQ(is_same_srf_by_type(nullptr, nullptr, kTol, 1e-15), 0);
    EXPECT_EQ(is_same_srf_by_type(p.get(), c.get(), kTol, 1e-15), 0);
    EXPECT_EQ(is_same_srf_by_type_tol(p.get(), c.get(), kTol), 0);
}

// Sampling compares the same uv on both records over the union of their boxes: a plane with
// another box is the same, the same plane parametrised with turned axes is not.
TEST(IsSameSrfByType, PlanesBySamplingOnTheUnionOfTheirBoxes) {
    srf_handle a = make_type(PLANE);
    srf_handle b = clone(a.get());
    b->envlp[0][0] = 5, b->envlp[1][0] = 9; // disjoint in u
    EXPECT_EQ(is_same_srf_by_type_tol(a.get(), b.get(), 1e-9), 1);
    srf_handle t = clone(a.get());
    auto& ls = t->srf_prim_ptr->plane.local_sys;
    for (int i = 0; i < 3; ++i) {
        const double x = ls[i][0];
        ls[i][0] = ls[i][1];
        ls[i][1] = -x;
    }
    EXPECT_EQ(is_same_srf_by_type_tol(a.get(), t.get(), 1e-9), 0);
}

TEST(IsSameSrfByType, CoonsWithOneBoundaryRunningBackIsNotTheSame) {
    srf_handle a = make_type(COONS);
    srf_handle b = clone(a.get());
    auto* l = reinterpret_cast<sec_line*>(b->srf_prim_ptr->coons.p_le_ent);
    double t[3];
    std::memcpy(t, l->end1, sizeof t);
    std::memcpy(l->end1, l->end2, sizeof t);
    std::memcpy(l->end2, t, sizeof t);
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-9, 1e-15), 0);
}

// The same ruled surface with its curves stored the other way round (height 0): found through
// the swapped pairing, which reverses v and so the normal.
TEST(IsSameSrfByType, RuledWithSwappedCurves) {
    srf_handle a = make_type(RULED_SRF);
    prim_ruled_srf& r = a->srf_prim_ptr->ruled_srf;
    r.height = 0.0;
    srf_handle b = clone(a.get());
    std::swap(b->srf_prim_ptr->ruled_srf.curve_1, b->srf_prim_ptr->ruled_srf.curve_2);
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-9, 1e-15), -1);
    // Before the curves were compared in place, the stored order had to agree.
    fixes_off old({1378});
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-9, 1e-15), 0);
    srf_handle c = clone(a.get());
    EXPECT_EQ(is_same_srf_by_type(a.get(), c.get(), 1e-9, 1e-15), 1);
}

// A ruled surface described in another frame (its curves expressed there) is the same surface.
TEST(IsSameSrfByType, RuledInAnotherFrame) {
    srf_handle a = make_type(RULED_SRF);
    srf_handle b = clone(a.get());
    prim_ruled_srf& r = b->srf_prim_ptr->ruled_srf;
    // Move the frame by (0, 0, 2) in local terms and the curves by (0, 0, -2): same world curves.
    for (int k = 0; k < 3; ++k)
        r.local_sys[3][k] += 2 * r.local_sys[k][2];
    const double down[3] = {0, 0, -2};
    shift_entity(r.curve_1, down);
    shift_entity(r.curve_2, down);
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-9, 1e-15), 1);
}

// A surface of revolution about the reversed axis (profile written in the turned frame) is the
// same surface with u running the other way: -1.
TEST(IsSameSrfByType, RevolutionAboutReversedAxis) {
    srf_handle a = make_type(SRF_REV);
    srf_handle b = clone(a.get());
    prim_srf_rev& r = b->srf_prim_ptr->srf_rev;
    for (int i = 0; i < 3; ++i) {
        r.local_sys[i][1] = -r.local_sys[i][1];
        r.local_sys[i][2] = -r.local_sys[i][2];
    }
    auto* l = reinterpret_cast<sec_line*>(r.curve);
    l->end1[2] = -l->end1[2];
    l->end2[2] = -l->end2[2];
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-9, 1e-15), -1);
    // Moved along the axis it is another surface.
    srf_handle c = clone(a.get());
    for (int k = 0; k < 3; ++k)
        c->srf_prim_ptr->srf_rev.local_sys[3][k] += 0.1 * c->srf_prim_ptr->srf_rev.local_sys[k][2];
    EXPECT_EQ(is_same_srf_by_type(a.get(), c.get(), 1e-9, 1e-15), 0);
}

// An extrusion whose frame slides along its own axis is the same surface.
TEST(IsSameSrfByType, ExtrusionSlidAlongItsAxis) {
    srf_handle a = make_type(TAB_CYL);
    srf_handle b = clone(a.get());
    auto& ls = b->srf_prim_ptr->tab_cyl.local_sys;
    for (int k = 0; k < 3; ++k)
        ls[3][k] += 0.7 * ls[k][2];
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-9, 1e-15), 1);
    fixes_off old({1378, 275});
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-9, 1e-15), 0);
}

TEST(IsSameSrfByType, SplineKnotsWithinOneBillionth) {
    srf_handle a = make_type(SPLSRF);
    srf_handle b = clone(a.get());
    b->srf_prim_ptr->splsrf.u_params[1] += 1e-8;
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-3, 1e-15), 0);
    srf_handle c = clone(a.get());
    c->srf_prim_ptr->splsrf.u_params[1] += 5e-10;
    EXPECT_EQ(is_same_srf_by_type(a.get(), c.get(), 1e-3, 1e-15), 1);
}

// Tangents of a Hermite net are compared relatively, by the spline tolerance.
TEST(IsSameSrfByType, SplineTangentsByTheSplineTolerance) {
    srf_handle a = make_type(SPLSRF);
    srf_handle b = clone(a.get());
    b->srf_prim_ptr->splsrf.u_tangts[4][0] *= 1.0 + 1e-6;
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-9, 1e-15), 0);
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-9, 1e-5), 1);
    // Before the spline tolerance was taken as given, 1e-15 held.
    fixes_off old({3742});
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-9, 1e-5), 0);
}

TEST(IsSameSrfByType, SecondDerivativeConditionsMustAgree) {
    srf_handle a = make_type(SPLSRF2DER);
    srf_handle b = clone(a.get());
    const double v[3] = {0, 0, 1};
    auto* p = &b->srf_prim_ptr->splsrf2der;
    p->der4[0] = static_cast<double*>(getmem(sizeof v));
    std::memcpy(p->der4[0], v, sizeof v);
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-9, 1e-15), 0);
}

TEST(IsSameSrfByType, BSplineWeightsOnOneSideOnly) {
    srf_handle a = make_type(B_SPLSRF);
    srf_handle b = clone(a.get());
    auto& p = b->srf_prim_ptr->b_splsrf;
    const int32_t n = xar_count(&p.c_pnts);
    p.weights = static_cast<double*>(xar_alloc(n, sizeof(double), n));
    for (int32_t i = 0; i < n; ++i)
        p.weights[i] = 1.0;
    EXPECT_EQ(is_same_srf_by_type(a.get(), b.get(), 1e-9, 1e-15), 0);
}

TEST(SameBSplsrfData, PlacementAppliedToTheFirstNet) {
    srf_handle a = make_type(B_SPLSRF);
    srf_handle b = clone(a.get());
    const double d[3] = {1, -2, 0.5};
    shift(b.get(), d);
    const double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, -2, 0.5}};
    EXPECT_EQ(same_b_splsrf_data(&a->srf_prim_ptr->b_splsrf, &b->srf_prim_ptr->b_splsrf, m, 1e-12),
              1);
    EXPECT_EQ(
        same_b_splsrf_data(&a->srf_prim_ptr->b_splsrf, &b->srf_prim_ptr->b_splsrf, nullptr, 1e-12),
        0);
}

TEST(SameSrfBySampling, PlacementsOfBothSurfaces) {
    // The same cylinder twice; the second placed by a shift that the first's placement repeats.
    srf_handle a = make_type(CYLINDER);
    srf_handle b = clone(a.get());
    const double m1[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 3, 0}};
    const double m2[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 3, 1e-5}};
    EXPECT_EQ(same_srf_by_sampling(a.get(), m1, b.get(), m1, 1e-9), 1);
    EXPECT_EQ(same_srf_by_sampling(a.get(), m1, b.get(), nullptr, 1e-9), 0);
    EXPECT_EQ(same_srf_by_sampling(a.get(), m1, b.get(), m2, 1e-7), 0);
    EXPECT_EQ(same_srf_by_sampling(a.get(), m1, b.get(), m2, 1e-4), 1);
}

TEST(FloatEqualByFix, ZeroThresholdBySign) {
    // Two tiny values of opposite signs: equal with the newer comparison only.
    EXPECT_EQ(float_equal_by_fix(1e-12, -1e-12, 1e-9, 1e-15), 1);
    EXPECT_EQ(float_equal_by_fix(1.0, 1.0 + 1e-10, 1e-9, 1e-9), 1);
    EXPECT_EQ(float_equal_by_fix(1.0, 1.0 + 1e-6, 1e-9, 1e-9), 0);
    EXPECT_EQ(spline_same_tol(1e-5), 1e-5);
    fixes_off old({4602, 3742});
    EXPECT_EQ(spline_same_tol(1e-5), 1e-15);
    EXPECT_EQ(float_equal_by_fix(1.0, 1.0 + 1e-6, 1e-9, 1e-9), 0);
}

} // namespace

namespace {

// A uv box with a NaN bound cannot be sampled: not the same, and no crash.
TEST(SameSrfBySampling, NanBoxIsNotTheSame) {
    srf_handle a = make_type(TORUS);
    srf_handle b = clone(a.get());
    b->envlp[1][1] = std::nan("");
    EXPECT_EQ(same_srf_by_sampling(a.get(), nullptr, b.get(), nullptr, 1e-9), 0);
    EXPECT_EQ(same_srf_by_sampling(nullptr, nullptr, b.get(), nullptr, 1e-9), 0);
}

} // namespace
