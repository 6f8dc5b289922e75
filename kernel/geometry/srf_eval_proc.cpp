// Evaluation of the surfaces defined by section-entity curves: the Coons patch blended from four
// boundaries, the ruled surface between two curves, the profile revolved about local Z and the
// profile extruded along it.
//
// Notation: G, G1, G2 the curves at their parameter, G', G'', G''' their derivatives by it; R the
// rotation of `local_sys` and M(p) = R p + O the whole local-to-world map; Su, Sv, Suu ... the
// partial derivatives of the surface in the order of the output arrays. Derivatives are formed
// in local coordinates and rotated at the end, so that no world vector is mapped twice.
#include <geometry/srf_eval_proc.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <sectools/ent_eval.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <cmath>

namespace {

// Below this sum of |x| and |y| a local vector counts as parallel to the axis of revolution.
constexpr double AXIS_VECTOR_ZERO = 1e-9;
// The fraction of the part accuracy within which a point of a revolved surface lies on its axis.
constexpr double ON_AXIS_PART_EPS_FRACTION = 0.1;

void zero3(double* v) {
    v[0] = v[1] = v[2] = 0.0;
}

void set3(double* out, double x, double y, double z) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// The curve at t, from the one-sided evaluator when a side is asked for.
int eval_curve(const sec_entity* crv, double t, int side, double* pnt, double* d1, double* d2,
               double* d3) {
    if (side != 0)
        return eval_section_entity_limit_low(crv, t, side, pnt, d1, d2, d3);
    return eval_section_entity_low(crv, t, pnt, d1, d2, d3);
}

// A curve's status folded into the surface's: 0 and a missing third derivative are successes,
// anything else is the curve's failure and ends the evaluation.
bool curve_failed(int status) {
    return status != K_OK && status != K_THIRD_AT_BREAK;
}

// The unit normal along a local direction, in world coordinates and times the orientation; a
// direction of no length gives the zero normal, which the dispatcher repairs.
void put_normal(const srf_local_sys sys, const double* local_dir, int orient, double* normal) {
    double n[3];
    if (normalize_vector(local_dir, n) == 0 && orient < 0)
        scvec(-1.0, n, n);
    matrix_x_vector(sys, n, normal);
}

// Checks the record, its type and the parameters; the routine name goes with the report.
template <class Prim>
const Prim* proc_prim(const geom_record* srf, int32_t type, const double uv[2],
                      const char* routine) {
    if (!srf || !srf->srf_prim_ptr || !uv) {
        dbg_err_crash(routine, "NULL pointer");
        return nullptr;
    }
    if (srf->geom_type != type) {
        dbg_err_crash(routine, "surface of type %d", static_cast<int>(srf->geom_type));
        return nullptr;
    }
    if (!std::isfinite(uv[0]) || !std::isfinite(uv[1])) {
        dbg_err_crash(routine, "parameters (%g, %g) are not finite", uv[0], uv[1]);
        return nullptr;
    }
    return reinterpret_cast<const Prim*>(srf->srf_prim_ptr);
}

// ---- COONS ------------------------------------------------------------------------------------
//
// With the Hermite bases H = (h00, h01, h10, h11) and their derivatives H^(k), the boundary
// differences E0 = L - A0 and E1 = Rt - A1 and the corner twist blends B0, B1 of the text, every
// partial derivative of the patch has one form:
//   d^(a+b) S / du^a dv^b = Hu^(a) . (E0^(b), E1^(b), B0^(b), B1^(b))
//                           + Hv^(b)[h00] D^(a)(u) + Hv^(b)[h01] U^(a)(u).

struct coons_jets {
    double hu[4][4];     // [order][basis] at u
    double hv[4][4];     // [order][basis] at v
    double bnd[4][4][3]; // [L, Rt, D, U][order]: the boundaries with their derivatives
};

// d^(a+b) S / du^a dv^b into out.
void coons_partial(const prim_coons* p, const coons_jets& j, int a, int b, double* out) {
    const double* hv = j.hv[b];
    const double* hu = j.hu[a];
    for (int i = 0; i < 3; ++i) {
        const double a0 = hv[0] * p->point_matrix[0][0][i] + hv[1] * p->point_matrix[0][1][i];
        const double a1 = hv[0] * p->point_matrix[1][0][i] + hv[1] * p->point_matrix[1][1][i];
        const double b0 = hv[2] * p->uvder_matrix[0][0][i] + hv[3] * p->uvder_matrix[0][1][i];
        const double b1 = hv[2] * p->uvder_matrix[1][0][i] + hv[3] * p->uvder_matrix[1][1][i];
        const double e0 = j.bnd[0][b][i] - a0;
        const double e1 = j.bnd[1][b][i] - a1;
        out[i] = hu[0] * e0 + hu[1] * e1 + hu[2] * b0 + hu[3] * b1 + hv[0] * j.bnd[2][a][i] +
                 hv[1] * j.bnd[3][a][i];
    }
}

int coons_low(const geom_record* srf, const double uv[2], double* point, double* der1, double* der2,
              double* der3, double* normal, const char* routine) {
    const prim_coons* p = proc_prim<prim_coons>(srf, COONS, uv, routine);
    if (!p)
        return K_INVALID_INPUT;
    const sec_entity* bnd[4] = {p->p_le_ent, p->p_ri_ent, p->p_dn_ent, p->p_up_ent};
    for (const sec_entity* c : bnd) {
        if (!c) {
            dbg_err_crash(routine, "missing boundary curve");
            return K_INVALID_INPUT;
        }
    }
    // The highest derivative of the boundaries that the outputs need; the same in both
    // directions, since every output order mixes both.
    const int order = der3 ? 3 : der2 ? 2 : (der1 || normal) ? 1 : 0;
    coons_jets j;
    hermite3_low(uv[0], j.hu[0], j.hu[1], j.hu[2], j.hu[3]);
    hermite3_low(uv[1], j.hv[0], j.hv[1], j.hv[2], j.hv[3]);
    for (auto& curve : j.bnd)
        for (auto& d : curve)
            zero3(d);
    // L and Rt run in v, D and U in u.
    bool u_bnd_no_third = false, v_bnd_no_third = false;
    for (int k = 0; k < 4; ++k) {
        double* d = &j.bnd[k][0][0];
        const double t = k < 2 ? uv[1] : uv[0];
        const int st =
            eval_section_entity_low(bnd[k], t, d, order >= 1 ? d + 3 : nullptr,
                                    order >= 2 ? d + 6 : nullptr, order >= 3 ? d + 9 : nullptr);
        if (curve_failed(st))
            return st;
        if (st == K_THIRD_AT_BREAK) {
            if (k < 2)
                u_bnd_no_third = true;
            else
                v_bnd_no_third = true;
        }
    }
    int status = K_OK;
    if (point)
        coons_partial(p, j, 0, 0, point);
    double d1[6];
    if (der1 || normal) {
        coons_partial(p, j, 1, 0, d1);
        coons_partial(p, j, 0, 1, d1 + 3);
        if (der1)
            copy_vector_n(d1, der1, 6);
    }
    if (der2) {
        coons_partial(p, j, 2, 0, der2);
        coons_partial(p, j, 1, 1, der2 + 3);
        coons_partial(p, j, 0, 2, der2 + 6);
    }
    if (der3) {
        coons_partial(p, j, 3, 0, der3);
        coons_partial(p, j, 2, 1, der3 + 3);
        coons_partial(p, j, 1, 2, der3 + 6);
        coons_partial(p, j, 0, 3, der3 + 9);
        // Suuu needs the third derivatives of the v boundaries (functions of u), Svvv those of
        // the u boundaries.
        if (v_bnd_no_third)
            zero3(der3);
        if (u_bnd_no_third)
            zero3(der3 + 9);
        status = u_bnd_no_third && v_bnd_no_third ? SRF_DER3_NONE
                 : v_bnd_no_third                 ? SRF_DER3_NO_UUU
                 : u_bnd_no_third                 ? SRF_DER3_NO_VVV
                                                  : K_OK;
    }
    if (normal) {
        double n[3];
        cross(d1, d1 + 3, n);
        if (normalize_vector(n, normal) == 0 && srf->orient < 0)
            scvec(-1.0, normal, normal);
    }
    return status;
}

// ---- RULED_SRF --------------------------------------------------------------------------------

int ruled_low(const geom_record* srf, const double uv[2], int side, double* point, double* der1,
              double* der2, double* der3, double* normal, const char* routine) {
    const prim_ruled_srf* p = proc_prim<prim_ruled_srf>(srf, RULED_SRF, uv, routine);
    if (!p)
        return K_INVALID_INPUT;
    if (!p->curve_1 || !p->curve_2) {
        dbg_err_crash(routine, "missing curve");
        return K_INVALID_INPUT;
    }
    const int order = der3 ? 3 : der2 ? 2 : (der1 || normal) ? 1 : 0;
    double g1[4][3], g2[4][3];
    int st1 = eval_curve(p->curve_1, uv[0], side, g1[0], order >= 1 ? g1[1] : nullptr,
                         order >= 2 ? g1[2] : nullptr, order >= 3 ? g1[3] : nullptr);
    if (curve_failed(st1))
        return st1;
    int st2 = eval_curve(p->curve_2, uv[0], side, g2[0], order >= 1 ? g2[1] : nullptr,
                         order >= 2 ? g2[2] : nullptr, order >= 3 ? g2[3] : nullptr);
    if (curve_failed(st2))
        return st2;
    const double v = uv[1];
    double h[3] = {g2[0][0], g2[0][1], g2[0][2] + p->height}; // the lifted second curve
    double sv[3];
    vsub3(h, g1[0], sv);
    const srf_local_sys& sys = p->local_sys;
    if (point) {
        double q[3];
        lincom(1.0, g1[0], v, sv, q);
        trfxpnt(sys, q, point);
    }
    // k-th u-derivative along the rule: G1^(k) + v (G2^(k) - G1^(k)), and its v-derivative.
    auto along = [&](int k, double* at_v, double* by_v) {
        double d[3];
        vsub3(g2[k], g1[k], d);
        if (at_v)
            lincom(1.0, g1[k], v, d, at_v);
        if (by_v)
            copy_vector(d, by_v);
    };
    double su[3] = {0.0, 0.0, 0.0};
    if (der1 || normal)
        along(1, su, nullptr);
    if (der1) {
        matrix_x_vector(sys, su, der1);
        matrix_x_vector(sys, sv, der1 + 3);
    }
    if (der2) {
        double suu[3], suv[3];
        along(2, suu, nullptr);
        along(1, nullptr, suv);
        matrix_x_vector(sys, suu, der2);
        matrix_x_vector(sys, suv, der2 + 3);
        zero3(der2 + 6);
    }
    int status = K_OK;
    if (der3) {
        double suuu[3], suuv[3];
        along(3, suuu, nullptr);
        along(2, nullptr, suuv);
        if (st1 == K_THIRD_AT_BREAK || st2 == K_THIRD_AT_BREAK) {
            zero3(suuu);
            status = SRF_DER3_NO_UUU;
        }
        matrix_x_vector(sys, suuu, der3);
        matrix_x_vector(sys, suuv, der3 + 3);
        zero3(der3 + 6);
        zero3(der3 + 9);
    }
    if (normal) {
        double n[3];
        cross(su, sv, n);
        put_normal(sys, n, srf->orient, normal);
    }
    return status;
}

// ---- SRF_REV ----------------------------------------------------------------------------------
//
// With Rz(u) the rotation by u about local Z, S = M(Rz(u) G(v)); every u-derivative is a further
// quarter turn of the xy part (the z part only survives in the pure v-derivatives).

// Rz(u) g for k = 0, its k-th u-derivative otherwise (k in 0..3), given c = cos u, s = sin u.
void turn(int k, double c, double s, const double* g, double* out) {
    const double x = g[0] * c - g[1] * s; // Rz(u) g
    const double y = g[0] * s + g[1] * c;
    switch (k) {
    case 0:
        set3(out, x, y, g[2]);
        break;
    case 1:
        set3(out, -y, x, 0.0);
        break;
    case 2:
        set3(out, -x, -y, 0.0);
        break;
    default:
        set3(out, y, -x, 0.0);
        break;
    }
}

int srf_rev_low(const geom_record* srf, const double uv[2], int side, double* point, double* der1,
                double* der2, double* der3, double* normal, const char* routine) {
    const prim_srf_rev* p = proc_prim<prim_srf_rev>(srf, SRF_REV, uv, routine);
    if (!p)
        return K_INVALID_INPUT;
    if (!p->curve) {
        dbg_err_crash(routine, "missing profile");
        return K_INVALID_INPUT;
    }
    const int order = der3 ? 3 : der2 ? 2 : (der1 || normal) ? 1 : 0;
    double g[4][3];
    bool have_g2 = order >= 2;
    const int st = eval_curve(p->curve, uv[1], side, g[0], order >= 1 ? g[1] : nullptr,
                              have_g2 ? g[2] : nullptr, order >= 3 ? g[3] : nullptr);
    if (curve_failed(st))
        return st;
    const double c = std::cos(uv[0]), s = std::sin(uv[0]);
    const srf_local_sys& sys = p->local_sys;
    if (point) {
        double q[3];
        turn(0, c, s, g[0], q);
        trfxpnt(sys, q, point);
    }
    double su[3], sv[3];
    if (der1 || normal) {
        turn(1, c, s, g[0], su);
        turn(0, c, s, g[1], sv);
    }
    if (der1) {
        matrix_x_vector(sys, su, der1);
        matrix_x_vector(sys, sv, der1 + 3);
    }
    if (der2) {
        double l[3];
        turn(2, c, s, g[0], l);
        matrix_x_vector(sys, l, der2);
        turn(1, c, s, g[1], l);
        matrix_x_vector(sys, l, der2 + 3);
        turn(0, c, s, g[2], l);
        matrix_x_vector(sys, l, der2 + 6);
    }
    int status = K_OK;
    if (der3) {
        double l[3];
        turn(3, c, s, g[0], l);
        matrix_x_vector(sys, l, der3);
        turn(2, c, s, g[1], l);
        matrix_x_vector(sys, l, der3 + 3);
        turn(1, c, s, g[2], l);
        matrix_x_vector(sys, l, der3 + 6);
        if (st == K_THIRD_AT_BREAK) {
            zero3(der3 + 9);
            status = SRF_DER3_NO_VVV;
        } else {
            turn(0, c, s, g[3], l);
            matrix_x_vector(sys, l, der3 + 9);
        }
    }
    if (normal) {
        double n[3];
        if (std::fabs(su[0]) + std::fabs(su[1]) > ON_AXIS_PART_EPS_FRACTION * get_part_eps()) {
            cross(su, sv, n);
        } else {
            // On the axis Su vanishes: the normal follows the direction in which the revolved
            // circles grow, Suv x Sv, turned to the outside of the record's v range.
            const double* env = &srf->envlp[0][0];
            const double o = env[1] + env[3] > 2.0 * uv[1] ? 1.0 : -1.0;
            double w[3];
            turn(1, c, s, g[1], w);
            if (std::fabs(w[0]) + std::fabs(w[1]) >= AXIS_VECTOR_ZERO) {
                cross(w, sv, n);
                scvec(o, n, n);
            } else {
                // The profile meets the axis with a tangent along it: its curvature turns.
                if (!have_g2) {
                    const int st2 =
                        eval_curve(p->curve, uv[1], side, nullptr, nullptr, g[2], nullptr);
                    if (curve_failed(st2))
                        return st2;
                }
                turn(1, c, s, g[2], w);
                if (std::fabs(w[0]) + std::fabs(w[1]) >= AXIS_VECTOR_ZERO) {
                    cross(w, sv, n);
                } else {
                    const double o2 = g[1][0] > 0.0 ? o : -o;
                    set3(w, -s, c, 0.0);
                    cross(w, sv, n);
                    scvec(o2, n, n);
                }
            }
        }
        put_normal(sys, n, srf->orient, normal);
    }
    return status;
}

// ---- TAB_CYL ----------------------------------------------------------------------------------

int tab_cyl_low(const geom_record* srf, const double uv[2], int side, double* point, double* der1,
                double* der2, double* der3, double* normal, const char* routine) {
    const prim_tab_cyl* p = proc_prim<prim_tab_cyl>(srf, TAB_CYL, uv, routine);
    if (!p)
        return K_INVALID_INPUT;
    if (!p->curve) {
        dbg_err_crash(routine, "missing profile");
        return K_INVALID_INPUT;
    }
    const int order = der3 ? 3 : der2 ? 2 : (der1 || normal) ? 1 : 0;
    double g[4][3];
    const int st = eval_curve(p->curve, uv[0], side, g[0], order >= 1 ? g[1] : nullptr,
                              order >= 2 ? g[2] : nullptr, order >= 3 ? g[3] : nullptr);
    if (curve_failed(st))
        return st;
    const srf_local_sys& sys = p->local_sys;
    const double z[3] = {0.0, 0.0, 1.0};
    if (point) {
        double q[3] = {g[0][0], g[0][1], g[0][2] + uv[1]};
        trfxpnt(sys, q, point);
    }
    if (der1) {
        matrix_x_vector(sys, g[1], der1);
        matrix_x_vector(sys, z, der1 + 3);
    }
    if (der2) {
        matrix_x_vector(sys, g[2], der2);
        zero3(der2 + 3);
        zero3(der2 + 6);
    }
    int status = K_OK;
    if (der3) {
        if (st == K_THIRD_AT_BREAK) {
            zero3(der3);
            status = SRF_DER3_NO_UUU;
        } else {
            matrix_x_vector(sys, g[3], der3);
        }
        for (int i = 3; i < 12; ++i)
            der3[i] = 0.0;
    }
    if (normal) {
        double n[3];
        cross(g[1], z, n);
        put_normal(sys, n, srf->orient, normal);
    }
    return status;
}

} // namespace

