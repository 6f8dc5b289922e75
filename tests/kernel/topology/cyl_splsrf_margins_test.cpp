// Margins of cylindrical spline surfaces with their radius in view: a cone-like surface whose
// radius shrinks towards its low v side stops half way to the axis, an apex row on the axis (a
// singular line) keeps its margin, a column on the axis that is no singular line gets none;
// without compatibility fix 4283 the iso splines' limits alone decide.
#include <geometry/geom_domain.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <topology/uv_box_margins.h>

#include <geometry_test/hermite.h>
#include <geometry_test/procedural.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;

// (radius, angle, height) = f(u, v) with its derivatives, sampled on u in {0, pi/2, pi} and
// v in {0, 1, 2}.
geom_test::srf_ptr csm_surface(const std::function<geom_test::hermite_sample(double, double)>& f) {
    proc_test::ensure_ent_types();
    const srf_local_sys sys = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    return geom_test::make_cyl_splsrf(sys, {0, kPi / 2, kPi}, {0, 1, 2}, f);
}

struct csm_fixes {
    fid_tab* t;
    explicit csm_fixes(bool margins_fix) {
        t = alloc_fid_tab(nullptr, 1);
        EXPECT_EQ(fidtab_fix_bits_ensure(t, nullptr), K_OK);
        for (const fix_descr* d = fix_descr_table(); d->fix != -1; ++d)
            fidtab_fix_bit_set(t, d->fix, 1);
        fidtab_fix_bit_set(t, 4283, margins_fix ? 1 : 0);
        set_fid_mode(KEY_NO_FID, t, K_NOT_USED);
    }
    ~csm_fixes() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        free_fid_tab(t);
    }
};

TEST(CylSplsrfMargins, RadiusReachingTheAxisLimitsTheMargin) {
    const double want[2] = {3.0, 3.0};
    // r = 1 + v / 2: continued below v = 0 it reaches the axis at v = -2.
    auto cone = csm_surface([](double u, double v) {
        return geom_test::hermite_sample{{1 + 0.5 * v, u, v}, {0, 1, 0}, {0.5, 0, 1}, {0, 0, 0}};
    });
    double base[4], m[4];
    ASSERT_EQ(cyl_splsrf_ext_limits(&cone->prim()->cyl_splsrf, base, want), K_OK);
    ASSERT_GE(base[1], 1.0);
    {
        csm_fixes f(true);
        ASSERT_EQ(srf_param_margins(cone->g, m, want), K_OK);
        EXPECT_DOUBLE_EQ(m[1], 1.0); // half of the distance 2 to the axis
        EXPECT_EQ(m[0], base[0]);
        EXPECT_EQ(m[2], base[2]);
        EXPECT_EQ(m[3], base[3]); // the radius grows on the high v side
    }
    {
        csm_fixes f(false);
        ASSERT_EQ(srf_param_margins(cone->g, m, want), K_OK);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(m[k], base[k]) << k;
    }
}

TEST(CylSplsrfMargins, RadiusOnTheAxisOnlyAtASingularLine) {
    const double want[2] = {0.5, 0.5};
    csm_fixes f(true);
    // r = v / 2: the row v = 0 lies on the axis in one point, the apex (a singular line).
    auto apex = csm_surface([](double u, double v) {
        return geom_test::hermite_sample{{0.5 * v, u, v}, {0, 1, 0}, {0.5, 0, 1}, {0, 0, 0}};
    });
    double base[4], m[4];
    ASSERT_EQ(cyl_splsrf_ext_limits(&apex->prim()->cyl_splsrf, base, want), K_OK);
    ASSERT_GT(base[1], 0.0);
    ASSERT_EQ(cyl_splsrf_margins(apex->g, m, want), K_OK);
    EXPECT_EQ(m[1], base[1]);
    // r = 2 u / pi: the column u = 0 lies on the axis but along it, no singular line.
    auto seam = csm_surface([](double u, double v) {
        return geom_test::hermite_sample{
            {2 * u / kPi, u, v}, {2 / kPi, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    });
    ASSERT_EQ(cyl_splsrf_ext_limits(&seam->prim()->cyl_splsrf, base, want), K_OK);
    ASSERT_GT(base[0], 0.0);
    ASSERT_EQ(cyl_splsrf_margins(seam->g, m, want), K_OK);
    EXPECT_EQ(m[0], 0.0);
    EXPECT_EQ(m[2], base[2]);
    // Bad input.
    EXPECT_EQ(cyl_splsrf_margins(nullptr, m, want), K_INVALID_INPUT);
    const double bad[2] = {NAN, 1};
    EXPECT_EQ(cyl_splsrf_margins(seam->g, m, bad), K_INVALID_INPUT);
}

} // namespace
