// Edges along iso-parameter lines: the constant-coordinate test of an edge's uv points, the end
// test on a collapsed iso-line, the agreement with the other side, and the surface-pair check.
#include <topology/edge_iso.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/edge_types.h>

#include <math.h>

namespace {

// Compatibility fixes read by the constant-coordinate test and the consistency test.
constexpr int32_t kIsoFixCollapsedGoesOn = 976;  // a collapsed direction does not end the search
constexpr int32_t kIsoFixCollapsedCounts = 1060; // ... but still counts when nothing else does
constexpr int32_t kIsoFixBothConstant = 1227;    // both coordinates constant on a moving edge
constexpr int32_t kIsoFixRuledSnapSide = 3854;   // ruled v snaps only towards its own half
constexpr int32_t kIsoFixTangentPasses = 900;    // tangent edges pass the consistency test

constexpr int kIsoZeroLengthRunMode = 99;
constexpr double kIsoStraightCurv = 1.0000000000000002e-10;
constexpr double kIsoEvalParam = 0.478;

// The side of `srf` on the edge, its reference surfaces included; -1 when neither.
int iso_side_of(const edge_record* edge, const geom_record* srf) {
    for (int s = 0; s < 2; ++s)
        if (edge->crv_hdr_geom_ptr[s] == srf)
            return s;
    for (int s = 0; s < 2; ++s)
        if (edge->ref_geom[s] == srf)
            return s;
    return -1;
}

// The surface standing on side s: its surface, else its reference surface.
const geom_record* iso_side_srf(const edge_record* edge, int s) {
    return edge->crv_hdr_geom_ptr[s] != nullptr ? edge->crv_hdr_geom_ptr[s] : edge->ref_geom[s];
}

} // namespace

