// Elliptic iso-lines: the meridian of a surface of revolution over an ellipse, the v-line of a
// tabulated cylinder over one, and the ellipses between the boundary curves of ruled surfaces,
// all against hand-computed centres, axes and radii.
#include <topology/edge_iso.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <qb/registry.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>

#include "geometry_test/procedural.h"

namespace {

using proc_test::frame;
using proc_test::srf_holder;
using v3 = std::array<double, 3>;

constexpr double kPiE = 3.14159265358979323846;

sec_entity* point_ent(const v3& p, int32_t flip) {
    sec_entity* e = proc_test::new_entity(SEC_ENT_POINT);
    auto* q = reinterpret_cast<sec_point*>(e);
    for (int i = 0; i < 3; ++i)
        q->pnt[i] = p[i];
    q->flip = flip;
    return e;
}

// Stand-in for the conic frame service, reading ellipse entities as they are stored.
int conic_frame_standin(double* y, const sec_entity* ent, double* x, double* c, double* r1,
                        double* r2, double* t0, double* t1) {
    if (get_entity_type(ent) != SEC_ENT_ELLIPSE)
        return 0;
    const auto* k = reinterpret_cast<const sec_conic*>(ent);
    for (int i = 0; i < 3; ++i) {
        x[i] = k->local_sys[i][0];
        y[i] = k->local_sys[i][1];
        c[i] = k->local_sys[3][i];
    }
    *r1 = k->c1;
    *r2 = k->c2;
    *t0 = k->t0;
    *t1 = k->t1;
    return 1;
}

struct middle_seen {
    const sec_entity *a = nullptr, *b = nullptr;
    double t = -1, h = -1;
};
middle_seen g_middle;

int middle_standin(const sec_entity* a, const sec_entity* b, sec_entity* out, double t, double h) {
    g_middle = {a, b, t, h};
    reinterpret_cast<sec_conic*>(out)->c1 = 7.0; // a mark the caller hands back
    return 1;
}

struct bind_scope {
    const char* name;
    tal_func before;
    bind_scope(const char* n, tal_func fn) : name(n), before(tal_call(n)) { tal_bind(n, fn); }
    ~bind_scope() { tal_bind(name, before); }
    bind_scope(const bind_scope&) = delete;
    bind_scope& operator=(const bind_scope&) = delete;
};

struct fix_scope {
    fid_tab* t = nullptr;
    explicit fix_scope(int32_t fix, int on) {
        t = alloc_fid_tab(nullptr, 1);
        fidtab_fix_bits_ensure(t, nullptr);
        fidtab_fix_bit_set(t, fix, on);
        set_fid_mode(KEY_NO_FID, t, K_NOT_USED);
    }
    ~fix_scope() {
        set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
        free_fid_tab(t);
    }
    fix_scope(const fix_scope&) = delete;
    fix_scope& operator=(const fix_scope&) = delete;
};

void expect3(const double* got, const v3& want, const char* what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << what << " [" << i << "]";
}

struct ent_holder {
    sec_entity* e = nullptr;
    ~ent_holder() { release_sec_entity(e); }
};

TEST(IsolineEllipse, MeridianAndTabulatedCopy) {
    // Profile: the half ellipse about (5, 0, 0) in the xz plane, radii 2 (x) and 1 (z).
    srf_holder rev(SRF_REV);
    proc_test::make_srf_rev(rev, frame::identity(),
                            proc_test::ellipse_ent({5, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 1, 0, kPiE));
    iso_ellipse_data d{};
    // Turned by pi/2 about z: centre (0, 5, 0), X = (0, 1, 0), Y = z.
    ASSERT_EQ(isoline_ellipse(rev.g, kPiE / 2, 0, &d), 1);
    expect3(d.centre, {0, 5, 0}, "rev centre");
    expect3(d.x_axis, {0, 1, 0}, "rev x axis");
    expect3(d.y_axis, {0, 0, 1}, "rev y axis");
    EXPECT_EQ(d.r1, 2);
    EXPECT_EQ(d.r2, 1);
    EXPECT_EQ(d.start, 0);
    EXPECT_EQ(d.end, kPiE);
    EXPECT_EQ(isoline_ellipse(rev.g, kPiE / 2, 1, &d), 0); // no ruled meridian
    // A tabulated cylinder over the ellipse about (1, 2, 0) in z = 0, placed at (0, 0, 10):
    // the copy at v = 3 is centred at (1, 2, 13).
    srf_holder tab(TAB_CYL);
    proc_test::make_tab_cyl(
        tab, frame({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 10}),
        proc_test::ellipse_ent({1, 2, 0}, {1, 0, 0}, {0, 1, 0}, 3, 1, 0, 2 * kPiE), 0, 5);
    ASSERT_EQ(isoline_ellipse(tab.g, 3.0, 1, &d), 1);
    expect3(d.centre, {1, 2, 13}, "tab centre");
    expect3(d.x_axis, {1, 0, 0}, "tab x axis");
    EXPECT_EQ(d.r1, 3);
    EXPECT_EQ(isoline_ellipse(tab.g, 3.0, 0, &d), 0);
    // A profile that is no ellipse, and bad input.
    srf_holder rev_line(SRF_REV);
    proc_test::make_srf_rev(rev_line, frame::identity(), proc_test::line_ent({1, 0, 0}, {2, 0, 3}));
    EXPECT_EQ(isoline_ellipse(rev_line.g, 0.3, 0, &d), 0);
    EXPECT_EQ(isoline_ellipse(nullptr, 0.3, 0, &d), 0);
    EXPECT_EQ(isoline_ellipse(rev.g, 0.3, 0, nullptr), 0);
}

// The points of the surface along the iso-line are the points of the ellipse found for it:
// centre + r1 cos(th) X + r2 sin(th) Y with th running from start to end as the curve parameter
// runs. Profiles whose frames are not symmetric tell the axes of a frame from its rows.
TEST(IsolineEllipse, SurfacePointsLieOnTheEllipse) {
    auto expect_on = [](const geom_record* srf, double x, int k, const iso_ellipse_data& d) {
        for (int j = 0; j <= 4; ++j) {
            const double t = j / 4.0;
            double uv[2], p[3];
            uv[k] = x;
            uv[1 - k] = srf->envlp[0][1 - k] + t * (srf->envlp[1][1 - k] - srf->envlp[0][1 - k]);
            ASSERT_EQ(eval_srf(srf, uv, p, nullptr, nullptr, nullptr), 0);
            const double th = d.start + t * (d.end - d.start);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(p[i],
                            d.centre[i] + d.r1 * std::cos(th) * d.x_axis[i] +
                                d.r2 * std::sin(th) * d.y_axis[i],
                            1e-9)
                    << "t " << t << " [" << i << "]";
        }
    };
    // A surface of revolution over the half ellipse about (5, 0, 1) with X = (0.6, 0, 0.8),
    // Y = (-0.8, 0, 0.6); its meridian at 0.7.
    srf_holder rev(SRF_REV);
    proc_test::make_srf_rev(
        rev, frame::identity(),
        proc_test::ellipse_ent({5, 0, 1}, {0.6, 0, 0.8}, {-0.8, 0, 0.6}, 2, 1, 0.2, 2.5));
    iso_ellipse_data d{};
    ASSERT_EQ(isoline_ellipse(rev.g, 0.7, 0, &d), 1);
    {
        SCOPED_TRACE("meridian");
        expect_on(rev.g, 0.7, 0, d);
    }
    // A tabulated cylinder over the ellipse about (1, 2, 0) with X = (0.6, 0.8, 0) and
    // Y = (-0.8, 0.6, 0), placed on a turned frame; its v-line at 3.
    srf_holder tab(TAB_CYL);
    proc_test::make_tab_cyl(
        tab, frame({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 10}),
        proc_test::ellipse_ent({1, 2, 0}, {0.6, 0.8, 0}, {-0.8, 0.6, 0}, 3, 1, 0.5, 4.0), 0, 5);
    tab.set_envlp(0, 0, 1, 5);
    ASSERT_EQ(isoline_ellipse(tab.g, 3.0, 1, &d), 1);
    {
        SCOPED_TRACE("tabulated");
        expect_on(tab.g, 3.0, 1, d);
    }
    // The blend between two ellipses of such a frame on a ruled surface, the older way.
    bind_scope b(CONIC_ENTITY_FRAME_NAME, reinterpret_cast<tal_func>(&conic_frame_standin));
    fix_scope fx(3118, 0);
    srf_holder ruled(RULED_SRF);
    proc_test::make_ruled(
        ruled, frame::identity(), 4.0,
        proc_test::ellipse_ent({0, 0, 0}, {0.6, 0.8, 0}, {-0.8, 0.6, 0}, 2, 1, 0, kPiE),
        proc_test::ellipse_ent({0, 0, 0}, {0.6, 0.8, 0}, {-0.8, 0.6, 0}, 4, 2, 0, kPiE));
    ASSERT_EQ(isoline_ellipse(ruled.g, 0.25, 1, &d), 1);
    {
        SCOPED_TRACE("ruled");
        expect_on(ruled.g, 0.25, 1, d);
    }
    ent_holder m;
    ASSERT_EQ(fillet_middle_ellipse(ruled.g, 0.25, &m.e), 1);
    for (double t : {0.0, 0.3, 1.0}) {
        double p[3], q[3];
        const double uv[2] = {t, 0.25};
        ASSERT_EQ(eval_srf(ruled.g, uv, p, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(eval_section_entity(m.e, t, q, nullptr, nullptr), 0);
        expect3(q, {p[0], p[1], p[2]}, "middle ellipse point");
    }
}

TEST(FilletMiddleEllipse, PointToEllipseScalesAboutThePoint) {
    bind_scope b(CONIC_ENTITY_FRAME_NAME, reinterpret_cast<tal_func>(&conic_frame_standin));
    // From the point (0, 0, 0) to the ellipse of radii 2 and 1 about the origin raised by 2:
    // at v = 0.5 the ellipse of radii 1 and 0.5 about (0, 0, 1), starting at (1, 0, 1).
    srf_holder cone(RULED_SRF);
    proc_test::make_ruled(cone, frame::identity(), 2.0, point_ent({0, 0, 0}, 1),
                          proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 1, 0, kPiE));
    ent_holder m;
    ASSERT_EQ(fillet_middle_ellipse(cone.g, 0.5, &m.e), 1);
    ASSERT_EQ(get_entity_type(m.e), SEC_ENT_ELLIPSE);
    const auto* k = reinterpret_cast<const sec_conic*>(m.e);
    EXPECT_NEAR(k->c1, 1.0, 1e-15);
    EXPECT_NEAR(k->c2, 0.5, 1e-15);
    expect3(k->local_sys[3], {0, 0, 1}, "centre");
    expect3(k->end1, {1, 0, 1}, "start point");
    expect3(k->end2, {-1, 0, 1}, "end point");
    EXPECT_EQ(k->flip, 1); // the point's
    // The other way round: the ellipse first, the point (raised by 2) second; at v = 0.25 the
    // scale is 0.75 about (0, 0, 2): centre (0, 0, 0.5).
    srf_holder cone2(RULED_SRF);
    proc_test::make_ruled(cone2, frame::identity(), 2.0,
                          proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 1, 0, kPiE),
                          point_ent({0, 0, 0}, 0));
    ent_holder m2;
    ASSERT_EQ(fillet_middle_ellipse(cone2.g, 0.25, &m2.e), 1);
    const auto* k2 = reinterpret_cast<const sec_conic*>(m2.e);
    EXPECT_NEAR(k2->c1, 1.5, 1e-15);
    expect3(k2->local_sys[3], {0, 0, 0.5}, "centre, point second");
    // Through isoline_ellipse: the same, placed (identity).
    iso_ellipse_data d{};
    ASSERT_EQ(isoline_ellipse(cone.g, 0.5, 1, &d), 1);
    expect3(d.centre, {0, 0, 1}, "placed centre");
    EXPECT_NEAR(d.r2, 0.5, 1e-15);
    // The boundaries themselves: v = 1 is the stored ellipse raised by 2; v = 0 is a point.
    ASSERT_EQ(isoline_ellipse(cone.g, 1.0, 1, &d), 1);
    expect3(d.centre, {0, 0, 2}, "second boundary");
    EXPECT_EQ(isoline_ellipse(cone.g, 0.0, 1, &d), 0);
}

TEST(FilletMiddleEllipse, TwoEllipsesByFix3118) {
    bind_scope b(CONIC_ENTITY_FRAME_NAME, reinterpret_cast<tal_func>(&conic_frame_standin));
    sec_entity* first = proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 1, 0, kPiE);
    sec_entity* second = proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4, 2, 0, kPiE);
    srf_holder s(RULED_SRF);
    proc_test::make_ruled(s, frame::identity(), 4.0, first, second);
    {
        // New way: the middle-ellipse service decides, given both curves, v and the offset.
        fix_scope fx(3118, 1);
        ent_holder m;
        if (tal_call(IS_MIDDLE_ELL_NAME) == tal_call_get_default())
            EXPECT_EQ(fillet_middle_ellipse(s.g, 0.25, &m.e), 0);
        bind_scope bm(IS_MIDDLE_ELL_NAME, reinterpret_cast<tal_func>(&middle_standin));
        ASSERT_EQ(fillet_middle_ellipse(s.g, 0.25, &m.e), 1);
        EXPECT_EQ(g_middle.a, first);
        EXPECT_EQ(g_middle.b, second);
        EXPECT_EQ(g_middle.t, 0.25);
        EXPECT_EQ(g_middle.h, 4.0);
        EXPECT_EQ(reinterpret_cast<const sec_conic*>(m.e)->c1, 7.0);
    }
    // Older way: a linear blend of proportional ellipses of equal span.
    fix_scope fx(3118, 0);
    ent_holder m;
    ASSERT_EQ(fillet_middle_ellipse(s.g, 0.25, &m.e), 1);
    const auto* k = reinterpret_cast<const sec_conic*>(m.e);
    EXPECT_NEAR(k->c1, 2.5, 1e-15);
    EXPECT_NEAR(k->c2, 1.25, 1e-15);
    expect3(k->local_sys[3], {0, 0, 1}, "blended centre");
    // The first span may not exceed the second by more than 0.0014, and r1 r2' - r2 r1' may not
    // be positive (both tests one-sided).
    struct row {
        double r1b, r2b, t1b;
        int expect;
    };
    const row rows[] = {{4, 2, kPiE, 1},
                        {4, 2, kPiE - 0.01, 0},
                        {4, 2, kPiE + 0.01, 1},
                        {2, 4, kPiE, 0},
                        {4, 1, kPiE, 1}};
    for (const row& r : rows) {
        srf_holder t(RULED_SRF);
        proc_test::make_ruled(
            t, frame::identity(), 4.0,
            proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 1, 0, kPiE),
            proc_test::ellipse_ent({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, r.r1b, r.r2b, 0, r.t1b));
        ent_holder e;
        EXPECT_EQ(fillet_middle_ellipse(t.g, 0.5, &e.e), r.expect)
            << r.r1b << " " << r.r2b << " " << r.t1b;
    }
    ent_holder none;
    EXPECT_EQ(fillet_middle_ellipse(nullptr, 0.5, &none.e), 0);
    EXPECT_EQ(none.e, nullptr);
    EXPECT_EQ(fillet_middle_ellipse(s.g, 0.5, nullptr), 0);
}

} // namespace
