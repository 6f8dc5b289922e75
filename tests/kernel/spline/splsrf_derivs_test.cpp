// Derivative arrays of Hermite spline surfaces against surfaces whose derivatives are known in
// closed form: a bilinear patch on a 2 x 2 grid, and a surface cubic along every grid line,
// which cubic interpolation with its exact end data reproduces everywhere.
#include <spline/splsrf_derivs.h>

#include <geometry/srf_prim.h>

#include <qb/xar.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A spline surface record with its own arrays, freed with it.
struct sd_surface {
    prim_splsrf s{};
    sd_surface(const std::vector<double>& us, const std::vector<double>& vs) {
        s.u_params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
        s.v_params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
        xar_append(&s.u_params, static_cast<int32_t>(us.size()), us.data());
        xar_append(&s.v_params, static_cast<int32_t>(vs.size()), vs.data());
        const int32_t n = static_cast<int32_t>(us.size() * vs.size());
        for (double(**a)[3] : {&s.i_points, &s.u_tangts, &s.v_tangts, &s.uv_deriv}) {
            *a = static_cast<double(*)[3]>(xar_alloc(0, sizeof(double[3]), 4));
            xar_extend(a, n);
            for (int32_t k = 0; k < n; ++k)
                (*a)[k][0] = (*a)[k][1] = (*a)[k][2] = 0.0;
        }
    }
    ~sd_surface() {
        for (void* a : {static_cast<void*>(&s.i_points), static_cast<void*>(&s.u_tangts),
                        static_cast<void*>(&s.v_tangts), static_cast<void*>(&s.uv_deriv),
                        static_cast<void*>(&s.u_params), static_cast<void*>(&s.v_params)})
            xar_free(a);
    }
    int32_t nu() const { return xar_count(&s.u_params); }
    int32_t nv() const { return xar_count(&s.v_params); }
};

// S(u, v) = (u, v, u^3 - 2 u v^2 + v^3): Su = (1, 0, 3u^2 - 2v^2), Sv = (0, 1, 3v^2 - 4uv),
// Suv = (0, 0, -4v). Cubic in u along every u line and in v along every v line; Su is quadratic
// in v, so its splines along v with their exact end derivatives are exact too.
void sd_cubic(double u, double v, double p[3], double su[3], double sv[3], double suv[3]) {
    const double pp[3] = {u, v, u * u * u - 2 * u * v * v + v * v * v};
    const double uu[3] = {1, 0, 3 * u * u - 2 * v * v};
    const double vv[3] = {0, 1, 3 * v * v - 4 * u * v};
    const double uv[3] = {0, 0, -4 * v};
    for (int c = 0; c < 3; ++c) {
        p[c] = pp[c];
        su[c] = uu[c];
        sv[c] = vv[c];
        suv[c] = uv[c];
    }
}

const std::vector<double> kUs = {0.0, 0.5, 1.5, 2.0};
const std::vector<double> kVs = {-1.0, 1.0, 3.0};

// The cubic surface's points, its end tangents and corner twists exact, the rest `fill`.
void sd_fill_cubic(sd_surface& g, double fill) {
    const int32_t nu = g.nu(), nv = g.nv();
    for (int32_t i = 0; i < nu; ++i)
        for (int32_t j = 0; j < nv; ++j) {
            const int32_t k = i * nv + j;
            double p[3], su[3], sv[3], suv[3];
            sd_cubic(kUs[i], kVs[j], p, su, sv, suv);
            const bool u_end = i == 0 || i == nu - 1;
            const bool v_end = j == 0 || j == nv - 1;
            for (int c = 0; c < 3; ++c) {
                g.s.i_points[k][c] = p[c];
                g.s.u_tangts[k][c] = u_end ? su[c] : fill;
                g.s.v_tangts[k][c] = v_end ? sv[c] : fill;
                g.s.uv_deriv[k][c] = u_end && v_end ? suv[c] : fill;
            }
        }
}

void sd_expect_cubic(const sd_surface& g) {
    for (int32_t i = 0; i < g.nu(); ++i)
        for (int32_t j = 0; j < g.nv(); ++j) {
            const int32_t k = i * g.nv() + j;
            double p[3], su[3], sv[3], suv[3];
            sd_cubic(kUs[i], kVs[j], p, su, sv, suv);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(g.s.u_tangts[k][c], su[c], 1e-12) << i << "," << j << " Su " << c;
                EXPECT_NEAR(g.s.v_tangts[k][c], sv[c], 1e-12) << i << "," << j << " Sv " << c;
                EXPECT_NEAR(g.s.uv_deriv[k][c], suv[c], 1e-12) << i << "," << j << " Suv " << c;
            }
        }
}

} // namespace