int edge_with_const_par_on_srf(const edge_record* edge, const geom_record* srf, double tol,
                               int midpoint, double end_factor, double* value, int* index,
                               double* par_tol, double* deviation) {
    if (edge == nullptr || srf == nullptr || !(tol >= 0.0))
        return 0;
    const int fix_goes_on = cur_fix_is_on(kIsoFixCollapsedGoesOn);
    const int fix_counts = cur_fix_is_on(kIsoFixCollapsedCounts);
    const int fix_both = cur_fix_is_on(kIsoFixBothConstant);
    const int fix_snap_side = cur_fix_is_on(kIsoFixRuledSnapSide);
    const double half_size = 0.5 * get_part_size();
    int32_t n = 0, side = 0;
    const edge_pnt4* pts = edge_points(edge, srf, &n, &side, nullptr);
    if (pts == nullptr || n <= 1 || side < 0 || side > 1)
        return 0;
    const int cu = 2 * side; // column of u on the side of srf

    // Curvature allowance: a curved edge may leave the iso-line by less in parameter units.
    double c[3], d1[3], d2[3], tan[3];
    eval_xyz_edge(edge, kIsoEvalParam, c, d1, d2, tan);
    const double w = vector_length(d1);
    double cr[3];
    cross(d1, d2, cr);
    const double k = vector_length(cr);
    double f = 1.0;
    if (k >= kIsoStraightCurv) {
        f = w * w * w / (k * half_size);
        if (!(f < 1.0))
            f = 1.0;
    }

    // The points that give the mean value and the reference uv.
    const int first = n < 3 ? 0 : 1;
    const int last = n < 3 ? 1 : n - 2;
    const double q[2] = {0.5 * (pts[first][cu] + pts[last][cu]),
                         0.5 * (pts[first][cu + 1] + pts[last][cu + 1])};
    double der1[6];
    if (eval_srf(srf, q, nullptr, der1, nullptr, nullptr) != K_OK)
        return 0;

    int result = 0;
    int found[2] = {0, 0};
    int collapsed_found = 0;
    double p = 0.0;
    for (int i = 0; i < 2; ++i) {
        const double s = vector_length(der1 + 3 * i);
        const bool collapsed = s < tol * 1e-9;
        if (collapsed) {
            p = ISO_COLLAPSED_PAR_TOL;
            if (get_run_mode() == kIsoZeroLengthRunMode)
                iqel_printf("edge_with_const_par_on_srf - Edge has a zero length.\n");
        } else {
            p = tol * f / s;
        }
        const double a0 = pts[0][cu + i], a1 = pts[n - 1][cu + i];
        if (!(fabs(a0 - a1) <= 2.0 * p)) {
            result = 0;
            continue;
        }
        double cand = 0.0;
        if (midpoint) {
            cand = 0.5 * (a0 + a1);
        } else {
            for (int j = first; j <= last; ++j)
                cand += pts[j][cu + i];
            cand /= static_cast<double>(last - first + 1);
        }
        bool fits = true;
        for (int j = 0; j < n && fits; ++j)
            fits = fabs(cand - pts[j][cu + i]) <= p;
        if (fits && midpoint) {
            const double end_tol = p * end_factor;
            fits = fabs(cand - a0) <= end_tol && fabs(cand - a1) <= end_tol;
        }
        if (!fits) {
            result = 0;
            continue;
        }
        found[i] = 1;
        if (srf->geom_type == RULED_SRF && i == 1) {
            if (fabs(cand) <= p && (!fix_snap_side || cand < 0.5))
                cand = 0.0;
            else if (fabs(cand - 1.0) <= p && (!fix_snap_side || cand > 0.5))
                cand = 1.0;
        }
        double dev = 0.0;
        for (int j = 0; j < n; ++j)
            dev = fmax(dev, fabs(cand - pts[j][cu + i]));
        if (index != nullptr)
            *index = i;
        if (value != nullptr)
            *value = cand;
        if (par_tol != nullptr)
            *par_tol = p;
        if (deviation != nullptr)
            *deviation = dev;
        result = 1;
        if (collapsed && (fix_goes_on || fix_counts)) {
            // The collapsed direction says nothing about the edge: let the other one decide.
            collapsed_found = 1;
            result = 0;
            continue;
        }
        break;
    }
    if (result == 0 && fix_counts && collapsed_found)
        result = 1;
    // Both parameters stay put while the edge moves: the points do not follow the edge.
    if (result == 1 && fix_both && found[0] && found[1] && p < w)
        result = 0;
    return result;
}

int edge_iso_on_srf_wrap(const edge_record* edge, const geom_record* srf, double tol, double* value,
                         int* index, double* par_tol, double* deviation) {
    return edge_with_const_par_on_srf(edge, srf, tol, 0, 1.0, value, index, par_tol, deviation);
}

int edge_end_singular_dir(const edge_record* edge, const geom_record* srf, double limit, int end,
                          int* index, double* value) {
    if (edge == nullptr || srf == nullptr || (end != 0 && end != 1) || isnan(limit))
        return 0;
    const int side = iso_side_of(edge, srf);
    if (side < 0)
        return 0;
    double uv[2], du[2], ddu[2];
    if (eval_uv_edge_side(edge, static_cast<double>(end), uv, du, ddu, side) != K_OK)
        return 0;
    double der1[6];
    if (eval_srf(srf, uv, nullptr, der1, nullptr, nullptr) != K_OK)
        return 0;
    const double a[2] = {dot(der1, der1), dot(der1 + 3, der1 + 3)};
    for (int i = 0; i < 2; ++i) {
        if (!(limit > a[1 - i]))
            continue;
        // The other direction collapses: coordinate i is constant along the collapsed line.
        const double lo = srf->envlp[0][i], hi = srf->envlp[1][i];
        const double range = hi - lo;
        const double h = limit > range * a[i] ? range * 1e-4 : limit / a[i];
        double x = uv[i];
        if (fabs(x - lo) <= h)
            x = lo;
        else if (fabs(x - hi) <= h)
            x = hi;
        if (index != nullptr)
            *index = i;
        if (value != nullptr)
            *value = x;
        return 1;
    }
    return 0;
}

