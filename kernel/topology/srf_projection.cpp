// Projection of points onto surfaces.
#include <topology/srf_projection.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_eval_fillet.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_small_services.h>
#include <geometry/srf_type_tests.h>
#include <geometry/uv_foot_checks.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_by_length.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_foot.h>
#include <sectools/ent_freeform.h>
#include <sectools/ent_nearest_param.h>
#include <sectools/ent_planarity.h>
#include <sectools/ent_trim.h>
#include <sectools/sec_entity.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/grid_guess.h>
#include <topology/param_range.h>
#include <topology/srf_periodic.h>

#include <kernel/status.h>
#include <qb/newton.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr double kProjPi = 3.141592653589793;
constexpr double kProjHalfPi = kProjPi / 2;
constexpr double kProjCos30 = 0.8660254;
// Answer of the foreign-surface host functions for a surface that is not of their kind.
constexpr int kProjNotMyKind = 137;

double proj_dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The point in the local system of a placed primitive: components of P - O on X, Y, Z.
void proj_to_local(const srf_local_sys& ls, const double pnt[3], double out[3]) {
    const double r[3] = {pnt[0] - ls[3][0], pnt[1] - ls[3][1], pnt[2] - ls[3][2]};
    for (int j = 0; j < 3; ++j)
        out[j] = r[0] * ls[0][j] + r[1] * ls[1][j] + r[2] * ls[2][j];
}

const srf_local_sys& proj_frame(const geom_record* srf) {
    return srf->srf_prim_ptr->plane.local_sys; // every placed kind starts with it
}

double biased_mid(const geom_record* srf, int d) {
    return 0.500000001 * srf->envlp[0][d] + 0.499999999 * srf->envlp[1][d];
}

// An angle outside the envlp direction d is moved by whole turns next to its biased middle.
void angle_into_envlp(const geom_record* srf, int d, double* angle) {
    if (*angle < srf->envlp[0][d] || *angle > srf->envlp[1][d])
        adjust_angle(biased_mid(srf, d), angle);
}

double proj_atan2(double y, double x) {
    return x == 0.0 && y == 0.0 ? 0.0 : std::atan2(y, x);
}

bool proj_finite(const double p[3]) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

bool proj_args_ok(const geom_record* srf, const double pnt[3], const double* uv) {
    return srf != nullptr && srf->srf_prim_ptr != nullptr && pnt != nullptr && uv != nullptr &&
           proj_finite(pnt);
}

// Cone and offset cone: the foot on the nearest generator (pole 0 for a cone).
void cone_form(const double pnt[3], const geom_record* srf, double alpha, double pole,
               double uv[2]) {
    double l[3];
    proj_to_local(proj_frame(srf), pnt, l);
    const double h = l[2] + pole, w = h - pole; // w: height above the apex
    const double ta = std::tan(alpha);
    double u = proj_atan2(l[1], l[0]);
    if (ta * w < 0.0)
        u += kProjPi;
    angle_into_envlp(srf, 0, &u);
    const double rho = std::hypot(l[0], l[1]);
    const double k = std::fabs(std::sin(2.0 * alpha)) / 2.0;
    double v;
    if (w > 1e-9) {
        v = h + k * (rho - std::fabs(w * ta));
    } else if (w < -1e-9) {
        v = h - k * (rho - std::fabs(w * ta));
    } else {
        // At the apex the side comes from where the surface's v range lies.
        const double s = srf->envlp[0][1] + srf->envlp[1][1];
        v = s > 2.0 * pole + 1e-9 ? pole + std::fabs(k * rho) : pole - std::fabs(k * rho);
    }
    uv[0] = u;
    uv[1] = v;
}

// Moves an angle next to ref: by whole turns when it is more than pi - 1e-9 away, and by a half
// turn when it then lies between flip_lo and 3 pi / 2 from it (answering 1 then).
int near_flip(double* a, double ref, double flip_lo) {
    constexpr double kFar = 3.141592652589793; // pi - 1e-9
    if (std::fabs(*a - ref) > kFar)
        adjust_angle(ref, a);
    const double d = std::fabs(*a - ref);
    if (d > flip_lo && d < 3.0 * kProjHalfPi) {
        *a += kProjPi;
        if (std::fabs(*a - ref) > kFar)
            adjust_angle(ref, a);
        return 1;
    }
    return 0;
}

// The angle of the near forms: next to the guess's angle, on the opposite side (s = -1, the
// angle turned by pi) when the point's own angle is more than a quarter turn from it. s = 0 on
// the axis, where the guess's angle is kept.
double near_angle(double x, double y, double guess, double flip_lo, int* s) {
    const double eps = get_new_part_eps() / 100.0;
    double u;
    if (std::hypot(x, y) < eps) {
        *s = 0;
        u = guess;
    } else {
        u = std::atan2(y, x);
        *s = 1;
    }
    if (near_flip(&u, guess, flip_lo))
        *s = -1;
    return u;
}

} // namespace

// ---- Closed forms --------------------------------------------------------------------------

void plane_xyz_to_uv(const double pnt[3], const geom_record* srf, double uv[2]) {
    double l[3];
    proj_to_local(proj_frame(srf), pnt, l);
    uv[0] = l[0];
    uv[1] = l[1];
}

void cyl_xyz_to_uv(const double pnt[3], const geom_record* srf, double uv[2]) {
    double l[3];
    proj_to_local(proj_frame(srf), pnt, l);
    double u = proj_atan2(l[1], l[0]);
    angle_into_envlp(srf, 0, &u);
    uv[0] = u;
    uv[1] = l[2];
}

void cone_xyz_to_uv(const double pnt[3], const geom_record* srf, double uv[2]) {
    cone_form(pnt, srf, srf->srf_prim_ptr->cone.half_angle, 0.0, uv);
}

void offset_cone_xyz_to_uv(const double pnt[3], const geom_record* srf, double uv[2]) {
    const prim_offset_cone& p = srf->srf_prim_ptr->offset_cone;
    cone_form(pnt, srf, p.half_angle, p.pole_v, uv);
}

