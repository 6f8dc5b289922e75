// Internal to the topology family: what the edge conversions share (the surface of an edge's
// side, the edge's point and direction there, its 3D speed).
#pragma once
#include <geometry/edge_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/geom_records.h>
#include <topology/edge_conv.h>
#include <topology/pnt_in_contour.h>

#include <cmath>

namespace topo_ecv {

// Parameters closer than this to 0 or 1 are taken as the ends themselves.
inline constexpr double ECV_END_TOL = 1e-9;
inline bool ecv_finite3(const double* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

inline int32_t ecv_pnt_count(const edge_record* edge) {
    return edge ? xar_count(&edge->crv_pnt_arr) : 0;
}

// The surface of a side: the edge's own, else its reference geometry.
inline const geom_record* ecv_side_srf(const edge_record* edge, int side) {
    if (side < 0 || side > 1)
        return nullptr;
    return edge->crv_hdr_geom_ptr[side] ? edge->crv_hdr_geom_ptr[side] : edge->ref_geom[side];
}

// The edge's point at t on the side's surface, with its first derivative.
inline int ecv_eval_on_side(const edge_record* edge, int side, double t, double pnt[3],
                            double d1[3]) {
    const geom_record* srf = ecv_side_srf(edge, side);
    if (!srf) {
        eval_xyz_edge(edge, t, pnt, d1, nullptr, nullptr);
        return K_OK;
    }
    return eval_xyz_edge_on_geom_low(edge, nullptr, srf, t, pnt, d1, nullptr, nullptr, nullptr,
                                     nullptr);
}

// The unit direction of the edge at t: the edge-direction family's when it is bound, else the
// unit tangent of the interpolated curve. 0 on success.
inline int ecv_edge_dir(edge_record* edge, double t, const double* uv4, double dir[3]) {
    const tal_func fn = tal_call(EDGE_CONV_EDGE_DIR_UV);
    if (fn != tal_call_get_default())
        return reinterpret_cast<edge_conv_dir_uv_fn>(fn)(edge, t, uv4, nullptr, dir, 0);
    double d1[3];
    eval_xyz_edge(edge, t, nullptr, d1, nullptr, dir);
    return vector_length(dir) > 0.0 ? K_OK : K_FAILED;
}

// The 3D speed |C'(t)| of the edge on its evaluation side.
inline double ecv_speed(const edge_record* edge, double t) {
    double p[3], d1[3];
    if (ecv_eval_on_side(edge, edge_eval_side(edge), t, p, d1) != K_OK)
        return 0.0;
    return vector_length(d1);
}

} // namespace topo_ecv
