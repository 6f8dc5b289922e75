// Point in contour and in a surface's trimmed domain.
#include <topology/pnt_in_contour.h>

#include "ring_steps.h"

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_simplicity.h>
#include <geometry/srf_type_tests.h>
#include <geometry/srf_uv_speeds.h>
#include <intersect/uv_box_around.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/edge_refined_eval.h>
#include <topology/uv_envelope.h>
#include <topology/vertex_walk.h>

#include <cmath>

namespace {

// The edge parameter at which a contour's later edges are sampled when p lies on the other
// contour: an odd fraction, unlikely to hit a vertex of the other contour.
constexpr double ROBUST_SAMPLE_PARAM = 0.5231;
// A sample whose uv derivative is shorter than this gives no direction.
constexpr double ROBUST_MIN_DERIV = 1e-9;
// Status of edge_uv_extremum that still counts as found.
constexpr int EXTREMUM_STATUS_OK_TOO = 10;

// Solvers of the edges' point searches, reached by their registry names; unbound, each answers
// K_FAILED and its caller keeps its start value.
// (edge, 3D point, in/out t) -> status: the foot of the normal from the point on the edge,
// searched from t, the edge continued along its end tangents.
typedef int (*pic_edge_pnt_param_clamped_fn)(const edge_record* edge, const double pnt[3],
                                             double* t);
// (edge, side, coordinate, value, in/out t) -> status: where the coordinate of the side's uv
// curve reaches the value, searched from t.
typedef int (*pic_edge_newton_param_fn)(const edge_record* edge, int side, int coord, double value,
                                        double* t);
// (edge, side, coordinate, in/out t) -> status: where the coordinate turns, searched from t.
typedef int (*pic_edge_uv_extremum_fn)(const edge_record* edge, int side, int coord, double* t);

template <class F>
F pic_bound(const char* name) {
    const tal_func fn = tal_call(name);
    return fn != tal_call_get_default() ? reinterpret_cast<F>(fn) : nullptr;
}

// The plain crossing rule of segment s -> e against p.
int pic_crosses(const double s[2], const double e[2], const double p[2]) {
    if ((s[1] >= p[1]) != (e[1] < p[1]))
        return 0;
    return (e[0] - s[0]) * (p[1] - s[1]) / (e[1] - s[1]) > p[0] - s[0] ? 1 : 0;
}

bool pic_outside_box(const double box[4], const double p[2]) {
    return box[0] > p[0] || box[2] < p[0] || box[1] > p[1] || box[3] < p[1];
}

// True when the two boxes (umin, vmin, umax, vmax) do not overlap.
bool pic_boxes_miss(const double a[4], const double b[4]) {
    return a[0] > b[2] || a[2] < b[0] || a[1] > b[3] || a[3] < b[1];
}

void pic_box_for(const double p[2], const geom_record* srf, double tol, const double* speeds,
                 double box[4]) {
    double s[2];
    if (speeds != nullptr) {
        s[0] = speeds[0];
        s[1] = speeds[1];
    } else {
        calc_srf_uv_speeds(srf, p, s);
    }
    uv_box_around_pnt(srf, p, get_cur_part_eps() + tol, box, s);
}

// 1 when the true edge crosses v = p.v on the +u side of p between the parameters ts and te of
// the segment s -> e.
int test_refine_seg(const double s[2], const double e[2], const double p[2],
                    const edge_record* edge, int side, double ts, double te) {
    if ((s[1] >= p[1]) != (e[1] < p[1]))
        return 0;
    double t = ((e[1] - p[1]) * ts - (s[1] - p[1]) * te) / (e[1] - s[1]);
    const auto newton = pic_bound<pic_edge_newton_param_fn>("edge_newton_param");
    double tn = t;
    if (newton != nullptr && newton(edge, side, 1, p[1], &tn) == 0 && std::isfinite(tn)) {
        t = tn;
    } else if (get_run_mode() != 0) {
        iqel_printf("test_refine_seg: no convergence.\n");
    }
    double uv[2] = {0.0, 0.0};
    eval_uv_edge_side(edge, t, uv, nullptr, nullptr, side);
    return p[0] < uv[0] ? 1 : 0;
}

} // namespace

