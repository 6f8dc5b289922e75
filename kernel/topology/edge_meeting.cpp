// How the two surfaces of an edge meet along it and at its ends.
#include <topology/edge_meeting.h>

#include <topology/brep_model.h>
#include <topology/edge_refined_eval.h>
#include <topology/edge_types.h>
#include <topology/vertex_walk.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>

namespace {

constexpr double EMEET_PI = 3.14159265358979323846;
constexpr double EMEET_H_FIX = 0.02617993877991494; // 1.5 degrees
constexpr double EMEET_H_OLD = 0.17453292519943295; // 10 degrees
constexpr int EMEET_TANGENT_START_STATUS = 3;

bool emeet_two_sided(const edge_record* e) {
    return e->crv_hdr_geom_ptr[0] != nullptr && e->crv_hdr_geom_ptr[1] != nullptr;
}

int32_t emeet_count(const edge_record* e) {
    return e->crv_pnt_arr != nullptr ? xar_count(&e->crv_pnt_arr) : 0;
}

// The unit normals of both surfaces at the edge's uv pair at t (side-0 derivatives too when asked).
int emeet_normals(const edge_record* e, const double uv[4], double n0[3], double n1[3],
                  double* der0) {
    if (eval_srf(e->crv_hdr_geom_ptr[0], uv, nullptr, der0, nullptr, n0) != K_OK)
        return K_FAILED;
    if (eval_srf(e->crv_hdr_geom_ptr[1], uv + 2, nullptr, nullptr, nullptr, n1) != K_OK)
        return K_FAILED;
    return K_OK;
}

// The direction of the edge at its end, oriented along the edge (increasing t): the unit cross
// product of the normals when the edge is two-sided and that product is long enough, else the
// edge's unit tangent. False when nothing can be evaluated.
bool emeet_end_dir(const edge_record* e, int end, double dir[3]) {
    if (emeet_count(e) < 2)
        return false;
    const double t = end == 1 ? 1.0 : 0.0;
    double pnt[3], d1[3], unit_tan[3] = {0, 0, 0};
    eval_xyz_edge(e, t, pnt, d1, nullptr, unit_tan);
    if (emeet_two_sided(e)) {
        double uv[4], n0[3], n1[3];
        eval_uv_edge(e, t, uv, nullptr, nullptr);
        if (emeet_normals(e, uv, n0, n1, nullptr) == K_OK) {
            double c[3];
            cross(n0, n1, c);
            const double len = vector_length(c);
            if (len >= EDGE_TURN_TANGENT_LIMIT) {
                const double sign = dot(c, unit_tan) < 0 ? -1.0 : 1.0;
                for (int i = 0; i < 3; ++i)
                    dir[i] = sign * c[i] / len;
                return true;
            }
        }
    }
    for (int i = 0; i < 3; ++i)
        dir[i] = unit_tan[i];
    return vector_length(dir) > 0;
}

// The side's surface pair of an edge for the numeric intersection.
int emeet_nint_setup(const geom_record* a, const geom_record* b, double tol) {
    const tal_func fn = tal_call(NINT_SRV_SET_FCN_STD);
    if (fn == tal_call_get_default())
        return K_FAILED;
    return reinterpret_cast<nint_set_fcn_std_fn>(fn)(a, b, tol);
}

int emeet_orient_class(const edge_record* edge) {
    const tal_func fn = tal_call(EDGE_SRV_ORIENT_CLASS);
    if (fn != tal_call_get_default())
        return reinterpret_cast<edge_meet_question_fn>(fn)(edge);
    // Unbound: a missing surface is class -1, anything else a crease.
    return emeet_two_sided(edge) ? 1 : -1;
}

int emeet_is_tangent_edge(const edge_record* edge) {
    const tal_func fn = tal_call(EDGE_MEET_IS_TANGENT);
    if (fn != tal_call_get_default())
        return reinterpret_cast<edge_meet_question_fn>(fn)(edge);
    return 0;
}

bool emeet_valid_end(int end) {
    return end == 0 || end == 1;
}

} // namespace

double edge_end_angle(const edge_record* edge, int end, const edge_record* other, int other_end) {
    if (edge == nullptr || other == nullptr || !emeet_valid_end(end) || !emeet_valid_end(other_end))
        return -1.0;
    double a[3], b[3];
    if (!emeet_end_dir(edge, end, a) || !emeet_end_dir(other, other_end, b))
        return -1.0;
    // Leaving the edge through its end; entering the other edge from its end.
    const double sa = end == 1 ? 1.0 : -1.0;
    const double sb = other_end == 0 ? 1.0 : -1.0;
    const double c = std::fmax(-1.0, std::fmin(1.0, sa * sb * dot(a, b)));
    return std::acos(c);
}

