// Small geometric tests on surfaces, uv boxes, 2D segments and parameter intervals.
#include <store/feat_geom_checks.h>

#include <store/geom_records.h>

#include <geometry/srf_prim.h>
#include <qb/vec.h>

#include <algorithm>
#include <cmath>

namespace {

// Widening of a uv box before the overlap test: relative to its extent, and absolute.
constexpr double BOX_REL_WIDEN = 0.0001;
constexpr double BOX_ABS_WIDEN = 1e-9;

const prim_cylinder* cylinder_of(const geom_record* srf) {
    if (!srf || srf->geom_type != CYLINDER || !srf->srf_prim_ptr)
        return nullptr;
    return &srf->srf_prim_ptr->cylinder;
}

double orientation(const double* a, const double* b, const double* c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

int sign_of(double v) {
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

int32_t cell_of(double t, double lo, double hi, int32_t cells) {
    const double at = std::floor((t - lo) / (hi - lo) * cells);
    if (!(at >= 0.0)) // also NaN
        return 0;
    return at >= cells ? cells - 1 : static_cast<int32_t>(at);
}

} // namespace

int cyl_srfs_coaxial(const geom_record* a, const geom_record* b, double x) {
    const prim_cylinder* ca = cylinder_of(a);
    const prim_cylinder* cb = cylinder_of(b);
    if (!ca || !cb)
        return 0;
    double za[3], zb[3], oa[3], ob[3];
    get_vectors(ca->local_sys, nullptr, nullptr, za, oa);
    get_vectors(cb->local_sys, nullptr, nullptr, zb, ob);
    if (isvecpar(za, zb) == 0)
        return 0;
    double axis[3];
    if (normalize_vector(za, axis) != 0)
        return 0;
    // Distance of b's origin from a's axis line: the part of the offset across the axis.
    double offset[3], across[3];
    vsub3(ob, oa, offset);
    lincom(1.0, offset, -dot(offset, axis), axis, across);
    if (dot(across, across) > 0.01 * x * x)
        return 0;
    return std::fabs(ca->radius - cb->radius) <= x ? 1 : 0;
}

int uv_boxes_overlap(const double a[2][2], const double b[2][2]) {
    if (!a || !b)
        return 0;
    for (int d = 0; d < 2; ++d) {
        const double wa = BOX_REL_WIDEN * std::fabs(a[1][d] - a[0][d]) + BOX_ABS_WIDEN;
        const double wb = BOX_REL_WIDEN * std::fabs(b[1][d] - b[0][d]) + BOX_ABS_WIDEN;
        if (a[0][d] - wa > b[1][d] + wb || b[0][d] - wb > a[1][d] + wa)
            return 0;
    }
    return 1;
}

int segs_2d_cross(const double* p1, const double* p2, const double* q1, const double* q2) {
    if (!p1 || !p2 || !q1 || !q2)
        return 0;
    const int s1 = sign_of(orientation(p1, p2, q1));
    const int s2 = sign_of(orientation(p1, p2, q2));
    const int s3 = sign_of(orientation(q1, q2, p1));
    const int s4 = sign_of(orientation(q1, q2, p2));
    return s1 * s2 < 0 && s3 * s4 < 0 ? 1 : 0;
}

int intervals_in_near_cells(double a0, double a1, double b0, double b1, double lo, double hi,
                            int32_t cells) {
    if (cells < 1 || !(hi > lo))
        return 0;
    const int32_t a_lo = cell_of(std::min(a0, a1), lo, hi, cells);
    const int32_t a_hi = cell_of(std::max(a0, a1), lo, hi, cells);
    const int32_t b_lo = cell_of(std::min(b0, b1), lo, hi, cells);
    const int32_t b_hi = cell_of(std::max(b0, b1), lo, hi, cells);
    return a_lo <= b_hi + 1 && b_lo <= a_hi + 1 ? 1 : 0;
}

namespace {

// `second` follows `first` in the contour ring of a side of `first` on `srf`.
bool follows_on(const geom_record* srf, const edge_record* first, const edge_record* second) {
    for (int side = 0; side < 2; ++side)
        if (first->crv_hdr_geom_ptr[side] == srf && first->next_crv_hdr_ptr[side] == second)
            return true;
    return false;
}

} // namespace

int srf_edges_adjacency(const geom_record* srf, const edge_record* a, const edge_record* b) {
    if (!srf || !a || !b)
        return SRF_EDGES_APART;
    if (a == b)
        return SRF_EDGES_SAME;
    return follows_on(srf, a, b) || follows_on(srf, b, a) ? SRF_EDGES_NEIGHBOURS : SRF_EDGES_APART;
}