extern "C" {

int pnt_in_cntr(const double* p, const contour_record* cntr, const geom_record* srf, int* outer) {
    if (cntr == nullptr) {
        dbg_err_crash("pnt_in_cntr", "NULL pointer");
        return 0;
    }
    int32_t trv = cntr->trv;
    if (trv < -1 || trv > 1)
        err_crash("pnt_in_cntr", "uninitialized contour traversal.");
    if (outer != nullptr) {
        const int32_t sign = trv == 0 ? calc_cntr_trv(cntr, srf, nullptr) : trv;
        *outer = (sign + 1) / 2;
    }
    if (p == nullptr || !std::isfinite(p[0]) || !std::isfinite(p[1]))
        return 0;
    if (trv != 0 && pic_outside_box(&cntr->envlp[0][0], p))
        return 0;
    int in = 0;
    double start[2] = {0.0, 0.0}, prev[2] = {0.0, 0.0};
    bool have_start = false;
    const edge_record* e = cntr->frst_cntr_crv_hdr_ptr;
    const int steps = topo_ring::steps_from(e, srf);
    for (int k = 0; k < steps && e != nullptr; ++k, e = ring_next_edge(e, srf)) {
        int32_t n = 0, side = 0, dir = 1;
        const edge_pnt4* pts = edge_points(e, srf, &n, &side, &dir);
        for (int32_t i = 0; pts != nullptr && i < n; ++i) {
            const edge_pnt4& q = pts[dir == -1 ? n - 1 - i : i];
            const double cur[2] = {q[2 * side], q[2 * side + 1]};
            if (have_start)
                in ^= pic_crosses(prev, cur, p);
            else {
                start[0] = cur[0];
                start[1] = cur[1];
                have_start = true;
            }
            prev[0] = cur[0];
            prev[1] = cur[1];
        }
    }
    if (have_start)
        in ^= pic_crosses(prev, start, p);
    return in;
}

int pnt_in_srf_cntrs(const double p[2], const geom_record* srf) {
    if (p == nullptr || srf == nullptr) {
        dbg_err_crash("pnt_in_srf_cntrs", "NULL pointer");
        return 0;
    }
    if (pnt_out_of_envlp(&srf->envlp[0][0], p))
        return 0;
    int outer_count = srf->boundary_type == K_REVERSED ? 1 : 0;
    int inner_count = 0;
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        int outer = 0;
        if (pnt_in_cntr(p, c, srf, &outer)) {
            if (outer)
                ++outer_count;
            else
                ++inner_count;
        }
    }
    return outer_count > inner_count ? 1 : 0;
}

