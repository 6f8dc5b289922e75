// Every surface type through the dispatcher (eval_srf, eval_srf_low, eval_srf_limit): one or two
// surfaces of each type code, built with the shared test builders, checked for derivatives
// against central differences of the dispatcher's own outputs, normals against Su x Sv and the
// record's orient, untouched unrequested outputs, the dispatcher's own der1 for the types whose
// workers form the normal from it, unit normals at degenerate points against their closed forms,
// one-sided limits at breaks, and no heap allocation per evaluation.
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/foreign.h"
#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"
#include "geometry_test/type_samples.h"
#include "geometry_test/vec_checks.h"
#include "qb_test/alloc_counter.h"
#include "qb_test/stderr_capture.h"

namespace {

namespace gt = geometry_test;
namespace ht = geom_test;
namespace pt = proc_test;

constexpr double PI = 3.14159265358979323846;
constexpr double SENTINEL = -7.25e77;

using gt::cross3;
using gt::dot3;
using gt::len3;

// ---- The table of surfaces ----------------------------------------------------------------------

using uv_t = std::array<double, 2>;

struct srf_case {
    std::string name;
    std::shared_ptr<void> owner; // keeps the record (and whatever holds it) alive
    geom_record* g;
    std::vector<uv_t> uvs; // interior parameters
    double size;           // scale of coordinates and derivatives, for tolerances
    int der3;              // DER3_*: what the third derivatives are checked against
};

enum {
    DER3_ZERO = 0,  // the type forms none: they stay zero
    DER3_CHECK = 1, // against differences of the second derivatives
    DER3_JUMPS = 2, // the uv table sits on knots where the third derivatives jump: unchecked
};

std::shared_ptr<void> own_record(geom_record* g) {
    return std::shared_ptr<geom_record>(g, [](geom_record* r) { free_geom_record(r); });
}

srf_case from_handle(std::string name, gt::srf_handle h, std::vector<uv_t> uvs, double size,
                     int der3 = DER3_CHECK) {
    geom_record* g = h.release();
    return {std::move(name), own_record(g), g, std::move(uvs), size, der3};
}

srf_case from_bspline(std::string name, const gt::bspline_data& d, int32_t type,
                      std::vector<uv_t> uvs, double size, int der3 = DER3_CHECK) {
    geom_record* g = gt::make_bspline_srf(d, type);
    g->envlp[0][0] = d.u_knots.front();
    g->envlp[1][0] = d.u_knots.back();
    g->envlp[0][1] = d.v_knots.front();
    g->envlp[1][1] = d.v_knots.back();
    return {std::move(name), own_record(g), g, std::move(uvs), size, der3};
}

srf_case from_hermite(std::string name, ht::srf_ptr r, double umax, double vmax,
                      std::vector<uv_t> uvs, double size) {
    geom_record* g = r->g;
    g->envlp[0][0] = 0.0;
    g->envlp[0][1] = 0.0;
    g->envlp[1][0] = umax;
    g->envlp[1][1] = vmax;
    return {std::move(name), std::shared_ptr<ht::srf_record>(std::move(r)), g, std::move(uvs), size,
            DER3_CHECK};
}

srf_case from_holder(std::string name, std::shared_ptr<pt::srf_holder> s, std::vector<uv_t> uvs,
                     double size) {
    geom_record* g = s->g;
    return {std::move(name), std::move(s), g, std::move(uvs), size, DER3_CHECK};
}

using type_samples::cubic_sheet;
using type_samples::cyl_screw;
using type_samples::ring_samples;
using type_samples::tilted;

std::vector<srf_case> all_cases() {
    gt::bind_frgnsrf_store();
    gt::ensure_sec_ent_types(); // procedural.h builds the same table through the same guard
    pt::ensure_ent_types();
    const gt::frame f = gt::tilted_frame();
    std::vector<srf_case> cs;
    cs.push_back(from_handle("plane", gt::make_plane(f), {{0.3, -0.6}, {-0.8, 0.9}}, 2));
    cs.push_back(from_handle("cylinder", gt::make_cylinder(f, 2.0), {{0.7, 0.3}, {4.0, 0.9}}, 4));
    cs.push_back(from_handle("cone", gt::make_cone(f, 0.5), {{0.7, 1.3}, {3.6, 0.4}}, 4));
    cs.push_back(from_handle("offset cone", gt::make_offset_cone(f, -0.4, 0.5),
                             {{2.1, 1.7}, {5.5, 0.2}}, 4));
    cs.push_back(from_handle("torus", gt::make_torus(f, 3.0, 1.0), {{0.7, 1.3}, {2.1, 4.0}}, 5));
    // Below the apex (w < 0) the normal still follows Su x Sv.
    cs.push_back(from_handle("cone through its apex", gt::make_cone(f, 0.5, -2, 2),
                             {{0.7, -1.3}, {3.6, 0.8}}, 4));
    // rho = 1 + 2 cos v changes sign: where it is negative Su x Sv turns, and so does the normal.
    cs.push_back(from_handle("lemon torus", gt::make_torus(f, 1.0, 2.0),
                             {{0.7, 2.5}, {2.1, 3.6}, {4.0, 0.4}}, 5));

    {
        auto s = std::make_shared<pt::srf_holder>(COONS);
        pt::make_bilinear_coons(*s, {{{{{0, 0, 0}, {0, 2, 1}}}, {{{3, 0, -1}, {3, 3, 2}}}}});
        cs.push_back(from_holder("bilinear coons", s, {{0.3, 0.6}, {0.8, 0.2}}, 5));
    }
    {
        auto s = std::make_shared<pt::srf_holder>(COONS);
        // Arcs on the v boundaries, lines on the u boundaries: a curved patch.
        const pt::corner_data p{{{{{2, 0, 0}, {2, 0, 3}}}, {{{0, 2, 0}, {0, 2, 3}}}}};
        const pt::corner_data w{};
        pt::make_coons(*s, pt::line_ent(p[0][0], p[0][1]), pt::line_ent(p[1][0], p[1][1]),
                       pt::arc_ent({0, 0, 0}, 2, {1, 0, 0}, {0, 1, 0}, 0, PI / 2),
                       pt::arc_ent({0, 0, 3}, 2, {1, 0, 0}, {0, 1, 0}, 0, PI / 2), p, w);
        cs.push_back(from_holder("curved coons", s, {{0.3, 0.6}, {0.7, 0.25}}, 5));
    }
    cs.push_back(from_hermite("splsrf",
                              ht::make_splsrf({0, 0.5, 1.2, 2}, {0, 0.7, 1.5}, cubic_sheet), 2, 1.5,
                              {{0.3, 0.4}, {1.6, 1.1}, {0.5, 0.7}, {1.2, 0.7}}, 10));
    {
        gt::frame ff = gt::tilted_frame();
        srf_local_sys sys;
        ff.to(sys);
        cs.push_back(from_hermite(
            "cyl splsrf", ht::make_cyl_splsrf(sys, {0, 0.8, 1.6, 2.4}, {0, 0.5, 1}, cyl_screw), 2.4,
            1, {{0.3, 0.4}, {1.9, 0.8}}, 5));
    }
    {
        ht::srf_ptr r = ht::make_splsrf2der({0, 0.5, 1.2, 2}, {0, 0.7, 1.5}, cubic_sheet);
        // The sheet's Suu = (0, 0, 2v) and Suuv = (0, 0, 2) along u = 0 and u = 2.
        for (int side = 0; side < 2; ++side)
            ht::set_2der_boundary(&r->prim()->splsrf2der, 0, side,
                                  [](double v, double d2[3], double d3[3]) {
                                      d2[0] = d2[1] = 0;
                                      d2[2] = 2 * v;
                                      d3[0] = d3[1] = 0;
                                      d3[2] = 2;
                                  });
        cs.push_back(
            from_hermite("splsrf2der", std::move(r), 2, 1.5, {{0.3, 0.4}, {1.6, 1.1}}, 10));
    }
    {
        auto s = std::make_shared<pt::srf_holder>(FILLET_SRF);
        pt::make_fillet(*s, ring_samples(10, 2, 0, PI / 2, 9), 0, PI / 2, 0, PI);
        cs.push_back(from_holder("fillet", s, {{0.7, 0.3}, {2.2, 0.8}}, 20));
    }
    {
        auto s = std::make_shared<pt::srf_holder>(RULED_SRF);
        pt::make_ruled(*s, tilted(), 1.5, pt::arc_ent({0, 0, 0}, 2, {1, 0, 0}, {0, 1, 0}, 0, PI),
                       pt::line_ent({-3, 1, 0}, {3, 2, 1}));
        cs.push_back(from_holder("ruled", s, {{0.3, 0.4}, {0.8, 0.7}}, 10));
    }
    {
        auto s = std::make_shared<pt::srf_holder>(SRF_REV);
        pt::make_srf_rev(*s, tilted(),
                         pt::spline_ent({{1, 0, 0}, {2, 0, 1}, {1.5, 0, 2}},
                                        {{1, 0, 1}, {0.5, 0, 1}, {-1, 0, 1}}, {0, 0.5, 1}));
        cs.push_back(from_holder("revolved spline", s, {{0.7, 0.3}, {4.0, 0.8}}, 5));
    }
    {
        auto s = std::make_shared<pt::srf_holder>(TAB_CYL);
        pt::make_tab_cyl(*s, tilted(), pt::plane_arc_ent(1, 1, 2, 0.3, 2.5), -1, 4);
        cs.push_back(from_holder("extruded arc", s, {{0.3, 0.5}, {0.7, 3.1}}, 5));
    }
    cs.push_back(from_bspline("rational quarter cylinder", gt::quarter_cylinder(2.0), B_SPLSRF,
                              {{0.3, 0.4}, {0.8, 1.7}}, 5));
    // A plane on uneven knots, evaluated on its interior knot u = 1.
    cs.push_back(
        from_bspline("plane net", gt::bspline_plane(), B_SPLSRF, {{1.0, 1.0}, {2.2, 0.3}}, 5));
    // Periodic in u: the differences straddle the seam at u = 0 (a knot of the uniform cubic,
    // which is C2 there, so its third derivative jumps).
    cs.push_back(from_bspline("periodic tube", gt::periodic_tube(), B_SPLSRF,
                              {{0.0, 0.5}, {5.999999, 0.3}, {2.5, 0.7}}, 5, DER3_JUMPS));
    cs.push_back(from_bspline("periodic tube off the seam", gt::periodic_tube(), B_SPLSRF,
                              {{0.3, 0.5}, {5.5, 0.3}}, 5));
    cs.push_back(from_bspline("u2v2", gt::u2v2_surface(), B_SPLSRF, {{0.3, 0.4}, {1.6, 0.8}}, 10));
    cs.push_back(from_bspline("u2v2 second code", gt::u2v2_surface(), HUGE_B_SPLSRF,
                              {{0.3, 0.4}, {1.6, 0.8}}, 10));
    cs.push_back(from_bspline("rational quarter cylinder second code", gt::quarter_cylinder(2.0),
                              HUGE_B_SPLSRF, {{0.3, 0.4}, {0.8, 1.7}}, 5));
    {
        const double centre[3] = {1, 2, 3}, axes[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
        geom_record* g = gt::sphere(centre, axes, 2.0);
        gt::frame ff = gt::tilted_frame();
        ff.to(g->srf_prim_ptr->frgn_srf.local_sys);
        // The foreign evaluator forms no third derivatives.
        cs.push_back({"foreign sphere", own_record(g), g, {{0.7, 0.3}, {4.0, -1.1}}, 4, DER3_ZERO});
    }
    {
        // A negative radius keeps the normal along the outward direction, as Su x Sv does.
        const double centre[3] = {0, 0, 0}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        geom_record* g = gt::sphere(centre, axes, -3.0);
        cs.push_back({"negative sphere", own_record(g), g, {{0.7, 0.3}, {4.0, 1.1}}, 6, DER3_ZERO});
    }
    return cs;
}

// Each type code of the table appears in the cases at least once.
TEST(SrfTypes, TheTableHoldsEveryTypeCode) {
    const std::vector<srf_case> cs = all_cases();
    for (int32_t code :
         {PLANE, CYLINDER, CONE, TORUS, COONS, SPLSRF, FILLET_SRF, RULED_SRF, SRF_REV, TAB_CYL,
          B_SPLSRF, FRGNSRF, OFFSET_CONE, CYL_SPLSRF, HUGE_B_SPLSRF, SPLSRF2DER}) {
        bool found = false;
        for (const srf_case& c : cs)
            found = found || c.g->geom_type == code;
        EXPECT_TRUE(found) << "code " << code;
    }
}

struct eval_out {
    double p[3], d1[6], d2[9], d3[12], n[3];
    int status;
};

eval_out eval_all(const geom_record* g, double u, double v) {
    eval_out o{};
    const double uv[2] = {u, v};
    o.status = eval_srf_low(g, uv, o.p, o.d1, o.d2, o.d3, o.n);
    return o;
}

// ---- Derivatives ----------------------------------------------------------------------------

TEST(SrfTypes, DerivativesMatchCentralDifferencesOfTheDispatchersOwnOutputs) {
    const double h = 1e-5;
    for (const srf_case& c : all_cases()) {
        for (const uv_t& uv : c.uvs) {
            SCOPED_TRACE(testing::Message() << c.name << " at (" << uv[0] << ", " << uv[1] << ")");
            const double tol = 1e-6 * c.size;
            const eval_out o = eval_all(c.g, uv[0], uv[1]);
            ASSERT_TRUE(o.status == K_OK || o.status == SRF_DER3_NONE ||
                        o.status == SRF_DER3_NO_UUU || o.status == SRF_DER3_NO_VVV)
                << o.status;
            const eval_out up = eval_all(c.g, uv[0] + h, uv[1]);
            const eval_out um = eval_all(c.g, uv[0] - h, uv[1]);
            const eval_out vp = eval_all(c.g, uv[0], uv[1] + h);
            const eval_out vm = eval_all(c.g, uv[0], uv[1] - h);
            auto expect_diff = [&](const double* exact, const double* plus, const double* minus,
                                   const char* what) {
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(exact[k], (plus[k] - minus[k]) / (2 * h), tol)
                        << what << "[" << k << "]";
            };
            expect_diff(o.d1, up.p, um.p, "Su");
            expect_diff(o.d1 + 3, vp.p, vm.p, "Sv");
            expect_diff(o.d2, up.d1, um.d1, "Suu");
            expect_diff(o.d2 + 3, vp.d1, vm.d1, "Suv by v");
            expect_diff(o.d2 + 3, up.d1 + 3, um.d1 + 3, "Suv by u");
            expect_diff(o.d2 + 6, vp.d1 + 3, vm.d1 + 3, "Svv");
            if (c.der3 == DER3_ZERO) {
                for (double x : o.d3)
                    EXPECT_EQ(x, 0.0);
                continue;
            }
            if (c.der3 == DER3_JUMPS)
                continue;
            const bool uuu = o.status == K_OK || o.status == SRF_DER3_NO_VVV;
            const bool vvv = o.status == K_OK || o.status == SRF_DER3_NO_UUU;
            if (uuu)
                expect_diff(o.d3, up.d2, um.d2, "Suuu");
            expect_diff(o.d3 + 3, vp.d2, vm.d2, "Suuv");
            expect_diff(o.d3 + 6, up.d2 + 6, um.d2 + 6, "Suvv");
            if (vvv)
                expect_diff(o.d3 + 9, vp.d2 + 6, vm.d2 + 6, "Svvv");
        }
    }
}

// ---- Normals -------------------------------------------------------------------------------

TEST(SrfTypes, NormalIsTheUnitSuCrossSvAndOrientFlipsOnlyIt) {
    for (const srf_case& c : all_cases()) {
        for (const uv_t& uv : c.uvs) {
            SCOPED_TRACE(testing::Message() << c.name << " at (" << uv[0] << ", " << uv[1] << ")");
            c.g->orient = 1;
            const eval_out o = eval_all(c.g, uv[0], uv[1]);
            EXPECT_NEAR(len3(o.n), 1.0, 1e-13);
            double sxs[3];
            cross3(o.d1, o.d1 + 3, sxs);
            const double l = len3(sxs);
            ASSERT_GT(l, 1e-9);
            for (double& x : sxs)
                x /= l;
            EXPECT_VEC_NEAR(o.n, sxs, 1e-12);

            // Only the sign of orient counts.
            for (int orient : {-1, -4, 3}) {
                SCOPED_TRACE(orient);
                c.g->orient = orient;
                const eval_out f = eval_all(c.g, uv[0], uv[1]);
                c.g->orient = 1;
                const double sg = orient < 0 ? -1.0 : 1.0;
                EXPECT_EQ(f.status, o.status);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(f.p[k], o.p[k]);
                    EXPECT_EQ(f.n[k], sg * o.n[k]);
                }
                for (int k = 0; k < 6; ++k)
                    EXPECT_EQ(f.d1[k], o.d1[k]);
                for (int k = 0; k < 9; ++k)
                    EXPECT_EQ(f.d2[k], o.d2[k]);
                for (int k = 0; k < 12; ++k)
                    EXPECT_EQ(f.d3[k], o.d3[k]);
            }
        }
    }
}

// Types whose workers form the normal from Su and Sv: the dispatcher hands them its own der1 when
// the caller asks for the normal alone.
TEST(SrfTypes, NormalWithoutDer1EqualsTheNormalWithIt) {
    for (const srf_case& c : all_cases()) {
        const int32_t t = c.g->geom_type;
        if (t != COONS && t != SPLSRF && t != B_SPLSRF && t != HUGE_B_SPLSRF && t != CYL_SPLSRF &&
            t != SPLSRF2DER)
            continue;
        for (const uv_t& uv : c.uvs) {
            SCOPED_TRACE(testing::Message() << c.name << " at (" << uv[0] << ", " << uv[1] << ")");
            const double at[2] = {uv[0], uv[1]};
            double d1[6], with[3], alone[3] = {SENTINEL, SENTINEL, SENTINEL};
            ASSERT_EQ(eval_srf(c.g, at, nullptr, d1, nullptr, with), K_OK);
            ASSERT_EQ(eval_srf(c.g, at, nullptr, nullptr, nullptr, alone), K_OK);
            EXPECT_NEAR(len3(alone), 1.0, 1e-13);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(alone[k], with[k]);
        }
    }
}

// ---- Requested outputs only ------------------------------------------------------------------

// Every combination of requested outputs: the requested arrays are filled whole with the values
// of the full evaluation, and nothing is written past their ends.
TEST(SrfTypes, OnlyRequestedOutputsAreWritten) {
    constexpr int GUARD = 4;
    const int sizes[5] = {3, 6, 9, 12, 3};
    for (const srf_case& c : all_cases()) {
        const uv_t& uv = c.uvs[0];
        const eval_out full = eval_all(c.g, uv[0], uv[1]);
        const double* want[5] = {full.p, full.d1, full.d2, full.d3, full.n};
        for (int mask = 0; mask < 32; ++mask) {
            SCOPED_TRACE(testing::Message() << c.name << " mask " << mask);
            double buf[5][12 + GUARD];
            double* arg[5];
            for (int i = 0; i < 5; ++i) {
                for (double& x : buf[i])
                    x = SENTINEL;
                arg[i] = (mask >> i & 1) ? buf[i] : nullptr;
            }
            const double at[2] = {uv[0], uv[1]};
            const int st = eval_srf_low(c.g, at, arg[0], arg[1], arg[2], arg[3], arg[4]);
            if (arg[3] != nullptr)
                EXPECT_EQ(st, full.status);
            else
                EXPECT_TRUE(st == full.status || st == K_OK) << st;
            for (int i = 0; i < 5; ++i) {
                if (arg[i] == nullptr)
                    continue;
                for (int k = 0; k < sizes[i]; ++k)
                    EXPECT_NEAR(buf[i][k], want[i][k], 1e-12 * c.size)
                        << "output " << i << "[" << k << "]";
                for (int k = sizes[i]; k < 12 + GUARD; ++k)
                    EXPECT_EQ(buf[i][k], SENTINEL) << "output " << i << " overrun at " << k;
            }
        }
        // The limit variant with sides, away from any break, gives the same outputs, and
        // writes only those asked for.
        for (int mask = 0; mask < 16; ++mask) {
            SCOPED_TRACE(testing::Message() << c.name << " limit mask " << mask);
            const int which[4] = {0, 1, 2, 4};
            double buf[5][12 + GUARD];
            double* arg[5] = {};
            for (int j = 0; j < 4; ++j) {
                const int i = which[j];
                for (double& x : buf[i])
                    x = SENTINEL;
                arg[i] = (mask >> j & 1) ? buf[i] : nullptr;
            }
            const double at[2] = {uv[0], uv[1]};
            EXPECT_EQ(eval_srf_limit(c.g, at, 1, -1, arg[0], arg[1], arg[2], arg[4]), K_OK);
            for (int i : which) {
                if (arg[i] == nullptr)
                    continue;
                for (int k = 0; k < sizes[i]; ++k)
                    EXPECT_NEAR(buf[i][k], want[i][k], 1e-12 * c.size)
                        << "output " << i << "[" << k << "]";
                for (int k = sizes[i]; k < 12 + GUARD; ++k)
                    EXPECT_EQ(buf[i][k], SENTINEL) << "output " << i << " overrun at " << k;
            }
        }
        // eval_srf takes no third derivatives and gives the same four outputs.
        double p[3], d1[6], d2[9], n[3];
        const double at[2] = {uv[0], uv[1]};
        const int st = eval_srf(c.g, at, p, d1, d2, n);
        EXPECT_TRUE(st == full.status || st == K_OK) << c.name << " " << st;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(p[k], full.p[k], 1e-12 * c.size) << c.name;
            EXPECT_NEAR(n[k], full.n[k], 1e-12) << c.name;
        }
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(d1[k], full.d1[k], 1e-12 * c.size) << c.name;
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(d2[k], full.d2[k], 1e-12 * c.size) << c.name;
    }
}