int edge_normal_turn_low(const edge_record* edge, double t) {
    if (edge == nullptr || !std::isfinite(t) || !emeet_two_sided(edge) || emeet_count(edge) < 2)
        return EDGE_TURN_UNDECIDED;
    const geom_record* s0 = edge->crv_hdr_geom_ptr[0];
    int32_t count = 0, side = 0, dir = 0;
    if (edge_points(edge, s0, &count, &side, &dir) == nullptr)
        return EDGE_TURN_UNDECIDED;
    const double sign = dir < 0 ? -1.0 : 1.0;
    double uv[4], duv[4];
    eval_uv_edge(edge, t, uv, duv, nullptr);
    double der0[6], n0[3], n1[3];
    if (emeet_normals(edge, uv, n0, n1, der0) != K_OK)
        return EDGE_TURN_UNDECIDED;
    double tan[3];
    for (int i = 0; i < 3; ++i)
        tan[i] = duv[0] * der0[i] + duv[1] * der0[3 + i];
    const double len = vector_length(tan);
    if (!(len > 0))
        return EDGE_TURN_UNDECIDED;
    double a[3], b[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = sign * tan[i] / len; // S0's contour direction along the edge
        b[i] = -a[i];               // S1's
    }
    double an0[3], bn1[3];
    cross(a, n0, an0);
    cross(b, n1, bn1);
    const double c1 = dot(an0, n1);
    const double c2 = dot(bn1, n0);
    if (std::fabs(c1) < EDGE_TURN_TANGENT_LIMIT || std::fabs(c2) < EDGE_TURN_TANGENT_LIMIT)
        return EDGE_TURN_UNDECIDED;
    if ((c1 < 0) != (c2 < 0))
        err_syserr("cnvx_edge", " Invalid topology");
    // Outer loops run clockwise about the outward normal, so walking S0's loop along A the face
    // lies on the right: A x N0 points away from S0's face, and N1 leans the same way exactly
    // when the material angle is below 180 degrees (a convex crease: a box edge).
    return c1 > 0 ? EDGE_TURN_CONCAVE : EDGE_TURN_CONVEX;
}

int edge_normal_turn(const edge_record* edge) {
    return edge_normal_turn_low(edge, 0.5);
}

int edge_ends_tangent(const edge_record* e1, int end1, const edge_record* e2, int end2) {
    if (e1 == nullptr || e2 == nullptr || !emeet_valid_end(end1) || !emeet_valid_end(end2))
        return 0;
    const double h = cur_fix_is_on(FIX_EDGE_TANGENT_1_5_DEG) ? EMEET_H_FIX : EMEET_H_OLD;
    const bool eps_fix = cur_fix_is_on(FIX_EDGE_TANGENT_UV_DOT_EPS) != 0;
    if (cur_fix_is_on(FIX_EDGE_TANGENT_UV_DOT) || eps_fix) {
        // The cosine of the turn from the refined directions of both edges; without the refined
        // directions' family, from the directions the turn angle uses.
        double c = 0;
        const tal_func fn = tal_call(EDGE_MEET_UV_DIR_DOT);
        if (fn != tal_call_get_default()) {
            c = reinterpret_cast<edge_meet_uv_dir_dot_fn>(fn)(e1, end1, e2, end2);
        } else {
            const double a = edge_end_angle(e1, end1, e2, end2);
            if (a < 0)
                return 0;
            c = std::cos(a);
        }
        const double k = std::cos(h) + (eps_fix ? 1e-9 : 0.0);
        if (c < -k)
            return -1;
        return c > k ? 1 : 0;
    }
    const double a = edge_end_angle(e1, end1, e2, end2);
    if (a < 0)
        return 0;
    if (a > EMEET_PI - h)
        return -1;
    return a < h ? 1 : 0;
}

int vertex_tangent_edges(const edge_record* edge, int end, edge_record** out_edge, int* out_end,
                         int need_crease, int need_tangent_nbrs) {
    if (edge == nullptr)
        return 1;
    if (!emeet_valid_end(end))
        return 0;
    edge_record* fan[VERTEX_FAN_CAPACITY] = {};
    int32_t dirs[VERTEX_FAN_CAPACITY] = {};
    geom_record* srfs[VERTEX_FAN_CAPACITY] = {};
    int open = 0;
    const int n = around_vertex(edge, end, VERTEX_FAN_CAPACITY, fan, dirs, srfs, &open);
    if (n <= 1 || open)
        return 0;
    int count = 0;
    for (int k = 1; k < n; ++k) {
        edge_record* e = fan[k];
        if (e == nullptr || e == edge)
            continue;
        // The ring of srfs[k] leads from e to the next fan edge at the vertex: there e ends in
        // that surface's traversal, at its last point when it runs +1 on it.
        const int e_end = dirs[k] ? 1 : 0;
        if (edge_ends_tangent(edge, end, e, e_end) == 1) {
            if (need_crease && edge_normal_turn_low(e, e_end ? 1.0 : 0.0) == EDGE_TURN_UNDECIDED)
                continue;
            ++count;
            if (out_edge != nullptr)
                *out_edge = e;
            if (out_end != nullptr)
                *out_end = 1 - e_end;
        } else if (need_tangent_nbrs && !emeet_is_tangent_edge(e)) {
            return 0;
        }
    }
    return count;
}

