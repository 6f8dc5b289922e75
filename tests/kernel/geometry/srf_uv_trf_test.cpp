// The uv map between two records of one surface: for pairs of records built to describe the same
// surface with another parametrisation (turned or reversed axes, shifted origins, curves in the
// other order), a point at uv on the first record is the point at the mapped uv on the second.
#include <geometry/srf_compare.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_placed_compare.h>
#include <geometry/srf_uv_trf.h>
#include <qb/registry.h>
#include <store/part_accuracy.h>

#include "srf_cmp_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace srf_cmp_test;

constexpr double kPi = 3.14159265358979323846;

// The same-surface test the map starts with, bound for the scope: placed comparisons without
// placements for the analytic and curve-based types, the data comparison for the others.
int stand_in_same_srf(const geom_record* a, const geom_record* b) {
    if (!a || !b)
        return 0;
    switch (a->geom_type) {
    case PLANE:
    case CYLINDER:
    case CONE:
    case OFFSET_CONE:
    case TORUS:
        return placed_same_srf_analyt(a, nullptr, b, nullptr, 1e-6, nullptr);
    case RULED_SRF:
    case SRF_REV:
    case TAB_CYL:
        return placed_same_srf(a, b, nullptr, nullptr, 1e-6, nullptr);
    default:
        return is_same_srf_by_type_tol(a, b, 1e-9);
    }
}

struct same_srf_bound {
    tal_func before;
    explicit same_srf_bound(tal_func f = reinterpret_cast<tal_func>(&stand_in_same_srf)) {
        before = tal_call("is_same_srf");
        tal_bind("is_same_srf", f);
    }
    ~same_srf_bound() { tal_bind("is_same_srf", before); }
};

// The kernel's length tolerance set for the scope (the accuracy context is process-wide).
struct model_eps_scope {
    double before;
    explicit model_eps_scope(double eps) : before(get_new_part_eps()) { set_new_model_eps(eps); }
    ~model_eps_scope() { set_new_model_eps(before); }
};

// g1 at uv equals g2 at map(uv) over the inside of g1's box.
void expect_same_points(const geom_record* g1, const geom_record* g2, const double m[3][3]) {
    for (double a : {0.1, 0.35, 0.6, 0.9})
        for (double b : {0.15, 0.5, 0.8}) {
            const double uv[2] = {g1->envlp[0][0] + a * (g1->envlp[1][0] - g1->envlp[0][0]),
                                  g1->envlp[0][1] + b * (g1->envlp[1][1] - g1->envlp[0][1])};
            const double uv2[2] = {m[0][0] * uv[0] + m[0][1] * uv[1] + m[0][2],
                                   m[1][0] * uv[0] + m[1][1] * uv[1] + m[1][2]};
            double p[3], q[3];
            ASSERT_EQ(eval_srf(g1, uv, p, nullptr, nullptr, nullptr), K_OK);
            ASSERT_EQ(eval_srf(g2, uv2, q, nullptr, nullptr, nullptr), K_OK);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[k], q[k], 1e-9) << "uv " << uv[0] << " " << uv[1];
        }
}

// Column j of a local system.
void set_axis(srf_local_sys ls, int j, const double v[3]) {
    for (int i = 0; i < 3; ++i)
        ls[i][j] = v[i];
}
void get_axis(const srf_local_sys ls, int j, double v[3]) {
    for (int i = 0; i < 3; ++i)
        v[i] = ls[i][j];
}

// The system turned by th about its own z axis.
void turn_about_z(srf_local_sys ls, double th) {
    double x[3], y[3], nx[3], ny[3];
    get_axis(ls, 0, x);
    get_axis(ls, 1, y);
    for (int i = 0; i < 3; ++i) {
        nx[i] = std::cos(th) * x[i] + std::sin(th) * y[i];
        ny[i] = -std::sin(th) * x[i] + std::cos(th) * y[i];
    }
    set_axis(ls, 0, nx);
    set_axis(ls, 1, ny);
}