// ---- No heap allocation ---------------------------------------------------------------------

TEST(SrfTypes, EvaluationAllocatesNothing) {
    for (const srf_case& c : all_cases()) {
        const double at[2] = {c.uvs[0][0], c.uvs[0][1]};
        double p[3], d1[6], d2[9], d3[12], n[3];
        // The first calls may look hooks up or build caches.
        eval_srf_low(c.g, at, p, d1, d2, d3, n);
        eval_srf_limit(c.g, at, 1, -1, p, d1, d2, n);
        long count = 0;
        {
            qb_test::alloc_window w;
            eval_srf(c.g, at, p, d1, d2, n);
            eval_srf(c.g, at, nullptr, nullptr, nullptr, n);
            eval_srf_low(c.g, at, p, d1, d2, d3, n);
            eval_srf_limit(c.g, at, 1, -1, p, d1, d2, n);
            count = w.count();
        }
        EXPECT_EQ(count, 0) << c.name;
    }
}

// ---- Degenerate points --------------------------------------------------------------------

// Where Su (or Sv) vanishes the dispatcher repairs the normal: it is the limit of the nearby
// normals, known in closed form here, and turns with orient like every other normal. Each case
// gives the record, the degenerate uv points and the expected point and normal (orient +1).
struct degenerate_case {
    std::string name;
    std::shared_ptr<void> owner;
    geom_record* g;
    std::vector<uv_t> uvs;
    std::function<void(const uv_t&, double* p, double* n)> want;
    double tol;
};

