// Evaluators of the section entity kinds whose curves come from the geometry.
#include <geometry/curve_ents.h>

#include <geometry/edge_eval.h>
#include <kernel/status.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <store/geom_records.h>

#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/vec.h>

#include <cmath>

namespace {

// The edge piece's own derivatives are refined only over the edge itself, ends included.
constexpr double PIECE_RANGE_EPS = 1e-9;
// Lengths and coefficients below this carry no direction.
constexpr double PIECE_ZERO = 1e-9;

// The direction of an edge from the crossing of its two surfaces (edge, t, uv4 or null, point
// out, unit direction out, mode, side choice): 0 or 1 with a direction, 2 without. It comes with
// the edge direction services of the geometry records.
using eval_edge_dir_fn = int (*)(const edge_record*, double, const double*, double*, double*, int,
                                 int);
constexpr eval_edge_dir_fn eval_edge_dir_place = nullptr;
// The curvature vector of an edge, the second derivative in arc length (edge, t, out): 0, or a
// failure status. It comes with the edge services of the topology.
using edge_curvature_vec_fn = int (*)(const edge_record*, double, double*);
constexpr edge_curvature_vec_fn edge_curvature_vec_place = nullptr;

void ents_zero3(double* v) {
    if (v != nullptr)
        v[0] = v[1] = v[2] = 0.0;
}

// The second derivative made consistent with the edge's curvature vector k: in the plane of C'
// and k, scaled to the curvature |k|. d2 is left as it is where that cannot be formed.
void curvature_consistent_d2(const double d1[3], const double k[3], double d2[3]) {
    const double k_len = vector_length(k);
    if (k_len < PIECE_ZERO) {
        ents_zero3(d2);
        return;
    }
    if (vector_length(d2) < PIECE_ZERO) {
        scvec(dot(d1, d1), k, d2);
        return;
    }
    double plane[2][3], ab[2];
    copy_vector(d1, plane[0]);
    copy_vector(k, plane[1]);
    if (pullback(plane, d2, ab) != 0 || std::fabs(ab[1]) <= PIECE_ZERO)
        return;
    double rebuilt[3], curvature = 0.0;
    lincom(ab[0], d1, ab[1], k, rebuilt);
    if (calc_curvature(d1, rebuilt, nullptr, &curvature) != 0 || curvature < PIECE_ZERO)
        return;
    scvec(k_len / curvature, rebuilt, d2);
}

} // namespace

extern "C" {

int eval_edge_piece(const sec_entity* edge_curve, double x, double pnt[3], double d1[3],
                    double d2[3]) {
    const auto* piece = reinterpret_cast<const sec_edge_curve*>(edge_curve);
    if (piece == nullptr || piece->edge == nullptr) {
        dbg_err_crash("eval_edge_piece", "no edge");
        ents_zero3(pnt);
        ents_zero3(d1);
        ents_zero3(d2);
        return K_INVALID_INPUT;
    }
    const edge_record* edge = piece->edge;
    const double span = piece->t1 - piece->t0;
    const double t = piece->t0 + span * x;
    if (!std::isfinite(t)) {
        dbg_err_crash("eval_edge_piece", "parameter %g is not finite", x);
        return K_INVALID_INPUT;
    }
    double p[3] = {0, 0, 0}, a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    const bool want_d1 = d1 != nullptr || d2 != nullptr;
    eval_xyz_edge(edge, t, p, want_d1 ? a : nullptr, d2 != nullptr ? b : nullptr, nullptr);
    if (t >= -PIECE_RANGE_EPS && t <= 1.0 + PIECE_RANGE_EPS) {
        double dir[3], where[3];
        if (d1 != nullptr && eval_edge_dir_place != nullptr &&
            eval_edge_dir_place(edge, t, nullptr, where, dir, 0, -1) != 2)
            scvec(vector_length(a), dir, a);
        double k[3];
        if (d2 != nullptr && edge_curvature_vec_place != nullptr &&
            edge_curvature_vec_place(edge, t, k) == 0)
            curvature_consistent_d2(a, k, b);
    }
    if (pnt != nullptr)
        trfxpnt(piece->local_sys, p, pnt);
    if (d1 != nullptr) {
        scvec(span, a, a);
        matrix_x_vector(piece->local_sys, a, d1);
    }
    if (d2 != nullptr) {
        scvec(span * span, b, b);
        matrix_x_vector(piece->local_sys, b, d2);
    }
    return K_OK;
}

int eval_chain_entity(const sec_entity* chain, double x, double pnt[3], double d1[3],
                      double d2[3]) {
    if (!std::isfinite(x)) {
        dbg_err_crash("eval_chain_entity", "parameter %g is not finite", x);
        return K_INVALID_INPUT;
    }
    const auto* set = reinterpret_cast<const sec_crv_set_ent*>(chain);
    int k = 0;
    if (set != nullptr && set->first_ent != nullptr) {
        for (const sec_entity* e = set->first_ent; e != nullptr; e = e->next_line_ptr) {
            ++k;
            if (e == set->last_ent)
                break;
        }
    }
    if (k == 0) {
        ents_zero3(pnt);
        ents_zero3(d1);
        ents_zero3(d2);
        return K_OK;
    }
    double at = std::floor(k * x);
    at = at >= 0.0 ? (at <= k - 1 ? at : k - 1) : 0.0; // no number: the first member
    const int index = static_cast<int>(at);
    const sec_entity* member = set->first_ent;
    for (int i = 0; i < index; ++i)
        member = member->next_line_ptr;
    eval_section_entity(member, k * x - index, pnt, d1, d2);
    // The member runs over 1 / k of the chain's parameter.
    if (d1 != nullptr)
        scvec(k, d1, d1);
    if (d2 != nullptr)
        scvec(double(k) * k, d2, d2);
    return K_OK;
}

int install_geometry_ent_evaluators(void) {
    int status = set_ent_eval_fcn(SEC_ENT_EDGE_CURVE, eval_edge_piece);
    if (status == K_OK)
        status = set_ent_eval_fcn(SEC_ENT_UV_CURVE, eval_uv_curve);
    if (status == K_OK)
        status = set_ent_eval_fcn(SEC_ENT_CRV_SET, eval_chain_entity);
    return status;
}

} // extern "C"
