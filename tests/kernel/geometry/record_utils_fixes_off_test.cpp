// Geometry record utilities under a feature whose compatibility fixes are all off: the older
// plane comparison by origins, the older end-limit formula, margins cut along the iso lines' own
// direction, signed radii of thin cylindrical spline surfaces and elliptic profiles left as they
// are.
#include <geometry/geom_domain.h>
#include <geometry/placed_compare.h>
#include <geometry/srf_conversions.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_small_services.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry_test/analytic.h"
#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Makes a feature's id table with no fix set current for the scope.
struct no_fixes {
    fid_tab table{};
    no_fixes() {
        table.cr_flags_xar = static_cast<int32_t*>(xar_alloc(FIX_BIT_WORDS, sizeof(int32_t), 1));
        set_fid_mode(KEY_NO_FID, &table, K_NOT_USED);
    }
    ~no_fixes() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        xar_free(&table.cr_flags_xar);
    }
    no_fixes(const no_fixes&) = delete;
    no_fixes& operator=(const no_fixes&) = delete;
};

struct fixes_off_suite : ::testing::Test {
    double saved_rel = 0.0;
    void SetUp() override {
        proc_test::ensure_ent_types();
        saved_rel = get_cur_rel_accuracy();
        set_cur_rel_accuracy(1e-7);
    }
    void TearDown() override { set_cur_rel_accuracy(saved_rel); }
};
using RecordUtilsFixesOff = fixes_off_suite;

TEST_F(RecordUtilsFixesOff, PlanesComparedByTheirOriginsNotTheirCorners) {
    // b's normal leans 1e-9 from a's: parallel for the direction test, but the corners of a box a
    // million wide lie 1e-3 off the other plane. The corner test (fix on) says different; the
    // origin test (fix off) says same.
    geometry_test::srf_handle a =
        geometry_test::make_plane(geometry_test::identity_frame(), -1e6, -1e6, 1e6, 1e6);
    const double e = 1e-9;
    geometry_test::frame lean = {{1, 0, -e}, {0, 1, 0}, {e, 0, 1}, {0, 0, 0}};
    geometry_test::srf_handle b = geometry_test::make_plane(lean, -1e6, -1e6, 1e6, 1e6);
    EXPECT_EQ(placed_same_plns(a.get(), nullptr, b.get(), nullptr, 1e-6, nullptr), 0);
    no_fixes off;
    EXPECT_EQ(placed_same_plns(a.get(), nullptr, b.get(), nullptr, 1e-6, nullptr), 1);
}

TEST_F(RecordUtilsFixesOff, MarginsCutAlongTheIsoLinesOwnDirection) {
    // (u, v, u^2): the lines along u are parabolas. With the fix off they cut the v margins (with
    // the wanted v amount 0.1) instead of the u margins, by the parabola's end limits for x = 0.1
    // (the older formula gives the same roots).
    auto f = [](double u, double v) {
        return geom_test::hermite_sample{{u, v, u * u}, {1, 0, 2 * u}, {0, 1, 0}, {0, 0, 0}};
    };
    geom_test::srf_ptr s = geom_test::make_splsrf({0, 0.5, 1}, {0, 1}, f);
    const double x = 0.1, L = std::sqrt(5.0) / 2 + std::asinh(2.0) / 4, A = L * x;
    const double w0 = 9.869604401089358 * x * x * std::sqrt(2.0) / 16.0;
    const double lo = std::min({x, A, std::sqrt(w0)});
    const double c = 1.25, D = c * c - std::sqrt(5.0) * A / 4.0;
    const double hi =
        std::min(x, std::min(std::fabs(-c + std::sqrt(D)), std::fabs(-c - std::sqrt(D))));
    const double want[2] = {0.3, 0.1};
    double m[4];
    no_fixes off;
    ASSERT_EQ(splsrf_ext_limits(m, &s->prim()->splsrf, want), K_OK);
    EXPECT_NEAR(m[0], 0.3, 1e-9);
    EXPECT_NEAR(m[1], lo, 1e-6);
    EXPECT_NEAR(m[2], 0.3, 1e-9);
    EXPECT_NEAR(m[3], hi, 1e-6);
}

TEST_F(RecordUtilsFixesOff, NegativeRadiusCountsAsThin) {
    auto f = [](double, double) {
        return geom_test::hermite_sample{{-0.03, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    };
    srf_local_sys sys;
    geometry_test::identity_frame().to(sys);
    geom_test::srf_ptr s = geom_test::make_cyl_splsrf(sys, {0, 1}, {0, 1}, f);
    EXPECT_EQ(cyl_splsrf_is_thin(&s->prim()->cyl_splsrf, 0.02), 0); // |r| = 0.03 > 0.02
    no_fixes off;
    EXPECT_EQ(cyl_splsrf_is_thin(&s->prim()->cyl_splsrf, 0.02), 1); // r = -0.03 <= 0.02
}

TEST_F(RecordUtilsFixesOff, EllipticProfileKeepsItsRange) {
    proc_test::srf_holder tab(TAB_CYL);
    sec_entity* e = proc_test::new_entity(SEC_ENT_ELLIPSE);
    auto* c = reinterpret_cast<sec_conic*>(e);
    c->c1 = 3;
    c->c2 = 2;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            c->local_sys[i][j] = i == j ? 1.0 : 0.0;
    c->t0 = kPi / 2;
    c->t1 = kPi;
    const double ident[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    double start = -1, end = -1;
    no_fixes off;
    ASSERT_EQ(sweep_profile_to_local(ident, e, 0, &tab.prim()->tab_cyl, &start, &end), K_OK);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 1.0);
    EXPECT_EQ(reinterpret_cast<const sec_conic*>(tab.prim()->tab_cyl.curve)->t0, kPi / 2);
    release_sec_entity(e);
}

} // namespace
