// Comparison of placed surfaces: a copy of every type moved into world space by a rigid motion is
// the same surface as the original under that motion, and not the same once moved past the
// tolerance; uv maps are checked by evaluating both surfaces at mapped points.
#include <geometry/srf_eval.h>
#include <geometry/srf_placed_compare.h>
#include <geometry/srf_transform.h>

#include "srf_cmp_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace srf_cmp_test;

// A rigid motion: a turn of 0.6 about (0, 0.6, 0.8) and a move by (2, -1, 0.5).
void motion(double m[4][3]) {
    const double a[3] = {0, 0.6, 0.8}, th = 0.6, c = std::cos(th), s = std::sin(th);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double r = (1 - c) * a[i] * a[j] + (i == j ? c : 0.0);
            const int k = 3 - i - j;
            if (i != j)
                r += ((j == (i + 1) % 3) ? -1 : 1) * s * a[k];
            m[i][j] = r;
        }
    m[3][0] = 2, m[3][1] = -1, m[3][2] = 0.5;
}

// p moved by m (m may be null).
void place(const double m[4][3], const double p[3], double out[3]) {
    trfxpnt(m, p, out);
}

// For uv inside the first surface's box, s1 at uv (placed by m1) equals s2 at map(uv) (placed by
// m2).
void expect_map_by_evaluation(const geom_record* s1, const double m1[4][3], const geom_record* s2,
                              const double m2[4][3], const double map[3][3]) {
    for (double a : {0.2, 0.5, 0.7})
        for (double b : {0.3, 0.6}) {
            const double uv[2] = {s1->envlp[0][0] + a * (s1->envlp[1][0] - s1->envlp[0][0]),
                                  s1->envlp[0][1] + b * (s1->envlp[1][1] - s1->envlp[0][1])};
            const double uv2[2] = {map[0][0] * uv[0] + map[0][1] * uv[1] + map[0][2],
                                   map[1][0] * uv[0] + map[1][1] * uv[1] + map[1][2]};
            double p[3], q[3], pw[3], qw[3];
            ASSERT_EQ(eval_srf(s1, uv, p, nullptr, nullptr, nullptr), K_OK);
            ASSERT_EQ(eval_srf(s2, uv2, q, nullptr, nullptr, nullptr), K_OK);
            place(m1, p, pw);
            place(m2, q, qw);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(pw[k], qw[k], 1e-9) << "uv " << uv[0] << " " << uv[1];
        }
}

bool analytic(int32_t t) {
    return t == PLANE || t == CYLINDER || t == CONE || t == OFFSET_CONE || t == TORUS;
}

TEST(PlacedSameSrf, WorldCopyOfEveryTypeUnderItsMotion) {
    double m[4][3], shifted[4][3];
    motion(m);
    copy_matrix(m, shifted);
    shifted[3][2] += 1e-5; // a hundred tolerances
    const double kTol = 1e-7;
    for (int32_t type : all_types()) {
        SCOPED_TRACE(type_name(type));
        srf_handle a = make_type(type);
        srf_handle w = clone(a.get());
        ASSERT_EQ(trf_prim_srf(type, w->srf_prim_ptr, m), K_OK);
        double uv[3][3];
        EXPECT_EQ(placed_same_srf(a.get(), w.get(), m, nullptr, kTol, uv), 1);
        EXPECT_EQ(placed_same_srf(w.get(), a.get(), nullptr, m, kTol, uv), 1);
        EXPECT_EQ(placed_same_srf(a.get(), w.get(), shifted, nullptr, kTol, uv), 0);
        EXPECT_EQ(placed_same_srf(a.get(), w.get(), nullptr, nullptr, kTol, uv), 0);
        // The records are left as they were: the copy under the same placements still matches.
        srf_handle c = clone(a.get());
        EXPECT_EQ(placed_same_srf(a.get(), c.get(), m, m, kTol, uv), 1);
        expect_map_by_evaluation(a.get(), m, c.get(), m, uv);
        // The analytic types and the sampled ones multiply in the orientations.
        c->orient = -1;
        EXPECT_EQ(placed_same_srf(a.get(), c.get(), m, m, kTol, uv),
                  analytic(type) || type == SPLSRF2DER || type == FRGNSRF ? -1 : 1);
    }
}