int pnt_in_on_cntr(const double p[2], const contour_record* cntr, const geom_record* srf,
                   double tol, const double* box, edge_record** edge, double* param, int fix) {
    if (fix == -1)
        fix = cur_fix_is_on(FIX_SEG_RECT_NEW);
    if (edge != nullptr)
        *edge = nullptr;
    if (p == nullptr || cntr == nullptr || srf == nullptr) {
        dbg_err_crash("pnt_in_on_cntr", "NULL pointer");
        return 0;
    }
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
        return 0;
    double own_box[4];
    if (box == nullptr) {
        pic_box_for(p, srf, tol, nullptr, own_box);
        box = own_box;
    }
    if (cntr->trv != 0 && pic_boxes_miss(&cntr->envlp[0][0], box))
        return 0;
    const edge_record* first = cntr->frst_cntr_crv_hdr_ptr;
    // A broken ring bounds nothing.
    if (first == nullptr || !cntr_is_closed_ring(first, srf))
        return 0;
    const auto band_class = [box](const double v) {
        return box[1] > v ? -1 : (box[3] < v ? 1 : 0);
    };
    const auto seg_meets_box = [fix, box](const double s[2], const double e[2]) {
        return fix ? seg_x_rect_new(s, e, box) : seg_x_rect(s, e, box);
    };

    int in = 0;
    double start[2] = {0.0, 0.0}, prev[2] = {0.0, 0.0};
    bool have_start = false;
    const edge_record* e = first;
    const int steps = topo_ring::steps_from(first, srf);
    for (int k = 0; k < steps && e != nullptr; ++k, e = ring_next_edge(e, srf)) {
        int32_t n = 0, side = 0, dir = 1;
        const edge_pnt4* pts = edge_points(e, srf, &n, &side, &dir);
        for (int32_t i = 0; pts != nullptr && i < n; ++i) {
            const edge_pnt4& q = pts[dir == -1 ? n - 1 - i : i];
            const double cur[2] = {q[2 * side], q[2 * side + 1]};
            if (!have_start) {
                start[0] = prev[0] = cur[0];
                start[1] = prev[1] = cur[1];
                have_start = true;
                continue;
            }
            const int cs = band_class(prev[1]), ce = band_class(cur[1]);
            if (cs == ce && cs != 0) {
                // Both ends on one side of the band: no crossing.
            } else if (i == 0 || !seg_meets_box(prev, cur)) {
                // Between two edges, or away from the point: the polyline is close enough.
                in ^= pic_crosses(prev, cur, p);
            } else {
                const double step = 1.0 / (n - 1);
                const double t0 = dir == -1 ? (n - i) * step : (i - 1) * step;
                const double t1 = dir == -1 ? (n - 1 - i) * step : i * step;
                double t = 0.5 * (t0 + t1), dist = HUGE_VAL;
                if (srf_pnt_to_edge_param(srf, e, p, t, &t, &dist) != 0 && get_run_mode() != 0)
                    iqel_printf("pnt_in_on_cntr: could not refine close point.\n");
                if (param != nullptr)
                    *param = t;
                if (tol > dist) {
                    if (edge != nullptr)
                        *edge = const_cast<edge_record*>(e);
                    return -1;
                }
                double d0[2] = {0.0, 0.0}, d1[2] = {0.0, 0.0}, uv[2];
                eval_uv_edge_side(e, t0, uv, d0, nullptr, side);
                eval_uv_edge_side(e, t1, uv, d1, nullptr, side);
                const double E = d0[1], F = d1[1];
                bool split = false;
                if ((E < 0.0 && 0.0 <= F) || (F < 0.0 && 0.0 <= E)) {
                    double ts = (F * t0 - E * t1) / (F - E);
                    const auto extremum = pic_bound<pic_edge_uv_extremum_fn>("edge_uv_extremum");
                    const int status = extremum != nullptr ? extremum(e, side, 1, &ts) : K_FAILED;
                    if ((status != 0 && status != EXTREMUM_STATUS_OK_TOO) || !(ts >= 0.0) ||
                        !(ts <= 1.0)) {
                        if (get_run_mode() != 0)
                            iqel_printf("pnt_in_on_cntr: could not refine extremum.\n");
                    } else {
                        double x[2] = {0.0, 0.0};
                        eval_uv_edge_side(e, ts, x, nullptr, nullptr, side);
                        in ^= test_refine_seg(prev, x, p, e, side, t0, ts);
                        in ^= test_refine_seg(x, cur, p, e, side, ts, t1);
                        split = true;
                    }
                }
                if (!split)
                    in ^= test_refine_seg(prev, cur, p, e, side, t0, t1);
            }
            prev[0] = cur[0];
            prev[1] = cur[1];
        }
    }
    if (have_start)
        in ^= pic_crosses(prev, start, p);
    return in;
}

