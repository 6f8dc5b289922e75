// Builders of procedural and fillet surfaces for the tests: section-entity curves (lines, arcs in
// space, interpolating splines, composite curves) and surface records of the types COONS,
// RULED_SRF, SRF_REV, TAB_CYL and FILLET_SRF that own them. A surface is held by `srf_holder`,
// which frees the record with its primitive and curves through the store.
//
// The entity type table must exist before the first curve is made: call ensure_ent_types()
// (once per process is enough; later calls do nothing).
#pragma once

#include <geometry/srf_prim.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include "geometry_test/bspline.h"

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace proc_test {

using vec3 = std::array<double, 3>;

// The table is built once for the whole process, whichever builder header asks first.
inline void ensure_ent_types() {
    geometry_test::ensure_sec_ent_types();
}

// ---- Curves (each a new entity; a surface built from it takes it over) ------------------------

inline sec_entity* new_entity(int32_t type) {
    ensure_ent_types();
    sec_entity* e = nullptr;
    alloc_entity(type, &e);
    return e;
}

// The straight line a + t (b - a).
inline sec_entity* line_ent(const vec3& a, const vec3& b) {
    sec_entity* e = new_entity(SEC_ENT_LINE);
    auto* l = reinterpret_cast<sec_line*>(e);
    std::memcpy(l->end1, a.data(), sizeof l->end1);
    std::memcpy(l->end2, b.data(), sizeof l->end2);
    return e;
}

// The arc centre + r (cos th x + sin th y), th = th0 + t (th1 - th0); x and y unit and normal.
inline sec_entity* arc_ent(const vec3& centre, double r, const vec3& x, const vec3& y, double th0,
                           double th1) {
    sec_entity* e = new_entity(SEC_ENT_TRF_ARC);
    auto* a = reinterpret_cast<sec_trf_arc*>(e);
    a->radius = r;
    std::memcpy(a->center, centre.data(), sizeof a->center);
    std::memcpy(a->x_vec, x.data(), sizeof a->x_vec);
    std::memcpy(a->y_vec, y.data(), sizeof a->y_vec);
    a->z_vec[0] = x[1] * y[2] - x[2] * y[1];
    a->z_vec[1] = x[2] * y[0] - x[0] * y[2];
    a->z_vec[2] = x[0] * y[1] - x[1] * y[0];
    a->t0 = th0;
    a->t1 = th1;
    return e;
}

// An ellipse entity (or, with type SEC_ENT_FULL_ELLIPSE, a full one): centre + r1 cos t x +
// r2 sin t y, t from t0 to t1; x and y unit and normal.
inline sec_entity* ellipse_ent(const vec3& c, const vec3& x, const vec3& y, double r1, double r2,
                               double t0, double t1, int32_t type = SEC_ENT_ELLIPSE) {
    sec_entity* e = new_entity(type);
    auto* k = reinterpret_cast<sec_conic*>(e);
    const vec3 z = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2],
                    x[0] * y[1] - x[1] * y[0]};
    // Axes as the columns of rows 0 to 2, the centre in row 3 (as the conic's evaluator reads).
    for (int i = 0; i < 3; ++i) {
        k->local_sys[i][0] = x[i];
        k->local_sys[i][1] = y[i];
        k->local_sys[i][2] = z[i];
        k->local_sys[3][i] = c[i];
    }
    k->c1 = r1;
    k->c2 = r2;
    k->t0 = t0;
    k->t1 = t1;
    return e;
}

// The arc of the section plane (code 3): centre + r (cos th, sin th, 0), th = th0 + t (th1 - th0).
inline sec_entity* plane_arc_ent(double cx, double cy, double r, double th0, double th1) {
    sec_entity* e = new_entity(SEC_ENT_ARC);
    auto* a = reinterpret_cast<sec_arc*>(e);
    a->center[0] = cx;
    a->center[1] = cy;
    a->radius = r;
    a->t0 = th0;
    a->t1 = th1;
    return e;
}

// Fills an existing code-12 spline with points, tangents (derivatives by the parameter) and
// parameters of one length.
inline void fill_spline(sec_entity* e, const std::vector<vec3>& pnts, const std::vector<vec3>& tans,
                        const std::vector<double>& params, int32_t tan_cond = 0) {
    const auto n = static_cast<int32_t>(pnts.size());
    resize_spline(e, n);
    auto* s = reinterpret_cast<sec_spline*>(e);
    s->tan_cond = tan_cond;
    for (int32_t i = 0; i < n; ++i) {
        std::memcpy(s->i_pnts[i], pnts[i].data(), sizeof(sec_vec3));
        std::memcpy(s->tangts[i], tans[i].data(), sizeof(sec_vec3));
        s->params[i] = params[i];
    }
}