std::vector<degenerate_case> degenerate_cases() {
    std::vector<degenerate_case> cs;
    const gt::frame f = gt::tilted_frame();
    {
        // The cone's apex: the normal is cos a e(u) - sin a Z, its side taken from the middle of
        // the v range (above the apex).
        const double a = 0.5;
        srf_case c = from_handle("cone", gt::make_cone(f, a), {}, 1);
        cs.push_back({"cone apex",
                      c.owner,
                      c.g,
                      {{0.0, 0.0}, {0.9, 0.0}, {4.0, 0.0}},
                      [f, a](const uv_t& uv, double* p, double* n) {
                          f.point(0, 0, 0, p);
                          f.vector(std::cos(a) * std::cos(uv[0]), std::cos(a) * std::sin(uv[0]),
                                   -std::sin(a), n);
                      },
                      1e-12});
    }
    {
        // The offset cone's apex at v = pole_v, in a v range below it: the side of the points
        // below the apex, where Su x Sv points along -(cos a e(u) - sin a Z).
        const double a = 0.5, pole = 1.0;
        srf_case c = from_handle("offset cone", gt::make_offset_cone(f, a, pole, -1, 1), {}, 1);
        cs.push_back({"offset cone apex below",
                      c.owner,
                      c.g,
                      {{0.3, 1.0}, {2.0, 1.0}},
                      [f, a](const uv_t& uv, double* p, double* n) {
                          f.point(0, 0, 0, p);
                          f.vector(-std::cos(a) * std::cos(uv[0]), -std::cos(a) * std::sin(uv[0]),
                                   std::sin(a), n);
                      },
                      1e-12});
    }
    {
        // The sphere's poles lie at centre -+ 2 Z; the normal points outward along -+ Z.
        const double centre[3] = {1, 2, 3}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        geom_record* g = gt::sphere(centre, axes, 2.0);
        f.to(g->srf_prim_ptr->frgn_srf.local_sys);
        cs.push_back({"sphere poles",
                      own_record(g),
                      g,
                      {{1.1, -PI / 2}, {4.0, PI / 2}},
                      [f](const uv_t& uv, double* p, double* n) {
                          const double s = uv[1] < 0 ? -1.0 : 1.0;
                          f.point(1, 2, 3 + 2 * s, p);
                          f.vector(0, 0, s, n);
                      },
                      1e-12});
    }
    {
        // S(u, v) = Rz(u) (3v, 0, 4v): Su x Sv = 3v (4c, 4s, -3), so the unit normal is
        // (4c, 4s, -3) / 5 everywhere, the point on the axis included.
        auto s = std::make_shared<pt::srf_holder>(SRF_REV);
        pt::make_srf_rev(*s, tilted(), pt::line_ent({0, 0, 0}, {3, 0, 4}));
        cs.push_back({"revolved line from the axis",
                      s,
                      s->g,
                      {{0.0, 0.0}, {0.9, 0.0}, {4.0, 0.0}},
                      [](const uv_t& uv, double* p, double* n) {
                          const pt::vec3 o = tilted().map({0, 0, 0});
                          const pt::vec3 w =
                              tilted().turn({0.8 * std::cos(uv[0]), 0.8 * std::sin(uv[0]), -0.6});
                          for (int k = 0; k < 3; ++k) {
                              p[k] = o[k];
                              n[k] = w[k];
                          }
                      },
                      1e-12});
    }
    {
        // The parabola (t^2, 0, t) meets the axis at t = 0 with its tangent along it: Su x Sv is
        // t^2 times (c, s, -2t) there, whose direction tends to the radial one.
        auto s = std::make_shared<pt::srf_holder>(SRF_REV);
        pt::make_srf_rev(*s, tilted(),
                         pt::spline_ent({{0, 0, 0}, {1, 0, 1}}, {{0, 0, 1}, {2, 0, 1}}, {0, 1}));
        cs.push_back({"revolved parabola touching the axis",
                      s,
                      s->g,
                      {{0.4, 0.0}, {2.5, 0.0}},
                      [](const uv_t& uv, double* p, double* n) {
                          const pt::vec3 o = tilted().map({0, 0, 0});
                          const pt::vec3 w = tilted().turn({std::cos(uv[0]), std::sin(uv[0]), 0});
                          for (int k = 0; k < 3; ++k) {
                              p[k] = o[k];
                              n[k] = w[k];
                          }
                      },
                      1e-9});
    }
    {
        // The spindle torus R1 = R2 = 1 passes through its axis at v = pi (rho = 1 + cos v >= 0);
        // the normals nearby tend to -e(u).
        srf_case c = from_handle("spindle torus", gt::make_torus(f, 1.0, 1.0), {}, 1);
        cs.push_back({"spindle torus on the axis",
                      c.owner,
                      c.g,
                      {{0.3, PI}, {2.0, PI}},
                      [f](const uv_t& uv, double* p, double* n) {
                          f.point(0, 0, 0, p);
                          f.vector(-std::cos(uv[0]), -std::sin(uv[0]), 0, n);
                      },
                      1e-12});
    }
    {
        // A Hermite cone S(u, v) = v (cos u, sin u, 1) whose row v = 0 collapses to the apex:
        // the normal there is (c, s, -1) / sqrt 2 up to the interpolation of cos and sin by
        // cubics on knots 0.5 apart (below 1e-3).
        ht::srf_ptr r = ht::make_splsrf({0, 0.5, 1, 1.5}, {0, 1}, [](double u, double v) {
            const double c = std::cos(u), s = std::sin(u);
            return ht::hermite_sample{{v * c, v * s, v}, {-v * s, v * c, 0}, {c, s, 1}, {-s, c, 0}};
        });
        srf_case c = from_hermite("hermite cone", std::move(r), 1.5, 1, {}, 1);
        cs.push_back({"Hermite cone apex",
                      c.owner,
                      c.g,
                      {{0.3, 0.0}, {1.2, 0.0}},
                      [](const uv_t& uv, double* p, double* n) {
                          const double q = std::sqrt(0.5);
                          p[0] = p[1] = p[2] = 0.0;
                          n[0] = std::cos(uv[0]) * q;
                          n[1] = std::sin(uv[0]) * q;
                          n[2] = -q;
                      },
                      1e-3});
    }
    {
        // S(u, v) = v (R cos t, R sin t, 1), t = t(u): the normal is (c, s, -R) / sqrt(1 + R^2)
        // along the whole generator, the collapsed row v = 0 included.
        const double R = 2.0;
        for (int32_t type : {B_SPLSRF, HUGE_B_SPLSRF}) {
            srf_case c = from_bspline("cone", gt::quarter_cone(R), type, {}, 1);
            cs.push_back({"B-spline cone apex " + std::to_string(type),
                          c.owner,
                          c.g,
                          {{0.2, 0.0}, {0.5, 0.0}, {0.9, 0.0}},
                          [R](const uv_t& uv, double* p, double* n) {
                              const gt::quarter_angle th(uv[0]);
                              const double q = std::sqrt(1 + R * R);
                              p[0] = p[1] = p[2] = 0.0;
                              n[0] = std::cos(th.theta) / q;
                              n[1] = std::sin(th.theta) / q;
                              n[2] = -R / q;
                          },
                          1e-9});
        }
    }
    return cs;
}

