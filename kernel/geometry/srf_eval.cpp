// Surface evaluation: the dispatcher, its one-sided variant, the analytic closed forms and the
// foreign surfaces evaluated through their function pointer.
//
// Notation: X, Y, Z the axes and O the origin of a primitive's local system (the columns of its
// rows 0 to 2, then row 3); c, s the cosine and sine of u; sigma the sign of the record's orient.
// Analytic forms are written in local components (a, b, c) and mapped as a X + b Y + c Z.
#include <geometry/srf_eval.h>

#include <geometry/angle_sincos.h>
#include <geometry/srf_eval_bspline.h>
#include <geometry/srf_eval_fillet.h>
#include <geometry/srf_eval_hermite.h>
#include <geometry/srf_eval_proc.h>
#include <geometry/srf_prim.h>
#include <hooks/hooks.h>
#include <intersect/sphere_frgnsrf.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <stdint.h>
#include <string.h>

namespace {

// A normal component inside (-SRF_ZERO_NORMAL, SRF_ZERO_NORMAL) counts as zero: the workers
// answer a zero normal when Su x Sv cannot be normalised.
constexpr double SRF_ZERO_NORMAL = 1e-9;
// Su and Sv count as parallel when cos(angle) exceeds this (about 0.08 degrees).
constexpr double SRF_PAR_DERS_COS = 0.99999902;
// Compatibility fix: nearly anti-parallel derivatives are blended too.
constexpr int32_t FIX_BLEND_ANTI_PARALLEL = 3848;
// Below this a parameter offset from the apex (cone) or a tube-centre distance (torus) is zero.
constexpr double SRF_ANALYTIC_ZERO = 1e-9;

// The mapping helpers form the three components before storing any: an output cannot then
// overlap the frame it is read from, and the compiler needs no run-time check for it.

// out = a X + b Y + c Z.
inline void rot(const srf_local_sys ls, double a, double b, double c, double* out) {
    const double x = ls[0][0] * a + ls[0][1] * b + ls[0][2] * c;
    const double y = ls[1][0] * a + ls[1][1] * b + ls[1][2] * c;
    const double z = ls[2][0] * a + ls[2][1] * b + ls[2][2] * c;
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// out = a X + b Y.
inline void rot2(const srf_local_sys ls, double a, double b, double* out) {
    const double x = ls[0][0] * a + ls[0][1] * b;
    const double y = ls[1][0] * a + ls[1][1] * b;
    const double z = ls[2][0] * a + ls[2][1] * b;
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// out = O + a X + b Y + c Z.
inline void place(const srf_local_sys ls, double a, double b, double c, double* out) {
    const double x = ls[3][0] + ls[0][0] * a + ls[0][1] * b + ls[0][2] * c;
    const double y = ls[3][1] + ls[1][0] * a + ls[1][1] * b + ls[1][2] * c;
    const double z = ls[3][2] + ls[2][0] * a + ls[2][1] * b + ls[2][2] * c;
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// out = a X + b Y + Z: the axis with a unit coefficient is added, not multiplied.
inline void rot2_z(const srf_local_sys ls, double a, double b, double* out) {
    const double x = ls[0][0] * a + ls[0][1] * b + ls[0][2];
    const double y = ls[1][0] * a + ls[1][1] * b + ls[1][2];
    const double z = ls[2][0] * a + ls[2][1] * b + ls[2][2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// out = Z.
inline void axis_z(const srf_local_sys ls, double* out) {
    const double x = ls[0][2], y = ls[1][2], z = ls[2][2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline double orient_sign(const geom_record* srf) {
    return srf->orient < 0 ? -1.0 : 1.0;
}

inline bool normal_is_zero(const double* n) {
    return std::fabs(n[0]) < SRF_ZERO_NORMAL && std::fabs(n[1]) < SRF_ZERO_NORMAL &&
           std::fabs(n[2]) < SRF_ZERO_NORMAL;
}

// The point of the plane, written out rather than through rot/place: the zero terms would still
// cost a product each.
[[gnu::always_inline]] inline void plane_point(const srf_local_sys& ls, const double uv[2],
                                               double* point) {
    const double u = uv[0], v = uv[1];
    const double x = ls[3][0] + u * ls[0][0] + v * ls[0][1];
    const double y = ls[3][1] + u * ls[1][0] + v * ls[1][1];
    const double z = ls[3][2] + u * ls[2][0] + v * ls[2][1];
    point[0] = x;
    point[1] = y;
    point[2] = z;
}

// The plane writes each output from loads taken before any store, so that the compiler need not
// guard against an output overlapping the record.
[[gnu::always_inline]] inline void eval_plane(const geom_record* srf, const prim_plane* p,
                                              const double uv[2], double* point, double* der1,
                                              double* der2, double* normal) {
    const srf_local_sys& ls = p->local_sys;
#if defined(__SSE2__)
    if (der1) {
        // The axes are the columns of the frame, so Su and Sv are its first two columns: three
        // row pairs, loaded whole and interleaved, give both, and x and y of the point in one
        // pair. Element by element the compiler gathers the columns through partial loads.
        const __m128d r0 = _mm_loadu_pd(&ls[0][0]); // (Su.x, Sv.x)
        const __m128d r1 = _mm_loadu_pd(&ls[1][0]); // (Su.y, Sv.y)
        const __m128d r2 = _mm_loadu_pd(&ls[2][0]); // (Su.z, Sv.z)
        const __m128d su_xy = _mm_unpacklo_pd(r0, r1);
        const __m128d sv_xy = _mm_unpackhi_pd(r0, r1);
        if (point) {
            // The same sums, in the same order, as plane_point.
            const double u = uv[0], v = uv[1];
            const __m128d xy =
                _mm_add_pd(_mm_add_pd(_mm_loadu_pd(&ls[3][0]), _mm_mul_pd(_mm_set1_pd(u), su_xy)),
                           _mm_mul_pd(_mm_set1_pd(v), sv_xy));
            const double z = ls[3][2] + u * ls[2][0] + v * ls[2][1];
            _mm_storeu_pd(point, xy);
            point[2] = z;
        }
        _mm_storeu_pd(der1, su_xy);
        _mm_storeu_pd(der1 + 2, _mm_shuffle_pd(r2, r0, 2)); // (Su.z, Sv.x)
        _mm_storeu_pd(der1 + 4, _mm_unpackhi_pd(r1, r2));   // (Sv.y, Sv.z)
    } else if (point) {
        plane_point(ls, uv, point);
    }
#else
    if (point)
        plane_point(ls, uv, point);
    if (der1) {
        const double xu = ls[0][0], yu = ls[1][0], zu = ls[2][0];
        const double xv = ls[0][1], yv = ls[1][1], zv = ls[2][1];
        der1[0] = xu;
        der1[1] = yu;
        der1[2] = zu;
        der1[3] = xv;
        der1[4] = yv;
        der1[5] = zv;
    }
#endif
    if (der2)
        for (int i = 0; i < 9; ++i)
            der2[i] = 0.0;
    if (normal) {
        const double sg = orient_sign(srf);
        const double x = sg * ls[0][2], y = sg * ls[1][2], z = sg * ls[2][2];
        normal[0] = x;
        normal[1] = y;
        normal[2] = z;
    }
}

// `trig`, where given, holds sin u and cos u (and, for the torus, sin v and cos v) found by the
// caller; else the workers find them.
[[gnu::always_inline]] inline void eval_cylinder(const geom_record* srf, const prim_cylinder* p,
                                                 const double uv[2], double* point, double* der1,
                                                 double* der2, double* der3, double* normal,
                                                 const double* trig = nullptr) {
    double s, c;
    if (trig) {
        s = trig[0];
        c = trig[1];
    } else {
        angle_sincos(uv[0], &s, &c);
    }
    const srf_local_sys& ls = p->local_sys;
    const double r = p->radius;
    if (point)
        place(ls, r * c, r * s, uv[1], point);
    if (der1) {
        rot2(ls, -r * s, r * c, der1);
        axis_z(ls, der1 + 3);
    }
    if (der2) {
        rot2(ls, -r * c, -r * s, der2);
        memset(der2 + 3, 0, 6 * sizeof(double));
    }
    if (der3)
        rot2(ls, r * s, -r * c, der3);
    // The outward radial direction, whatever the sign of the radius.
    if (normal) {
        const double sg = orient_sign(srf);
        rot2(ls, sg * c, sg * s, normal);
    }
}

// CONE (pole 0) and OFFSET_CONE: the apex lies at O, the point of parameter v at height v - pole.
// Every derivative but Sv lies in the plane of X and Y, so those leave Z out.
[[gnu::always_inline]] inline void eval_cone(const geom_record* srf, const srf_local_sys& ls,
                                             double half_angle, double pole, const double uv[2],
                                             double* point, double* der1, double* der2,
                                             double* der3, double* normal,
                                             const double* trig = nullptr) {
    double s, c;
    if (trig) {
        s = trig[0];
        c = trig[1];
    } else {
        angle_sincos(uv[0], &s, &c);
    }
    const double t = std::tan(half_angle), w = uv[1] - pole, wt = w * t;
    if (point)
        place(ls, wt * c, wt * s, w, point);
    if (der1) {
        rot2(ls, -wt * s, wt * c, der1);
        rot2_z(ls, t * c, t * s, der1 + 3);
    }
    if (der2) {
        rot2(ls, -wt * c, -wt * s, der2);
        rot2(ls, -t * s, t * c, der2 + 3);
        memset(der2 + 6, 0, 3 * sizeof(double));
    }
    if (der3) {
        rot2(ls, wt * s, -wt * c, der3);
        rot2(ls, -t * c, -t * s, der3 + 3);
    }
    if (normal) {
        // Su x Sv = w t (c, s, -t): its side follows the sign of w sin(half_angle). At the apex
        // Su vanishes, and the side is the one of the middle of the surface's v range.
        double wn = w;
        if (std::fabs(wn) < SRF_ANALYTIC_ZERO) {
            wn = 0.5 * (srf->envlp[0][1] + srf->envlp[1][1]) - pole;
            if (std::fabs(wn) < SRF_ANALYTIC_ZERO)
                wn = SRF_ANALYTIC_ZERO;
        }
        const double ca = std::cos(half_angle), sa = std::sin(half_angle);
        double sg = orient_sign(srf);
        if (sa * wn < 0.0)
            sg = -sg;
        rot(ls, sg * ca * c, sg * ca * s, -sg * sa, normal);
    }
}

// Su, Suu and their u derivatives lie in the plane of X and Y, so those leave Z out.
[[gnu::always_inline]] inline void eval_torus(const geom_record* srf, const prim_torus* p,
                                              const double uv[2], double* point, double* der1,
                                              double* der2, double* der3, double* normal,
                                              const double* trig = nullptr) {
    const srf_local_sys& ls = p->local_sys;
    const double r1 = p->radius1, r2 = p->radius2;
    double s, c, sb, cb;
    if (trig) {
        s = trig[0];
        c = trig[1];
        sb = trig[2];
        cb = trig[3];
    } else {
        angle_sincos2(uv[0], uv[1], &s, &c, &sb, &cb);
    }
    const double rho = r1 + r2 * cb;
    if (point)
        place(ls, rho * c, rho * s, r2 * sb, point);
    if (der1) {
        rot2(ls, -rho * s, rho * c, der1);
        rot(ls, -r2 * sb * c, -r2 * sb * s, r2 * cb, der1 + 3);
    }
    if (der2) {
        rot2(ls, -rho * c, -rho * s, der2);
        rot2(ls, r2 * sb * s, -r2 * sb * c, der2 + 3);
        rot(ls, -r2 * cb * c, -r2 * cb * s, -r2 * sb, der2 + 6);
    }
    if (der3) {
        rot2(ls, rho * s, -rho * c, der3);
        rot2(ls, r2 * sb * c, r2 * sb * s, der3 + 3);
        rot2(ls, r2 * cb * s, -r2 * cb * c, der3 + 6);
        rot(ls, r2 * sb * c, r2 * sb * s, -r2 * cb, der3 + 9);
    }
    if (normal) {
        // Su x Sv = rho r2 (cb c, cb s, sb): the side turns with rho. On the axis (rho zero) the
        // side is the one of the middle of the surface's v range.
        double sg = orient_sign(srf);
        if (rho < -SRF_ANALYTIC_ZERO) {
            sg = -sg;
        } else if (rho < SRF_ANALYTIC_ZERO) {
            const double vm = 0.5 * (srf->envlp[0][1] + srf->envlp[1][1]);
            if (r2 * std::cos(vm) + r1 < -SRF_ANALYTIC_ZERO)
                sg = -sg;
        }
        rot(ls, sg * cb * c, sg * cb * s, sg * sb, normal);
    }
}

// Maps a local vector in place by the rotation of the local system.
inline void rot_in_place(const srf_local_sys ls, double* v) {
    double w[3];
    rot(ls, v[0], v[1], v[2], w);
    v[0] = w[0];
    v[1] = w[1];
    v[2] = w[2];
}

// True when the frame is the world's own, so that mapping through it changes nothing. The bits
// are compared, which costs a few vector operations and no branch; any other frame, even a zero
// of the other sign, is mapped.
inline bool is_world_frame(const srf_local_sys ls) {
    const double* f = &ls[0][0];
    const uint64_t one = 0x3ff0000000000000; // the bits of 1.0
    uint64_t diff = 0;
    for (int k = 0; k < 12; ++k) {
        uint64_t b;
        memcpy(&b, f + k, sizeof b);
        diff |= b ^ (k % 4 == 0 && k < 12 ? one : 0); // the diagonal at 0, 4 and 8
    }
    return diff == 0;
}

// -1 when the frame's axes are left-handed (a mirrored placement), else +1.
inline double frame_hand_sign(const srf_local_sys ls) {
    const double det = ls[0][0] * (ls[1][1] * ls[2][2] - ls[2][1] * ls[1][2]) -
                       ls[0][1] * (ls[1][0] * ls[2][2] - ls[2][0] * ls[1][2]) +
                       ls[0][2] * (ls[1][0] * ls[2][1] - ls[2][0] * ls[1][1]);
    return det < 0.0 ? -1.0 : 1.0;
}

// Maps a foreign surface's local answer through its frame, and turns the normal with orient.
// The normal goes through the frame as a normal, not as a vector: in a left-handed (mirrored)
// frame the placed Su x Sv turns against the frame's image of the local one, and the normal
// follows it, so that it keeps the direction of Su x Sv times orient like every other type.
inline void place_frgnsrf(const geom_record* srf, const srf_local_sys ls, double* point,
                          double* der1, double* der2, double* normal) {
    if (point) {
        double q[3];
        place(ls, point[0], point[1], point[2], q);
        copy_vector(q, point);
    }
    if (der1)
        for (int i = 0; i < 2; ++i)
            rot_in_place(ls, der1 + 3 * i);
    if (der2)
        for (int i = 0; i < 3; ++i)
            rot_in_place(ls, der2 + 3 * i);
    if (normal) {
        scvec(orient_sign(srf) * frame_hand_sign(ls), normal, normal);
        rot_in_place(ls, normal);
    }
}

int eval_frgnsrf(const geom_record* srf, const prim_frgn_srf* p, const double uv[2], double* point,
                 double* der1, double* der2, double* normal) {
    if (!p->eval_fcn) {
        dbg_err_crash("eval_srf", "foreign surface %d without an evaluator", srf->geom_id);
        return K_INVALID_INPUT;
    }
    // The evaluator answers in the surface's local system; its own answer carries nothing.
    (void)p->eval_fcn(p->frgn_id, uv, point, reinterpret_cast<double(*)[3]>(der1),
                      reinterpret_cast<double(*)[3]>(der2), normal);
    place_frgnsrf(srf, p->local_sys, point, der1, der2, normal);
    return K_OK;
}

// The types whose workers form the normal from Su and Sv, so that they need der1 for it, and
// whose normals are blended where Su and Sv are nearly parallel.
inline bool spline_like(int32_t type) {
    switch (type) {
    case COONS:
    case SPLSRF:
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
    case CYL_SPLSRF:
    case SPLSRF2DER:
        return true;
    default:
        return false;
    }
}

// k^2 > a b for k > 0, decided without forming the products (a, b and k may be huge).
bool square_exceeds(double k, double a, double b) {
    if (!(k > 0.0))
        return false;
    return (k >= a && k > b) || (k > a && k >= b) || (k >= a && a < k * (k / b)) ||
           (k > a && a <= k * (k / b)) || (k >= b && b < k * (k / a)) ||
           (k > b && b <= k * (k / a));
}

// Null record or primitive: reported under `routine`, K_INVALID_INPUT.
bool bad_record(const char* routine, const geom_record* srf) {
    if (!srf) {
        dbg_err_crash(routine, "NULL pointer");
        return true;
    }
    if (!srf->srf_prim_ptr && srf_prim_size(srf->geom_type) != 0) {
        dbg_err_crash(routine, "surface %d without data", srf->geom_id);
        return true;
    }
    return false;
}

// Parameters that are no numbers cannot be evaluated: reported under `routine`.
bool uv_not_finite(const char* routine, const double uv[2]) {
    if (std::isfinite(uv[0]) && std::isfinite(uv[1]))
        return false;
    dbg_err_crash(routine, "parameters (%g, %g) are not finite", uv[0], uv[1]);
    return true;
}

} // namespace

namespace {

// The one body of eval_srf and eval_srf_low, inlined into both: evaluation is the kernel's
// inner loop, and eval_srf is the call almost everyone makes.
[[gnu::always_inline]] inline int eval_srf_body(const geom_record* srf, const double uv[2],
                                                double* point, double* der1, double* der2,
                                                double* der3, double* normal) {
    if (srf && uv && uv_not_finite("eval_srf", uv))
        return K_INVALID_INPUT;
    if (der3)
        memset(der3, 0, 12 * sizeof(double));
    if (bad_record("eval_srf", srf) || !uv) {
        if (srf && !uv)
            dbg_err_crash("eval_srf", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const int32_t type = srf->geom_type;
    const srf_prim* prim = srf->srf_prim_ptr;
    // Workers that form the normal from Su and Sv need der1 even when the caller wants none.
    double local_der1[6];
    if (!der1 && normal && spline_like(type))
        der1 = local_der1;

    int status = K_OK;
    switch (type) {
    case PLANE:
        eval_plane(srf, &prim->plane, uv, point, der1, der2, normal);
        break;
    case CYLINDER:
        eval_cylinder(srf, &prim->cylinder, uv, point, der1, der2, der3, normal);
        break;
    case CONE:
        eval_cone(srf, prim->cone.local_sys, prim->cone.half_angle, 0.0, uv, point, der1, der2,
                  der3, normal);
        break;
    case OFFSET_CONE:
        eval_cone(srf, prim->offset_cone.local_sys, prim->offset_cone.half_angle,
                  prim->offset_cone.pole_v, uv, point, der1, der2, der3, normal);
        break;
    case TORUS:
        eval_torus(srf, &prim->torus, uv, point, der1, der2, der3, normal);
        break;
    case COONS:
        status = eval_coons_srf(srf, uv, point, der1, der2, der3, normal);
        break;
    case SPLSRF:
        status = eval_splsrf_low(&prim->splsrf, srf->orient, uv, point, der1, der2, der3, normal);
        break;
    case FILLET_SRF:
        status = eval_fillet_srf(srf, uv, point, der1, der2, der3, normal, 0.0);
        break;
    case RULED_SRF:
        status = eval_ruled_srf(srf, uv, 0, point, der1, der2, der3, normal);
        break;
    case SRF_REV:
        status = eval_srf_rev(srf, uv, 0, point, der1, der2, der3, normal);
        break;
    case TAB_CYL:
        status = eval_tab_cyl(srf, uv, 0, point, der1, der2, der3, normal);
        break;
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
        (void)eval_b_splsrf_srf(srf, uv, 0, 0, point, der1, der2, der3, normal);
        break;
    case FRGNSRF:
        if (eval_frgnsrf(srf, &prim->frgn_srf, uv, point, der1, der2, normal) != K_OK)
            return K_INVALID_INPUT;
        break;
    case CYL_SPLSRF:
        status =
            eval_cyl_splsrf(&prim->cyl_splsrf, srf->orient, uv, point, der1, der2, der3, normal);
        break;
    case SPLSRF2DER:
        status = eval_splsrf2der(&prim->splsrf2der, srf->orient, uv, point, der1, der2, der3,
                                 nullptr, normal);
        break;
    default:
        dbg_err_syserr("eval_srf", "Unknown geometry type");
        return K_OK;
    }

    if (!normal)
        return status;
    if (type != PLANE && type != CYLINDER && normal_is_zero(normal))
        (void)fix_zero_srf_normal(srf, uv, der1, der2, normal, 0, 0);
    if (spline_like(type) && der1) {
        const double a = dot(der1, der1), b = dot(der1 + 3, der1 + 3);
        double k = dot(der1, der1 + 3) / SRF_PAR_DERS_COS;
        if (cur_fix_is_on(FIX_BLEND_ANTI_PARALLEL))
            k = std::fabs(k);
        if (a > SRF_ZERO_NORMAL && b > SRF_ZERO_NORMAL && square_exceeds(k, a, b))
            (void)blend_srf_normal_par_ders(srf, uv, der1, der2, a, b, k, normal);
    }
    return status;
}

} // namespace

namespace {

// The analytic workers as eval_srf reaches them: each its own function, entered by a jump, so
// that its frame holds only what it uses; the plane, which calls nothing, is answered in eval_srf
// itself. Order -1 answers any set of outputs, the normal among them; cones and tori then keep the
// repair of a zero normal (a degenerate frame), which planes and cylinders never need. Orders 0,
// 1 and 2 are the calls without a normal that ask for the point (or nothing), and Su and Sv up to
// that order and nothing more: the outputs are fixed at compile time, so that one nobody asked
// for costs not even its test, and fewer values have to outlive the calls of sin and cos.

// An output the dispatcher has seen to be given.
template <class T>
[[gnu::always_inline]] inline T* given(T* p) {
    if (!p)
        __builtin_unreachable();
    return p;
}

template <int Order>
[[gnu::noinline]] int cylinder_srf(const geom_record* srf, const double uv[2], double* point,
                                   double* der1, double* der2, double* normal) {
    const prim_cylinder& p = srf->srf_prim_ptr->cylinder;
    if constexpr (Order < 0) {
        eval_cylinder(srf, &p, uv, point, der1, der2, nullptr, normal);
    } else {
        double trig[2];
        if (!angle_sincos_inline(uv[0], &trig[0], &trig[1]))
            return cylinder_srf<-1>(srf, uv, point, der1, der2, normal);
        eval_cylinder(srf, &p, uv, point, Order >= 1 ? given(der1) : nullptr,
                      Order >= 2 ? given(der2) : nullptr, nullptr, nullptr, trig);
    }
    return K_OK;
}

template <int Order>
[[gnu::noinline]] int cone_srf(const geom_record* srf, const double uv[2], double* point,
                               double* der1, double* der2, double* normal) {
    const prim_cone& p = srf->srf_prim_ptr->cone;
    if constexpr (Order < 0) {
        eval_cone(srf, p.local_sys, p.half_angle, 0.0, uv, point, der1, der2, nullptr, normal);
        if (normal && normal_is_zero(normal))
            (void)fix_zero_srf_normal(srf, uv, der1, der2, normal, 0, 0);
    } else {
        double trig[2];
        if (!angle_sincos_inline(uv[0], &trig[0], &trig[1]))
            return cone_srf<-1>(srf, uv, point, der1, der2, normal);
        eval_cone(srf, p.local_sys, p.half_angle, 0.0, uv, point,
                  Order >= 1 ? given(der1) : nullptr, Order >= 2 ? given(der2) : nullptr, nullptr,
                  nullptr, trig);
    }
    return K_OK;
}

template <int Order>
[[gnu::noinline]] int offset_cone_srf(const geom_record* srf, const double uv[2], double* point,
                                      double* der1, double* der2, double* normal) {
    const prim_offset_cone& p = srf->srf_prim_ptr->offset_cone;
    if constexpr (Order < 0) {
        eval_cone(srf, p.local_sys, p.half_angle, p.pole_v, uv, point, der1, der2, nullptr, normal);
        if (normal && normal_is_zero(normal))
            (void)fix_zero_srf_normal(srf, uv, der1, der2, normal, 0, 0);
    } else {
        double trig[2];
        if (!angle_sincos_inline(uv[0], &trig[0], &trig[1]))
            return offset_cone_srf<-1>(srf, uv, point, der1, der2, normal);
        eval_cone(srf, p.local_sys, p.half_angle, p.pole_v, uv, point,
                  Order >= 1 ? given(der1) : nullptr, Order >= 2 ? given(der2) : nullptr, nullptr,
                  nullptr, trig);
    }
    return K_OK;
}

template <int Order>
[[gnu::noinline]] int torus_srf(const geom_record* srf, const double uv[2], double* point,
                                double* der1, double* der2, double* normal) {
    const prim_torus& p = srf->srf_prim_ptr->torus;
    if constexpr (Order < 0) {
        eval_torus(srf, &p, uv, point, der1, der2, nullptr, normal);
        if (normal && normal_is_zero(normal))
            (void)fix_zero_srf_normal(srf, uv, der1, der2, normal, 0, 0);
    } else {
        double trig[4];
        if (!angle_sincos2_inline(uv[0], uv[1], &trig[0], &trig[1], &trig[2], &trig[3]))
            return torus_srf<-1>(srf, uv, point, der1, der2, normal);
        eval_torus(srf, &p, uv, point, Order >= 1 ? given(der1) : nullptr,
                   Order >= 2 ? given(der2) : nullptr, nullptr, nullptr, trig);
    }
    return K_OK;
}

// The kernel's own sphere, evaluated without the call through the primitive's function pointer;
// a sphere holds its centre and axes itself, so its frame is mostly the world's and then needs no
// mapping.
template <int Order>
[[gnu::noinline]] int sphere_srf(const geom_record* srf, const double uv[2], double* point,
                                 double* der1, double* der2, double* normal) {
    const prim_frgn_srf& p = srf->srf_prim_ptr->frgn_srf;
    double trig[4];
    if constexpr (Order >= 0) {
        if (!angle_sincos2_inline(uv[0], uv[1], &trig[0], &trig[1], &trig[2], &trig[3]))
            return sphere_srf<-1>(srf, uv, point, der1, der2, normal);
        der1 = Order >= 1 ? given(der1) : nullptr;
        der2 = Order >= 2 ? given(der2) : nullptr;
        normal = nullptr;
    }
    eval_sphere_data(reinterpret_cast<const sphere_frgn_data*>(p.frgn_id), uv, point,
                     reinterpret_cast<double(*)[3]>(der1), reinterpret_cast<double(*)[3]>(der2),
                     normal, Order >= 0 ? trig : nullptr);
    if (!is_world_frame(p.local_sys)) {
        place_frgnsrf(srf, p.local_sys, point, der1, der2, normal);
    } else if (normal && srf->orient < 0) {
        normal[0] = -normal[0];
        normal[1] = -normal[1];
        normal[2] = -normal[2];
    }
    if (normal && normal_is_zero(normal))
        (void)fix_zero_srf_normal(srf, uv, der1, der2, normal, 0, 0);
    return K_OK;
}

using srf_worker = int (*)(const geom_record*, const double*, double*, double*, double*, double*);

// The worker of one type for the outputs asked for: the orders without a normal where they fit,
// else the one that answers any set. Inlined with constant workers, it leaves direct jumps.
[[gnu::always_inline]] inline int by_order(srf_worker any, srf_worker order0, srf_worker order1,
                                           srf_worker order2, const geom_record* srf,
                                           const double uv[2], double* point, double* der1,
                                           double* der2, double* normal) {
    if (!normal) {
        if (!der2)
            return der1 ? order1(srf, uv, point, der1, der2, normal)
                        : order0(srf, uv, point, der1, der2, normal);
        if (der1)
            return order2(srf, uv, point, der1, der2, normal);
    }
    return any(srf, uv, point, der1, der2, normal);
}

#define QUARNEL_SRF_ORDERS(w) w<-1>, w<0>, w<1>, w<2>

// Every other type, and every bad input, through the general body.
[[gnu::noinline]] int general_srf(const geom_record* srf, const double uv[2], double* point,
                                  double* der1, double* der2, double* normal) {
    return eval_srf_body(srf, uv, point, der1, der2, nullptr, normal);
}

} // namespace

int eval_srf(const geom_record* srf, const double uv[2], double* point, double* der1, double* der2,
             double* normal) {
    // The analytic surfaces and the kernel's sphere are the commonest and the cheapest to
    // evaluate: they skip the general body's frame, which costs as much as a plane itself. A chain
    // of tests rather than a switch reaches the plane and the cylinder in one or two compares,
    // without the table's indirect jump. A parameter that is no number goes to the general body,
    // which refuses it; so does a pair whose sum overflows, which that body then evaluates.
    if (srf && uv && srf->srf_prim_ptr && std::isfinite(uv[0] + uv[1])) {
        const int32_t type = srf->geom_type;
        if (type == PLANE) {
            eval_plane(srf, &srf->srf_prim_ptr->plane, uv, point, der1, der2, normal);
            return K_OK;
        }
        if (type == CYLINDER)
            return by_order(QUARNEL_SRF_ORDERS(cylinder_srf), srf, uv, point, der1, der2, normal);
        if (type == CONE)
            return by_order(QUARNEL_SRF_ORDERS(cone_srf), srf, uv, point, der1, der2, normal);
        if (type == TORUS)
            return by_order(QUARNEL_SRF_ORDERS(torus_srf), srf, uv, point, der1, der2, normal);
        if (type == FRGNSRF && srf->srf_prim_ptr->frgn_srf.eval_fcn == &eval_sphere_frgnsrf &&
            srf->srf_prim_ptr->frgn_srf.frgn_id != 0)
            return by_order(QUARNEL_SRF_ORDERS(sphere_srf), srf, uv, point, der1, der2, normal);
        if (type == OFFSET_CONE)
            return by_order(QUARNEL_SRF_ORDERS(offset_cone_srf), srf, uv, point, der1, der2,
                            normal);
    }
    return general_srf(srf, uv, point, der1, der2, normal);
}

#undef QUARNEL_SRF_ORDERS

int eval_srf_low(const geom_record* srf, const double uv[2], double* point, double* der1,
                 double* der2, double* der3, double* normal) {
    return eval_srf_body(srf, uv, point, der1, der2, der3, normal);
}

int eval_srf_limit(const geom_record* srf, const double uv[2], int u_side, int v_side,
                   double* point, double* der1, double* der2, double* normal) {
    if (bad_record("eval_srf_limit", srf) || !uv) {
        if (srf && !uv)
            dbg_err_crash("eval_srf_limit", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (uv_not_finite("eval_srf_limit", uv))
        return K_INVALID_INPUT;
    int status = K_OK;
    switch (srf->geom_type) {
    case RULED_SRF:
        status = eval_ruled_srf_limit(srf, uv, u_side, point, der1, der2, normal);
        break;
    case TAB_CYL:
        status = eval_tab_cyl_limit(srf, uv, u_side, point, der1, der2, normal);
        break;
    case SRF_REV:
        status = eval_srf_rev_limit(srf, uv, v_side, point, der1, der2, normal);
        break;
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
        (void)eval_b_splsrf_srf(srf, uv, u_side, v_side, point, der1, der2, nullptr, normal);
        break;
    case FRGNSRF:
        // A host that evaluates foreign surfaces one-sidedly binds this; unbound it answers
        // K_NOT_APPLICABLE and the plain evaluation stands in.
        status = eval_frgnsrf_limit(srf, uv, u_side, v_side, point, der1, der2, normal);
        if (status == K_NOT_APPLICABLE)
            status = eval_srf_low(srf, uv, point, der1, der2, nullptr, normal);
        return status;
    default:
        return eval_srf_low(srf, uv, point, der1, der2, nullptr, normal);
    }
    if (normal && normal_is_zero(normal))
        (void)fix_zero_srf_normal(srf, uv, der1, der2, normal, u_side, v_side);
    return status;
}
