// Reference surfaces of edges, iso-curves of surfaces for reference entities, and edge uv points
// made again on a surface from the 3D points of the edge's other side.
#include <topology/ref_geoms.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_eval_bspline.h>
#include <geometry/srf_placed_compare.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_same.h>
#include <geometry/srf_transform.h>
#include <geometry/srf_uv_speeds.h>
#include <geometry/srf_uv_trf.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <spline/splsrf_iso_curve.h>
#include <store/dbkey.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/record_create.h>
#include <topology/brep_model.h>
#include <topology/edge_refined_eval.h>
#include <topology/edge_release.h>
#include <topology/ref_geom_envlp.h>
#include <topology/srf_gen_curves.h>
#include <topology/srf_projection.h>
#include <topology/srf_sing_find.h>

#include <math.h>
#include <string.h>

#include <vector>

namespace {

constexpr int32_t kRgFixMakeRefGeom = 233;    // edges get reference surfaces at all
constexpr int32_t kRgFixSameSrfCheck = 1215;  // none when the other side is the same surface
constexpr int32_t kRgFixPlacedCompare = 4447; // compare placed; clear the side when the same
constexpr int32_t kRgFixSingEnds = 1955;      // re-projection aware of singular ends
constexpr int32_t kRgMaxRespaced = 1000;
constexpr double kRgUnevenHigh = 1.1;
constexpr double kRgUnevenLow = 0.9;
constexpr double kRgShortChord = 1e-9;
constexpr double kRgMinSpeed = 1e-9;
// The iso-curve of a Hermite spline surface with curvature conditions, which the spline family
// binds under this name: int (surface, index, x, entity out) -> 0 with a new entity in *out.
constexpr const char* kRgSplsrf2derIsoCurve = "splsrf2der_iso_curve_ent";
typedef int (*rg_splsrf_iso_fn)(const geom_record* srf, int index, double x, sec_entity** out);

// The surface on the other side of the edge from side `side` (its reference surface when it has
// none), or null.
const geom_record* rg_other(const edge_record* edge, int side) {
    const geom_record* o = edge->crv_hdr_geom_ptr[1 - side];
    return o != nullptr ? o : edge->ref_geom[1 - side];
}

// The record kept for the registered edge's side, made when there is none; null when no record
// can be had.
geom_record* rg_history_record(edge_record* edge, int side, const geom_record* srf,
                               fid_tab* idtab) {
    const int32_t id = find_srf_id_by_hist(idtab, REF_GEOM_HIST_TYPE, edge->crv_id, side);
    auto* r = id >= 0 ? static_cast<geom_record*>(dbkey_get_cur(id)) : nullptr;
    if (r != nullptr && r->db_type != DB_TYPE_GEOM)
        r = nullptr;
    if (r == nullptr)
        return make_geom(REF_GEOM_HIST_TYPE, edge->crv_id, side);
    if (r == srf) {
        dbg_err_crash("make_new_ref_geom_with_trf()", "History!!");
    } else if (r->srf_prim_ptr != nullptr) {
        release_surface(r->geom_type, r->srf_prim_ptr);
        r->srf_prim_ptr = nullptr;
    }
    return r;
}

// The side of the edge whose surface (or reference surface) is `srf`, or -1.
int rg_side_of(const edge_record* edge, const geom_record* srf) {
    for (int side = 0; side < 2; ++side)
        if (edge->crv_hdr_geom_ptr[side] == srf || edge->ref_geom[side] == srf)
            return side;
    return -1;
}

// The 3D point of the edge's point i on the surface of the other side.
bool rg_other_point(const edge_record* edge, const geom_record* other, int side, int32_t i,
                    double* p) {
    const double* q = edge->crv_pnt_arr[i];
    const double uv[2] = {q[2 * (1 - side)], q[2 * (1 - side) + 1]};
    return eval_srf(other, uv, p, nullptr, nullptr, nullptr) == K_OK;
}

// Projects points from..to (either way) of the side `side` onto srf: the first by a full
// projection, each next one from the previous result.
void rg_project_run(edge_record* edge, const geom_record* srf, const geom_record* other, int side,
                    int32_t from, int32_t to) {
    const int32_t step = to >= from ? 1 : -1;
    double* prev = nullptr;
    for (int32_t i = from;; i += step) {
        double p[3];
        double* uv = &edge->crv_pnt_arr[i][2 * side];
        if (rg_other_point(edge, other, side, i, p)) {
            if (prev == nullptr) {
                (void)xyz_to_uv(srf, p, uv);
            } else {
                uv[0] = prev[0];
                uv[1] = prev[1];
                (void)xyz_to_uv_w_guess(srf, p, uv);
            }
        }
        prev = uv;
        if (i == to)
            break;
    }
}

} // namespace