int pnt_in_on_cntr_tol(const double p[2], const contour_record* cntr, const geom_record* srf,
                       double tol, const double* speeds) {
    if (p == nullptr || srf == nullptr) {
        dbg_err_crash("pnt_in_on_cntr_tol", "NULL pointer");
        return 0;
    }
    double box[4];
    pic_box_for(p, srf, tol, speeds, box);
    return pnt_in_on_cntr(p, cntr, srf, tol, box, nullptr, nullptr, -1);
}

int pnt_in_srf_domain_low(const double p[2], const geom_record* srf, double tol, edge_record** edge,
                          double* param) {
    if (edge != nullptr)
        *edge = nullptr;
    if (p == nullptr || srf == nullptr) {
        dbg_err_crash("pnt_in_srf_domain_low", "NULL pointer");
        return 0;
    }
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
        return 0;
    double box[4];
    pic_box_for(p, srf, tol, nullptr, box);
    const bool reversed = srf->boundary_type == K_REVERSED;
    if (pic_boxes_miss(&srf->envlp[0][0], box))
        return reversed && cur_fix_is_on(FIX_REVERSED_OUT_OF_BOX) ? 1 : 0;
    if (srf->boundary_type == K_UNBOUNDED_DOMAIN)
        return 1;
    const int fix = cur_fix_is_on(FIX_SEG_RECT_NEW);
    int sum = 0;
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        const int in = pnt_in_on_cntr(p, c, srf, tol, box, edge, param, fix);
        if (in == -1)
            return -1;
        sum += in;
    }
    if (reversed)
        ++sum;
    return sum % 2;
}

int pnt_in_srf_domain(const double p[2], const geom_record* srf, double tol) {
    return pnt_in_srf_domain_low(p, srf, tol, nullptr, nullptr);
}

int pnt_in_srf_domain_bnd(const double p[2], const geom_record* srf, double tol, int count_flag) {
    const int c = pnt_in_srf_domain_low(p, srf, tol, nullptr, nullptr);
    if (c == -1 || srf == nullptr)
        return c;
    if (srf->boundary_type == K_EXTENDED)
        return 1 - c;
    if (srf->boundary_type == K_OPEN_BOUNDARY) {
        const contour_record* first = srf->frst_cntr_ptr;
        if ((first != nullptr && first->trv != -1) ||
            (first != nullptr && first->next_cntr_ptr != nullptr && count_flag > 0))
            return c;
        return 1 - c;
    }
    return c;
}

int pnt_in_cntr_robust(const contour_record* a, const contour_record* b, const geom_record* srf,
                       const double p[2], const double* speeds, const double* box, int fix,
                       double tol) {
    if (a == nullptr || b == nullptr || srf == nullptr || p == nullptr) {
        dbg_err_crash("pnt_in_cntr_robust", "NULL pointer");
        return -1;
    }
    int in = box != nullptr ? pnt_in_on_cntr(p, b, srf, tol, box, nullptr, nullptr, fix)
                            : pnt_in_on_cntr_tol(p, b, srf, tol, speeds);
    const edge_record* first = a->frst_cntr_crv_hdr_ptr;
    const int steps = topo_ring::steps_from(first, srf);
    const edge_record* e = first;
    for (int k = 1; in == -1; ++k) {
        e = ring_next_edge(e, srf);
        if (k >= steps || e == nullptr || e == first)
            return -1;
        double uv[2], d1[2];
        if (eval_uv_edge_on_srf_dir(e, srf, ROBUST_SAMPLE_PARAM, uv, d1, nullptr, nullptr) != 0)
            continue;
        if (std::hypot(d1[0], d1[1]) < ROBUST_MIN_DERIV)
            continue;
        in = pnt_in_on_cntr_tol(uv, b, srf, tol, nullptr);
    }
    return in;
}