TEST(SrfTypes, DegenerateNormalsAreTheLimitsOfTheNearbyOnes) {
    gt::bind_frgnsrf_store();
    pt::ensure_ent_types();
    for (const degenerate_case& c : degenerate_cases()) {
        for (const uv_t& uv : c.uvs) {
            double want_p[3], want_n[3];
            c.want(uv, want_p, want_n);
            for (int orient : {1, -1}) {
                SCOPED_TRACE(testing::Message() << c.name << " at (" << uv[0] << ", " << uv[1]
                                                << ") orient " << orient);
                c.g->orient = orient;
                const double at[2] = {uv[0], uv[1]};
                const double flipped[3] = {orient * want_n[0], orient * want_n[1],
                                           orient * want_n[2]};
                double p[3], d1[6], n[3];
                long allocations = 0;
                {
                    qb_test::alloc_window w;
                    EXPECT_EQ(eval_srf(c.g, at, p, d1, nullptr, n), K_OK);
                    allocations = w.count();
                }
                EXPECT_EQ(allocations, 0);
                EXPECT_VEC_NEAR(p, want_p, 1e-13);
                EXPECT_VEC_NEAR(n, flipped, c.tol);
                // The normal alone, and through the limit variant, is the same.
                double alone[3];
                EXPECT_EQ(eval_srf(c.g, at, nullptr, nullptr, nullptr, alone), K_OK);
                EXPECT_VEC_NEAR(alone, flipped, c.tol);
                for (int side : {0, 1}) {
                    double lim[3];
                    EXPECT_EQ(eval_srf_limit(c.g, at, side, side, nullptr, nullptr, nullptr, lim),
                              K_OK);
                    SCOPED_TRACE(side);
                    EXPECT_VEC_NEAR(lim, flipped, c.tol);
                }
                // The normal a little inside the range, in the direction of its middle.
                const int index = 1; // every case degenerates in v
                const double mid = 0.5 * (c.g->envlp[0][index] + c.g->envlp[1][index]);
                double near_at[2] = {uv[0], uv[1]};
                near_at[index] += at[index] <= mid ? 1e-7 : -1e-7;
                double near[3];
                EXPECT_EQ(eval_srf(c.g, near_at, nullptr, nullptr, nullptr, near), K_OK);
                EXPECT_VEC_NEAR(n, near, 1e-6);
            }
            c.g->orient = 1;
        }
    }
}