void make_new_ref_geom_with_trf(edge_record* edge, int side, geom_record* srf,
                                const double (*trf)[3]) {
    if (edge == nullptr || (side != 0 && side != 1))
        return;
    if (edge->crv_id == 0) {
        dbg_err_crash("make_new_ref_geom", "edge without an id");
        return;
    }
    if (!cur_fix_is_on(kRgFixMakeRefGeom) || srf == nullptr || srf->geom_type == FRGNSRF)
        return;
    if (cur_fix_is_on(kRgFixSameSrfCheck)) {
        const geom_record* other = rg_other(edge, side);
        const bool placed = trf != nullptr && cur_fix_is_on(kRgFixPlacedCompare);
        int same = 0;
        if (other != nullptr) {
            double uv_map[3][3];
            same = placed ? placed_same_srf(srf, other, trf, nullptr, srf_same_eps(other), uv_map)
                          : is_same_srf(srf, other);
        }
        if (same) {
            if (cur_fix_is_on(kRgFixPlacedCompare)) {
                if (edge->crv_id < 0)
                    release_edge_ref_geom(edge, side);
                edge->ref_geom[side] = nullptr;
            }
            return;
        }
    }
    int32_t mode = 0, feat_id = 0;
    fid_tab* idtab = nullptr;
    const bool context = get_fid_mode(&mode, &idtab, &feat_id) == K_OK && idtab != nullptr;
    geom_record* rec = nullptr;
    if (edge->crv_id >= 0 && context) {
        rec = rg_history_record(edge, side, srf, idtab);
    } else {
        // A temporary edge owns its reference surfaces: the old one goes.
        if (edge->crv_id < 0 && edge->ref_geom[side] != srf)
            release_edge_ref_geom(edge, side);
        rec = alloc_geom();
    }
    if (rec == nullptr)
        return;
    edge->ref_geom[side] = rec;
    rec->boundary_type = BOUNDARY_REF_GEOM;
    rec->geom_type = srf->geom_type;
    rec->orient = 1;
    if (rec != srf)
        (void)copy_geom_data(srf, rec);
    set_ref_geom_envlp(edge, srf, side, rec);
    if (trf != nullptr)
        (void)transform_geom_low(rec, trf, edge);
}

void make_new_ref_geom_wrap(edge_record* edge, int side, geom_record* srf) {
    make_new_ref_geom_with_trf(edge, side, srf, nullptr);
}

int copy_edge_ref_geoms(edge_record* target, const edge_record* source) {
    if (target == nullptr || source == nullptr)
        return K_INVALID_INPUT;
    for (int side = 0; side < 2; ++side) {
        geom_record* ref = source->ref_geom[side];
        if (ref == nullptr)
            continue;
        if (ref->boundary_type == REF_GEOM_SHARED)
            target->ref_geom[side] = ref;
        else
            make_new_ref_geom_with_trf(target, side, ref, nullptr);
    }
    return K_OK;
}