void torus_xyz_to_uv(const double pnt[3], const geom_record* srf, double uv[2]) {
    const prim_torus& p = srf->srf_prim_ptr->torus;
    double l[3];
    proj_to_local(p.local_sys, pnt, l);
    double u = proj_atan2(l[1], l[0]);
    angle_into_envlp(srf, 0, &u);
    const double rho = std::hypot(l[0], l[1]);
    double v = proj_atan2(l[2], rho - p.radius1);
    angle_into_envlp(srf, 1, &v);
    uv[0] = u;
    uv[1] = v;
    if (!(p.radius2 > p.radius1))
        return;
    // The tube crosses the axis: the point may lie nearer on the far side of the axis.
    double u2 = u + kProjPi, v2 = proj_atan2(l[2], -rho - p.radius1);
    angle_into_envlp(srf, 0, &u2);
    angle_into_envlp(srf, 1, &v2);
    const double a = cur_fix_is_on(2154) ? 1e-5 : get_new_part_eps();
    const double c1[2] = {u, v}, c2[2] = {u2, v2};
    double s1[3] = {0, 0, 0}, s2[3] = {0, 0, 0};
    eval_srf(srf, c1, s1, nullptr, nullptr, nullptr);
    eval_srf(srf, c2, s2, nullptr, nullptr, nullptr);
    const double d1[3] = {s1[0] - pnt[0], s1[1] - pnt[1], s1[2] - pnt[2]};
    const double d2[3] = {s2[0] - pnt[0], s2[1] - pnt[1], s2[2] - pnt[2]};
    const double l1 = std::sqrt(proj_dot(d1, d1)), l2 = std::sqrt(proj_dot(d2, d2));
    const double box[4] = {srf->envlp[0][0], srf->envlp[0][1], srf->envlp[1][0], srf->envlp[1][1]};
    bool second = l2 < l1 - a;
    if (!second && !(l1 < l2 - a))
        second = pnt_out_of_envlp(box, c1) && !pnt_out_of_envlp(box, c2);
    if (second) {
        uv[0] = u2;
        uv[1] = v2;
    }
}

void cyl_xyz_to_uv_near(const double pnt[3], const geom_record* srf, const double guess[2],
                        double uv[2]) {
    double l[3];
    proj_to_local(proj_frame(srf), pnt, l);
    int s = 0;
    uv[0] = near_angle(l[0], l[1], guess[0], kProjHalfPi, &s);
    uv[1] = l[2];
}

namespace {

void cone_near(const double pnt[3], const geom_record* srf, double alpha, double pole,
               const double guess[2], double uv[2]) {
    double l[3];
    proj_to_local(proj_frame(srf), pnt, l);
    int s = 0;
    uv[0] = near_angle(l[0], l[1], guess[0], kProjHalfPi, &s);
    const double rho = std::hypot(l[0], l[1]);
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    uv[1] = s * rho * sa * ca + ca * ca * l[2] + pole;
}

} // namespace

void cone_xyz_to_uv_near(const double pnt[3], const geom_record* srf, const double guess[2],
                         double uv[2]) {
    cone_near(pnt, srf, srf->srf_prim_ptr->cone.half_angle, 0.0, guess, uv);
}

void offset_cone_xyz_to_uv_near(const double pnt[3], const geom_record* srf, const double guess[2],
                                double uv[2]) {
    const prim_offset_cone& p = srf->srf_prim_ptr->offset_cone;
    cone_near(pnt, srf, p.half_angle, p.pole_v, guess, uv);
}

void proj_pnt_on_torus(const double pnt[3], const geom_record* srf, const double guess[2],
                       double uv[2]) {
    const prim_torus& p = srf->srf_prim_ptr->torus;
    double l[3];
    proj_to_local(p.local_sys, pnt, l);
    const bool fix2635 = cur_fix_is_on(2635) != 0;
    int s = 0;
    const double u = near_angle(l[0], l[1], guess[0], kProjHalfPi + (fix2635 ? 1e-9 : 0.0), &s);
    const double eps = get_new_part_eps() / 100.0;
    const double rho = std::hypot(l[0], l[1]);
    double v;
    if (std::fabs(l[2]) < eps) {
        v = rho < eps && p.radius1 == 0.0 ? guess[1] : 0.0;
    } else {
        v = std::atan2(l[2], rho - s * p.radius1);
        if (s == -1 && cur_fix_is_on(979))
            v = kProjPi - v;
    }
    (void)near_flip(&v, guess[1], kProjHalfPi + (fix2635 ? s * 1e-9 : 0.0));
    uv[0] = u;
    uv[1] = v;
    if (cur_fix_is_on(4421) && srf_is_sphere(srf, nullptr, nullptr))
        (void)reflect_uv_over_pole(guess, uv);
}

void srf_linear_dirs(const geom_record* srf, int32_t flags[2]) {
    flags[0] = flags[1] = 0;
    if (srf == nullptr || srf->srf_prim_ptr == nullptr)
        return;
    // A profile that is not free-form (a line, an arc, a conic) keeps its direction linear.
    auto simple = [](const sec_entity* e) { return e != nullptr && !is_freeform_entity(e); };
    switch (srf->geom_type) {
    case PLANE:
    case CYLINDER:
    case CONE:
    case TORUS:
    case OFFSET_CONE:
        flags[0] = flags[1] = 1;
        break;
    case FILLET_SRF:
        flags[0] = 1;
        break;
    case RULED_SRF:
        flags[1] = 1;
        break;
    case SRF_REV:
        flags[0] = 1;
        flags[1] = simple(srf->srf_prim_ptr->srf_rev.curve);
        break;
    case TAB_CYL:
        flags[0] = simple(srf->srf_prim_ptr->tab_cyl.curve);
        flags[1] = 1;
        break;
    default:
        break;
    }
}

// ---- Newton --------------------------------------------------------------------------------

namespace {

struct proj_newton_data {
    const geom_record* srf;
    double pnt[3];
    double tol;
    double step_limit[2];
    double abort_limit[2];
    int32_t bounded[2];
    int32_t linear[2];
    int selector;
    double der1[6]; // of the last evaluation
    int allowance;
};

bool proj_unit(const double* v, double* out) {
    const double n = std::sqrt(proj_dot(v, v));
    if (!(n > 1e-300) || !std::isfinite(n))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] / n;
    return true;
}

