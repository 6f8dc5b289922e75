// Lengths of section entities. The closed forms cover lines and the circular kinds; a composite
// curve adds up its components over the share of its parameter each one holds; every other curve
// integrates its speed |C'(t)| adaptively.
#include <sectools/ent_length.h>

#include <kernel/status.h>
#include <qb/integrate.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_pieces.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double LEN_TWO_PI = 6.283185307179586;
constexpr double LEN_DEFAULT_TOL = 1e-5;
constexpr double LEN_RANGE_EPS = 1e-9;

typedef int (*wire_length_fn)(const sec_entity*, double*);

// The wire's length comes from the diagram code when it is there; looked up once.
wire_length_fn wire_length_function() {
    static const wire_length_fn fn = [] {
        tal_func f = tal_call("dgm_get_wire_length");
        return f == tal_call_get_default() ? nullptr : reinterpret_cast<wire_length_fn>(f);
    }();
    return fn;
}

bool is_infinite_construction_line(const sec_entity* ent) {
    return (ent->type == (SEC_FLAG_CONSTRUCTION | SEC_ENT_LINE) ||
            ent->type == (SEC_FLAG_CONSTRUCTION | SEC_ENT_CENTER_LINE)) &&
           (ent->gen_info.attributes & SEC_ATTR_INFINITE_LINE) != 0;
}

int speed_integrand(double t, void* data, double* values) {
    double d1[3];
    const int status =
        eval_section_entity(static_cast<const sec_entity*>(data), t, nullptr, d1, nullptr);
    if (status != K_OK)
        return status;
    values[0] = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
    return 0;
}

// Kinds made of polynomial pieces whose speed is smooth only inside each piece.
bool integrates_by_piece(const sec_entity* ent) {
    switch (ent->type & SEC_TYPE_CODE_MASK) {
    case SEC_ENT_SPLINE:
    case SEC_ENT_B_SPLINE:
    case SEC_ENT_CYL_SPLINE:
    case SEC_ENT_SPLINE2ND:
    case SEC_ENT_CRV_FR_EQN:
        return ent_num_smooth_pieces(ent) > 1;
    default:
        return false;
    }
}

// The integral of the speed over [u0, u1] (u0 < u1) to the integrator's accuracy. A piecewise
// curve is integrated piece by piece: its speed has a kink at every break, which an adaptive rule
// run across the breaks can only chase by halving down to each of them.
int speed_integral(const sec_entity* ent, double accuracy, double u0, double u1, double* value) {
    void* data = const_cast<sec_entity*>(ent);
    if (!integrates_by_piece(ent))
        return many_int(u0, u1, 1, &accuracy, speed_integrand, data, value, nullptr, 0);
    double* breaks = get_entity_param_array(ent);
    const int32_t n = xar_count(&breaks);
    double total = 0.0;
    int status = 0;
    for (int32_t i = 0; i + 1 < n && status == 0; ++i) {
        const double a = std::max(u0, breaks[i]);
        const double b = std::min(u1, breaks[i + 1]);
        if (!(b > a))
            continue;
        double part = 0.0;
        status = many_int(a, b, 1, &accuracy, speed_integrand, data, &part, nullptr, 0);
        total += part;
    }
    xar_free(&breaks);
    *value = total;
    return status;
}

double point_distance(const sec_entity* ent, double a, double b) {
    double p[3], q[3];
    eval_section_entity(ent, a, p, nullptr, nullptr);
    eval_section_entity(ent, b, q, nullptr, nullptr);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

// One component of a composite over [a, b] of the composite's share, taken in the component's
// own parameter.
int component_length(const sec_compref& ref, double tol, double a, double b, double* len) {
    if (ref.component_flip == -1)
        return ent_length_tol_ab(ref.component_ptr, tol, 1.0 - b, 1.0 - a, len);
    return ent_length_tol_ab(ref.component_ptr, tol, a, b, len);
}

int composite_length(const sec_compcrv* comp, double tol, double u0, double u1, double* len) {
    const int n = xar_count(&comp->comprefs);
    if (n == 0)
        return K_OK;
    const double s0 = u0 * n;
    const double s1 = u1 * n;
    const int i0 = std::max(0, static_cast<int>(std::floor(s0)));
    const int i1 = std::min(n - 1, static_cast<int>(std::floor(s1)));
    const double f0 = s0 - i0;
    const double f1 = s1 - i1;
    double total = 0.0;
    for (int i = i0 + 1; i <= i1 - 1; ++i) {
        double part = 0.0;
        const int status = ent_length_tol_ab(comp->comprefs[i].component_ptr, tol, 0.0, 1.0, &part);
        if (status != K_OK)
            return status;
        total += part;
    }
    double part = 0.0;
    if (i0 == i1) {
        const int status = component_length(comp->comprefs[i0], tol, f0, f1, &part);
        if (status != K_OK)
            return status;
        total += part;
    } else {
        int status = component_length(comp->comprefs[i0], tol, f0, 1.0, &part);
        if (status != K_OK)
            return status;
        total += part;
        part = 0.0;
        status = component_length(comp->comprefs[i1], tol, 0.0, f1, &part);
        if (status != K_OK)
            return status;
        total += part;
    }
    *len = total;
    return K_OK;
}

} // namespace

