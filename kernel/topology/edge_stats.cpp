// Edge statistics and validity (topology/edge_stats.h).
#include <topology/edge_stats.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/edge_refined_eval.h>
#include <topology/edge_retess.h>
#include <topology/edge_types.h>

namespace {

constexpr int32_t estat_no_surface_kind = 2;
constexpr double estat_far = 1e6;
constexpr double estat_refine_tol_share = 1e-5;
constexpr double estat_mid_gap_limit = 1.000000001;

// Whether an edge is tangent or one along which a fillet was built belongs to the edge tangency
// family, reached by these names (edge) -> int; unbound: no.
typedef int (*estat_edge_test_fn)(const edge_record* edge);

int estat_bound_test(const char* name, const edge_record* edge) {
    const tal_func fn = tal_call(name);
    if (fn == tal_call_get_default())
        return 0;
    return reinterpret_cast<estat_edge_test_fn>(fn)(edge);
}

double estat_dist(const double a[3], const double b[3]) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(dot(d, d));
}

void estat_srf_pnt(const geom_record* srf, const double uv[2], double out[3]) {
    if (eval_srf(srf, uv, out, nullptr, nullptr, nullptr) != K_OK)
        out[0] = out[1] = out[2] = estat_far;
}

void estat_edge_pnt(const edge_record* edge, int i, int n, double out[3]) {
    eval_xyz_edge(edge, n > 1 ? static_cast<double>(i) / (n - 1) : 0.0, out, nullptr, nullptr,
                  nullptr);
}

void estat_keep_max(double* slot, double v) {
    if (v > *slot)
        *slot = v;
}

// The point R of the intersection of the two surfaces near the uv pair, by one step of the
// numeric intersection from the pair along its derivative. 1 refined, 0 failed, -1 when the
// intersection step is not available.
int estat_refine(edge_record* edge, const double uv[4], const double duv[4], double eps,
                 double out[3]) {
    const tal_func set_fn = tal_call(NINT_SRV_SET_FCN_STD);
    const tal_func step_fn = tal_call(NINT_SRV_PNT_STATUS_STEP);
    if (set_fn == tal_call_get_default() || step_fn == tal_call_get_default())
        return -1;
    const geom_record* s0 = edge->crv_hdr_geom_ptr[0];
    const geom_record* s1 = edge->crv_hdr_geom_ptr[1];
    if (reinterpret_cast<nint_set_fcn_std_fn>(set_fn)(s0, s1, eps * estat_refine_tol_share) != 0)
        return 0;
    int status = edge_type_to_ref_flag(edge->type);
    if (edge->type == UNINIT_EDGE && estat_bound_test("is_tangent_edge", edge))
        status = edge_type_to_ref_flag(TANGENT_EDGE);
    double work[4];
    std::memcpy(work, uv, sizeof work);
    if (reinterpret_cast<nint_pnt_status_step_fn>(step_fn)(0, work, duv, &status) != 0)
        return 0;
    if (eval_srf(s0, work, out, nullptr, nullptr, nullptr) != K_OK)
        return 0;
    return 1;
}

} // namespace

