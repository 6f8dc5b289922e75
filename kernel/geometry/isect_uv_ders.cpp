// Derivatives of an intersection curve. Along the curve where two surfaces meet, the direction
// is N1 x N2; its uv derivatives on each surface come from the dual basis of (Su, Sv) in the
// tangent plane, (Sv x N)/W and (N x Su)/W with W = |Su x Sv|. The curvature vector K lies in the
// plane of the two normals, and its component along each normal is that surface's normal
// curvature in the curve's direction (Meusnier); what is left of K after the second-order terms
// of a surface gives that surface's second uv derivatives by the same dual basis.
#include <geometry/isect_uv_ders.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>

#include <cmath>

namespace {

// Squared lengths below this count as zero (derivatives of a degenerate parametrisation, or
// normals of tangent surfaces).
constexpr double ISECT_ZERO_SQR = 1e-20;
// Sine of the angle between the surfaces below which they meet nearly tangentially.
constexpr double ISECT_SMALL_SINE = 0.018;
// The edge must follow the intersection: |cos| of the angle between them at least this.
constexpr double ISECT_EDGE_COS = 0.9;
// An edge whose first derivative is shorter than this has no direction.
constexpr double ISECT_EDGE_SPEED = 1e-9;

// The per-surface frame: unit normal and the dual basis of (Su, Sv).
struct isect_frame {
    double n[3];
    double du[3]; // (Sv x N) / W
    double dv[3]; // (N x Su) / W
};

bool isect_make_frame(const double* der1, isect_frame* f) {
    const double* su = der1;
    const double* sv = der1 + 3;
    const double e = dot(su, su), g = dot(sv, sv), fu = dot(su, sv);
    const double w2 = e * g - fu * fu;
    if (e < ISECT_ZERO_SQR || g < ISECT_ZERO_SQR || w2 < ISECT_ZERO_SQR)
        return false;
    const double w = std::sqrt(w2);
    double c[3];
    cross(su, sv, c);
    scvec(1.0 / w, c, f->n);
    cross(sv, f->n, f->du);
    scvec(1.0 / w, f->du, f->du);
    cross(f->n, su, f->dv);
    scvec(1.0 / w, f->dv, f->dv);
    return true;
}

// Suu p^2 + 2 Suv p q + Svv q^2.
void isect_second_form(const double* der2, double p, double q, double out[3]) {
    for (int j = 0; j < 3; ++j)
        out[j] = der2[j] * p * p + 2.0 * der2[3 + j] * p * q + der2[6 + j] * q * q;
}

} // namespace

int isect_uv_ders(const double der1_1[6], const double der1_2[6], const double der2_1[9],
                  const double der2_2[9], double dir[3], double duv[4], double kvec[3],
                  double d2uv[4]) {
    if (!der1_1 || !der1_2 || !der2_1 || !der2_2) {
        dbg_err_crash("isect_uv_ders", "NULL pointer");
        return K_INVALID_INPUT;
    }
    isect_frame f[2];
    if (!isect_make_frame(der1_1, &f[0]) || !isect_make_frame(der1_2, &f[1]))
        return ISECT_DEGENERATE;
    double t0[3];
    cross(f[0].n, f[1].n, t0);
    const double t2 = dot(t0, t0);
    if (!(t2 >= ISECT_ZERO_SQR))
        return ISECT_DEGENERATE; // tangent surfaces (or values that are no numbers)
    const double sine = std::sqrt(t2);
    double t[3];
    scvec(1.0 / sine, t0, t);

    const double* der2[2] = {der2_1, der2_2};
    double p[2], q[2], kappa[2], second[2][3];
    for (int k = 0; k < 2; ++k) {
        p[k] = dot(t, f[k].du);
        q[k] = dot(t, f[k].dv);
        isect_second_form(der2[k], p[k], q[k], second[k]);
        kappa[k] = dot(f[k].n, second[k]);
    }
    // K = a N1 + b N2 with K.N1 = kappa1 and K.N2 = kappa2; 1 - c^2 is the squared sine.
    const double c = dot(f[0].n, f[1].n);
    const double a = (kappa[0] - c * kappa[1]) / t2;
    const double b = (kappa[1] - c * kappa[0]) / t2;
    double kv[3];
    lincom(a, f[0].n, b, f[1].n, kv);

    if (dir)
        copy_vector(t, dir);
    if (kvec)
        copy_vector(kv, kvec);
    for (int k = 0; k < 2; ++k) {
        if (duv) {
            duv[2 * k] = p[k];
            duv[2 * k + 1] = q[k];
        }
        if (d2uv) {
            double r[3];
            vsub3(kv, second[k], r);
            d2uv[2 * k] = dot(r, f[k].du);
            d2uv[2 * k + 1] = dot(r, f[k].dv);
        }
    }
    return sine < ISECT_SMALL_SINE ? ISECT_NEAR_TANGENT : K_OK;
}