// ---- One-sided limits -------------------------------------------------------------------------

// One side of a break: the derivative across it, and either the second derivative across it
// (B-splines) or the expected unit normal (the procedural types).
struct side_case {
    int side;
    double der[3], second[3];
};

void expect_unit_cross(const double* n, const double* su, const double* sv) {
    double w[3];
    cross3(su, sv, w);
    const double l = len3(w);
    for (double& x : w)
        x /= l;
    EXPECT_VEC_NEAR(n, w, 1e-12);
}

TEST(SrfTypes, LimitsAtABreakGiveTheOneSidedDerivatives) {
    {
        // Q(u) + v shift with a double knot at u = 1: the Bezier segments end and start there
        // with 2 (Q2 - Q1) and 2 (Q3 - Q2), second derivatives 2 (Q2 - 2 Q1 + Q0) and
        // 2 (Q4 - 2 Q3 + Q2).
        const side_case rows[] = {{-1, {2, 2, -1}, {0, 2, -2}}, {1, {0, 2, 2}, {2, -2, -4}}};
        for (int32_t type : {B_SPLSRF, HUGE_B_SPLSRF}) {
            srf_case c = from_bspline("c0", gt::c0_surface(), type, {}, 1);
            // The same surface with u and v exchanged breaks along v.
            srf_case t =
                from_bspline("c0 transposed", gt::transposed(gt::c0_surface()), type, {}, 1);
            for (const side_case& r : rows) {
                SCOPED_TRACE(testing::Message() << "c0 surface " << type << " side " << r.side);
                const double want_p[3] = {2 + 0.4 * 0.5, 1 - 0.4 * 0.5, 0 + 0.4 * 1.0};
                {
                    const double at[2] = {1.0, 0.4};
                    double p[3], d1[6], d2[9], n[3];
                    EXPECT_EQ(eval_srf_limit(c.g, at, r.side, 0, p, d1, d2, n), K_OK);
                    EXPECT_VEC_NEAR(p, want_p, 1e-13);
                    EXPECT_VEC_NEAR(d1, r.der, 1e-12);
                    EXPECT_VEC_NEAR(d1 + 3, gt::C0_SHIFT.data(), 1e-12);
                    EXPECT_VEC_NEAR(d2, r.second, 1e-11);
                    expect_unit_cross(n, d1, d1 + 3);
                }
                {
                    const double at[2] = {0.4, 1.0};
                    double p[3], d1[6], d2[9], n[3];
                    EXPECT_EQ(eval_srf_limit(t.g, at, 0, r.side, p, d1, d2, n), K_OK);
                    EXPECT_VEC_NEAR(p, want_p, 1e-13);
                    EXPECT_VEC_NEAR(d1, gt::C0_SHIFT.data(), 1e-12);
                    EXPECT_VEC_NEAR(d1 + 3, r.der, 1e-12);
                    EXPECT_VEC_NEAR(d2 + 6, r.second, 1e-11);
                    expect_unit_cross(n, d1, d1 + 3);
                }
            }
        }
    }
    {
        // curve_1 turns at its middle from (0,0,0)-(2,0,0) to (2,0,0)-(2,1,1), each half of the
        // parameter; curve_2 the line (0,3,0)-(4,3,2) lifted by 1. At (0.5, 0.5): Su is the mean
        // of G1' = (4,0,0) or (0,2,2) and G2' = (4,0,2); Sv = (0,3,2).
        auto s = std::make_shared<pt::srf_holder>(RULED_SRF);
        pt::make_ruled(*s, pt::frame::identity(), 1.0,
                       pt::composite_ent({pt::line_ent({0, 0, 0}, {2, 0, 0}),
                                          pt::line_ent({2, 0, 0}, {2, 1, 1})}),
                       pt::line_ent({0, 3, 0}, {4, 3, 2}));
        const side_case rows[] = {{-1, {4, 0, 1}, {}}, {1, {2, 1, 2}, {}}};
        for (const side_case& r : rows) {
            SCOPED_TRACE(testing::Message() << "ruled side " << r.side);
            const double at[2] = {0.5, 0.5};
            double p[3], d1[6], n[3];
            EXPECT_EQ(eval_srf_limit(s->g, at, r.side, 0, p, d1, nullptr, n), K_OK);
            const double want_p[3] = {2, 1.5, 1}, sv[3] = {0, 3, 2};
            EXPECT_VEC_NEAR(p, want_p, 1e-13);
            EXPECT_VEC_NEAR(d1, r.der, 1e-12);
            EXPECT_VEC_NEAR(d1 + 3, sv, 1e-12);
            expect_unit_cross(n, d1, d1 + 3);
        }
    }
    {
        // The profile (0,0,0)-(3,0,0)-(3,2,0) extruded along Z: Su = (6,0,0) before the corner,
        // (0,4,0) after it; the normals -Y and +X.
        auto s = std::make_shared<pt::srf_holder>(TAB_CYL);
        pt::make_tab_cyl(*s, pt::frame::identity(),
                         pt::composite_ent({pt::line_ent({0, 0, 0}, {3, 0, 0}),
                                            pt::line_ent({3, 0, 0}, {3, 2, 0})}),
                         0, 1);
        const side_case rows[] = {{-1, {6, 0, 0}, {0, -1, 0}}, {1, {0, 4, 0}, {1, 0, 0}}};
        for (const side_case& r : rows) {
            SCOPED_TRACE(testing::Message() << "tab cyl side " << r.side);
            const double at[2] = {0.5, 0.4};
            double p[3], d1[6], n[3];
            EXPECT_EQ(eval_srf_limit(s->g, at, r.side, 0, p, d1, nullptr, n), K_OK);
            const double want_p[3] = {3, 0, 0.4}, sv[3] = {0, 0, 1};
            EXPECT_VEC_NEAR(p, want_p, 1e-13);
            EXPECT_VEC_NEAR(d1, r.der, 1e-12);
            EXPECT_VEC_NEAR(d1 + 3, sv, 1e-12);
            EXPECT_VEC_NEAR(n, r.second, 1e-12);
        }
    }
    {
        // The profile (1,0,0)-(2,0,0)-(2,0,1) revolved, its corner at v = 0.5: at angle u,
        // Sv = 2 e(u) before the corner and (0,0,2) after it, Su = 2 e'(u); the normals -Z and
        // e(u).
        auto s = std::make_shared<pt::srf_holder>(SRF_REV);
        pt::make_srf_rev(*s, pt::frame::identity(),
                         pt::composite_ent({pt::line_ent({1, 0, 0}, {2, 0, 0}),
                                            pt::line_ent({2, 0, 0}, {2, 0, 1})}));
        const double u = 0.7, c = std::cos(u), sn = std::sin(u);
        const side_case rows[] = {{-1, {2 * c, 2 * sn, 0}, {0, 0, -1}}, {1, {0, 0, 2}, {c, sn, 0}}};
        for (const side_case& r : rows) {
            SCOPED_TRACE(testing::Message() << "revolved side " << r.side);
            const double at[2] = {u, 0.5};
            double p[3], d1[6], n[3];
            EXPECT_EQ(eval_srf_limit(s->g, at, 0, r.side, p, d1, nullptr, n), K_OK);
            const double want_p[3] = {2 * c, 2 * sn, 0}, su[3] = {-2 * sn, 2 * c, 0};
            EXPECT_VEC_NEAR(p, want_p, 1e-13);
            EXPECT_VEC_NEAR(d1, su, 1e-12);
            EXPECT_VEC_NEAR(d1 + 3, r.der, 1e-12);
            EXPECT_VEC_NEAR(n, r.second, 1e-12);
        }
    }
}