int srf_iso_curve(const geom_record* srf, double x, int index, sec_entity** out) {
    if (out == nullptr)
        return K_INVALID_INPUT;
    *out = nullptr;
    if (srf == nullptr || srf->srf_prim_ptr == nullptr || (index != 0 && index != 1) ||
        !isfinite(x))
        return K_INVALID_INPUT;
    switch (srf->geom_type) {
    case B_SPLSRF: {
        sec_entity* curve = nullptr;
        if (alloc_entity(SEC_ENT_B_SPLINE, &curve) != K_OK || curve == nullptr)
            return K_FAILED;
        const int status =
            bsrf_iso_curve(&srf->srf_prim_ptr->b_splsrf, 1 - index, x, curve, nullptr, 0);
        if (status != K_OK) {
            release_sec_entity(curve);
            return status;
        }
        *out = curve;
        return K_OK;
    }
    case SPLSRF:
        return splsrf_iso_curve_ent(&srf->srf_prim_ptr->splsrf, index, x, out);
    case SPLSRF2DER: {
        const tal_func fn = tal_call(kRgSplsrf2derIsoCurve);
        if (fn == nullptr || fn == tal_call_get_default())
            return SRF_ISO_CURVE_TYPE;
        return reinterpret_cast<rg_splsrf_iso_fn>(fn)(srf, index, x, out);
    }
    case FILLET_SRF:
        if (index != 0)
            return SRF_ISO_CURVE_DIRECTION;
        return fillet_srf_curve_at(srf, x, out) == 1 ? K_OK : K_FAILED;
    case SRF_REV:
        if (index != 0)
            return SRF_ISO_CURVE_DIRECTION;
        return srf_rev_curve_at(srf, out, x) == 1 ? K_OK : K_FAILED;
    case RULED_SRF:
        if (index != 1)
            return SRF_ISO_CURVE_DIRECTION;
        return ruled_srf_end_curve(srf, out, x) == 1 ? static_cast<int>(K_OK)
                                                     : static_cast<int>(SRF_ISO_CURVE_RULED_FAILED);
    case TAB_CYL:
        if (index != 1)
            return SRF_ISO_CURVE_DIRECTION;
        return tab_cyl_curve_at(srf, out, x) == 1 ? K_OK : K_FAILED;
    default:
        return SRF_ISO_CURVE_TYPE;
    }
}

void edge_uv_reproject(edge_record* edge, geom_record* srf) {
    if (edge == nullptr || srf == nullptr || rg_side_of(edge, srf) < 0)
        return;
    int32_t n = 0, side = 0;
    if (edge_points(edge, srf, &n, &side, nullptr) == nullptr || n < 1 || (side != 0 && side != 1))
        return;
    const geom_record* other = rg_other(edge, side);
    if (other == nullptr)
        return;
    if (!cur_fix_is_on(kRgFixSingEnds)) {
        rg_project_run(edge, srf, other, side, 0, n - 1);
        return;
    }
    const double eps = get_new_part_eps();
    double p[2][3], par[2] = {0, 0};
    int idx[2] = {0, 0};
    bool sing[2] = {false, false};
    for (int end = 0; end < 2; ++end)
        sing[end] = rg_other_point(edge, other, side, end == 0 ? 0 : n - 1, p[end]) &&
                    pnt_at_srf_sing(srf, nullptr, p[end], eps, &par[end], &idx[end]) == 1;
    if (sing[0] && !sing[1]) {
        rg_project_run(edge, srf, other, side, n - 1, 0);
    } else if (sing[0] && sing[1]) {
        const int32_t mid = n / 2;
        rg_project_run(edge, srf, other, side, mid, n - 1);
        rg_project_run(edge, srf, other, side, mid, 0);
    } else {
        rg_project_run(edge, srf, other, side, 0, n - 1);
    }
    for (int end = 0; end < 2; ++end) {
        if (!sing[end])
            continue;
        double* uv = &edge->crv_pnt_arr[end == 0 ? 0 : n - 1][2 * side];
        const int k = idx[end];
        uv[k] = par[end];
        // The free coordinate: where the surface leaves the line in the edge's direction.
        double q[3], d1[3];
        if (eval_xyz_edge_on_geom(edge, other, end == 0 ? 0.0 : 1.0, q, d1, nullptr, nullptr) !=
            K_OK)
            continue;
        if (end == 1)
            for (int i = 0; i < 3; ++i)
                d1[i] = -d1[i];
        const double span = srf->envlp[1][1 - k] - srf->envlp[0][1 - k];
        double free = uv[1 - k];
        if (sing_line_param_for_dir(srf, d1, k, par[end], span, &free) == K_OK)
            uv[1 - k] = free;
    }
}