int proj_newton_fcn(const double* x, void* data, int mode, int iteration, double* step, double* f,
                    double* jac) {
    proj_newton_data& d = *static_cast<proj_newton_data*>(data);
    if (mode == 1) {
        double s[3], d2[9];
        if (eval_srf(d.srf, x, s, d.der1, d2, nullptr) != 0)
            return XYZ_TO_UV_STEP_FAILED;
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(s[i]) <= 1e20))
                return XYZ_TO_UV_STEP_FAILED;
        const double r[3] = {d.pnt[0] - s[0], d.pnt[1] - s[1], d.pnt[2] - s[2]};
        const double* su = d.der1;
        const double* sv = d.der1 + 3;
        const double fu = proj_dot(r, su), fv = proj_dot(r, sv);
        const double juu = proj_dot(r, d2) - proj_dot(su, su);
        const double juv = proj_dot(r, d2 + 3) - proj_dot(su, sv);
        const double jvv = proj_dot(r, d2 + 6) - proj_dot(sv, sv);
        // A direction left out keeps its value: its row asks for a zero step.
        f[0] = d.selector == 0 ? 0.0 : fu;
        jac[0] = d.selector == 0 ? 1.0 : juu;
        jac[1] = d.selector == 0 ? 0.0 : juv;
        f[1] = d.selector == 1 ? 0.0 : fv;
        jac[2] = d.selector == 1 ? 0.0 : juv;
        jac[3] = d.selector == 1 ? 1.0 : jvv;
        return 0;
    }
    // The step check.
    double moved = 0.0;
    for (int i = 0; i < 3; ++i)
        moved += std::fabs(d.der1[i] * step[0] + d.der1[3 + i] * step[1]);
    if (moved < d.tol)
        return 1;
    if (iteration >= d.allowance)
        return XYZ_TO_UV_STEP_FAILED;
    for (int k = 0; k < 2; ++k) {
        if (d.bounded[k] && std::fabs(step[k]) > d.step_limit[k]) {
            if (std::fabs(step[k]) > d.abort_limit[k])
                return XYZ_TO_UV_STEP_FAILED;
            step[k] = std::copysign(d.step_limit[k], step[k]);
        }
    }
    for (int k = 0; k < 2; ++k) {
        if (d.linear[k] || step[k] == 0.0)
            continue;
        double e[3];
        if (!proj_unit(d.der1 + 3 * k, e))
            continue;
        for (int halvings = 0; halvings < 6; ++halvings) {
            const double trial[2] = {x[0] - step[0], x[1] - step[1]};
            double der1[6], t[3];
            const bool ok = eval_srf(d.srf, trial, nullptr, der1, nullptr, nullptr) == 0 &&
                            proj_unit(der1 + 3 * k, t);
            if (!ok) {
                if (halvings > 0)
                    step[k] *= 2.0; // the last halving is undone
                break;
            }
            if (proj_dot(e, t) > kProjCos30)
                break;
            step[k] /= 2.0;
            if (halvings == 0 && d.allowance < 20)
                ++d.allowance;
        }
    }
    // The first two steps are damped.
    const double damp = iteration == 0 ? 0.333 : iteration == 1 ? 0.5 : 1.0;
    step[0] *= damp;
    step[1] *= damp;
    return 0;
}

} // namespace

int xyz_to_uv_newton_low(const geom_record* srf, const double pnt[3], double uv[2], int selector) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr || pnt == nullptr || uv == nullptr ||
        !proj_finite(pnt) || !std::isfinite(uv[0]) || !std::isfinite(uv[1]))
        return K_INVALID_INPUT;
    proj_newton_data d{};
    d.srf = srf;
    for (int i = 0; i < 3; ++i)
        d.pnt[i] = pnt[i];
    d.tol = get_part_size() * 1e-9;
    double scale[2] = {0, 0}, limit[2] = {0, 0};
    (void)srf_param_limits(srf, scale, limit, d.bounded);
    for (int k = 0; k < 2; ++k) {
        d.step_limit[k] = scale[k];
        d.abort_limit[k] = limit[k];
    }
    srf_linear_dirs(srf, d.linear);
    d.selector = selector;
    d.allowance = 12;
    int iterations = 25; // the allowance (at most 20) stops the solve first
    const double start[2] = {uv[0], uv[1]};
    int status = newton_mn(2, 2, start, &d, proj_newton_fcn, &iterations, uv);
    if (status == QB_SOLVE_LIMIT)
        status = K_OK;
    return status;
}

int xyz_to_uv_newton(const geom_record* srf, const double pnt[3], double uv[2]) {
    return xyz_to_uv_newton_low(srf, pnt, uv, -1);
}

// ---- Extruded surfaces
// ---------------------------------------------------------------------------

namespace {

struct tab_cyl_newton_data {
    const sec_entity* curve;
    double q[3]; // the point in the profile's plane
    double k;    // parameter scale: the profile runs at parameter k t
    bool freeform;
    bool check_in_eval; // fix 3793: the range test of a free-form profile is made when evaluating
};

bool tab_cyl_param_out(const tab_cyl_newton_data& d, double t) {
    return d.freeform && (d.k * t < -9.5 || d.k * t > 10.5);
}

int tab_cyl_newton_fcn(const double* x, void* data, int mode, int iteration, double* f,
                       double* df) {
    const tab_cyl_newton_data& d = *static_cast<const tab_cyl_newton_data*>(data);
    if (mode == 1) {
        if (d.check_in_eval && tab_cyl_param_out(d, x[0]))
            return K_FAILED;
        double p[3], d1[3], d2[3];
        if (eval_section_entity(d.curve, d.k * x[0], p, d1, d2) != K_OK)
            return K_FAILED;
        const double r[3] = {p[0] - d.q[0], p[1] - d.q[1], p[2] - d.q[2]};
        f[0] = d.k * proj_dot(r, d1);
        df[0] = d.k * d.k * (proj_dot(d1, d1) + proj_dot(r, d2));
        return 0;
    }
    if (std::fabs(d.k * f[0]) < 1e-9)
        return 1;
    if (iteration >= 15)
        return 33;
    if (!d.check_in_eval && tab_cyl_param_out(d, x[0] - f[0]))
        return K_FAILED;
    if (iteration == 0)
        f[0] /= 2.0;
    return 0;
}

} // namespace

