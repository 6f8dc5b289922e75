// B-spline surfaces for the tests: surface records (B_SPLSRF, or the second code with its
// chunked arrays) built from plain vectors, and a few surfaces whose exact shape is known by
// hand. Records are freed by the store's free_geom_record (bspline_srf does it on scope exit).
#pragma once

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include <geometry/srf_prim.h>
#include <qb/har.h>
#include <qb/xar.h>
#include <sectools/ent_type.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

namespace geometry_test {

using pnt3 = std::array<double, 3>;

// The section entities' type table, built once for the process as the library's start-up does:
// iso-lines and the conic map allocate B-spline entities through it.
inline void ensure_sec_ent_types() {
    static const bool built = [] {
        register_all_ent_types();
        build_ent_type_table();
        return true;
    }();
    (void)built;
}

// The data of a B-spline surface with Cartesian control points, u-major (point (i, j) at
// i * n_v + j); no weights for a polynomial surface.
struct bspline_data {
    int degree[2] = {3, 3};
    std::vector<double> u_knots;
    std::vector<double> v_knots;
    std::vector<pnt3> points;
    std::vector<double> weights;
    int tan_cond[2] = {0, 0};
    int max_deg_fast_eval = -1;
};

// A surface record of type B_SPLSRF or HUGE_B_SPLSRF holding the data; rational control points
// are stored homogeneous (weight times point).
inline geom_record* make_bspline_srf(const bspline_data& d, int32_t type = B_SPLSRF,
                                     int32_t orient = 1) {
    geom_record* g = alloc_geom();
    g->geom_type = type;
    g->orient = orient;
    g->srf_prim_ptr = alloc_surf_prim(type);
    prim_b_splsrf& b = g->srf_prim_ptr->b_splsrf;
    b.degree[0] = d.degree[0];
    b.degree[1] = d.degree[1];
    b.tan_cond[0] = d.tan_cond[0];
    b.tan_cond[1] = d.tan_cond[1];
    b.max_deg_fast_eval = d.max_deg_fast_eval;
    xar_resize(&b.u_params, 0);
    xar_append(&b.u_params, static_cast<int>(d.u_knots.size()), d.u_knots.data());
    xar_resize(&b.v_params, 0);
    xar_append(&b.v_params, static_cast<int>(d.v_knots.size()), d.v_knots.data());
    std::vector<double> cp;
    for (size_t i = 0; i < d.points.size(); ++i)
        for (int e = 0; e < 3; ++e)
            cp.push_back(d.points[i][e] * (d.weights.empty() ? 1.0 : d.weights[i]));
    const int n = static_cast<int>(d.points.size());
    const int nw = static_cast<int>(d.weights.size());
    if (type == HUGE_B_SPLSRF) {
        har_append(b.c_pnts, n, cp.data());
        if (!d.weights.empty()) {
            b.weights = static_cast<double*>(har_alloc(sizeof(double), 7));
            har_append(b.weights, nw, d.weights.data());
        }
    } else {
        xar_resize(&b.c_pnts, 0);
        xar_append(&b.c_pnts, n, cp.data());
        if (!d.weights.empty()) {
            b.weights = static_cast<double*>(xar_alloc(0, sizeof(double), nw));
            xar_append(&b.weights, nw, d.weights.data());
        }
    }
    return g;
}

// Owns a surface record for one test.
struct bspline_srf {
    geom_record* g;
    explicit bspline_srf(const bspline_data& d, int32_t type = B_SPLSRF, int32_t orient = 1)
        : g(make_bspline_srf(d, type, orient)) {}
    ~bspline_srf() { free_geom_record(g); }
    bspline_srf(const bspline_srf&) = delete;
    bspline_srf& operator=(const bspline_srf&) = delete;
    const prim_b_splsrf* prim() const { return &g->srf_prim_ptr->b_splsrf; }
};

// The same surface with u and v exchanged.
inline bspline_data transposed(const bspline_data& d) {
    bspline_data t = d;
    std::swap(t.degree[0], t.degree[1]);
    std::swap(t.tan_cond[0], t.tan_cond[1]);
    std::swap(t.u_knots, t.v_knots);
    const int nu = static_cast<int>(d.points.size()) /
                   static_cast<int>(d.tan_cond[1] == 4 ? d.v_knots.size() - 1
                                                       : d.v_knots.size() - d.degree[1] - 1);
    const int nv = static_cast<int>(d.points.size()) / nu;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            t.points[j * nu + i] = d.points[i * nv + j];
            if (!d.weights.empty())
                t.weights[j * nu + i] = d.weights[i * nv + j];
        }
    return t;
}

