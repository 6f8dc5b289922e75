// Surfaces and edges for the tests of the kernel's foreign surfaces: the sphere, the pipe around
// an edge, the plane and cylinder a pipe's edge lies on, and edges whose uv points are evenly
// spaced on a line of the surface's parameter plane (so that their uv curve is that line
// exactly). Every surface is freed with free_geom_record; a pipe owns its edge, so the store must
// be able to reach the foreign release ("release_frgnsrf_prim", bound by bind_frgnsrf_store).
#pragma once
#include <geometry/frgnsrf.h>
#include <geometry/srf_prim.h>
#include <intersect/sphere_frgnsrf.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <stdint.h>

#include "geometry_test/analytic.h"

namespace geometry_test {

// The store reaches the foreign kinds' release and copy by name, as the kernel library binds
// them.
inline void bind_frgnsrf_store() {
    tal_bind("release_frgnsrf_prim", reinterpret_cast<tal_func>(&release_frgnsrf_prim));
    tal_bind("copy_frgnsrf_prim", reinterpret_cast<tal_func>(&copy_frgnsrf_prim));
}

inline void set_identity(srf_local_sys sys) {
    identity_frame().to(sys);
}

// The plane z = 0 of the world (u along X, v along Y), and the cylinder of the radius about the
// world Z axis (u the angle from X, v the height), as bare records.
inline geom_record* xy_plane() {
    return make_plane(identity_frame()).release();
}
inline geom_record* z_cylinder(double radius) {
    return make_cylinder(identity_frame(), radius).release();
}

// A temporary edge on side 0 of the surface: n points evenly spaced from uv a to uv b.
inline edge_record* uv_line_edge(geom_record* srf, const double a[2], const double b[2],
                                 int32_t n) {
    edge_record* edge = alloc_edge();
    edge->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(0, 4 * sizeof(double), 8));
    for (int32_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        const double p[4] = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), 0.0, 0.0};
        xar_append(&edge->crv_pnt_arr, 1, p);
    }
    edge->crv_pnt_dir[0] = 1;
    edge->crv_pnt_dir[1] = -1;
    edge->crv_hdr_geom_ptr[0] = srf;
    return edge;
}

// A FRGNSRF placed at the world's origin, evaluated by `fcn` on the data at `data`; u runs
// round the full angle, v over [vmin, vmax].
inline geom_record* foreign_surface(frgn_eval_fcn fcn, void* data, double vmin = 0.0,
                                    double vmax = 1.0) {
    geom_record* srf = new_surface(FRGNSRF, 0.0, vmin, 6.283185307179586, vmax).release();
    prim_frgn_srf* prim = &srf->srf_prim_ptr->frgn_srf;
    set_identity(prim->local_sys);
    prim->frgn_id = reinterpret_cast<intptr_t>(data);
    prim->eval_fcn = fcn;
    return srf;
}

// The sphere of the radius (signed and evaluated) about the centre with the axes X, Y, Z.
inline geom_record* sphere(const double center[3], const double axes[3][3], double radius) {
    auto* data = static_cast<sphere_frgn_data*>(getmem(sizeof(sphere_frgn_data)));
    data->radius = data->eval_radius = radius;
    for (int k = 0; k < 3; ++k) {
        data->center[k] = center[k];
        for (int i = 0; i < 3; ++i)
            data->axes[i][k] = axes[i][k];
    }
    return foreign_surface(&eval_sphere_frgnsrf, data, -1.5707963267948966, 1.5707963267948966);
}

// The pipe of the radius (signed and evaluated) around the edge on `srf`; it takes the edge over.
inline geom_record* pipe(edge_record* edge, geom_record* srf, double radius, int32_t flip = 0) {
    auto* data = static_cast<edge_pipe_data*>(getmem(sizeof(edge_pipe_data)));
    data->edge = edge;
    data->geom = srf;
    data->radius = data->eval_radius = radius;
    data->flip = flip;
    return foreign_surface(&eval_edge_pipe_srf, data);
}

inline edge_pipe_data* pipe_data_of(const geom_record* srf) {
    return reinterpret_cast<edge_pipe_data*>(srf->srf_prim_ptr->frgn_srf.frgn_id);
}
inline sphere_frgn_data* sphere_data_of(const geom_record* srf) {
    return reinterpret_cast<sphere_frgn_data*>(srf->srf_prim_ptr->frgn_srf.frgn_id);
}

} // namespace geometry_test