int eval_coons_srf(const geom_record* srf, const double uv[2], double* point, double* der1,
                   double* der2, double* der3, double* normal) {
    return coons_low(srf, uv, point, der1, der2, der3, normal, "eval_coons_srf");
}

int eval_coons_srf_pnt(const geom_record* srf, const double uv[2], double* point, double* der1,
                       double* der2, double* normal) {
    return coons_low(srf, uv, point, der1, der2, nullptr, normal, "eval_coons_srf_pnt");
}

int eval_ruled_srf(const geom_record* srf, const double uv[2], int side, double* point,
                   double* der1, double* der2, double* der3, double* normal) {
    return ruled_low(srf, uv, side, point, der1, der2, der3, normal, "eval_ruled_srf");
}

int eval_ruled_srf_limit(const geom_record* srf, const double uv[2], int side, double* point,
                         double* der1, double* der2, double* normal) {
    return ruled_low(srf, uv, side, point, der1, der2, nullptr, normal, "eval_ruled_srf_limit");
}

int eval_srf_rev(const geom_record* srf, const double uv[2], int side, double* point, double* der1,
                 double* der2, double* der3, double* normal) {
    return srf_rev_low(srf, uv, side, point, der1, der2, der3, normal, "eval_srf_rev");
}

int eval_srf_rev_limit(const geom_record* srf, const double uv[2], int side, double* point,
                       double* der1, double* der2, double* normal) {
    return srf_rev_low(srf, uv, side, point, der1, der2, nullptr, normal, "eval_srf_rev_limit");
}

int eval_tab_cyl(const geom_record* srf, const double uv[2], int side, double* point, double* der1,
                 double* der2, double* der3, double* normal) {
    return tab_cyl_low(srf, uv, side, point, der1, der2, der3, normal, "eval_tab_cyl");
}

int eval_tab_cyl_limit(const geom_record* srf, const double uv[2], int side, double* point,
                       double* der1, double* der2, double* normal) {
    return tab_cyl_low(srf, uv, side, point, der1, der2, nullptr, normal, "eval_tab_cyl_limit");
}
