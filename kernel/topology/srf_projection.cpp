// Projection of points onto surfaces.
#include <topology/srf_projection.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_type_tests.h>
#include <sectools/ent_freeform.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/param_range.h>
#include <topology/srf_periodic.h>

#include <kernel/status.h>
#include <qb/newton.h>
#include <qb/registry.h>
#include <qb/vec.h>

#include <cmath>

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

// ---- Entries -------------------------------------------------------------------------------

namespace {

// Start values from sampled grids belong to the grid family, bound under these names. Unbound,
// the grid start is the middle of the surface's envlp and a guess is kept as given.
typedef int (*grid_guess_fn)(const geom_record* srf, const double pnt[3], double uv[2],
                             void** cache);
typedef int (*improve_guess_fn)(double uv[2], const geom_record* srf, const double pnt[3],
                                const double* steps);
// The foreign kinds that project points themselves: (surface, point, uv out); 137 when not of
// the kind.
typedef int (*frgn_parm_fn)(const geom_record* srf, const double pnt[3], double uv[2]);

template <typename F>
F proj_bound(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

void grid_start(const geom_record* srf, const double pnt[3], double uv[2], void** cache) {
    if (const auto fn = proj_bound<grid_guess_fn>("xyz_to_uv_grid_guess")) {
        (void)fn(srf, pnt, uv, cache);
        return;
    }
    uv[0] = (srf->envlp[0][0] + srf->envlp[1][0]) / 2;
    uv[1] = (srf->envlp[0][1] + srf->envlp[1][1]) / 2;
}

void improve_guess(double uv[2], const geom_record* srf, const double pnt[3], const double* steps) {
    if (const auto fn = proj_bound<improve_guess_fn>("improve_project_guess"))
        (void)fn(uv, srf, pnt, steps);
}

bool proj_args_ok(const geom_record* srf, const double pnt[3], const double* uv) {
    return srf != nullptr && srf->srf_prim_ptr != nullptr && pnt != nullptr && uv != nullptr &&
           proj_finite(pnt);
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
        // The start from the fillet's cross-sections is not built yet: the grid start serves.
        const int status = general_projection(srf, pnt, uv, cache);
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
    default:
        // SRF_REV and TAB_CYL have closed forms of their own that are not built yet; the general
        // method is where those send what they cannot solve.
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