// ---- Refused codes ----------------------------------------------------------------------------

TEST(SrfTypes, RefusedCodesLeaveOutputsUntouchedApartFromDer3) {
    for (int32_t code : {35, 33, 51, -1, 1000}) {
        SCOPED_TRACE(code);
        gt::srf_handle g = gt::make_plane(gt::tilted_frame());
        g->geom_type = code;
        double p[3], d1[6], d2[9], d3[12], n[3];
        for (double* a : {p, n})
            for (int k = 0; k < 3; ++k)
                a[k] = SENTINEL;
        for (double& x : d1)
            x = SENTINEL;
        for (double& x : d2)
            x = SENTINEL;
        for (double& x : d3)
            x = SENTINEL;
        const double at[2] = {0.2, 0.3};
        int st = -1;
        const std::string err =
            qb_test::stderr_of([&] { st = eval_srf_low(g.get(), at, p, d1, d2, d3, n); });
        g->geom_type = PLANE; // released as what it was made
        EXPECT_EQ(st, 0);
        EXPECT_NE(err.find("Unknown geometry type"), std::string::npos) << err;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(p[k], SENTINEL);
            EXPECT_EQ(n[k], SENTINEL);
        }
        for (double x : d1)
            EXPECT_EQ(x, SENTINEL);
        for (double x : d2)
            EXPECT_EQ(x, SENTINEL);
        for (double x : d3)
            EXPECT_EQ(x, 0.0);
        // The limit variant refuses them the same way.
        g->geom_type = code;
        qb_test::stderr_of([&] { st = eval_srf_limit(g.get(), at, 1, 1, p, d1, d2, n); });
        g->geom_type = PLANE;
        EXPECT_EQ(st, 0);
        EXPECT_EQ(p[0], SENTINEL);
        EXPECT_EQ(n[0], SENTINEL);
    }
}

} // namespace
