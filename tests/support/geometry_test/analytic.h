// Builders of analytic and foreign test surfaces: each allocates a surface record with its
// primitive through the store and hands it back in a handle that frees both.
#pragma once
#include <geometry/srf_prim.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <memory>

namespace geometry_test {

struct geom_deleter {
    void operator()(geom_record* g) const { free_geom_record(g); }
};
using srf_handle = std::unique_ptr<geom_record, geom_deleter>;

// A placement: axes as the columns of rows 0 to 2, origin in row 3.
struct frame {
    double x[3], y[3], z[3], o[3];
    void to(srf_local_sys ls) const {
        for (int i = 0; i < 3; ++i) {
            ls[i][0] = x[i];
            ls[i][1] = y[i];
            ls[i][2] = z[i];
            ls[3][i] = o[i];
        }
    }
    // Local (a, b, c) as a world point, and as a world vector.
    void point(double a, double b, double c, double* out) const {
        for (int i = 0; i < 3; ++i)
            out[i] = o[i] + a * x[i] + b * y[i] + c * z[i];
    }
    void vector(double a, double b, double c, double* out) const {
        for (int i = 0; i < 3; ++i)
            out[i] = a * x[i] + b * y[i] + c * z[i];
    }
};

inline frame identity_frame() {
    return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
}
// A turned and moved placement with rational axes: X = (2, 2, 1) / 3, Y = (-2, 1, 2) / 3,
// Z = X x Y = (1, -2, 2) / 3, origin (1, -2, 3).
inline frame tilted_frame() {
    return {{2.0 / 3, 2.0 / 3, 1.0 / 3},
            {-2.0 / 3, 1.0 / 3, 2.0 / 3},
            {1.0 / 3, -2.0 / 3, 2.0 / 3},
            {1.0, -2.0, 3.0}};
}

// A surface of the type with a fresh primitive, orient +1 and the uv box given.
inline srf_handle new_surface(int32_t type, double umin, double vmin, double umax, double vmax) {
    srf_handle g(alloc_geom());
    g->geom_type = type;
    g->orient = 1;
    g->envlp[0][0] = umin;
    g->envlp[0][1] = vmin;
    g->envlp[1][0] = umax;
    g->envlp[1][1] = vmax;
    g->srf_prim_ptr = alloc_surf_prim(type);
    return g;
}

inline srf_handle make_plane(const frame& f, double umin = -1, double vmin = -1, double umax = 1,
                             double vmax = 1) {
    srf_handle g = new_surface(PLANE, umin, vmin, umax, vmax);
    f.to(g->srf_prim_ptr->plane.local_sys);
    return g;
}

inline srf_handle make_cylinder(const frame& f, double radius, double vmin = 0, double vmax = 1) {
    srf_handle g = new_surface(CYLINDER, 0, vmin, 6.283185307179586, vmax);
    f.to(g->srf_prim_ptr->cylinder.local_sys);
    g->srf_prim_ptr->cylinder.radius = radius;
    return g;
}

inline srf_handle make_cone(const frame& f, double half_angle, double vmin = 0, double vmax = 2) {
    srf_handle g = new_surface(CONE, 0, vmin, 6.283185307179586, vmax);
    f.to(g->srf_prim_ptr->cone.local_sys);
    g->srf_prim_ptr->cone.half_angle = half_angle;
    return g;
}

inline srf_handle make_offset_cone(const frame& f, double half_angle, double pole_v,
                                   double vmin = 0, double vmax = 2) {
    srf_handle g = new_surface(OFFSET_CONE, 0, vmin, 6.283185307179586, vmax);
    f.to(g->srf_prim_ptr->offset_cone.local_sys);
    g->srf_prim_ptr->offset_cone.half_angle = half_angle;
    g->srf_prim_ptr->offset_cone.pole_v = pole_v;
    return g;
}

inline srf_handle make_torus(const frame& f, double radius1, double radius2, double vmin = 0,
                             double vmax = 6.283185307179586) {
    srf_handle g = new_surface(TORUS, 0, vmin, 6.283185307179586, vmax);
    f.to(g->srf_prim_ptr->torus.local_sys);
    g->srf_prim_ptr->torus.radius1 = radius1;
    g->srf_prim_ptr->torus.radius2 = radius2;
    return g;
}

// A foreign surface evaluated by `fcn` (in local coordinates) with `frgn_id` handed to it.
inline srf_handle make_frgnsrf(const frame& f, frgn_eval_fcn fcn, intptr_t frgn_id,
                               double umin = 0, double vmin = 0, double umax = 1,
                               double vmax = 1) {
    srf_handle g = new_surface(FRGNSRF, umin, vmin, umax, vmax);
    f.to(g->srf_prim_ptr->frgn_srf.local_sys);
    g->srf_prim_ptr->frgn_srf.eval_fcn = fcn;
    g->srf_prim_ptr->frgn_srf.frgn_id = frgn_id;
    return g;
}

} // namespace geometry_test