int edge_uv_ders_by_isect(const edge_record* edge, double t, double uv[4], double first[4],
                          double second[4], int side0, int side1, int src) {
    if (!edge || !std::isfinite(t)) {
        dbg_err_crash("edge_uv_ders_by_isect", edge ? "parameter is not finite" : "NULL pointer");
        return 0;
    }
    double e_uv[4], e_d1[4], e_d2[4];
    eval_uv_edge(edge, t, e_uv, e_d1, e_d2);
    for (int i = 0; i < 4; ++i) {
        if (uv)
            uv[i] = e_uv[i];
        if (first)
            first[i] = e_d1[i];
        if (second)
            second[i] = e_d2[i];
    }
    const geom_record* s0 = edge->crv_hdr_geom_ptr[0];
    const geom_record* s1 = edge->crv_hdr_geom_ptr[1];
    if (!s0 || !s1)
        return 0;
    double der1[2][6], der2[2][9];
    if (eval_srf(s0, e_uv, nullptr, der1[0], der2[0], nullptr) != K_OK ||
        eval_srf(s1, e_uv + 2, nullptr, der1[1], der2[1], nullptr) != K_OK)
        return 0;
    double dir[3], duv[4], d2uv[4];
    if (isect_uv_ders(der1[0], der1[1], der2[0], der2[1], dir, duv, nullptr, d2uv) != K_OK)
        return 0;

    double c1[3], c2[3];
    if (src == 0 || src == 1) {
        if (eval_xyz_edge_on_geom(edge, edge->crv_hdr_geom_ptr[src], t, nullptr, c1, c2, nullptr) !=
            K_OK)
            return 0;
    } else {
        eval_xyz_edge(edge, t, nullptr, c1, c2, nullptr);
    }
    const double speed = vector_length(c1);
    if (!(speed >= ISECT_EDGE_SPEED))
        return 0;
    const double along = dot(c1, dir);
    if (std::fabs(along) < ISECT_EDGE_COS * speed)
        return 0; // the edge does not follow the intersection
    const double h = along < 0.0 ? -1.0 : 1.0;
    // By the chain rule with the arc length s(t): uv' = s' uv_s and uv'' = s'^2 uv_ss + s'' uv_s,
    // where s' = |C'|, s'' = C''.C' / |C'|, and uv_s runs with the edge (the sign h).
    const double l = dot(c2, c1) / speed;
    const int want[2] = {side0, side1};
    for (int k = 0; k < 2; ++k) {
        if (!want[k])
            continue;
        for (int j = 0; j < 2; ++j) {
            const double ds = h * duv[2 * k + j];
            if (first)
                first[2 * k + j] = speed * ds;
            if (second)
                second[2 * k + j] = speed * speed * d2uv[2 * k + j] + l * ds;
        }
    }
    return 1;
}

int eval_xyz_edge_on_srf_dir(const edge_record* edge, const geom_record* srf, double t,
                             double pnt[3], double d1[3], double d2[3], double unit_tan[3]) {
    if (!edge || !srf) {
        dbg_err_crash("eval_xyz_edge_on_srf_dir", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const int side = edge_side_index(edge, srf);
    if (side < 0) {
        dbg_err_crash("eval_xyz_edge_on_srf_dir", "surface %d is on neither side of edge %d",
                      srf->geom_id, edge->crv_id);
        return K_INVALID_INPUT;
    }
    const bool against = edge->crv_pnt_dir[side] == -1;
    eval_xyz_edge(edge, against ? 1.0 - t : t, pnt, d1, d2, unit_tan);
    if (against) {
        if (d1)
            scvec(-1.0, d1, d1);
        if (unit_tan)
            scvec(-1.0, unit_tan, unit_tan);
    }
    return K_OK;
}