inline sec_entity* spline_ent(const std::vector<vec3>& pnts, const std::vector<vec3>& tans,
                              const std::vector<double>& params, int32_t tan_cond = 0) {
    sec_entity* e = new_entity(SEC_ENT_SPLINE);
    fill_spline(e, pnts, tans, params, tan_cond);
    return e;
}

// A composite curve that owns its components, walked in the order given.
inline sec_entity* composite_ent(const std::vector<sec_entity*>& comps) {
    sec_entity* e = new_entity(SEC_ENT_COMPCRV);
    auto* c = reinterpret_cast<sec_compcrv*>(e);
    for (sec_entity* comp : comps) {
        const sec_compref ref{comp, 1, 1};
        xar_append(&c->comprefs, 1, &ref);
    }
    return e;
}

// ---- Local systems -----------------------------------------------------------------------------

struct frame {
    srf_local_sys m;
    // Axes X, Y, Z (columns of rows 0 to 2) and the origin.
    frame(const vec3& x, const vec3& y, const vec3& z, const vec3& o) {
        for (int i = 0; i < 3; ++i) {
            m[i][0] = x[i];
            m[i][1] = y[i];
            m[i][2] = z[i];
            m[3][i] = o[i];
        }
    }
    static frame identity() { return frame({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}); }
    // The local point p in world coordinates.
    vec3 map(const vec3& p) const {
        vec3 w;
        for (int i = 0; i < 3; ++i)
            w[i] = m[3][i] + m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2];
        return w;
    }
    // The local vector d in world coordinates.
    vec3 turn(const vec3& d) const {
        vec3 w;
        for (int i = 0; i < 3; ++i)
            w[i] = m[i][0] * d[0] + m[i][1] * d[1] + m[i][2] * d[2];
        return w;
    }
};

// ---- Surfaces ---------------------------------------------------------------------------------

// Owns a surface record and, through the store's release, its primitive and curves.
struct srf_holder {
    geom_record* g = nullptr;
    explicit srf_holder(int32_t type) {
        ensure_ent_types(); // the fillet's splines are made with the primitive
        g = alloc_geom();
        g->geom_type = type;
        g->orient = 1;
        g->srf_prim_ptr = alloc_surf_prim(type);
    }
    ~srf_holder() { free_geom_record(g); }
    srf_holder(const srf_holder&) = delete;
    srf_holder& operator=(const srf_holder&) = delete;
    srf_prim* prim() const { return g->srf_prim_ptr; }
    // The uv box of the record: umin, vmin, umax, vmax.
    void set_envlp(double umin, double vmin, double umax, double vmax) {
        g->envlp[0][0] = umin;
        g->envlp[0][1] = vmin;
        g->envlp[1][0] = umax;
        g->envlp[1][1] = vmax;
    }
};

using corner_data = std::array<std::array<vec3, 2>, 2>; // [u][v]

// A Coons patch from its u = 0, u = 1, v = 0 and v = 1 boundaries, corner points and twists.
inline void make_coons(srf_holder& s, sec_entity* le, sec_entity* ri, sec_entity* dn,
                       sec_entity* up, const corner_data& corners, const corner_data& twists) {
    prim_coons& c = s.prim()->coons;
    c.p_le_ent = le;
    c.p_ri_ent = ri;
    c.p_dn_ent = dn;
    c.p_up_ent = up;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 3; ++k) {
                c.point_matrix[i][j][k] = corners[i][j][k];
                c.uvder_matrix[i][j][k] = twists[i][j][k];
            }
    s.set_envlp(0.0, 0.0, 1.0, 1.0);
}

// The bilinear patch through four corners as a Coons patch of four straight lines; its twist
// P11 - P10 - P01 + P00 is the same at every corner.
inline void make_bilinear_coons(srf_holder& s, const corner_data& p) {
    vec3 w;
    for (int k = 0; k < 3; ++k)
        w[k] = p[1][1][k] - p[1][0][k] - p[0][1][k] + p[0][0][k];
    make_coons(s, line_ent(p[0][0], p[0][1]), line_ent(p[1][0], p[1][1]),
               line_ent(p[0][0], p[1][0]), line_ent(p[0][1], p[1][1]), p, {{{w, w}, {w, w}}});
}

inline void make_ruled(srf_holder& s, const frame& f, double height, sec_entity* c1,
                       sec_entity* c2) {
    prim_ruled_srf& r = s.prim()->ruled_srf;
    std::memcpy(r.local_sys, f.m, sizeof r.local_sys);
    r.height = height;
    r.curve_1 = c1;
    r.curve_2 = c2;
    s.set_envlp(0.0, 0.0, 1.0, 1.0);
}