// ---- Surfaces known by hand --------------------------------------------------------------

// The plane L(u, v) = O + u a + v b.
struct plane_form {
    pnt3 O{1.0, 2.0, 3.0};
    pnt3 a{2.0, 0.5, 0.0};
    pnt3 b{0.3, 1.5, 0.7};
    pnt3 at(double u, double v) const {
        return {O[0] + u * a[0] + v * b[0], O[1] + u * a[1] + v * b[1], O[2] + u * a[2] + v * b[2]};
    }
};

// Greville abscissae: the mean of knots i+1 .. i+p.
inline std::vector<double> greville(const std::vector<double>& knots, int p) {
    std::vector<double> g;
    for (size_t i = 0; i + p + 1 < knots.size(); ++i) {
        double s = 0.0;
        for (int k = 1; k <= p; ++k)
            s += knots[i + k];
        g.push_back(p > 0 ? s / p : knots[i]);
    }
    return g;
}

// A polynomial net whose control points are the plane at the Greville abscissae: a B-spline
// reproduces a linear function exactly, so the surface is L itself (u in the range of `uk`, v in
// that of `vk`).
inline bspline_data plane_net(int du, std::vector<double> uk, int dv, std::vector<double> vk,
                              const plane_form& L = {}) {
    bspline_data d;
    d.degree[0] = du;
    d.degree[1] = dv;
    const std::vector<double> gu = greville(uk, du), gv = greville(vk, dv);
    for (double u : gu)
        for (double v : gv)
            d.points.push_back(L.at(u, v));
    d.u_knots = std::move(uk);
    d.v_knots = std::move(vk);
    return d;
}

// Biquadratic on uneven knots: u in [0, 3] with an interior knot at 1, v in [0, 2].
inline bspline_data bspline_plane() {
    return plane_net(2, {0, 0, 0, 1, 3, 3, 3}, 2, {0, 0, 0, 2, 2, 2});
}

// Bilinear, u in [0, 1], v in [0, 2].
inline bspline_data bilinear_plane() {
    return plane_net(1, {0, 0, 1, 1}, 1, {0, 0, 2, 2});
}

// The angle of the rational quadratic quarter circle (weights 1, cos 45, 1, knots 0 0 0 1 1 1)
// at its parameter t: tan((theta - pi/4) / 2) = (2t - 1) tan(pi/8), with its two derivatives.
struct quarter_angle {
    double theta, d1, d2;
    explicit quarter_angle(double t) {
        const double c = std::tan(M_PI / 8.0);
        const double s = 2.0 * t - 1.0;
        const double q = 1.0 + s * s * c * c;
        theta = M_PI / 4.0 + 2.0 * std::atan(s * c);
        d1 = 4.0 * c / q;
        d2 = -16.0 * c * c * c * s / (q * q);
    }
};

inline const double QUARTER_W = std::sqrt(0.5);

// The quarter cylinder of radius R about Z from angle 0 to pi/2 (u, rational quadratic) and
// z = v for v in [0, 2] (linear).
inline bspline_data quarter_cylinder(double R) {
    bspline_data d;
    d.degree[0] = 2;
    d.degree[1] = 1;
    d.u_knots = {0, 0, 0, 1, 1, 1};
    d.v_knots = {0, 0, 2, 2};
    const double xy[3][2] = {{R, 0}, {R, R}, {0, R}};
    const double w[3] = {1.0, QUARTER_W, 1.0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            d.points.push_back({xy[i][0], xy[i][1], 2.0 * j});
            d.weights.push_back(w[i]);
        }
    return d;
}

