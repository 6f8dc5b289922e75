// Pairs of analytic surfaces that meet at a known point, with the directions in which their
// intersection leaves it, worked out by hand. A scene can be placed by any frame: its surfaces and
// directions are built in local coordinates and carried into the world by the placement.
#pragma once
#include <geometry/srf_eval.h>
#include <intersect/nint_cn_eqs.h>
#include <intersect/nint_fcn.h>
#include <qb/registry.h>

#include <gtest/gtest.h>

#include <cmath>

#include "geometry_test/analytic.h"

namespace geometry_test {

// The frame f carried into the world by the placement p.
inline frame placed(const frame& p, const frame& f) {
    frame out;
    p.vector(f.x[0], f.x[1], f.x[2], out.x);
    p.vector(f.y[0], f.y[1], f.y[2], out.y);
    p.vector(f.z[0], f.z[1], f.z[2], out.z);
    p.point(f.o[0], f.o[1], f.o[2], out.o);
    return out;
}

struct touching_pair {
    srf_handle srf1, srf2;
    double uv4[4];
    // Expected 3D directions (world, unit, up to sign): two for crossing branches, both the same
    // for a double branch; none for a contact without a real branch.
    int n_dirs;
    double dirs[2][3];
    void set_dirs(const frame& p, int n, const double (*local)[3]) {
        n_dirs = n;
        for (int k = 0; k < n; ++k) {
            const double* d = local[k];
            const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            p.vector(d[0] / len, d[1] / len, d[2] / len, dirs[k]);
        }
    }
};

// Cylinder of radius r1 about the x axis and cylinder of radius r2 about a parallel of the z axis,
// both touching the plane y = r1 from below at the origin's point (0, r1, 0). Near it the first is
// y = r1 - z^2 / (2 r1), the second y = r1 - x^2 / (2 r2): they meet where x / z = +-sqrt(r2 / r1).
inline touching_pair crossing_cylinders(const frame& p, double r1, double r2) {
    touching_pair t;
    // u = 0 lies along the frame's X: (0, 1, 0) for both.
    t.srf1 = make_cylinder(placed(p, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}}), r1, -3, 3);
    t.srf2 =
        make_cylinder(placed(p, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, r1 - r2, 0}}), r2, -3, 3);
    const double uv[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        t.uv4[i] = uv[i];
    const double a = std::sqrt(r2), b = std::sqrt(r1);
    const double local[2][3] = {{a, 0, b}, {a, 0, -b}};
    t.set_dirs(p, 2, local);
    return t;
}

// A cylinder of radius r about a parallel of the x axis lying on the plane z = 0 (plane first):
// they touch along the x axis, which is the double branch. The point is x = at.
inline touching_pair cylinder_on_plane(const frame& p, double r, double at) {
    touching_pair t;
    t.srf1 = make_plane(placed(p, identity_frame()), -5, -5, 5, 5);
    t.srf2 = make_cylinder(placed(p, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, r}}), r, -5, 5);
    const double uv[4] = {at, 0, 1.5 * 3.14159265358979323846, at};
    for (int i = 0; i < 4; ++i)
        t.uv4[i] = uv[i];
    const double local[2][3] = {{1, 0, 0}, {1, 0, 0}};
    t.set_dirs(p, 2, local);
    return t;
}

// A cylinder of radius r inside one of radius big, both about parallels of the x axis, touching
// along the line y = 0, z = -big: a double branch along x.
inline touching_pair cylinder_in_cylinder(const frame& p, double r, double big) {
    touching_pair t;
    t.srf1 = make_cylinder(placed(p, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}}), big, -5, 5);
    t.srf2 = make_cylinder(placed(p, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, r - big}}), r, -5, 5);
    const double down = 1.5 * 3.14159265358979323846;
    const double uv[4] = {down, 0.5, down, 0.5};
    for (int i = 0; i < 4; ++i)
        t.uv4[i] = uv[i];
    const double local[2][3] = {{1, 0, 0}, {1, 0, 0}};
    t.set_dirs(p, 2, local);
    return t;
}

// A sphere of radius r resting on the plane z = 0 at the origin (plane first): no real branch.
// The sphere is a torus whose tube circle has collapsed onto its axis, the axis laid along x so
// that the contact (u, v) = (0, 0) is a regular point of its parameters.
inline touching_pair sphere_on_plane(const frame& p, double r) {
    touching_pair t;
    t.srf1 = make_plane(placed(p, identity_frame()), -5, -5, 5, 5);
    t.srf2 = make_torus(placed(p, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, r}}), 0.0, r,
                        -0.5 * 3.14159265358979323846, 0.5 * 3.14159265358979323846);
    const double uv[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        t.uv4[i] = uv[i];
    t.n_dirs = 0;
    return t;
}