// The system turned by pi about its own x axis: y and z reversed.
void reverse_z(srf_local_sys ls) {
    for (int i = 0; i < 3; ++i) {
        ls[i][1] = -ls[i][1];
        ls[i][2] = -ls[i][2];
    }
}

void move_along_z(srf_local_sys ls, double d) {
    for (int i = 0; i < 3; ++i)
        ls[3][i] += d * ls[i][2];
}

srf_local_sys& sys_of(geom_record* g) {
    return *reinterpret_cast<srf_local_sys*>(g->srf_prim_ptr);
}

TEST(SameSrfUvTrf, SharedPrimitiveGivesTheIdentity) {
    same_srf_bound bound;
    srf_handle a = make_type(TORUS);
    srf_handle b(alloc_geom());
    b->geom_type = TORUS;
    b->orient = 1;
    b->srf_prim_ptr = a->srf_prim_ptr;
    double m[3][3];
    EXPECT_EQ(same_srf_uv_trf(a.get(), b.get(), m), 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(m[i][j], i == j ? 1.0 : 0.0);
    b->srf_prim_ptr = nullptr;
}

TEST(SameSrfUvTrf, CylinderWithXAxisTurnedAQuarter) {
    same_srf_bound bound;
    srf_handle a = make_type(CYLINDER);
    srf_handle b = clone(a.get());
    turn_about_z(sys_of(b.get()), kPi / 2);
    move_along_z(sys_of(b.get()), 0.4);
    double m[3][3];
    ASSERT_EQ(same_srf_uv_trf(a.get(), b.get(), m), 0);
    EXPECT_NEAR(m[0][0], 1.0, 1e-12);
    EXPECT_NEAR(m[1][1], 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(m[0][2]), kPi / 2, 1e-12);
    EXPECT_NEAR(m[1][2], -0.4, 1e-12);
    expect_same_points(a.get(), b.get(), m);
}

TEST(SameSrfUvTrf, CylinderWithReversedAxis) {
    same_srf_bound bound;
    srf_handle a = make_type(CYLINDER);
    srf_handle b = clone(a.get());
    reverse_z(sys_of(b.get()));
    move_along_z(sys_of(b.get()), 0.3);
    double m[3][3];
    ASSERT_EQ(same_srf_uv_trf(a.get(), b.get(), m), 0);
    EXPECT_NEAR(m[0][0], -1.0, 1e-12);
    EXPECT_NEAR(m[1][1], -1.0, 1e-12);
    expect_same_points(a.get(), b.get(), m);
}

// Other records of the analytic types, each the same surface parametrised another way.
TEST(SameSrfUvTrf, AnalyticReparametrisationsByEvaluation) {
    same_srf_bound bound;
    struct variant {
        const char* name;
        int32_t type;
        std::function<void(geom_record*)> edit;
    };
    const variant variants[] = {
        {"plane turned and moved in its plane", PLANE,
         [](geom_record* g) {
             srf_local_sys& ls = sys_of(g);
             turn_about_z(ls, 0.8);
             for (int i = 0; i < 3; ++i)
                 ls[3][i] += 0.5 * ls[i][0] - 1.5 * ls[i][1];
         }},
        {"plane turned over", PLANE, [](geom_record* g) { reverse_z(sys_of(g)); }},
        {"cone turned about its axis", CONE, [](geom_record* g) { turn_about_z(sys_of(g), 1.1); }},
        {"cone with reversed axis", CONE,
         [](geom_record* g) {
             reverse_z(sys_of(g));
             g->srf_prim_ptr->cone.half_angle = -g->srf_prim_ptr->cone.half_angle;
         }},
        {"cone with the supplementary angle", CONE,
         [](geom_record* g) {
             reverse_z(sys_of(g));
             turn_about_z(sys_of(g), 0.3);
             g->srf_prim_ptr->cone.half_angle = kPi - g->srf_prim_ptr->cone.half_angle;
         }},
        {"offset cone with another pole", OFFSET_CONE,
         [](geom_record* g) {
             move_along_z(sys_of(g), 0.0);
             g->srf_prim_ptr->offset_cone.pole_v += 0.25;
         }},
        {"offset cone reversed", OFFSET_CONE,
         [](geom_record* g) {
             reverse_z(sys_of(g));
             g->srf_prim_ptr->offset_cone.half_angle = -g->srf_prim_ptr->offset_cone.half_angle;
             g->srf_prim_ptr->offset_cone.pole_v = -0.7;
         }},
        {"torus turned about its axis", TORUS,
         [](geom_record* g) { turn_about_z(sys_of(g), -2.0); }},
        {"torus upside down", TORUS, [](geom_record* g) { reverse_z(sys_of(g)); }},
    };
    for (const variant& v : variants) {
        SCOPED_TRACE(v.name);
        srf_handle a = make_type(v.type);
        srf_handle b = clone(a.get());
        v.edit(b.get());
        double m[3][3];
        ASSERT_EQ(same_srf_uv_trf(a.get(), b.get(), m), 0);
        expect_same_points(a.get(), b.get(), m);
    }
}

TEST(SameSrfUvTrf, NotTheSameSurfaceFailsAtOnce) {
    same_srf_bound bound;
    srf_handle a = make_type(CYLINDER);
    srf_handle b = clone(a.get());
    b->srf_prim_ptr->cylinder.radius += 0.01;
    double m[3][3];
    EXPECT_EQ(same_srf_uv_trf(a.get(), b.get(), m), K_FAILED);
    EXPECT_EQ(same_srf_uv_trf(nullptr, b.get(), m), K_FAILED);
    EXPECT_EQ(same_srf_uv_trf(a.get(), b.get(), nullptr), K_FAILED);
}

int never_same(const geom_record*, const geom_record*) {
    return 0;
}

TEST(SameSrfUvTrf, WithoutTheSameSurfaceTestNothingMaps) {
    same_srf_bound bound(reinterpret_cast<tal_func>(&never_same));
    srf_handle a = make_type(PLANE);
    srf_handle b = clone(a.get());
    double m[3][3];
    EXPECT_EQ(same_srf_uv_trf(a.get(), b.get(), m), K_FAILED);
}

TEST(SameSrfUvTrf, RuledWithCurvesReversedOrSwapped) {
    same_srf_bound bound;
    srf_handle a = make_type(RULED_SRF);
    {
        srf_handle b = clone(a.get());
        for (sec_entity* c :
             {b->srf_prim_ptr->ruled_srf.curve_1, b->srf_prim_ptr->ruled_srf.curve_2}) {
            auto* l = reinterpret_cast<sec_line*>(c);
            for (int k = 0; k < 3; ++k)
                std::swap(l->end1[k], l->end2[k]);
        }
        double m[3][3];
        ASSERT_EQ(same_srf_uv_trf(a.get(), b.get(), m), 0);
        EXPECT_EQ(m[0][0], -1.0);
        EXPECT_EQ(m[0][2], 1.0);
        expect_same_points(a.get(), b.get(), m);
    }
    {
        srf_handle b = clone(a.get());
        prim_ruled_srf& r = b->srf_prim_ptr->ruled_srf;
        std::swap(r.curve_1, r.curve_2);
        const double up[3] = {0, 0, r.height}, down[3] = {0, 0, -r.height};
        shift_entity(r.curve_1, up);
        shift_entity(r.curve_2, down);
        double m[3][3];
        ASSERT_EQ(same_srf_uv_trf(a.get(), b.get(), m), 0);
        EXPECT_EQ(m[1][1], -1.0);
        EXPECT_EQ(m[1][2], 1.0);
        expect_same_points(a.get(), b.get(), m);
    }
}

TEST(SameSrfUvTrf, RevolutionTurnedAndReversed) {
    same_srf_bound bound;
    srf_handle a = make_type(SRF_REV);
    srf_handle b = clone(a.get());
    prim_srf_rev& r = b->srf_prim_ptr->srf_rev;
    reverse_z(r.local_sys);
    turn_about_z(r.local_sys, 0.9);
    // The profile stays in the half plane of the frame's x and z axes; with z reversed its
    // heights change sign, so that it sweeps the same surface.
    auto* l = reinterpret_cast<sec_line*>(r.curve);
    l->end1[2] = -l->end1[2];
    l->end2[2] = -l->end2[2];
    double m[3][3];
    ASSERT_EQ(same_srf_uv_trf(a.get(), b.get(), m), 0);
    expect_same_points(a.get(), b.get(), m);
}

TEST(SameSrfUvTrf, ExtrusionSlidAlongAndTurnedOver) {
    same_srf_bound bound;
    srf_handle a = make_type(TAB_CYL);
    {
        srf_handle b = clone(a.get());
        move_along_z(b->srf_prim_ptr->tab_cyl.local_sys, 0.6);
        double m[3][3];
        ASSERT_EQ(same_srf_uv_trf(a.get(), b.get(), m), 0);
        EXPECT_NEAR(m[1][2], -0.6, 1e-12);
        expect_same_points(a.get(), b.get(), m);
    }
    {
        // The profile mirrored in the turned frame (y and z reversed), and run backwards.
        srf_handle b = clone(a.get());
        prim_tab_cyl& t = b->srf_prim_ptr->tab_cyl;
        reverse_z(t.local_sys);
        auto* arc = reinterpret_cast<sec_trf_arc*>(t.curve);
        arc->center[1] = -arc->center[1];
        arc->center[2] = -arc->center[2];
        arc->y_vec[1] = -arc->y_vec[1];
        arc->z_vec[2] = -arc->z_vec[2];
        arc->flip = -1;
        double m[3][3];
        ASSERT_EQ(same_srf_uv_trf(a.get(), b.get(), m), 0);
        EXPECT_EQ(m[0][0], -1.0);
        EXPECT_NEAR(m[1][1], -1.0, 1e-12);
        expect_same_points(a.get(), b.get(), m);
    }
}

TEST(SameParamAtSamples, ThreeSamplesDecide) {
    model_eps_scope eps(0.01);
    srf_handle a = make_type(SPLSRF);
    srf_handle b = clone(a.get());
    // Another box order of the same data: the samples still meet.
    b->envlp[0][0] = 0.2, b->envlp[1][0] = 0.9;
    EXPECT_EQ(same_param_at_samples(a.get(), b.get()), 0);
    const double tiny[3] = {0, 0, 1e-13};
    shift(b.get(), tiny);
    EXPECT_EQ(same_param_at_samples(a.get(), b.get()), 0);
    {
        fixes_off exact({2342});
        EXPECT_EQ(same_param_at_samples(a.get(), b.get()), K_FAILED);
    }
    // Ten times the kernel's length tolerance.
    const double away[3] = {0, 0, 0.1};
    shift(b.get(), away);
    EXPECT_EQ(same_param_at_samples(a.get(), b.get()), K_FAILED);
    EXPECT_EQ(same_param_at_samples(nullptr, b.get()), K_FAILED);
}

TEST(SameSrfUvTrf, SplinesByTheSamples) {
    same_srf_bound bound;
    model_eps_scope eps(0.01);
    srf_handle a = make_type(SPLSRF);
    srf_handle b = clone(a.get());
    double m[3][3];
    EXPECT_EQ(same_srf_uv_trf(a.get(), b.get(), m), 0);
    expect_same_points(a.get(), b.get(), m);
}

TEST(RelPlacementKeepsSrf, MotionsOfThePlacedSurface) {
    model_eps_scope eps(0.01);
    srf_handle c = make_type(CYLINDER);
    srf_handle p = make_type(PLANE);
    const srf_local_sys& cs = sys_of(c.get());
    double z[3], o[3];
    get_axis(cs, 2, z);
    for (int i = 0; i < 3; ++i)
        o[i] = cs[3][i];
    // A turn by t about the cylinder's axis (through o), as a world motion.
    auto turn = [&](double t, double m[4][3]) {
        const double ct = std::cos(t), st = std::sin(t);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double r = (1 - ct) * z[i] * z[j] + (i == j ? ct : 0.0);
                const int k = 3 - i - j;
                if (i != j)
                    r += ((j == (i + 1) % 3) ? -1 : 1) * st * z[k];
                m[i][j] = r;
            }
        for (int i = 0; i < 3; ++i) {
            double ro = 0;
            for (int j = 0; j < 3; ++j)
                ro += m[i][j] * o[j];
            m[3][i] = o[i] - ro + 0.5 * z[i]; // and a slide along the axis
        }
    };
    double m[4][3];
    turn(1.2, m);
    EXPECT_EQ(rel_placement_keeps_srf(m, c.get(), 1), 0);
    // Off the axis by ten times the surface tolerance (twice the length tolerance).
    ASSERT_NEAR(srf_same_eps(c.get()), 0.02, 1e-15);
    m[3][0] += 0.2;
    EXPECT_EQ(rel_placement_keeps_srf(m, c.get(), 1), K_FAILED);
    // The plane: a slide in the plane keeps it, a lift of 0.01 does not.
    const srf_local_sys& ps = sys_of(p.get());
    double mp[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i)
        mp[3][i] = 2 * ps[i][0] - ps[i][1];
    EXPECT_EQ(rel_placement_keeps_srf(mp, p.get(), 1), 0);
    for (int i = 0; i < 3; ++i)
        mp[3][i] += 0.01 * ps[i][2];
    EXPECT_EQ(rel_placement_keeps_srf(mp, p.get(), 1), K_FAILED);
    srf_handle s = make_type(SPLSRF);
    EXPECT_EQ(rel_placement_keeps_srf(mp, s.get(), 1), K_FAILED);
    EXPECT_EQ(rel_placement_keeps_srf(nullptr, p.get(), 1), K_FAILED);
}

} // namespace

