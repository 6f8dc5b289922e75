// Sanity of parameter values (topology/param_range.h).
#include <topology/param_range.h>

#include <cmath>

#include <geometry/frgnsrf.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_type_tests.h>
#include <qb/geom_small.h>
#include <qb/xar.h>
#include <sectools/ent_direction.h>
#include <sectools/ent_freeform.h>
#include <sectools/sec_entity.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>

namespace {

constexpr double prng_pi = 3.14159265358979323846;
// The angle limit of an angular parameter is this many half-turns times the far factor.
constexpr double prng_angle_turns = 100.0;
// Limit of an angular parameter that a Newton step may reach.
constexpr double prng_angle_limit = PARAM_ANGLE_LIMIT;
// A closed simple curve's parameter is far beyond this many periods.
constexpr double prng_period_count = 1000.0;
// A spline surface's Newton limit is this many half-spans.
constexpr double prng_spline_span_limit = 20.0;
// The pipe surface's v runs along its edge's unit parameter.
constexpr double prng_pipe_v_scale = 0.5;
constexpr double prng_pipe_v_limit = 3.0;
// Whole type words of a line and a hyperbola.
constexpr int32_t prng_line_word = 2;
constexpr int32_t prng_hyperbola_word = 32;
// The spline surface's box is widened to its uv box as well.
constexpr int32_t prng_fix_envlp_box = 1277;

double prng_factor(double f) {
    return f < 1.0 ? PARAM_FAR_DEFAULT_FACTOR : f;
}

int prng_unit_far(double w, double f) {
    const double box[2] = {0.0, 1.0};
    return far_away_point(1, &w, box, f) ? 1 : 0;
}

int prng_simple(const sec_entity* ent) {
    return ent != nullptr && !is_freeform_entity(ent) ? 1 : 0;
}

int prng_is_line(const sec_entity* ent) {
    return ent != nullptr && ent->type == prng_line_word ? 1 : 0;
}

const prim_splsrf* prng_splsrf_of(const geom_record* srf) {
    if (srf->srf_prim_ptr == nullptr)
        return nullptr;
    if (srf->geom_type == CYL_SPLSRF)
        return &srf->srf_prim_ptr->cyl_splsrf.splsrf;
    if (srf->geom_type == SPLSRF)
        return &srf->srf_prim_ptr->splsrf;
    return nullptr;
}

// First and last knot of a direction; 0 when the array has none.
int prng_knot_span(const double* const* params, double* lo, double* hi) {
    const int32_t n = xar_count(params);
    if (n < 1)
        return 0;
    *lo = (*params)[0];
    *hi = (*params)[n - 1];
    return 1;
}

int prng_spline_far(const geom_record* srf, const double uv[2], double f) {
    const double* up = nullptr;
    const double* vp = nullptr;
    if (srf->srf_prim_ptr == nullptr)
        return 0;
    if (srf->geom_type == B_SPLSRF) {
        up = srf->srf_prim_ptr->b_splsrf.u_params;
        vp = srf->srf_prim_ptr->b_splsrf.v_params;
    } else if (const prim_splsrf* s = prng_splsrf_of(srf)) {
        up = s->u_params;
        vp = s->v_params;
    }
    double box[4]; // umin, vmin, umax, vmax
    if (!prng_knot_span(&up, &box[0], &box[2]) || !prng_knot_span(&vp, &box[1], &box[3]))
        return 0;
    if (cur_fix_is_on(prng_fix_envlp_box)) {
        box[0] = std::fmin(box[0], srf->envlp[0][0]);
        box[1] = std::fmin(box[1], srf->envlp[0][1]);
        box[2] = std::fmax(box[2], srf->envlp[1][0]);
        box[3] = std::fmax(box[3], srf->envlp[1][1]);
    }
    return far_away_point(2, uv, box, f);
}

} // namespace