int edge_uv_refit(edge_record* edge, geom_record* srf) {
    if (edge == nullptr || srf == nullptr || rg_side_of(edge, srf) < 0)
        return K_INVALID_INPUT;
    int32_t n = 0, side = 0;
    if (edge_points(edge, srf, &n, &side, nullptr) == nullptr || (side != 0 && side != 1))
        return K_INVALID_INPUT;
    const geom_record* other = rg_other(edge, side);
    if (other == nullptr)
        return K_INVALID_INPUT;
    const double eps = get_new_part_eps();
    for (int32_t i = 0; i < n; ++i) {
        double* uv = &edge->crv_pnt_arr[i][2 * side];
        double p[3], sp[2];
        if (!rg_other_point(edge, other, side, i, p))
            continue;
        if (calc_srf_uv_speeds(srf, uv, sp) != K_OK || sp[0] < eps || sp[1] < eps)
            continue;
        const double keep[2] = {uv[0], uv[1]};
        double w[2] = {uv[0], uv[1]};
        bool ok = xyz_to_uv_w_guess(srf, p, w) == K_OK;
        if (ok) {
            double s[2], q[3];
            ok =
                calc_srf_uv_speeds(srf, w, s) == K_OK && s[0] >= kRgMinSpeed && s[1] >= kRgMinSpeed;
            for (int c = 0; c < 2 && ok; ++c) {
                const double below = srf->envlp[0][c] - w[c], above = w[c] - srf->envlp[1][c];
                ok = !(below > 0.0 && below * s[c] > eps) && !(above > 0.0 && above * s[c] > eps);
            }
            if (ok) {
                const double at[2] = {w[0], w[1]};
                ok = eval_srf(srf, at, q, nullptr, nullptr, nullptr) == K_OK;
                if (ok) {
                    const double d =
                        sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                             (q[2] - p[2]) * (q[2] - p[2]));
                    ok = d <= eps;
                }
            }
        }
        if (!ok) {
            w[0] = keep[0];
            w[1] = keep[1];
            const int status = xyz_to_uv(srf, p, w);
            if (status != K_OK) {
                uv[0] = keep[0];
                uv[1] = keep[1];
                return status;
            }
        }
        uv[0] = w[0];
        uv[1] = w[1];
    }
    return K_OK;
}

void respace_edge_pnts(edge_record* edge, int32_t count) {
    if (edge == nullptr || edge->crv_pnt_arr == nullptr)
        return;
    const int32_t n = xar_count(&edge->crv_pnt_arr);
    if (count != n || n < 2)
        return;
    const geom_record* s0 =
        edge->crv_hdr_geom_ptr[0] != nullptr ? edge->crv_hdr_geom_ptr[0] : edge->ref_geom[0];
    if (s0 == nullptr)
        return;
    std::vector<double> chord(n - 1), sum(n - 1);
    double prev[3];
    for (int32_t i = 0; i < n; ++i) {
        double p[3];
        const double uv[2] = {edge->crv_pnt_arr[i][0], edge->crv_pnt_arr[i][1]};
        if (eval_srf(s0, uv, p, nullptr, nullptr, nullptr) != K_OK)
            return;
        if (i > 0) {
            chord[i - 1] =
                sqrt((p[0] - prev[0]) * (p[0] - prev[0]) + (p[1] - prev[1]) * (p[1] - prev[1]) +
                     (p[2] - prev[2]) * (p[2] - prev[2]));
            sum[i - 1] = chord[i - 1] + (i > 1 ? sum[i - 2] : 0.0);
        }
        memcpy(prev, p, sizeof prev);
    }
    bool uneven = false;
    for (int32_t i = 2; i < n - 1 && !uneven; ++i)
        uneven = chord[i] > kRgUnevenHigh * chord[i - 1] || chord[i] < kRgUnevenLow * chord[i - 1];
    if (!uneven)
        return;
    const int32_t m = n < kRgMaxRespaced ? n : kRgMaxRespaced;
    const double total = sum[n - 2];
    std::vector<double> pts(4 * static_cast<size_t>(m));
    for (int32_t j = 0; j < m; ++j) {
        double t = 0.0;
        if (j == m - 1) {
            t = 1.0;
        } else if (j > 0) {
            const double at = j * total / (m - 1);
            int32_t i = 0;
            while (i < n - 2 && sum[i] < at)
                ++i;
            const double before = i > 0 ? sum[i - 1] : 0.0;
            const double f = chord[i] < kRgShortChord ? 0.5 : (at - before) / chord[i];
            t = (i + f) / (n - 1);
        }
        double uv[4];
        (void)eval_uv_edge_refined(edge, t, uv);
        memcpy(&pts[4 * static_cast<size_t>(j)], uv, sizeof uv);
    }
    xar_resize(&edge->crv_pnt_arr, 0);
    xar_append(&edge->crv_pnt_arr, m, pts.data());
}