inline void make_srf_rev(srf_holder& s, const frame& f, sec_entity* profile) {
    prim_srf_rev& r = s.prim()->srf_rev;
    std::memcpy(r.local_sys, f.m, sizeof r.local_sys);
    r.curve = profile;
    s.set_envlp(0.0, 0.0, 6.283185307179586, 1.0);
}

inline void make_tab_cyl(srf_holder& s, const frame& f, sec_entity* profile, double vmin,
                         double vmax) {
    prim_tab_cyl& t = s.prim()->tab_cyl;
    std::memcpy(t.local_sys, f.m, sizeof t.local_sys);
    t.curve = profile;
    s.set_envlp(0.0, vmin, 1.0, vmax);
}

// One sample of a fillet: the boundary point, the centre and the unit axis tangent, each with its
// derivative by the spline parameter.
struct fillet_sample {
    double w;
    vec3 p, dp, c, dc, t, dt;
};

// A fillet whose three splines interpolate the samples (which the store's splines take), with
// v = 0 and v = 1 at the spline parameters w0 and w1 and the uv box [umin, umax] x [0, 1].
inline void make_fillet(srf_holder& s, const std::vector<fillet_sample>& samples, double w0,
                        double w1, double umin, double umax, int32_t tan_cond = 0) {
    std::vector<vec3> p, dp, c, dc, t, dt;
    std::vector<double> w;
    for (const fillet_sample& x : samples) {
        p.push_back(x.p);
        dp.push_back(x.dp);
        c.push_back(x.c);
        dc.push_back(x.dc);
        t.push_back(x.t);
        dt.push_back(x.dt);
        w.push_back(x.w);
    }
    ensure_ent_types();
    prim_fillet_srf& f = s.prim()->fillet_srf;
    fill_spline(f.pnt_spline, p, dp, w, tan_cond);
    fill_spline(f.ctr_spline, c, dc, w, tan_cond);
    fill_spline(f.tan_spline, t, dt, w, tan_cond);
    f.par_v_0 = w0;
    f.par_v_1 = w1;
    s.set_envlp(umin, 0.0, umax, 1.0);
}

// ---- Derivatives against central differences ---------------------------------------------------

// A surface evaluator: (uv, point, der1, der2, der3 or null) -> status.
using srf_fn = std::function<int(const double* uv, double* p, double* d1, double* d2, double* d3)>;

// The first and second derivatives at uv (and the third, when `third`) against central
// differences, step h, of the evaluator's own points and lower derivatives. The tolerance is
// relative to `size`, the scale of the surface's coordinates and derivatives.
inline void expect_central_differences(const srf_fn& f, double u, double v, double size,
                                       bool third = true, double h = 1e-5) {
    SCOPED_TRACE("uv = (" + std::to_string(u) + ", " + std::to_string(v) + ")");
    const double tol = 1e-6 * size;
    double p[5][3], d1[5][6], d2[5][9], d3[12];
    // 0 at uv, 1 and 2 at u + h and u - h, 3 and 4 at v + h and v - h.
    const double at[5][2] = {{u, v}, {u + h, v}, {u - h, v}, {u, v + h}, {u, v - h}};
    for (int i = 0; i < 5; ++i)
        f(at[i], p[i], d1[i], d2[i], i == 0 && third ? d3 : nullptr);
    auto expect_diff = [&](const double* exact, const double* plus, const double* minus,
                           const char* what) {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(exact[k], (plus[k] - minus[k]) / (2.0 * h), tol) << what << "[" << k << "]";
    };
    expect_diff(d1[0], p[1], p[2], "Su");
    expect_diff(d1[0] + 3, p[3], p[4], "Sv");
    expect_diff(d2[0], d1[1], d1[2], "Suu");
    expect_diff(d2[0] + 3, d1[3], d1[4], "Suv by v");
    expect_diff(d2[0] + 3, d1[1] + 3, d1[2] + 3, "Suv by u");
    expect_diff(d2[0] + 6, d1[3] + 3, d1[4] + 3, "Svv");
    if (!third)
        return;
    expect_diff(d3, d2[1], d2[2], "Suuu");
    expect_diff(d3 + 3, d2[3], d2[4], "Suuv");
    expect_diff(d3 + 6, d2[1] + 6, d2[2] + 6, "Suvv");
    expect_diff(d3 + 9, d2[3] + 6, d2[4] + 6, "Svvv");
}

} // namespace proc_test
