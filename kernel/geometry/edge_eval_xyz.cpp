// Edge evaluation in 3D: the uv curve of one side composed with that side's surface, and the 3D
// curve of a uv-curve entity composed with its reference surface.
//
// Notation: (u', v'), (u'', v'') the uv curve's derivatives in t; Su, Sv, Suu, Suv, Svv the
// surface's partial derivatives at the curve point. C' = Su u' + Sv v' and
// C'' = Su u'' + Sv v'' + Suu u'^2 + 2 Suv u' v' + Svv v'^2.
#include <geometry/edge_eval.h>
#include <geometry/srf_simplicity.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/unit_norm_ders.h>
#include <kernel/status.h>
#include <sectools/bspline_eval.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <spline/uv_curve_ref.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>
#include <topology/vertex_walk.h>

#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>

#include "edge_param.h"

namespace {

// |t| and |t - 1| below this are the ends of the edge.
constexpr double END_PARAM_EPS = 1e-9;
// Fix under which a unit tangent taken from C'' at the end of an edge is turned: the curve
// arrives there against C''.
constexpr int32_t FIX_END_TANGENT_FROM_SECOND = 4159;
// Most surfaces looked at around one vertex.
constexpr int VERTEX_FAN_CAPACITY = 50;

// Which of two surfaces evaluates an edge or a vertex: the simpler one.
int simplicity_rank(const geom_record* srf) {
    switch (srf->geom_type) {
    case PLANE:
        return 5;
    case CYLINDER:
        return 4;
    case CONE:
    case OFFSET_CONE:
        return 3;
    case TORUS:
        return 2;
    default:
        return 1;
    }
}

void xyz_zero3(double* v) {
    if (v != nullptr)
        v[0] = v[1] = v[2] = 0.0;
}

// C' and C'' from the uv derivatives and the surface's partials (either output may be null).
void compose(const double* duv, const double* dduv, const double* S1, const double* S2, double* d1,
             double* d2) {
    const double* Su = S1;
    const double* Sv = S1 + 3;
    for (int i = 0; i < 3; ++i) {
        if (d1 != nullptr)
            d1[i] = Su[i] * duv[0] + Sv[i] * duv[1];
        if (d2 != nullptr)
            d2[i] = Su[i] * dduv[0] + Sv[i] * dduv[1] + S2[i] * duv[0] * duv[0] +
                    2.0 * S2[3 + i] * duv[0] * duv[1] + S2[6 + i] * duv[1] * duv[1];
    }
}

// The surface of the edge that evaluates it; null when it has none.
const geom_record* evaluating_srf(const edge_record* edge) {
    const geom_record* s0 = edge->crv_hdr_geom_ptr[0];
    const geom_record* s1 = edge->crv_hdr_geom_ptr[1];
    if (s0 == nullptr)
        return s1;
    if (s1 != nullptr && simplicity_rank(s1) > simplicity_rank(s0))
        return s1;
    return s0;
}

} // namespace

int srf_simplicity_rank(const geom_record* srf) {
    return srf == nullptr ? 0 : simplicity_rank(srf);
}