extern "C" {

void calc_edge_stats(edge_record* edge, double eps, edge_stats* st) {
    if (st == nullptr)
        return;
    std::memset(st, 0, sizeof *st);
    st->spacing_ratio = 1.0;
    if (edge == nullptr || !(eps > 0.0))
        return;
    const int32_t n = xar_count(&edge->crv_pnt_arr);
    st->crv_id = edge->crv_id;
    st->n_pnts = n;
    const geom_record* s0 = edge->crv_hdr_geom_ptr[0];
    const geom_record* s1 = edge->crv_hdr_geom_ptr[1];
    double prev_len = -1.0;
    auto spacing = [&](int i, const double a[3], const double b[3]) {
        const double len = estat_dist(a, b);
        if (i >= 1) {
            if (prev_len > 0.0 && len > 0.0)
                estat_keep_max(&st->spacing_ratio, std::fmax(prev_len / len, len / prev_len));
            else
                dbg_err_crash("calc_edge_stats", "Edge id=%d has coinciding points", edge->crv_id);
        }
        prev_len = len;
    };
    if (s0 == nullptr || s1 == nullptr) {
        st->kind = estat_no_surface_kind;
        double a[3], b[3];
        if (n >= 2)
            estat_edge_pnt(edge, 0, n, a);
        for (int i = 0; i + 1 < n; ++i) {
            estat_edge_pnt(edge, i + 1, n, b);
            spacing(i, a, b);
            std::memcpy(a, b, sizeof a);
        }
        return;
    }
    const bool tangent = edge->type == TANGENT_EDGE || estat_bound_test("is_tangent_edge", edge) ||
                         estat_bound_test("edge_is_fillet_edge", edge);
    st->kind = tangent ? TANGENT_EDGE : edge->type;
    for (int i = 0; i < n; ++i) {
        double p0[3], p1[3];
        estat_srf_pnt(s0, edge->crv_pnt_arr[i], p0);
        estat_srf_pnt(s1, edge->crv_pnt_arr[i] + 2, p1);
        const double gap = estat_dist(p0, p1) / eps;
        estat_keep_max(i == 0 || i == n - 1 ? &st->end_pnt_gap : &st->int_pnt_gap, gap);
    }
    if (n < 2)
        return;
    const bool sharp = edge_is_refinable(edge) != 0;
    double a[3], b[3];
    estat_edge_pnt(edge, 0, n, a);
    for (int i = 0; i + 1 < n; ++i) {
        estat_edge_pnt(edge, i + 1, n, b);
        spacing(i, a, b);
        const double tm = (i + 0.5) / (n - 1);
        double uv[4], duv[4];
        eval_uv_edge(edge, tm, uv, duv, nullptr);
        double q0[3], q1[3], m[3], r[3];
        estat_srf_pnt(s0, uv, q0);
        estat_srf_pnt(s1, uv + 2, q1);
        for (int k = 0; k < 3; ++k)
            m[k] = 0.5 * (q0[k] + q1[k]);
        std::memcpy(r, m, sizeof r);
        if (sharp) {
            // Without the numeric intersection step the midpoint stands.
            if (estat_refine(edge, uv, duv, eps, r) == 0)
                r[0] = r[1] = r[2] = estat_far;
        }
        const double mid_gap = estat_dist(q0, q1) / eps;
        const double spread = std::fmax(estat_dist(q0, r), estat_dist(q1, r)) / eps;
        double chord[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double len = std::sqrt(dot(chord, chord));
        double sag;
        const double ra[3] = {r[0] - a[0], r[1] - a[1], r[2] - a[2]};
        if (len > 0.0) {
            for (double& c : chord)
                c /= len;
            double x[3];
            cross(ra, chord, x);
            sag = std::sqrt(dot(x, x)) / eps;
        } else {
            sag = std::sqrt(dot(ra, ra)) / eps;
        }
        const bool end = i == 0 || i == n - 2;
        estat_keep_max(end ? &st->end_mid_gap : &st->int_mid_gap, mid_gap);
        estat_keep_max(end ? &st->end_mid_spread : &st->int_mid_spread, spread);
        estat_keep_max(end ? &st->end_sag : &st->int_sag, sag);
        std::memcpy(a, b, sizeof a);
    }
}

int one_edge_bad_stats(edge_record* edge, double values[9]) {
    const double eps = get_new_part_eps();
    if (edge == nullptr ||
        (edge->crv_hdr_geom_ptr[0] == nullptr && edge->crv_hdr_geom_ptr[1] == nullptr))
        return 0;
    if (values != nullptr)
        for (int k = 0; k < 9; ++k)
            values[k] = 0.0;
    edge_stats st;
    calc_edge_stats(edge, eps, &st);
    double v[9] = {st.spacing_ratio, 0, 0, 0, 0, 0, 0, 0, 0};
    if (st.kind != estat_no_surface_kind) {
        v[1] = st.end_sag;
        v[2] = st.end_mid_spread;
        v[3] = st.end_pnt_gap;
        v[4] = st.end_mid_gap;
        v[5] = st.int_sag;
        v[6] = st.int_mid_spread;
        v[7] = st.int_pnt_gap;
        v[8] = st.int_mid_gap;
    }
    if (values != nullptr)
        std::memcpy(values, v, sizeof v);
    if (v[0] > EDGE_STATS_RATIO_LIMIT)
        return 1;
    if (st.kind == estat_no_surface_kind)
        return 0;
    if (v[1] > EDGE_STATS_SAG_LIMIT || v[5] > EDGE_STATS_SAG_LIMIT)
        return 1;
    for (int k : {2, 3, 4, 6, 7, 8})
        if (v[k] > EDGE_STATS_GAP_LIMIT)
            return 1;
    return 0;
}

int edge_bad_stats_flags(edge_record* edge, int* ratio, int* sag, int* gap) {
    double v[9];
    const int bad = one_edge_bad_stats(edge, v);
    int r = 0, s = 0, g = 0;
    if (bad) {
        r = v[0] > EDGE_STATS_RATIO_LIMIT;
        s = v[1] > EDGE_STATS_SAG_LIMIT || v[5] > EDGE_STATS_SAG_LIMIT;
        for (int k : {2, 3, 4, 6, 7, 8})
            g = g || v[k] > EDGE_STATS_GAP_LIMIT;
    }
    if (ratio != nullptr)
        *ratio = r;
    if (sag != nullptr)
        *sag = s;
    if (gap != nullptr)
        *gap = g;
    return bad;
}

int edge_is_bad_ratio(edge_record* edge) {
    double v[9];
    return one_edge_bad_stats(edge, v) && v[0] > EDGE_STATS_RATIO_LIMIT ? 1 : 0;
}

int edge_has_large_sag(edge_record* edge) {
    double v[9];
    return one_edge_bad_stats(edge, v) &&
                   (v[1] > EDGE_STATS_SAG_LIMIT || v[5] > EDGE_STATS_SAG_LIMIT)
               ? 1
               : 0;
}

int edge_is_bad_at(edge_record* edge, double limit) {
    double v[9];
    if (!one_edge_bad_stats(edge, v))
        return 0;
    for (int k : {2, 3, 4, 6, 7, 8})
        if (v[k] > limit)
            return 1;
    return 0;
}

int edge_is_bad(edge_record* edge) {
    return edge_is_bad_at(edge, 1.0);
}

int edge_mid_gap_status(const edge_record* edge, double* max_gap) {
    const double eps = get_new_part_eps();
    double worst = 0.0;
    if (edge != nullptr && edge->crv_hdr_geom_ptr[0] != nullptr &&
        edge->crv_hdr_geom_ptr[1] != nullptr && eps > 0.0) {
        const int32_t n = xar_count(&edge->crv_pnt_arr);
        for (int i = 0; i + 1 < n; ++i) {
            double uv[4], q0[3], q1[3];
            eval_uv_edge(edge, (i + 0.5) / (n - 1), uv, nullptr, nullptr);
            estat_srf_pnt(edge->crv_hdr_geom_ptr[0], uv, q0);
            estat_srf_pnt(edge->crv_hdr_geom_ptr[1], uv + 2, q1);
            estat_keep_max(&worst, estat_dist(q0, q1) / eps);
        }
    }
    if (max_gap != nullptr)
        *max_gap = worst;
    return worst > estat_mid_gap_limit ? EDGE_MID_GAP_TOO_BIG : 0;
}

} // extern "C"