TEST(SplsrfDerivs, TwoByTwoGridGivesChordsOverTheParameterSpans) {
    // S = (u, v, u v) at u in {0, 2}, v in {0, 1}, no end data: every u tangent is the chord in u
    // over 2, every v tangent the chord in v over 1, the twist the chord of the u tangents.
    sd_surface g({0.0, 2.0}, {0.0, 1.0});
    const double pts[4][3] = {{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 2}};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c)
            g.s.i_points[k][c] = pts[k][c];
    const int32_t codes[2] = {0, 0};
    const int32_t corners[4] = {0, 0, 0, 0};
    splsrf_calc_derivs(&g.s, codes, corners, 1, 0);
    const double su[4][3] = {{1, 0, 0}, {1, 0, 1}, {1, 0, 0}, {1, 0, 1}};
    const double sv[4][3] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 2}, {0, 1, 2}};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(g.s.u_tangts[k][c], su[k][c], 1e-14) << k;
            EXPECT_NEAR(g.s.v_tangts[k][c], sv[k][c], 1e-14) << k;
            EXPECT_NEAR(g.s.uv_deriv[k][c], c == 2 ? 1.0 : 0.0, 1e-14) << k;
        }
}

TEST(SplsrfDerivs, EndDataOfACubicSurfaceRebuildItsDerivativesInBothPassOrders) {
    for (int32_t boundary_dir : {0, 1}) {
        sd_surface g(kUs, kVs);
        sd_fill_cubic(g, 99.0);
        const int32_t codes[2] = {3, 3};
        const int32_t corners[4] = {3, 3, 3, 3};
        splsrf_calc_derivs(&g.s, codes, corners, boundary_dir, 0);
        SCOPED_TRACE(boundary_dir);
        sd_expect_cubic(g);
    }
}

TEST(SplsrfDerivs, KeptTangentsAreLeftAsTheyAre) {
    sd_surface g(kUs, kVs);
    sd_fill_cubic(g, 99.0);
    const int32_t codes[2] = {3, 3};
    const int32_t corners[4] = {3, 3, 3, 3};
    splsrf_calc_derivs(&g.s, codes, corners, 1, SPLSRF_KEEP_U_TANGTS);
    EXPECT_EQ(g.s.u_tangts[1 * g.nv() + 1][2], 99.0);
    EXPECT_NEAR(g.s.v_tangts[1 * g.nv() + 1][2], 3.0 - 4 * 0.5, 1e-12);
}

TEST(SplsrfDerivs, MatchTestTellsArraysTheEndDataRebuildFromOthers) {
    // The cubic surface's exact derivatives are what its end data rebuild, whatever end codes
    // the surface itself has.
    sd_surface g(kUs, kVs);
    sd_fill_cubic(g, 0.0);
    g.s.tan_cond[0] = 3;
    g.s.tan_cond[1] = 3;
    splsrf_calc_derivs_fixed_corners(&g.s);
    sd_expect_cubic(g);
    g.s.tan_cond[0] = 0;
    EXPECT_EQ(splsrf_derivs_match_end_data(&g.s), 1);
    // One interior tangent off by a little more than the tolerance.
    g.s.u_tangts[1 * g.nv() + 1][2] *= 1.0 + 1e-7;
    EXPECT_EQ(splsrf_derivs_match_end_data(&g.s), 0);
    EXPECT_EQ(splsrf_derivs_match_end_data(nullptr), 0);
}

TEST(SplsrfDerivs, GridsTooSmallOrOfTheWrongSizeAreLeftUntouched) {
    sd_surface line({0.0}, {0.0, 1.0});
    line.s.u_tangts[0][0] = 7.0;
    splsrf_calc_derivs_dflt(&line.s);
    EXPECT_EQ(line.s.u_tangts[0][0], 7.0);
    sd_surface g(kUs, kVs);
    xar_shrink(&g.s.i_points, 1);
    g.s.u_tangts[0][0] = 7.0;
    splsrf_calc_derivs_dflt(&g.s);
    EXPECT_EQ(g.s.u_tangts[0][0], 7.0);
    splsrf_calc_derivs(nullptr, nullptr, nullptr, 0, 0);
}

TEST(SplsrfDerivs, CornerTwistsCopyBetweenGridsOfDifferentSizes) {
    sd_surface a({0.0, 1.0}, {0.0, 1.0});
    sd_surface b(kUs, kVs);
    for (int k = 0; k < 4; ++k)
        a.s.uv_deriv[k][0] = 10.0 + k;
    splsrf_copy_corner_twists(&a.s, &b.s);
    const int32_t nv = b.nv(), n = b.nu() * b.nv();
    EXPECT_EQ(b.s.uv_deriv[0][0], 10.0);
    EXPECT_EQ(b.s.uv_deriv[nv - 1][0], 11.0);
    EXPECT_EQ(b.s.uv_deriv[n - nv][0], 12.0);
    EXPECT_EQ(b.s.uv_deriv[n - 1][0], 13.0);
    EXPECT_EQ(b.s.uv_deriv[1][0], 0.0);
}