extern "C" {

int eval_xyz_edge_on_geom_low(const edge_record* edge, const double* ends, const geom_record* srf,
                              double t, double pnt[3], double d1[3], double d2[3],
                              double unit_tan[3], double normal[3], double normal_der[3]) {
    if (edge == nullptr || srf == nullptr) {
        dbg_err_crash("eval_xyz_edge_on_geom_low", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (!edge_param_ok(t, "eval_xyz_edge_on_geom_low"))
        return K_INVALID_INPUT;
    int32_t n = 0, side = 0;
    edge_points(edge, srf, &n, &side, nullptr);
    if (n < 2) {
        dbg_err_crash("eval_xyz_edge_on_geom_low", "edge %d has %d points", edge->crv_id, n);
        return K_INVALID_INPUT;
    }
    const bool want_d1 = d1 != nullptr || unit_tan != nullptr || normal_der != nullptr;
    const bool want_d2 = d2 != nullptr;
    double uv[2], duv[2] = {0.0, 0.0}, dduv[2] = {0.0, 0.0};
    // C'' needs u' and v' as well.
    const int uv_status = eval_uv_edge_side_ext(
        edge, ends, t, uv, (want_d1 || want_d2) ? duv : nullptr, want_d2 ? dduv : nullptr, side);
    if (uv_status != K_OK)
        return uv_status;

    double S1[6], S2[9], first[3], second[3];
    const int status = eval_srf_low(srf, uv, pnt, (want_d1 || want_d2) ? S1 : nullptr,
                                    want_d2 ? S2 : nullptr, nullptr, normal);
    compose(duv, dduv, S1, S2, want_d1 ? first : nullptr, want_d2 ? second : nullptr);
    if (d1 != nullptr)
        copy_vector(first, d1);
    if (d2 != nullptr)
        copy_vector(second, d2);

    if (normal_der != nullptr) {
        double nuv[6];
        if (srf_unit_norm_ders_at(srf, uv, nuv) == 0)
            lincom(duv[0], nuv, duv[1], nuv + 3, normal_der);
        else
            xyz_zero3(normal_der);
    }

    if (unit_tan != nullptr && normalize_vector(first, unit_tan) != 0) {
        if (!want_d2) {
            // A zero C' (a pole): the direction comes from C'', which this call did not form.
            double local_d2[3];
            eval_xyz_edge_on_geom_low(edge, ends, srf, t, nullptr, nullptr, local_d2, unit_tan,
                                      nullptr, nullptr);
            return status;
        }
        if (get_run_mode() != 0)
            iqel_printf("eval_xyz_edge_on_geom_low: edge %d has zero 1st deriv\n", edge->crv_id);
        double dir[3];
        if (normalize_vector(second, dir) != 0) {
            if (get_run_mode() != 0)
                iqel_printf("eval_xyz_edge_on_geom_low: edge %d has zero 2nd deriv\n",
                            edge->crv_id);
            return status;
        }
        if (std::fabs(t - 1.0) < END_PARAM_EPS) {
            if (cur_fix_is_on(FIX_END_TANGENT_FROM_SECOND))
                scvec(-1.0, dir, dir);
        } else if (std::fabs(t) > END_PARAM_EPS) {
            dbg_err_syserr("eval_xyz_edge_on_geom_low", "undefined unit_der");
        }
        copy_vector(dir, unit_tan);
    }
    return status;
}

void eval_xyz_edge(const edge_record* edge, double t, double pnt[3], double d1[3], double d2[3],
                   double unit_tan[3]) {
    if (edge == nullptr) {
        dbg_err_crash("eval_xyz_edge", "NULL pointer");
        return;
    }
    if (!edge_param_ok(t, "eval_xyz_edge"))
        return;
    const geom_record* srf = evaluating_srf(edge);
    if (srf == nullptr) {
        dbg_err_crash("eval_xyz_edge", "edge %d has no surface", edge->crv_id);
        return;
    }
    eval_xyz_edge_on_geom_low(edge, nullptr, srf, t, pnt, d1, d2, unit_tan, nullptr, nullptr);
}

int eval_xyz_edge_on_geom(const edge_record* edge, const geom_record* srf, double t, double pnt[3],
                          double d1[3], double d2[3], double unit_tan[3]) {
    return eval_xyz_edge_on_geom_low(edge, nullptr, srf, t, pnt, d1, d2, unit_tan, nullptr,
                                     nullptr);
}

int eval_xyz_edge_on_geom_ext(const edge_record* edge, const geom_record* srf, double t,
                              double pnt[3], double d1[3], double d2[3], double unit_tan[3],
                              double normal[3]) {
    return eval_xyz_edge_on_geom_low(edge, nullptr, srf, t, pnt, d1, d2, unit_tan, normal, nullptr);
}

void eval_xyz_edge_both_sides(const edge_record* edge, double t, double pnt[3],
                              double unit_tan[3]) {
    if (edge == nullptr) {
        dbg_err_crash("eval_xyz_edge_both_sides", "NULL pointer");
        return;
    }
    if (!edge_param_ok(t, "eval_xyz_edge_both_sides"))
        return;
    if (edge_is_one_sided(edge)) {
        eval_xyz_edge(edge, t, pnt, nullptr, nullptr, unit_tan);
        return;
    }
    if (xar_count(&edge->crv_pnt_arr) < 2)
        return;
    // Zeros stand where a surface cannot be evaluated.
    double p[2][3] = {}, tan[2][3] = {};
    for (int s = 0; s < 2; ++s) {
        const geom_record* srf = edge->crv_hdr_geom_ptr[s];
        double uv[2], duv[2], S1[6] = {};
        eval_uv_edge_side(edge, t, uv, duv, nullptr, s);
        eval_srf(srf, uv, p[s], S1, nullptr, nullptr);
        double c1[3];
        compose(duv, nullptr, S1, nullptr, c1, nullptr);
        if (normalize_vector(c1, tan[s]) != 0)
            eval_xyz_edge_on_geom_low(edge, nullptr, srf, t, nullptr, nullptr, nullptr, tan[s],
                                      nullptr, nullptr);
    }
    if (pnt != nullptr)
        lincom(0.5, p[0], 0.5, p[1], pnt);
    if (unit_tan != nullptr) {
        double mean[3];
        vadd(tan[0], tan[1], mean);
        normalize_vector(mean, unit_tan);
    }
}

void eval_xyz_edge_near_end(const edge_record* edge, double t, double pnt[3], double d1[3],
                            double d2[3], double unit_tan[3]) {
    if (edge == nullptr) {
        dbg_err_crash("eval_xyz_edge_near_end", "NULL pointer");
        return;
    }
    if (!edge_param_ok(t, "eval_xyz_edge_near_end"))
        return;
    {
        // The fan around the nearer vertex; each fan edge's end flag is its parameter there.
        edge_record* edges[VERTEX_FAN_CAPACITY];
        int32_t params[VERTEX_FAN_CAPACITY];
        geom_record* srfs[VERTEX_FAN_CAPACITY];
        const int count =
            around_vertex(edge, t > 0.5 ? 1 : 0, VERTEX_FAN_CAPACITY, edges, params, srfs, nullptr);
        int best = -1;
        for (int i = 0; i < count; ++i) {
            const geom_record* s = srfs[i];
            if (s == nullptr || s->boundary_type == K_INVISIBLE)
                continue;
            if (best < 0 || simplicity_rank(s) > simplicity_rank(srfs[best]) ||
                (simplicity_rank(s) == simplicity_rank(srfs[best]) &&
                 s->geom_id < srfs[best]->geom_id))
                best = i;
        }
        if (best >= 0) {
            eval_xyz_edge_on_geom_low(edges[best], nullptr, srfs[best], params[best], pnt, d1, d2,
                                      unit_tan, nullptr, nullptr);
            return;
        }
    }
    eval_xyz_edge(edge, t, pnt, d1, d2, unit_tan);
}

void eval_xyz_edge_trf(const edge_record* edge, const double m[4][3], double t, double pnt[3],
                       double d1[3], double d2[3], double unit_tan[3]) {
    if (edge == nullptr || m == nullptr) {
        dbg_err_crash("eval_xyz_edge_trf", "NULL pointer");
        return;
    }
    if (!edge_param_ok(t, "eval_xyz_edge_trf"))
        return;
    // An edge that cannot be evaluated leaves the outputs alone; nothing is mapped then.
    if (evaluating_srf(edge) == nullptr || xar_count(&edge->crv_pnt_arr) < 2) {
        dbg_err_crash("eval_xyz_edge_trf", "edge %d cannot be evaluated", edge->crv_id);
        return;
    }
    // Zeros stand where the edge gives nothing (a tangent where C' and C'' vanish).
    double p[3] = {}, a[3] = {}, b[3] = {}, u[3] = {};
    eval_xyz_edge(edge, t, pnt != nullptr ? p : nullptr, d1 != nullptr ? a : nullptr,
                  d2 != nullptr ? b : nullptr, unit_tan != nullptr ? u : nullptr);
    if (pnt != nullptr)
        trfxpnt(m, p, pnt);
    if (d1 != nullptr)
        matrix_x_vector(m, a, d1);
    if (d2 != nullptr)
        matrix_x_vector(m, b, d2);
    if (unit_tan != nullptr) {
        double r[3];
        matrix_x_vector(m, u, r);
        normalize_vector(r, unit_tan);
    }
}

int eval_uv_curve_low(const sec_entity* uv_curve, double x, int flag, double pnt[3], double d1[3],
                      double d2[3]) {
    if (!edge_param_ok(x, "eval_uv_curve_low"))
        return K_INVALID_INPUT;
    const geom_record* srf = get_uv_curve_ref_geom(uv_curve);
    if (srf == nullptr) {
        dbg_err_crash("eval_uv_curve_low", "ref_geom is NULL");
        xyz_zero3(pnt);
        xyz_zero3(d1);
        xyz_zero3(d2);
        return K_OK;
    }
    const auto* uvc = reinterpret_cast<const sec_uv_curve*>(uv_curve);
    const sec_entity* crv = uvc->crv2d;
    // The 2D curve's points and derivatives are (u, v, 0).
    double q[3], dq[3] = {0, 0, 0}, ddq[3] = {0, 0, 0};
    const bool want_d1 = d1 != nullptr || d2 != nullptr;
    double* out1 = want_d1 ? dq : nullptr;
    double* out2 = d2 != nullptr ? ddq : nullptr;
    const int32_t code = crv != nullptr ? (crv->type & SEC_TYPE_CODE_MASK) : -1;
    if (flag != 0) {
        eval_section_entity(crv, x, q, out1, out2);
    } else if (code == SEC_ENT_SPLINE) {
        eval_spline_limit(crv, x, 0, q, out1, out2);
    } else if (code == SEC_ENT_B_SPLINE) {
        eval_b_spline_sided(crv, x, 1, 0, q, out1, out2, nullptr);
    } else {
        dbg_err_syserr("eval_uv_curve_low", "wrong entity type");
        eval_section_entity(crv, x, q, out1, out2);
    }

    double S1[6], S2[9], p[3], a[3], b[3];
    eval_srf_low(srf, q, p, want_d1 ? S1 : nullptr, d2 != nullptr ? S2 : nullptr, nullptr, nullptr);
    compose(dq, ddq, S1, S2, d1 != nullptr ? a : nullptr, d2 != nullptr ? b : nullptr);
    if (pnt != nullptr)
        trfxpnt(uvc->local_sys, p, pnt);
    if (d1 != nullptr)
        matrix_x_vector(uvc->local_sys, a, d1);
    if (d2 != nullptr)
        matrix_x_vector(uvc->local_sys, b, d2);
    return K_OK;
}

int eval_uv_curve(const sec_entity* uv_curve, double x, double pnt[3], double d1[3], double d2[3]) {
    return eval_uv_curve_low(uv_curve, x, 1, pnt, d1, d2);
}

} // extern "C"