// A sphere of radius r resting on a cylinder of radius a about the x axis (cylinder first), at
// the cylinder's top (0, 0, a): they meet in that point alone. Over the plane z = a the cylinder
// is a - y^2 / (2a), the sphere a + (x^2 + y^2) / (2r): they part slowest along the axis, x.
inline touching_pair sphere_on_cylinder(const frame& p, double r, double a) {
    touching_pair t;
    t.srf1 = make_cylinder(placed(p, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}}), a, -5, 5);
    t.srf2 = make_torus(placed(p, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, a + r}}), 0.0, r,
                        -0.5 * 3.14159265358979323846, 0.5 * 3.14159265358979323846);
    const double uv[4] = {0.5 * 3.14159265358979323846, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        t.uv4[i] = uv[i];
    const double local[2][3] = {{1, 0, 0}, {1, 0, 0}};
    t.set_dirs(p, 2, local);
    return t;
}

// The same sphere with the plane turned by angle a about the x axis (plane first): the plane
// still passes through the sphere's lowest point and cuts it in a circle whose tangent there is
// the x axis, N1 x N2 = (sin a, 0, 0).
inline touching_pair sphere_cut_by_tilted_plane(const frame& p, double r, double a) {
    touching_pair t = sphere_on_plane(p, r);
    const frame tilt = {
        {1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}, {0, 0, 0}};
    t.srf1 = make_plane(placed(p, tilt), -5, -5, 5, 5);
    const double local[2][3] = {{1, 0, 0}, {1, 0, 0}};
    t.set_dirs(p, 2, local);
    return t;
}

// A plane z = 0 cut at right angles by a cylinder of radius r about the y axis, at the point
// (r, 0, 0) (plane first): the line x = r, z = 0 runs along N1 x N2 = (0, 1, 0).
inline touching_pair plane_across_cylinder(const frame& p, double r) {
    touching_pair t;
    t.srf1 = make_plane(placed(p, identity_frame()), -5, -5, 5, 5);
    t.srf2 = make_cylinder(placed(p, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}), r, -5, 5);
    const double uv[4] = {r, 0, 0.5 * 3.14159265358979323846, 0};
    for (int i = 0; i < 4; ++i)
        t.uv4[i] = uv[i];
    const double local[2][3] = {{0, 1, 0}, {0, 1, 0}};
    t.set_dirs(p, 2, local);
    return t;
}

// The point's evaluation, as the direction solvers take it: der1 = (S1u, S1v, S2u, S2v), der2 =
// (S1uu, S1uv, S1vv, S2uu, S2uv, S2vv), normals = (N1, N2); the two points for checking the scene.
inline void eval_touching(const touching_pair& t, double der1[12], double der2[18],
                          double normals[6], double pnts[6]) {
    ASSERT_EQ(eval_srf(t.srf1.get(), t.uv4, pnts, der1, der2, normals), 0);
    ASSERT_EQ(eval_srf(t.srf2.get(), t.uv4 + 2, pnts + 3, der1 + 6, der2 + 9, normals + 3), 0);
}

// The pair evaluated at its point, as eval_touching gives it.
struct touching_eval {
    double der1[12], der2[18], normals[6], pnts[6];
};

inline touching_eval evaluate_touching(const touching_pair& t) {
    touching_eval e{};
    eval_touching(t, e.der1, e.der2, e.normals, e.pnts);
    // The scene is right: both surfaces pass through the point.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(e.pnts[i], e.pnts[3 + i], 1e-12) << "scene point " << i;
    return e;
}

// The names a pair's tangent direction is reached through and the pair record: save() notes them,
// restore() gives them back as they were and clears the special-point word.
struct tangent_dir_bindings {
    static constexpr int n_names = 4;
    const char* names[n_names] = {NINT_SOLVE_TANGENT_DIR_NAME, NINT_TANGENT_CONTACT_BRANCH_DIR_NAME,
                                  NINT_SRV_TANGENT_DIR_SEL, NINT_SRV_TANGENT_DIR_K3};
    tal_func saved[n_names] = {};
    nint_fcn saved_rec{};
    void save() {
        for (int i = 0; i < n_names; ++i)
            saved[i] = tal_call(names[i]);
        saved_rec = *get_nint_fcn();
    }
    void restore() {
        for (int i = 0; i < n_names; ++i)
            tal_bind(names[i], saved[i]);
        *get_nint_fcn() = saved_rec;
        nint_special_clear();
    }
};

// The 3D direction of a uv direction on surface k (0 or 1).
inline void uv_dir_to_3d(const double der1[12], const double e[4], int k, double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = e[2 * k] * der1[6 * k + i] + e[2 * k + 1] * der1[6 * k + 3 + i];
}

// |cos| of the angle between a and b.
inline double abs_cos(const double* a, const double* b) {
    const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    const double bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    return std::fabs(ab) / std::sqrt(aa * bb);
}

} // namespace geometry_test