namespace {

int always_same(const geom_record*, const geom_record*) {
    return 1;
}

// A second record whose system cannot be inverted gives no map, whatever the same-surface test
// said.
TEST(SameSrfUvTrf, SingularSystemGivesNoMap) {
    same_srf_bound bound(reinterpret_cast<tal_func>(&always_same));
    for (int32_t type : {CYLINDER, RULED_SRF, TAB_CYL, SRF_REV}) {
        SCOPED_TRACE(type_name(type));
        srf_handle a = make_type(type);
        srf_handle b = clone(a.get());
        auto& ls = *reinterpret_cast<srf_local_sys*>(b->srf_prim_ptr);
        for (int i = 0; i < 3; ++i)
            ls[i][0] = ls[i][1] = ls[i][2] = 0.0;
        double m[3][3];
        EXPECT_EQ(same_srf_uv_trf(a.get(), b.get(), m), K_FAILED);
    }
}

} // namespace

namespace {

// An ellipse entity (code 30 or 58) about `o` with semi-axes ra along x and rb along y of the
// frame given by its axes x, y (z = x cross y).
sec_entity* ellipse_ent(int32_t code, const double o[3], const double x[3], const double y[3],
                        double ra, double rb, double t0, double t1) {
    proc_test::ensure_ent_types();
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(code, &e), K_OK);
    auto* c = reinterpret_cast<sec_conic*>(e);
    double z[3];
    cross(x, y, z);
    for (int i = 0; i < 3; ++i) {
        c->local_sys[i][0] = x[i];
        c->local_sys[i][1] = y[i];
        c->local_sys[i][2] = z[i];
        c->local_sys[3][i] = o[i];
    }
    c->c1 = ra, c->c2 = rb, c->t0 = t0, c->t1 = t1;
    return e;
}