extern "C" {

int trouble_to_evaluate(const geom_record* srf, const double uv[2], double factor) {
    if (srf == nullptr || uv == nullptr)
        return 0;
    const double f = prng_factor(factor);
    const double L = prng_angle_turns * prng_pi * f;
    const double u = uv[0], v = uv[1];
    const srf_prim* p = srf->srf_prim_ptr;
    switch (srf->geom_type) {
    case CYLINDER:
    case CONE:
        return u < -L || u > L ? 1 : 0;
    case TORUS:
        return u < -L || u > L || v < -L || v > L ? 1 : 0;
    case FILLET_SRF:
        return u < -L || u > L || v < 1.0 - f || v > f ? 1 : 0;
    case COONS:
        if (p == nullptr)
            return 0;
        if (!(prng_is_line(p->coons.p_dn_ent) && prng_is_line(p->coons.p_up_ent)) &&
            prng_unit_far(u, f))
            return 1;
        if (!(prng_is_line(p->coons.p_le_ent) && prng_is_line(p->coons.p_ri_ent)) &&
            prng_unit_far(v, f))
            return 1;
        return 0;
    case RULED_SRF:
        if (p == nullptr)
            return 0;
        if (prng_simple(p->ruled_srf.curve_1) && prng_simple(p->ruled_srf.curve_2))
            return 0;
        return prng_unit_far(u, f);
    case SRF_REV:
        if (u < -L || u > L)
            return 1;
        if (p == nullptr || prng_simple(p->srf_rev.curve))
            return 0;
        return prng_unit_far(v, f);
    case TAB_CYL:
        if (p == nullptr || prng_simple(p->tab_cyl.curve))
            return 0;
        return prng_unit_far(u, f);
    case SPLSRF:
    case B_SPLSRF:
    case CYL_SPLSRF:
        return prng_spline_far(srf, uv, f);
    case FRGNSRF:
        if (is_edge_pipe_frgnsrf(srf))
            return u < -L || u > L ? 1 : prng_unit_far(v, f);
        if (is_sphere_frgnsrf(srf))
            return u < -L || u > L || v < -L || v > L ? 1 : 0;
        return frgnsrf_uv_far_out(srf, uv, f);
    default:
        return 0;
    }
}

int uv_far_out_of_srf(const geom_record* srf, const double uv[2], double factor) {
    return trouble_to_evaluate(srf, uv, factor);
}

int ent_far_or_wrapped(const sec_entity* ent, double t, double factor) {
    if (ent == nullptr)
        return 0;
    const double f = prng_factor(factor);
    if (!is_freeform_entity(ent)) {
        double period = 0.0;
        if (get_entity_period(ent, &period) && period > 0.0)
            return prng_period_count * period < std::fabs(t) ? 1 : 0;
    } else {
        return prng_unit_far(t, f);
    }
    if (ent->type == prng_hyperbola_word) {
        const auto* h = reinterpret_cast<const sec_conic*>(ent);
        return std::fabs(t * prng_pi + h->t0) > prng_pi / 2 ? 1 : 0;
    }
    return 0;
}

int srf_param_limits(const geom_record* srf, double scale[2], double limit[2], int32_t flag[2]) {
    if (flag == nullptr)
        return 0;
    flag[0] = flag[1] = 0;
    if (srf == nullptr || scale == nullptr || limit == nullptr)
        return 0;
    auto set = [&](int k, double s, double l) {
        flag[k] = 1;
        scale[k] = s;
        limit[k] = l;
    };
    switch (srf->geom_type) {
    case CYLINDER:
    case CONE:
    case FILLET_SRF:
    case SRF_REV:
        set(0, 1.0, prng_angle_limit);
        break;
    case TORUS:
        set(0, 1.0, prng_angle_limit);
        set(1, 1.0, prng_angle_limit);
        break;
    case SPLSRF:
    case CYL_SPLSRF: {
        const prim_splsrf* s = prng_splsrf_of(srf);
        if (s == nullptr)
            break;
        double lo, hi;
        if (prng_knot_span(&s->u_params, &lo, &hi)) {
            const double h = 0.5 * (hi - lo);
            set(0, h, prng_spline_span_limit * h);
        }
        if (prng_knot_span(&s->v_params, &lo, &hi)) {
            const double h = 0.5 * (hi - lo);
            set(1, h, prng_spline_span_limit * h);
        }
        break;
    }
    case FRGNSRF:
        if (is_edge_pipe_frgnsrf(srf)) {
            set(0, 1.0, prng_angle_limit);
            set(1, prng_pipe_v_scale, prng_pipe_v_limit);
        } else if (is_sphere_frgnsrf(srf)) {
            set(0, 1.0, prng_angle_limit);
            set(1, 1.0, prng_angle_limit);
        } else {
            double limits[4] = {0, 0, 0, 0};
            int32_t flags[2] = {0, 0};
            frgnsrf_limits_of_move(srf, nullptr, limits, flags);
            for (int k = 0; k < 2; ++k)
                if (flags[k])
                    set(k, limits[k], limits[2 + k]);
        }
        break;
    default:
        break;
    }
    return 0;
}

int srf_param_limits_of_move(const geom_record* srf, const double*, double limits[4],
                             int32_t flags[2]) {
    double scale[2] = {0, 0}, limit[2] = {0, 0};
    int32_t flag[2] = {0, 0};
    srf_param_limits(srf, scale, limit, flag);
    for (int k = 0; k < 2; ++k) {
        if (flags != nullptr)
            flags[k] = flag[k];
        if (limits != nullptr && flag[k]) {
            limits[k] = scale[k];
            limits[2 + k] = limit[k];
        }
    }
    return 0;
}

int pnt_far_outside_envlp(const geom_record* srf, const double uv[2], double tolerance) {
    if (srf == nullptr || uv == nullptr)
        return 0;
    const double box[4] = {srf->envlp[0][0], srf->envlp[0][1], srf->envlp[1][0], srf->envlp[1][1]};
    if (!pnt_out_of_envlp(box, uv))
        return 0;
    double off[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        if (uv[k] < box[k])
            off[k] = box[k] - uv[k];
        else if (uv[k] > box[2 + k])
            off[k] = uv[k] - box[2 + k];
    }
    double der1[6];
    if (eval_srf(srf, uv, nullptr, der1, nullptr, nullptr) != 0)
        return 1; // a uv that cannot be evaluated is far from any use
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double c = off[0] * der1[i] + off[1] * der1[3 + i];
        d2 += c * c;
    }
    return d2 > tolerance * tolerance ? 1 : 0;
}

} // extern "C"