int tab_cyl_xyz_to_uv(const geom_record* srf, const double pnt[3], double uv[2],
                      const double* guess) {
    if (!proj_args_ok(srf, pnt, uv))
        return K_INVALID_INPUT;
    if (srf->geom_type != TAB_CYL)
        return K_FAILED;
    const prim_tab_cyl& p = srf->srf_prim_ptr->tab_cyl;
    if (p.curve == nullptr)
        return K_INVALID_INPUT;
    double l[3];
    proj_to_local(p.local_sys, pnt, l);
    tab_cyl_newton_data d{p.curve,
                          {l[0], l[1], 0.0},
                          1.0,
                          is_freeform_entity(p.curve) != 0,
                          cur_fix_is_on(3793) != 0};
    double t0;
    if (guess != nullptr) {
        t0 = guess[0];
    } else {
        double low = srf->envlp[0][0], range = srf->envlp[1][0] - srf->envlp[0][0];
        if (!(range > 1e-9)) {
            low = 0.0;
            range = 1.0;
        }
        if (nearest_entity_param(p.curve, d.q, 0, low, range, &t0) != K_OK)
            return K_FAILED;
    }
    if (cur_fix_is_on(2421)) {
        // Solve in a parameter that runs at unit speed at the start.
        double d1[3];
        if (eval_section_entity(p.curve, t0, nullptr, d1, nullptr) == K_OK) {
            const double m = std::sqrt(proj_dot(d1, d1));
            if (m > 1e-9) {
                d.k = 1.0 / m;
                t0 *= m;
            }
        }
    }
    double t = t0;
    int iterations = 0;
    int status = newton(1, &t0, &d, tab_cyl_newton_fcn, &iterations, &t);
    if (status == QB_SOLVE_LIMIT)
        return XYZ_TO_UV_NOT_CLOSED_FORM;
    if (status != K_OK)
        return status;
    const double u = d.k * t;
    double f[3];
    if (eval_section_entity(p.curve, u, f, nullptr, nullptr) != K_OK)
        return K_FAILED;
    uv[0] = u;
    uv[1] = l[2] - f[2];
    return K_OK;
}

// ---- Surfaces of revolution
// -----------------------------------------------------------------------------------

namespace {

// A coordinate or a height difference within this of zero is none.
constexpr double kSrevTiny = 1e-9;

// Whether the plane through p (local coordinates) with the unit normal n holds the local Z axis.
bool srev_plane_has_axis(const double n[3], const double p[3]) {
    const double z[3] = {0.0, 0.0, 1.0};
    if (!isvecnor(n, z))
        return false;
    return std::sqrt(proj_dot(p, p)) <= kSrevTiny || isvecnor(p, n);
}

// The parameter along a straight profile of the point's coordinate in which it runs most.
double srev_line_param(const double a[3], const double b[3], const double q[3]) {
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(b[i] - a[i]) > std::fabs(b[k] - a[k]))
            k = i;
    const double d = b[k] - a[k];
    return std::fabs(d) > kSrevTiny ? (q[k] - a[k]) / d : 0.0;
}

} // namespace

int srev_parm(const geom_record* srf, const double pnt[3], double uv[2], const double* guess) {
    if (!proj_args_ok(srf, pnt, uv))
        return K_INVALID_INPUT;
    if (srf->geom_type != SRF_REV)
        return K_FAILED;
    const prim_srf_rev& p = srf->srf_prim_ptr->srf_rev;
    const sec_entity* prof = p.curve;
    if (prof == nullptr)
        return K_INVALID_INPUT;
    if (guess != nullptr && (!std::isfinite(guess[0]) || !std::isfinite(guess[1])))
        guess = nullptr;
    double n[3], o[3];
    const int plane = entity_in_plane(prof, n, o);
    const bool line = plane == ENT_PLANE_STRAIGHT;
    if (!line && !(plane == ENT_PLANE_FOUND && srev_plane_has_axis(n, o)))
        return XYZ_TO_UV_NOT_CLOSED_FORM;
    const int32_t code = prof->type & SEC_TYPE_CODE_MASK;
    // An arc revolves into a torus: newer models take the torus's closed form.
    if (cur_fix_is_on(2354) && (code == SEC_ENT_ARC_Z || code == SEC_ENT_TRF_ARC)) {
        geom_record torus{};
        srf_prim torus_prim{};
        double map[6];
        if (srev_as_torus(prof, &p, &torus_prim.torus, srf->envlp, torus.envlp, map)) {
            torus.geom_type = TORUS;
            torus.orient = 1;
            torus.srf_prim_ptr = &torus_prim;
            double tg[2], tuv[2];
            if (guess != nullptr)
                trfxpnt2(map, guess, tg);
            const int status =
                project_pnt_on_srf(pnt, &torus, guess != nullptr ? tg : nullptr, tuv);
            if (status == K_OK) {
                uv[0] = tuv[0] - map[2];
                uv[1] = (tuv[1] - map[5]) / map[4];
            }
            return status;
        }
    }
    double a0[3], a1[3];
    if (eval_section_entity(prof, 0.0, a0, nullptr, nullptr) != K_OK ||
        eval_section_entity(prof, 1.0, a1, nullptr, nullptr) != K_OK)
        return K_FAILED;
    int32_t periodic[2];
    double periods[2];
    periodic_srf(srf, periodic, periods);
    const double c = guess != nullptr ? guess[0] : biased_mid(srf, 0);
    double l[3];
    proj_to_local(p.local_sys, pnt, l);
    double u;
    if (std::fabs(l[0]) > kSrevTiny || std::fabs(l[1]) > kSrevTiny) {
        u = std::atan2(l[1], l[0]);
        adjust_angle(c, &u);
        // The angle of the profile itself, at a profile point of about the point's height.
        double e = 0.5;
        if (cur_fix_is_on(2171) && (periodic[1] || code == SEC_ENT_ELLIPSE))
            e = biased_mid(srf, 1);
        if (line && std::fabs(a1[2] - a0[2]) > kSrevTiny)
            e = (l[2] - a0[2]) / (a1[2] - a0[2]);
        double f[3];
        if (eval_section_entity(prof, e, f, nullptr, nullptr) != K_OK)
            return K_FAILED;
        double a;
        if (std::fabs(f[0]) <= kSrevTiny && std::fabs(f[1]) <= kSrevTiny)
            a = guess != nullptr ? guess[0] : 0.0;
        else
            a = std::atan2(f[1], f[0]);
        adjust_angle(c, &a);
        u -= a;
        adjust_angle(c, &u);
    } else {
        u = guess != nullptr ? guess[0] : srf->envlp[0][0];
    }
    // The point turned back by u lies in the profile's plane.
    const double cu = std::cos(u), su = std::sin(u);
    const double q[3] = {l[0] * cu + l[1] * su, l[1] * cu - l[0] * su, l[2]};
    double v = 0.0;
    int status = K_OK;
    if (line && guess == nullptr) {
        v = srev_line_param(a0, a1, q);
        if (code != SEC_ENT_LINE) {
            const double start = v;
            status = normal_to_entity(prof, q, &start, &v, nullptr);
        }
    } else if (guess == nullptr) {
        status = normal_to_entity(prof, q, nullptr, &v, nullptr);
        if (status == K_OK && periodic[1])
            adjust_mod_period(biased_mid(srf, 1), &v, periods[1]);
    } else {
        status = normal_to_entity(prof, q, &guess[1], &v, nullptr);
    }
    // A foot that does not settle leaves the point to the general method.
    if (status == FOOT_NO_CONVERGENCE)
        return XYZ_TO_UV_NOT_CLOSED_FORM;
    if (status != K_OK)
        return status;
    uv[0] = u;
    uv[1] = v;
    return K_OK;
}