TEST(PlacedSameSrf, NullOrMixedTypesLeaveTheMapAlone) {
    srf_handle p = make_type(PLANE);
    srf_handle r = make_type(RULED_SRF);
    double uv[3][3];
    for (auto& row : uv)
        for (double& x : row)
            x = 7.0;
    EXPECT_EQ(placed_same_srf(p.get(), nullptr, nullptr, nullptr, 1e-9, uv), 0);
    EXPECT_EQ(placed_same_srf(nullptr, r.get(), nullptr, nullptr, 1e-9, uv), 0);
    EXPECT_EQ(placed_same_srf(p.get(), r.get(), nullptr, nullptr, 1e-9, uv), 0);
    for (auto& row : uv)
        for (double x : row)
            EXPECT_EQ(x, 7.0);
    // A non-analytic record handed to the analytic test.
    EXPECT_EQ(placed_same_srf_analyt(r.get(), nullptr, r.get(), nullptr, 1e-9, uv), 0);
}

TEST(PlacedSameRuled, ItselfUnderIdentityGivesTheIdentityMap) {
    srf_handle a = make_type(RULED_SRF);
    double uv[3][3];
    EXPECT_EQ(placed_same_srf(a.get(), a.get(), nullptr, nullptr, 1e-9, uv), 1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(uv[i][j], i == j ? 1.0 : 0.0);
}

void reverse_line(sec_entity* e) {
    auto* l = reinterpret_cast<sec_line*>(e);
    for (int k = 0; k < 3; ++k)
        std::swap(l->end1[k], l->end2[k]);
}

TEST(PlacedSameRuled, CurvesRunningBackGiveMinusOneAndReversedU) {
    srf_handle a = make_type(RULED_SRF);
    srf_handle b = clone(a.get());
    reverse_line(b->srf_prim_ptr->ruled_srf.curve_1);
    reverse_line(b->srf_prim_ptr->ruled_srf.curve_2);
    double m[4][3];
    motion(m);
    double uv[3][3];
    EXPECT_EQ(placed_same_srf(a.get(), b.get(), m, m, 1e-9, uv), -1);
    EXPECT_EQ(uv[0][0], -1.0);
    EXPECT_EQ(uv[0][2], 1.0);
    EXPECT_EQ(uv[1][1], 1.0);
    expect_map_by_evaluation(a.get(), m, b.get(), m, uv);
}

TEST(PlacedSameRuled, SwappedCurvesReverseV) {
    srf_handle a = make_type(RULED_SRF);
    srf_handle b = clone(a.get());
    // b's first curve is a's lifted second one, its second a's first moved down by the height:
    // with the height lifting it back, b runs from a's second curve to a's first.
    prim_ruled_srf& r = b->srf_prim_ptr->ruled_srf;
    std::swap(r.curve_1, r.curve_2);
    const double up[3] = {0, 0, r.height}, down[3] = {0, 0, -r.height};
    shift_entity(r.curve_1, up);
    shift_entity(r.curve_2, down);
    double uv[3][3];
    EXPECT_EQ(placed_same_srf(a.get(), b.get(), nullptr, nullptr, 1e-9, uv), 1);
    EXPECT_EQ(uv[1][1], -1.0);
    EXPECT_EQ(uv[1][2], 1.0);
    expect_map_by_evaluation(a.get(), nullptr, b.get(), nullptr, uv);
}

TEST(PlacedSameFillet, AxisTangentsWithinTheirOwnTolerance) {
    srf_handle a = make_type(FILLET_SRF);
    for (double dt : {0.001, 0.002}) {
        srf_handle b = clone(a.get());
        auto* t = reinterpret_cast<sec_spline*>(b->srf_prim_ptr->fillet_srf.tan_spline);
        t->i_pnts[1][1] += dt;
        EXPECT_EQ(placed_same_srf(a.get(), b.get(), nullptr, nullptr, 1e-9, nullptr),
                  dt < 0.0014 ? 1 : 0)
            << dt;
    }
}

// The same cylinder described with its axis reversed and its origin moved along the axis.
TEST(PlacedSameSrf, CylinderWithReversedAxisAndShiftedOrigin) {
    srf_handle a = make_type(CYLINDER);
    srf_handle b = clone(a.get());
    auto& ls = b->srf_prim_ptr->cylinder.local_sys;
    for (int i = 0; i < 3; ++i) {
        ls[i][1] = -ls[i][1];
        ls[i][2] = -ls[i][2];
        ls[3][i] += 0.75 * ls[i][2];
    }
    double m[4][3], uv[3][3];
    motion(m);
    EXPECT_EQ(placed_same_srf(a.get(), b.get(), m, m, 1e-9, uv), 1);
    expect_map_by_evaluation(a.get(), m, b.get(), m, uv);
    // Moved off the axis: not the same.
    for (int i = 0; i < 3; ++i)
        ls[3][i] += 1e-5 * ls[i][0];
    EXPECT_EQ(placed_same_srf(a.get(), b.get(), m, m, 1e-7, uv), 0);
}

TEST(SameSplsrfDataScaled, StepsOfTheNetDecide) {
    srf_handle a = make_type(SPLSRF);
    srf_handle b = clone(a.get());
    const prim_splsrf* x = &a->srf_prim_ptr->splsrf;
    prim_splsrf* y = &b->srf_prim_ptr->splsrf;
    EXPECT_EQ(same_splsrf_data_scaled(x, y, 1e-9), 1);
    // A tangent longer by 1e-6: its tip over a step of 0.5 moves by 5e-7.
    y->u_tangts[4][2] += 1e-6;
    EXPECT_EQ(same_splsrf_data_scaled(x, y, 1e-6), 1);
    EXPECT_EQ(same_splsrf_data_scaled(x, y, 1e-7), 0);
    // Knots within 1e-4 of the range (1) agree.
    srf_handle c = clone(a.get());
    c->srf_prim_ptr->splsrf.u_params[1] += 5e-5;
    EXPECT_EQ(same_splsrf_data_scaled(x, &c->srf_prim_ptr->splsrf, 1e-4), 1);
    c->srf_prim_ptr->splsrf.u_params[1] += 1e-4;
    EXPECT_EQ(same_splsrf_data_scaled(x, &c->srf_prim_ptr->splsrf, 1e-4), 0);
}

} // namespace