int edge_tangent_refinable(edge_record* edge, int include_ends) {
    if (edge == nullptr || !emeet_two_sided(edge))
        return -1;
    const int32_t n = emeet_count(edge);
    if (n < 2)
        return -1;
    const double eps = get_new_part_eps();
    const geom_record* s0 = edge->crv_hdr_geom_ptr[0];
    const geom_record* s1 = edge->crv_hdr_geom_ptr[1];
    emeet_nint_setup(s0, s1, eps);
    const int32_t first = include_ends ? 0 : 1;
    const int32_t last = include_ends ? n - 1 : n - 2;
    for (int32_t i = first; i <= last; ++i) {
        const double* p = edge->crv_pnt_arr[i];
        double n0[3], n1[3];
        if (emeet_normals(edge, p, n0, n1, nullptr) != K_OK)
            return -1;
        if (dot(n0, n1) < EDGE_TANGENT_NORMAL_COS)
            return -1;
    }
    const tal_func step = tal_call(NINT_SRV_PNT_STATUS_STEP);
    const int32_t i_first = include_ends ? 0 : 1;
    const int32_t i_last = include_ends ? 2 * n - 2 : 2 * n - 3;
    for (int32_t i = i_first; i <= i_last; ++i) {
        const double t = i * 0.5 / (n - 1);
        double uv[4], duv[4], p[3], q[3];
        eval_uv_edge(edge, t, uv, duv, nullptr);
        if (eval_srf(s0, uv, p, nullptr, nullptr, nullptr) != K_OK)
            return 0;
        if (step == tal_call_get_default())
            return 0; // no intersection step: nothing can be refined
        int status = EMEET_TANGENT_START_STATUS;
        if (reinterpret_cast<nint_pnt_status_step_fn>(step)(0, uv, duv, &status) != 0)
            return 0;
        if (eval_srf(s0, uv, q, nullptr, nullptr, nullptr) != K_OK)
            return 0;
        const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
        const double dq = dot(d, d);
        if (i % 2 == 0 && dq > eps * eps)
            return 0;
        if (dq > 10 * eps * eps)
            return 0;
    }
    return 1;
}

int edge_tangency_check(edge_record* edge, int include_ends) {
    if (edge == nullptr)
        return 0;
    const int cls = emeet_orient_class(edge);
    if (cls == -1 || cls == 0)
        return 0;
    if (cls == 1)
        return -1;
    return edge_tangent_refinable(edge, include_ends);
}

int edge_pnt_refine_srfs(geom_record* const srfs[2], double uv[4], int32_t edge_type,
                         const edge_record* edge, double t) {
    if (srfs == nullptr || srfs[0] == nullptr || srfs[1] == nullptr || uv == nullptr)
        return 0;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(uv[i]))
            return 0;
    const double eps = get_new_part_eps();
    emeet_nint_setup(srfs[0], srfs[1], 0.1 * eps);
    double p0[3], p1[3], n0[3], n1[3];
    if (eval_srf(srfs[0], uv, p0, nullptr, nullptr, n0) != K_OK ||
        eval_srf(srfs[1], uv + 2, p1, nullptr, nullptr, n1) != K_OK)
        return 0;
    double m[3];
    for (int i = 0; i < 3; ++i)
        m[i] = 0.5 * (p0[i] + p1[i]);
    int status = 0;
    bool set_dir = false;
    if (edge_type == TANGENT_EDGE) {
        status = EMEET_TANGENT_START_STATUS;
        set_dir = true;
    } else {
        set_dir = std::fabs(dot(n0, n1)) > EDGE_TANGENT_NORMAL_COS;
    }
    if (set_dir && edge != nullptr && emeet_count(edge) >= 2) {
        double pnt[3], d1[3], unit_tan[3] = {0, 0, 0};
        eval_xyz_edge(edge, t, pnt, d1, nullptr, unit_tan);
        const tal_func fn = tal_call(EDGE_MEET_NINT_TANGENT_DIR);
        if (fn != tal_call_get_default())
            reinterpret_cast<edge_meet_nint_dir_fn>(fn)(unit_tan);
    }
    const tal_func refine = tal_call(EDGE_MEET_NINT_SET_STATUS);
    if (refine == tal_call_get_default())
        return 0;
    if (reinterpret_cast<edge_meet_nint_status_fn>(refine)(status, 15, uv, nullptr) != 0)
        return 0;
    double q0[3], q1[3];
    if (eval_srf(srfs[0], uv, q0, nullptr, nullptr, nullptr) != K_OK ||
        eval_srf(srfs[1], uv + 2, q1, nullptr, nullptr, nullptr) != K_OK)
        return 0;
    double d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const double d = 0.5 * (q0[i] + q1[i]) - m[i];
        d2 += d * d;
    }
    return d2 <= eps * eps ? 1 : 0;
}