// ---- Fillet surfaces
// -------------------------------------------------------------------------------

namespace {

// Squared distance of the point from the cross-section circle of boundary point b, centre c and
// unit axis tangent tn: the circle about c through b, in the plane across tn.
double fillet_circle_dist_sqr_at(const double b[3], const double c[3], const double tn[3],
                                 const double pnt[3]) {
    const double bc[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
    const double w[3] = {pnt[0] - c[0], pnt[1] - c[1], pnt[2] - c[2]};
    const double a = proj_dot(w, tn);
    const double q[3] = {w[0] - a * tn[0], w[1] - a * tn[1], w[2] - a * tn[2]};
    const double rho = std::sqrt(proj_dot(q, q)), r = std::sqrt(proj_dot(bc, bc));
    return a * a + (rho - r) * (rho - r);
}

// The same for the cross-section at v.
bool fillet_circle_dist_sqr(const prim_fillet_srf* prim, double v, const double pnt[3],
                            double* out) {
    double b[3], c[3], t[3];
    if (eval_filsrf(prim, v, b, c, t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0)
        return false;
    double tn[3];
    if (!proj_unit(t, tn))
        return false;
    *out = fillet_circle_dist_sqr_at(b, c, tn, pnt);
    return true;
}

int32_t fillet_sample_count(const sec_entity* e) {
    if (e == nullptr || (e->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return -1;
    const sec_spline* s = reinterpret_cast<const sec_spline*>(e);
    const int32_t n = xar_count(&s->i_pnts);
    return xar_count(&s->params) >= n ? n : -1;
}

const double* fillet_sample_pnt(const sec_entity* e, int32_t k) {
    return reinterpret_cast<const sec_spline*>(e)->i_pnts[k];
}

// The start from the splines' own samples: every third one (and the last) scored by the
// distance of the point from its cross-section circle; v from the best sample's parameter, u
// the angle of the point about the centre from the boundary point.
int fillet_guess_by_samples(const geom_record* srf, const double pnt[3], double uv[2]) {
    const prim_fillet_srf* prim = &srf->srf_prim_ptr->fillet_srf;
    const int32_t n = fillet_sample_count(prim->pnt_spline);
    if (n < 1 || fillet_sample_count(prim->ctr_spline) < n ||
        fillet_sample_count(prim->tan_spline) < n)
        return K_INVALID_INPUT;
    const double range = prim->par_v_1 - prim->par_v_0;
    if (!(range != 0.0) || !std::isfinite(range))
        return K_INVALID_INPUT;
    int32_t best_k = -1;
    double best = HUGE_VAL;
    for (int32_t k = 0;; k = std::min(k + 3, n - 1)) {
        double tn[3];
        if (proj_unit(fillet_sample_pnt(prim->tan_spline, k), tn)) {
            const double d =
                fillet_circle_dist_sqr_at(fillet_sample_pnt(prim->pnt_spline, k),
                                          fillet_sample_pnt(prim->ctr_spline, k), tn, pnt);
            if (best_k < 0 || d < best) {
                best = d;
                best_k = k;
            }
        }
        if (k == n - 1)
            break;
    }
    if (best_k < 0)
        return K_FAILED;
    const double eps = get_new_part_eps();
    const auto radius_at = [&](int32_t k) {
        const double* b = fillet_sample_pnt(prim->pnt_spline, k);
        const double* c = fillet_sample_pnt(prim->ctr_spline, k);
        const double bc[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
        return std::sqrt(proj_dot(bc, bc));
    };
    // A sample whose cross-section has no radius gives no angle: its neighbour stands in.
    if (radius_at(best_k) < eps && n >= 2) {
        if (n == 2)
            best_k = 1 - best_k;
        else
            best_k += 2 * best_k < n - 1 ? 1 : -1;
    }
    const double* b = fillet_sample_pnt(prim->pnt_spline, best_k);
    const double* c = fillet_sample_pnt(prim->ctr_spline, best_k);
    const double* params = reinterpret_cast<const sec_spline*>(prim->pnt_spline)->params;
    uv[1] = (params[best_k] - prim->par_v_0) / range;
    uv[0] = (srf->envlp[0][0] + srf->envlp[1][0]) / 2;
    double tn[3], e1[3], qn[3];
    const double bc[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
    if (!proj_unit(fillet_sample_pnt(prim->tan_spline, best_k), tn) || radius_at(best_k) < eps ||
        !proj_unit(bc, e1))
        return K_OK;
    const double w[3] = {pnt[0] - c[0], pnt[1] - c[1], pnt[2] - c[2]};
    const double a = proj_dot(w, tn);
    const double q[3] = {w[0] - a * tn[0], w[1] - a * tn[1], w[2] - a * tn[2]};
    if (!proj_unit(q, qn))
        return K_OK;
    const double exq[3] = {e1[1] * qn[2] - e1[2] * qn[1], e1[2] * qn[0] - e1[0] * qn[2],
                           e1[0] * qn[1] - e1[1] * qn[0]};
    uv[0] = std::atan2(proj_dot(exq, tn), proj_dot(e1, qn));
    return K_OK;
}

} // namespace

int guess_fil_srf_parm(const geom_record* srf, const double pnt[3], double uv[2]) {
    if (!proj_args_ok(srf, pnt, uv))
        return K_INVALID_INPUT;
    if (srf->geom_type != FILLET_SRF)
        return K_FAILED;
    if (!cur_fix_is_on(840))
        return fillet_guess_by_samples(srf, pnt, uv);
    const prim_fillet_srf* prim = &srf->srf_prim_ptr->fillet_srf;
    if (prim->pnt_spline == nullptr || prim->ctr_spline == nullptr || prim->tan_spline == nullptr)
        return K_INVALID_INPUT;
    const double lo = std::fmin(srf->envlp[0][1], 0.0), hi = std::fmax(srf->envlp[1][1], 1.0);
    // The sample count of the point spline over [lo, hi]; of the whole spline when it cannot be
    // cut there.
    sec_entity* cut = nullptr;
    const sec_entity* counted = prim->pnt_spline;
    if (trim_sec_entity(prim->pnt_spline, lo, hi, &cut) == K_OK && cut != nullptr)
        counted = cut;
    const int n = std::max(2, static_cast<int>(get_ent_num_steps(counted)));
    if (cut != nullptr)
        release_sec_entity(cut);
    double step = (hi - lo) / (n - 1);
    int best_k = -1;
    double best = HUGE_VAL;
    for (int k = 0; k < n; ++k) {
        double score;
        if (fillet_circle_dist_sqr(prim, lo + step * k, pnt, &score) &&
            (best_k < 0 || score < best)) {
            best = score;
            best_k = k;
        }
    }
    if (best_k < 0)
        return K_FAILED;
    double v = lo + step * best_k;
    double b[3], c[3], t[3], b1[3], c1[3], t1[3];
    const double eps = get_new_part_eps();
    for (int tries = 0;; ++tries) {
        if (eval_filsrf(prim, v, b, c, t, b1, c1, t1, nullptr, nullptr, nullptr) != 0)
            return K_FAILED;
        const double bc[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
        if (std::sqrt(proj_dot(bc, bc)) >= eps)
            break;
        if (tries >= 30)
            return 153;
        // A cross-section of no radius: half a step further in.
        step /= 2;
        v += best_k != 0 ? -step : step;
    }
    // One Newton correction of (P - x).T = 0 for x the centre and the boundary point; the smaller
    // one, at most half a sample step.
    const bool fix1175 = cur_fix_is_on(1175) != 0;
    double delta = HUGE_VAL;
    for (const double* x : {static_cast<const double*>(c), static_cast<const double*>(b)}) {
        const double* x1 = x == c ? c1 : b1;
        const double r[3] = {pnt[0] - x[0], pnt[1] - x[1], pnt[2] - x[2]};
        const double f = proj_dot(r, t);
        const double den = proj_dot(r, t1) - proj_dot(x1, t);
        double d = 0.0;
        if (!fix1175 || std::fabs(den) > 1e-18)
            d = den != 0.0 ? f / den : 0.0;
        if (std::fabs(d) < std::fabs(delta))
            delta = d;
    }
    if (std::fabs(delta) > step / 2)
        delta = std::copysign(step / 2, delta);
    v -= delta;
    if (eval_filsrf(prim, v, b, c, t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0)
        return K_FAILED;
    const double bc[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
    double e1[3], e2[3], w[3];
    if (!proj_unit(bc, e1))
        return 153;
    const double txe[3] = {t[1] * e1[2] - t[2] * e1[1], t[2] * e1[0] - t[0] * e1[2],
                           t[0] * e1[1] - t[1] * e1[0]};
    if (!proj_unit(txe, e2))
        return 153;
    const double pc[3] = {pnt[0] - c[0], pnt[1] - c[1], pnt[2] - c[2]};
    if (!proj_unit(pc, w))
        return 174;
    const double y = proj_dot(w, e2), x = proj_dot(w, e1);
    uv[0] = std::fabs(x) < 1e-9 && std::fabs(y) < 1e-9 ? 0.0 : std::atan2(y, x);
    uv[1] = v;
    return K_OK;
}

// ---- Entries -------------------------------------------------------------------------------

namespace {

// The foreign kinds that project points themselves: (surface, point, uv out); 137 when not of
// the kind.
typedef int (*frgn_parm_fn)(const geom_record* srf, const double pnt[3], double uv[2]);

template <typename F>
F proj_bound(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

// The start value from the surface's sampled grid; where the grid cannot be sampled, the middle
// of the envlp (the Newton's failure then tells).
void grid_start(const geom_record* srf, const double pnt[3], double uv[2], void** cache) {
    if (xyz_to_uv_grid_guess(srf, pnt, uv, cache) != K_OK) {
        uv[0] = (srf->envlp[0][0] + srf->envlp[1][0]) / 2;
        uv[1] = (srf->envlp[0][1] + srf->envlp[1][1]) / 2;
    }
}

void improve_guess(double uv[2], const geom_record* srf, const double pnt[3], const double* steps) {
    (void)improve_project_guess(uv, srf, pnt, steps);
}

int general_projection(const geom_record* srf, const double pnt[3], double uv[2], void** cache) {
    grid_start(srf, pnt, uv, cache);
    return xyz_to_uv_newton(srf, pnt, uv);
}

double foot_distance(const geom_record* srf, const double pnt[3], const double uv[2]) {
    double s[3];
    if (eval_srf(srf, uv, s, nullptr, nullptr, nullptr) != 0)
        return HUGE_VAL;
    const double d[3] = {s[0] - pnt[0], s[1] - pnt[1], s[2] - pnt[2]};
    return std::sqrt(proj_dot(d, d));
}

} // namespace

int xyz_to_uv_low(const geom_record* srf, const double pnt[3], double uv[2], void** cache) {
    if (!proj_args_ok(srf, pnt, uv))
        return K_INVALID_INPUT;
    switch (srf->geom_type) {
    case PLANE:
        plane_xyz_to_uv(pnt, srf, uv);
        return K_OK;
    case CYLINDER:
        cyl_xyz_to_uv(pnt, srf, uv);
        return K_OK;
    case CONE:
        cone_xyz_to_uv(pnt, srf, uv);
        return K_OK;
    case OFFSET_CONE:
        offset_cone_xyz_to_uv(pnt, srf, uv);
        return K_OK;
    case TORUS:
        torus_xyz_to_uv(pnt, srf, uv);
        return K_OK;
    case FILLET_SRF: {
        int status = guess_fil_srf_parm(srf, pnt, uv);
        if (status == K_OK)
            status = xyz_to_uv_newton(srf, pnt, uv);
        if (status != K_OK)
            status = general_projection(srf, pnt, uv, cache);
        if (status == K_OK)
            adjust_angle(biased_mid(srf, 0), &uv[0]);
        return status;
    }
    case FRGNSRF: {
        static const char* const kinds[2] = {"reparm_split_srf_parm", "intf_fillet_srf_parm"};
        for (const char* name : kinds) {
            const auto fn = proj_bound<frgn_parm_fn>(name);
            const int status = fn ? fn(srf, pnt, uv) : kProjNotMyKind;
            if (status != kProjNotMyKind)
                return status;
        }
        return general_projection(srf, pnt, uv, cache);
    }
    case TAB_CYL: {
        const int status = tab_cyl_xyz_to_uv(srf, pnt, uv, nullptr);
        if (status != XYZ_TO_UV_NOT_CLOSED_FORM)
            return status;
        return general_projection(srf, pnt, uv, cache);
    }
    case SRF_REV: {
        const int status = srev_parm(srf, pnt, uv, nullptr);
        if (status != XYZ_TO_UV_NOT_CLOSED_FORM)
            return status;
        return general_projection(srf, pnt, uv, cache);
    }
    default:
        return general_projection(srf, pnt, uv, cache);
    }
}

int xyz_to_uv(const geom_record* srf, const double pnt[3], double uv[2]) {
    return xyz_to_uv_low(srf, pnt, uv, nullptr);
}

int xyz_to_uv_checked(const geom_record* srf, const double pnt[3], double uv[2], int check) {
    if (!proj_args_ok(srf, pnt, uv))
        return K_INVALID_INPUT;
    const int status = xyz_to_uv_newton(srf, pnt, uv);
    if (!check)
        return status;
    if (status != K_OK || foot_distance(srf, pnt, uv) > 0.2 * get_new_part_eps())
        return xyz_to_uv_low(srf, pnt, uv, nullptr);
    return status;
}

int project_pnt_on_srf_low(const double pnt[3], const geom_record* srf, const double* steps,
                           const double* guess, double uv[2]) {
    if (!proj_args_ok(srf, pnt, uv))
        return K_INVALID_INPUT;
    if (guess == nullptr || !std::isfinite(guess[0]) || !std::isfinite(guess[1]))
        return xyz_to_uv_low(srf, pnt, uv, nullptr);
    const double g[2] = {guess[0], guess[1]};
    switch (srf->geom_type) {
    case PLANE:
        plane_xyz_to_uv(pnt, srf, uv);
        return K_OK;
    case CYLINDER:
        cyl_xyz_to_uv_near(pnt, srf, g, uv);
        return K_OK;
    case CONE:
        cone_xyz_to_uv_near(pnt, srf, g, uv);
        return K_OK;
    case OFFSET_CONE:
        offset_cone_xyz_to_uv_near(pnt, srf, g, uv);
        return K_OK;
    case TORUS:
        proj_pnt_on_torus(pnt, srf, g, uv);
        return K_OK;
    case SRF_REV:
    case TAB_CYL:
        if (cur_fix_is_on(680)) {
            const int status = srf->geom_type == TAB_CYL ? tab_cyl_xyz_to_uv(srf, pnt, uv, g)
                                                         : srev_parm(srf, pnt, uv, g);
            if (status != XYZ_TO_UV_NOT_CLOSED_FORM)
                return status;
        }
        uv[0] = g[0];
        uv[1] = g[1];
        improve_guess(uv, srf, pnt, steps);
        return xyz_to_uv_newton(srf, pnt, uv);
    default:
        uv[0] = g[0];
        uv[1] = g[1];
        if (cur_fix_is_on(674))
            improve_guess(uv, srf, pnt, steps);
        return xyz_to_uv_newton_low(srf, pnt, uv, -1);
    }
}

int project_pnt_on_srf(const double pnt[3], const geom_record* srf, const double* guess,
                       double uv[2]) {
    return project_pnt_on_srf_low(pnt, srf, nullptr, guess, uv);
}

int xyz_to_uv_guess(const geom_record* srf, const double pnt[3], double uv[2]) {
    if (!proj_args_ok(srf, pnt, uv))
        return K_INVALID_INPUT;
    if (is_analytic_srf(srf))
        return xyz_to_uv_low(srf, pnt, uv, nullptr);
    if (srf->geom_type == FILLET_SRF)
        return guess_fil_srf_parm(srf, pnt, uv);
    grid_start(srf, pnt, uv, nullptr);
    return K_OK;
}

int xyz_to_uv_proj(const double pnt[3], const geom_record* srf, double uv[2]) {
    double guess[2] = {0, 0};
    const int status = xyz_to_uv_guess(srf, pnt, guess);
    if (status != K_OK)
        return status;
    return project_pnt_on_srf_low(pnt, srf, nullptr, guess, uv);
}

int xyz_to_uv_w_guess(const geom_record* srf, const double pnt[3], double uv[2]) {
    if (!proj_args_ok(srf, pnt, uv))
        return K_INVALID_INPUT;
    if (cur_fix_is_on(680)) {
        const double guess[2] = {uv[0], uv[1]};
        return project_pnt_on_srf_low(pnt, srf, nullptr, guess, uv);
    }
    if (is_analytic_srf(srf))
        return xyz_to_uv_low(srf, pnt, uv, nullptr);
    return xyz_to_uv_newton(srf, pnt, uv);
}

// ---- Projection next to a reference on a periodic surface ------------------------------------

int xyz_to_uv_periodic(const geom_record* srf, const double pnt[3], const double* ref_uv,
                       double tol, double uv[2]) {
    if (!proj_args_ok(srf, pnt, uv))
        return K_INVALID_INPUT;
    const double* ref =
        ref_uv && std::isfinite(ref_uv[0]) && std::isfinite(ref_uv[1]) ? ref_uv : nullptr;
    int32_t flags[2];
    double periods[2];
    (void)periodic_srf(srf, flags, periods);
    const bool fix1592 = cur_fix_is_on(1592) != 0;
    // Whole periods towards the middle of the envlp, then towards the reference when still
    // (almost) a period away from it.
    auto periodic_moves = [&](double r[2]) {
        for (int d = 0; d < 2; ++d) {
            if (!flags[d])
                continue;
            adjust_mod_period(biased_mid(srf, d), &r[d], periods[d]);
            const double far = (fix1592 ? 0.75 : 0.999999999) * periods[d];
            if (ref && std::fabs(r[d] - ref[d]) > far)
                adjust_mod_period(ref[d], &r[d], periods[d]);
        }
    };
    if (ref && !is_analytic_or_linear_ruled(srf)) {
        double res[2] = {ref[0], ref[1]};
        int status = xyz_to_uv_newton(srf, pnt, res);
        if (status != K_OK) {
            status = xyz_to_uv_within_tol(srf, pnt, cur_fix_is_on(2253) ? res : uv, tol);
            if (status != K_OK) {
                status = uv_half_step_refine(srf, ref, pnt, 0, res);
                if (status != K_OK)
                    return status;
            }
        }
        periodic_moves(res);
        for (int d = 0; d < 2; ++d) {
            const double w = srf->envlp[1][d] - srf->envlp[0][d];
            if (w < 1e-9 && cur_fix_is_on(721))
                continue;
            if (res[d] < srf->envlp[0][d] - w || res[d] > srf->envlp[1][d] + w)
                return xyz_to_uv_within_tol(srf, pnt, uv, tol);
        }
        if (uv_within_dist(srf, res, pnt, tol) != K_OK &&
            xyz_to_uv_within_tol(srf, pnt, res, tol) != K_OK) {
            status = uv_half_step_refine(srf, ref, pnt, 1, res);
            if (status == K_OK) {
                periodic_moves(res);
                status = uv_within_dist(srf, res, pnt, tol);
            }
            if (status != K_OK)
                return status;
        }
        uv[0] = res[0];
        uv[1] = res[1];
    } else {
        int status = ref && cur_fix_is_on(2318) ? project_pnt_on_srf(pnt, srf, ref, uv)
                                                : xyz_to_uv(srf, pnt, uv);
        if (status == K_OK)
            status = uv_within_dist(srf, uv, pnt, tol);
        if (status != K_OK)
            return status;
        if (fix1592 && ref)
            for (int d = 0; d < 2; ++d)
                if (flags[d] && std::fabs(uv[d] - ref[d]) > 0.75 * periods[d])
                    adjust_mod_period(ref[d], &uv[d], periods[d]);
    }
    if (ref)
        for (int d = 0; d < 2; ++d)
            if (flags[d] && std::fabs(uv[d] - ref[d]) > periods[d] / 2)
                return XYZ_TO_UV_OFF_PERIOD;
    return K_OK;
}

// ---- One-dimensional Newton along an iso-line ------------------------------------------------

namespace {

struct iso_newton_data {
    const geom_record* srf;
    double dir[3];
    int b;
    double fixed;
    double tol;
};

int iso_newton_fcn(const double* x, void* data, int mode, int iteration, double* f, double* df) {
    const iso_newton_data& d = *static_cast<const iso_newton_data*>(data);
    if (mode == 1) {
        double uv[2];
        uv[d.b] = d.fixed;
        uv[1 - d.b] = x[0];
        double der1[6], der2[9];
        if (eval_srf(d.srf, uv, nullptr, der1, der2, nullptr) != 0)
            return XYZ_TO_UV_STEP_FAILED;
        f[0] = proj_dot(der1 + 3 * d.b, d.dir);
        df[0] = proj_dot(der2 + 3, d.dir); // Suv: the derivative of S_b along the other one
        return std::fabs(f[0]) < 1e-4 ? 1 : 0;
    }
    if (std::fabs(f[0]) < d.tol)
        return 1;
    if (iteration == 0)
        f[0] /= 3.0;
    else if (iteration == 1)
        f[0] /= 2.0;
    return 0;
}

} // namespace

int solve_srf_param_newton(const geom_record* srf, const double dir[3], int b, double fixed,
                           double size, double* param) {
    if (srf == nullptr || dir == nullptr || param == nullptr || (b != 0 && b != 1) ||
        !std::isfinite(*param) || !std::isfinite(fixed))
        return K_INVALID_INPUT;
    iso_newton_data d{srf, {dir[0], dir[1], dir[2]}, b, fixed, size * 1e-9};
    const double start = *param;
    return newton(1, &start, &d, iso_newton_fcn, nullptr, param);
}