namespace {

// Placements with NaN entries compare nothing as the same, for every type, and leave both
// records whole (they still evaluate and release).
TEST(PlacedSameSrf, NanPlacementsAreNeverTheSame) {
    double bad[4][3];
    motion(bad);
    bad[1][2] = std::nan("");
    for (int32_t type : all_types()) {
        SCOPED_TRACE(type_name(type));
        srf_handle a = make_type(type);
        srf_handle b = clone(a.get());
        double uv[3][3];
        EXPECT_EQ(placed_same_srf(a.get(), b.get(), bad, bad, 1e-9, uv), 0);
        EXPECT_EQ(placed_same_srf(a.get(), b.get(), nullptr, nullptr, 1e-9, uv), 1);
    }
}

// A singular placement presses every surface flat: two different surfaces under it are not the
// same.
TEST(PlacedSameSrf, SingularPlacementsAreNeverTheSame) {
    const double flat[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    const double away[3] = {0, 0, 0.5};
    for (int32_t type : all_types()) {
        SCOPED_TRACE(type_name(type));
        srf_handle a = make_type(type);
        srf_handle b = clone(a.get());
        shift(b.get(), away);
        double uv[3][3];
        EXPECT_EQ(placed_same_srf(a.get(), b.get(), flat, flat, 1e-9, uv), 0);
        EXPECT_EQ(placed_same_srf_analyt(a.get(), flat, a.get(), flat, 1e-9, uv), 0);
    }
}

} // namespace