int edge_is_iso_tight(const edge_record* edge, const geom_record* srf, int end, int* index,
                      double* value) {
    return edge_end_singular_dir(edge, srf, 1e-18, end, index, value);
}

int edge_iso_consistent(const edge_record* edge, const geom_record* srf, double value, int index) {
    if (edge == nullptr || srf == nullptr || (index != 0 && index != 1) || isnan(value))
        return 0;
    const int side = iso_side_of(edge, srf);
    if (side < 0)
        return 0;
    const geom_record* other = iso_side_srf(edge, 1 - side);
    int32_t n = 0;
    const edge_pnt4* pts = edge_points(edge, srf, &n, nullptr, nullptr);
    if (pts == nullptr)
        n = 0;
    const int cu = 2 * side;
    if (cur_fix_is_on(kIsoFixCollapsedGoesOn) && other == nullptr && n >= 2) {
        // No surface to compare with: the uv chord must at least run along the iso-line.
        const double du = pts[n - 1][cu] - pts[0][cu];
        const double dv = pts[n - 1][cu + 1] - pts[0][cu + 1];
        const double len2 = du * du + dv * dv;
        const double along = index == 0 ? dv : du;
        if (len2 > 1e-9 && along * along < len2 * 0.996 * 0.996)
            return 0;
    }
    switch (edge->type) {
    case ONE_SIDED_EDGE:
    case SPLIT_EDGE:
    case NON_REFINABLE_EDGE:
    case REMAPPED_EDGE:
        return 1;
    default:
        break;
    }
    if (other == nullptr || iso_side_srf(edge, side) == nullptr)
        return 1;
    if (edge_is_smooth_with_refs(const_cast<edge_record*>(edge)) != 0)
        return 1;
    if (edge->type == TANGENT_EDGE && cur_fix_is_on(kIsoFixTangentPasses))
        return 1;
    if (n < 1)
        return 0;
    const int co = 2 * (1 - side);
    const int ends[2] = {0, n - 1};
    for (int e = 0; e < 2; ++e) {
        const edge_pnt4& pt = pts[ends[e]];
        double uv[2] = {pt[cu], pt[cu + 1]};
        uv[index] = value;
        double der1[6];
        if (eval_srf(srf, uv, nullptr, der1, nullptr, nullptr) != K_OK)
            return 0;
        const double* dir = index == 0 ? der1 + 3 : der1; // along the iso-line
        const double uv_o[2] = {pt[co], pt[co + 1]};
        double normal[3];
        if (eval_srf(other, uv_o, nullptr, nullptr, nullptr, normal) != K_OK)
            return 0;
        if (isvecnor(dir, normal) != 1)
            return 0;
    }
    return 1;
}

int srf_pair_iso_possible(const geom_record* srf, const geom_record* other) {
    if (srf == nullptr)
        return 0;
    if (other == nullptr)
        return 1;
    const char* name = nullptr;
    switch (srf->geom_type) {
    case PLANE:
        name = PLANE_PAIR_TEST_NAME;
        break;
    case CYLINDER:
        name = CYLINDER_PAIR_TEST_NAME;
        break;
    case CONE:
    case OFFSET_CONE:
        name = CONE_PAIR_TEST_NAME;
        break;
    case TORUS:
        name = TORUS_PAIR_TEST_NAME;
        break;
    case SRF_REV:
        name = SRF_REV_PAIR_TEST_NAME;
        break;
    case TAB_CYL:
        name = TAB_CYL_PAIR_TEST_NAME;
        break;
    default:
        return 1;
    }
    const tal_func fn = tal_call(name);
    if (fn == nullptr || fn == tal_call_get_default())
        return 1; // the pair is not handled
    return reinterpret_cast<iso_pair_test_fn>(fn)(srf, other) != 0 ? 1 : 0;
}