int ent_length_tol_ab(const sec_entity* ent, double tol, double u0, double u1, double* len) {
    *len = 0.0;
    if (ent == nullptr) {
        dbg_err_crash("ent_length_tol_ab", "null entity");
        return K_INVALID_INPUT;
    }
    if (is_infinite_construction_line(ent))
        return K_FAILED;
    if (u0 == u1)
        return K_OK;
    if (u1 < u0)
        std::swap(u0, u1);
    switch (ent->type & SEC_TYPE_CODE_MASK) {
    case SEC_ENT_POINT:
    case SEC_ENT_COORD_SYS:
    case SEC_ENT_PLACEHOLDER:
        return K_FAILED;
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
        *len = point_distance(ent, u0, u1);
        return K_OK;
    case SEC_ENT_ARC:
    case SEC_ENT_ARC_Z: {
        const auto* a = reinterpret_cast<const sec_arc*>(ent);
        *len = std::fabs(a->radius * (u1 - u0) * (a->t1 - a->t0));
        return K_OK;
    }
    case SEC_ENT_CIRCLE:
        *len = std::fabs(reinterpret_cast<const sec_circle*>(ent)->radius * (u1 - u0) * LEN_TWO_PI);
        return K_OK;
    case SEC_ENT_TRF_ARC: {
        const auto* a = reinterpret_cast<const sec_trf_arc*>(ent);
        *len = std::fabs(a->radius * (u1 - u0) * (a->t1 - a->t0));
        return K_OK;
    }
    case SEC_ENT_DUMMY:
        return K_OK;
    case SEC_ENT_COMPCRV: {
        double total = 0.0;
        const int status =
            composite_length(reinterpret_cast<const sec_compcrv*>(ent), tol, u0, u1, &total);
        if (status == K_OK)
            *len = total;
        return status;
    }
    case SEC_ENT_WIRE: {
        if (!(std::fabs(u0) < LEN_RANGE_EPS && std::fabs(1.0 - u1) < LEN_RANGE_EPS)) {
            dbg_err_crash("ent_length_tol_ab", "params not in range");
            return K_OK;
        }
        wire_length_fn fn = wire_length_function();
        if (fn == nullptr)
            return K_FAILED;
        return fn(ent, len);
    }
    default: {
        double value = 0.0;
        const int status = speed_integral(ent, tol / 10.0, u0, u1, &value);
        if (status != 0)
            return status;
        *len = value;
        return K_OK;
    }
    }
}

int ent_length_tol(const sec_entity* ent, double tol, double* len) {
    return ent_length_tol_ab(ent, tol, 0.0, 1.0, len);
}

int ent_length(const sec_entity* ent, double* len) {
    return ent_length_tol_ab(ent, LEN_DEFAULT_TOL, 0.0, 1.0, len);
}

int ent_length_ab(const sec_entity* ent, double u0, double u1, double* len) {
    return ent_length_tol_ab(ent, LEN_DEFAULT_TOL, u0, u1, len);
}

void ent_length_rough_ab(const sec_entity* ent, double a, double b, double* len) {
    *len = point_distance(ent, a, a + (b - a) / 2.0) + point_distance(ent, a + (b - a) / 2.0, b);
}

void ent_length_rough(const sec_entity* ent, double* len) {
    ent_length_rough_ab(ent, 0.0, 1.0, len);
}

double ent_mid_speed(const sec_entity* ent) {
    if (ent == nullptr)
        return 0.0;
    double d1[3];
    eval_section_entity(ent, 0.5, nullptr, d1, nullptr);
    return std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
}

int entity_list_midpoint(sec_entity* first, double* point, sec_entity** ent) {
    double total = 0.0;
    for (sec_entity* e = first; e != nullptr; e = e->next_line_ptr) {
        double l = 0.0;
        if (ent_length(e, &l) == K_OK)
            total += l;
    }
    double remaining = total / 2.0;
    sec_entity* stop = nullptr;
    double stop_len = 0.0;
    for (sec_entity* e = first; e != nullptr; e = e->next_line_ptr) {
        double l = 0.0;
        if (ent_length(e, &l) != K_OK)
            continue;
        stop = e;
        stop_len = l;
        if (l > remaining)
            break;
        remaining -= l;
    }
    // An empty list, or one in which nothing has a length.
    if (stop == nullptr)
        return 0;
    // Rounding may walk past the last entity: its end is the middle then.
    const double t = stop_len > 0.0 ? std::min(1.0, remaining / stop_len) : 0.0;
    eval_section_entity(stop, t, point, nullptr, nullptr);
    if (ent != nullptr)
        *ent = stop;
    return 1;
}