int srf_pnt_to_edge_param(const geom_record* srf, const edge_record* edge, const double p[2],
                          double guess, double* param, double* dist) {
    if (srf == nullptr || edge == nullptr || p == nullptr) {
        dbg_err_crash("srf_pnt_to_edge_param", "NULL pointer");
        return K_INVALID_INPUT;
    }
    double x[3] = {0.0, 0.0, 0.0};
    eval_srf(srf, p, x, nullptr, nullptr, nullptr);
    double t = guess;
    const auto search = pic_bound<pic_edge_pnt_param_clamped_fn>("edge_pnt_param_clamped");
    int status = search != nullptr ? search(edge, x, &t) : K_FAILED;
    if (status != 0 || !std::isfinite(t))
        t = guess;
    if (status == 0 && !std::isfinite(t))
        status = K_FAILED;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    if (param != nullptr)
        *param = t;
    if (dist != nullptr) {
        double c[3] = {0.0, 0.0, 0.0};
        eval_xyz_edge(edge, t, c, nullptr, nullptr, nullptr);
        double d = std::sqrt((x[0] - c[0]) * (x[0] - c[0]) + (x[1] - c[1]) * (x[1] - c[1]) +
                             (x[2] - c[2]) * (x[2] - c[2]));
        if (d < get_cur_part_eps()) {
            // Closer than the accuracy: measure against the edge refined onto its surfaces.
            double uv4[4] = {0.0, 0.0, 0.0, 0.0};
            const int side = edge_eval_side(edge);
            const geom_record* s = edge->crv_hdr_geom_ptr[side];
            if (eval_uv_edge_refined(const_cast<edge_record*>(edge), t, uv4) == 0 && s != nullptr &&
                eval_srf(s, uv4 + 2 * side, c, nullptr, nullptr, nullptr) == 0)
                d = std::sqrt((x[0] - c[0]) * (x[0] - c[0]) + (x[1] - c[1]) * (x[1] - c[1]) +
                              (x[2] - c[2]) * (x[2] - c[2]));
        }
        *dist = d;
    }
    return status;
}

int srf_pair_eval_side(const geom_record* srf0, const geom_record* srf1) {
    if (srf0 == nullptr)
        return 1;
    if (srf1 == nullptr)
        return 0;
    return srf_simplicity_rank(srf0) < srf_simplicity_rank(srf1) ? 1 : 0;
}

int edge_eval_side(const edge_record* edge) {
    if (edge == nullptr) {
        dbg_err_crash("edge_eval_side", "NULL pointer");
        return 0;
    }
    return srf_pair_eval_side(edge->crv_hdr_geom_ptr[0], edge->crv_hdr_geom_ptr[1]);
}

int vertex_eval_srf(const edge_record* edge, int end, geom_record** srf, edge_record** edge_out,
                    double* param) {
    edge_record* edges[VERTEX_EVAL_CAPACITY];
    int32_t dirs[VERTEX_EVAL_CAPACITY];
    geom_record* srfs[VERTEX_EVAL_CAPACITY];
    const int count = around_vertex(edge, end, VERTEX_EVAL_CAPACITY, edges, dirs, srfs, nullptr);
    int best = -1;
    for (int k = 0; k < count; ++k) {
        const geom_record* s = srfs[k];
        if (s == nullptr || s->boundary_type == K_INVISIBLE)
            continue;
        if (best < 0 || srf_simplicity_rank(s) > srf_simplicity_rank(srfs[best]) ||
            (srf_simplicity_rank(s) == srf_simplicity_rank(srfs[best]) &&
             s->geom_id < srfs[best]->geom_id))
            best = k;
    }
    if (best < 0)
        return K_NONE_FOUND;
    if (srf != nullptr)
        *srf = srfs[best];
    if (edge_out != nullptr)
        *edge_out = edges[best];
    if (param != nullptr)
        *param = dirs[best] ? 1.0 : 0.0;
    return 0;
}

} // extern "C"