// An extrusion of a full ellipse and the same extrusion whose ellipse starts half a turn on:
// the ellipse parameter map gives the u row.
TEST(SameSrfUvTrf, ExtrudedFullEllipseStartingElsewhere) {
    // Built as one surface; the placed comparison of curves does not see reparametrised ellipses.
    same_srf_bound bound(reinterpret_cast<tal_func>(&always_same));
    const double o[3] = {0.5, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, mx[3] = {-1, 0, 0},
                 my[3] = {0, -1, 0};
    const proc_test::frame f = proc_test::frame::identity();
    proc_test::srf_holder a(TAB_CYL), b(TAB_CYL);
    proc_test::make_tab_cyl(a, f, ellipse_ent(SEC_ENT_FULL_ELLIPSE, o, x, y, 2, 1, 0, kTwoPi), 0,
                            1);
    proc_test::make_tab_cyl(b, f, ellipse_ent(SEC_ENT_FULL_ELLIPSE, o, mx, my, 2, 1, 0, kTwoPi), 0,
                            1);
    double m[3][3];
    ASSERT_EQ(same_srf_uv_trf(a.g, b.g, m), 0);
    EXPECT_NEAR(m[0][0], 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(m[0][2]), 0.5, 1e-12);
    expect_same_points(a.g, b.g, m);
}

// A surface of revolution of an elliptic arc and the same surface whose profile is the same arc
// written with the ellipse's axes exchanged: the v row comes from the ellipse parameter map.
TEST(SameSrfUvTrf, RevolvedEllipseWrittenWithExchangedAxes) {
    // Built as one surface; the placed comparison of curves does not see reparametrised ellipses.
    same_srf_bound bound(reinterpret_cast<tal_func>(&always_same));
    const double o[3] = {3, 0, 0}, x[3] = {1, 0, 0}, z[3] = {0, 0, 1}, mx[3] = {-1, 0, 0};
    const proc_test::frame f = proc_test::frame::identity();
    proc_test::srf_holder a(SRF_REV), b(SRF_REV);
    // a: 1.5 cos t x + 0.5 sin t z over [-1, 1]; b: axes z and -x with the semi-axes exchanged, so
    // that b's angle is a's minus pi / 2; b runs over [-2.8, -0.4], which holds a's range.
    proc_test::make_srf_rev(a, f, ellipse_ent(SEC_ENT_ELLIPSE, o, x, z, 1.5, 0.5, -1.0, 1.0));
    proc_test::make_srf_rev(b, f, ellipse_ent(SEC_ENT_ELLIPSE, o, z, mx, 0.5, 1.5, -2.8, -0.4));
    double m[3][3];
    ASSERT_EQ(same_srf_uv_trf(a.g, b.g, m), 0);
    EXPECT_NEAR(m[1][1], 2.0 / 2.4, 1e-12);
    expect_same_points(a.g, b.g, m);
}

} // namespace

namespace {

// Spheres (tori without a centre circle) map only about a common axis: turned about it the map
// holds; with a tilted axis, though the surface is the same, no uv map exists.
TEST(SameSrfUvTrf, SpheresNeedACommonAxis) {
    same_srf_bound bound(reinterpret_cast<tal_func>(&always_same));
    srf_handle a = geometry_test::make_torus(tilt(), 0.0, 2.0, -1.5, 1.5);
    srf_handle b = clone(a.get());
    turn_about_z(sys_of(b.get()), 0.7);
    double m[3][3];
    ASSERT_EQ(same_srf_uv_trf(a.get(), b.get(), m), 0);
    expect_same_points(a.get(), b.get(), m);
    srf_handle c = clone(a.get());
    srf_local_sys& ls = sys_of(c.get());
    // Turned by 0.1 about the x axis: y and z tilt.
    for (int i = 0; i < 3; ++i) {
        const double y = ls[i][1], z = ls[i][2];
        ls[i][1] = std::cos(0.1) * y + std::sin(0.1) * z;
        ls[i][2] = -std::sin(0.1) * y + std::cos(0.1) * z;
    }
    EXPECT_EQ(same_srf_uv_trf(a.get(), c.get(), m), K_FAILED);
}

} // namespace