// The quarter cone S(u, v) = v (R cos theta(u), R sin theta(u), 1), apex at v = 0, v in [0, 1].
inline bspline_data quarter_cone(double R) {
    bspline_data d = quarter_cylinder(R);
    d.v_knots = {0, 0, 1, 1};
    for (int i = 0; i < 3; ++i) {
        d.points[i * 2] = {0.0, 0.0, 0.0};
        d.points[i * 2 + 1][2] = 1.0;
    }
    return d;
}

// S(u, v) = (u, v, u^2 v^2) on [0, 2] x [0, 1]: biquadratic Bezier, z_ij = a_i b_j with the
// Bernstein coefficients a = (0, 0, 4) of u^2 on [0, 2] and b = (0, 0, 1) of v^2 on [0, 1].
inline bspline_data u2v2_surface() {
    bspline_data d;
    d.degree[0] = d.degree[1] = 2;
    d.u_knots = {0, 0, 0, 2, 2, 2};
    d.v_knots = {0, 0, 0, 1, 1, 1};
    const double x[3] = {0, 1, 2}, y[3] = {0, 0.5, 1}, a[3] = {0, 0, 4}, b[3] = {0, 0, 1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            d.points.push_back({x[i], y[j], a[i] * b[j]});
    return d;
}

// The u-row of the C0 surface: a quadratic with a double knot at u = 1 (u in [0, 2]), which
// passes through Q[2] there with the two end tangents of its Bezier segments.
inline const pnt3 C0_ROW[5] = {{0, 0, 0}, {1, 0, 0.5}, {2, 1, 0}, {2, 2, 1}, {3, 2, 0}};
inline const pnt3 C0_SHIFT = {0.5, -0.5, 1.0};

// S(u, v) = Q(u) + v C0_SHIFT, v in [0, 1].
inline bspline_data c0_surface() {
    bspline_data d;
    d.degree[0] = 2;
    d.degree[1] = 1;
    d.u_knots = {0, 0, 0, 1, 1, 2, 2, 2};
    d.v_knots = {0, 0, 1, 1};
    for (const pnt3& q : C0_ROW)
        for (int j = 0; j < 2; ++j)
            d.points.push_back(
                {q[0] + j * C0_SHIFT[0], q[1] + j * C0_SHIFT[1], q[2] + j * C0_SHIFT[2]});
    return d;
}

// A closed tube: u periodic uniform cubic over knots 0..6 (six control points on a hexagon of
// radius 2), v linear with z = v in [0, 1].
inline bspline_data periodic_tube() {
    bspline_data d;
    d.degree[0] = 3;
    d.degree[1] = 1;
    d.tan_cond[0] = 4;
    d.u_knots = {0, 1, 2, 3, 4, 5, 6};
    d.v_knots = {0, 0, 1, 1};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 2; ++j)
            d.points.push_back(
                {2.0 * std::cos(i * M_PI / 3.0), 2.0 * std::sin(i * M_PI / 3.0), double(j)});
    return d;
}

// Weights 1, -1, 1 across u: w(u) = (1 - 2u)^2 vanishes at u = 0.5.
inline bspline_data vanishing_weight_surface() {
    bspline_data d;
    d.degree[0] = 2;
    d.degree[1] = 1;
    d.u_knots = {0, 0, 0, 1, 1, 1};
    d.v_knots = {0, 0, 1, 1};
    const pnt3 row[3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    const double w[3] = {1.0, -1.0, 1.0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            d.points.push_back({row[i][0], row[i][1], double(j)});
            d.weights.push_back(w[i]);
        }
    return d;
}

} // namespace geometry_test
