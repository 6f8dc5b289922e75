// Smooth pieces of section entities. A kind that is smooth everywhere is one piece over [0, 1];
// the piecewise kinds cut their normalised parameter at their parameter values, distinct knots or
// vertices, counted from the start of the entity in its own direction (from the stored end when
// the entity is flipped).
#include <sectools/ent_pieces.h>

#include "ent_cast.h"
#include <hooks/hooks.h>
#include <qb/har.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_type.h>

#include <cmath>
#include <vector>

namespace {

using sectools_detail::as;
using sectools_detail::code_of;

constexpr double PIECE_SPAN_EPS = 1e-10; // a parameter span below this has no pieces
constexpr double PIECE_JOIN_EPS = 1e-9;  // boundaries closer than this meet
constexpr double PIECE_MULTILINE_GAP = 1e-9;

// A frame entity stands for its axis entity; null when the frame has none.
const sec_entity* piece_source(const sec_entity* ent) {
    if (ent != nullptr && code_of(ent) == SEC_ENT_FRAME)
        return frame_axis_entity_g(ent, 0, 0);
    return ent;
}

// The distinct values of a knot array (equal within 1e-9 of the knot range), in order.
template <class Knot>
std::vector<double> piece_distinct_knots(int32_t n, Knot knot) {
    std::vector<double> d;
    if (n <= 0)
        return d;
    const double eps = 1e-9 * std::fabs(knot(n - 1) - knot(0));
    d.push_back(knot(0));
    for (int32_t i = 1; i < n; ++i)
        if (knot(i) - d.back() > eps)
            d.push_back(knot(i));
    return d;
}

std::vector<double> piece_knots_of(const sec_entity* ent) {
    if (code_of(ent) == SEC_ENT_B_SPLINE) {
        const double* k = as<sec_b_spline>(ent)->params;
        return piece_distinct_knots(xar_count(&k), [k](int32_t i) { return k[i]; });
    }
    const void* k = as<sec_huge_b_spline>(ent)->params;
    return piece_distinct_knots(k ? har_total(k) : 0, [k](int32_t i) {
        return *static_cast<const double*>(har_access(k, i));
    });
}

// The parameter values of the kinds cut at their parameters: count and accessor.
struct piece_params {
    int32_t n = 0;
    const double* plain = nullptr;
    const void* huge = nullptr;
    double at(int32_t i) const {
        return plain ? plain[i] : *static_cast<const double*>(har_access(huge, i));
    }
};

piece_params piece_params_of(const sec_entity* ent) {
    piece_params p;
    switch (code_of(ent)) {
    case SEC_ENT_SPLINE:
        p.plain = as<sec_spline>(ent)->params;
        break;
    case SEC_ENT_SPLINE2ND:
        p.plain = as<sec_spline2nd>(ent)->params;
        break;
    case SEC_ENT_CYL_SPLINE:
        p.plain = as<sec_cyl_spline>(ent)->params;
        break;
    case SEC_ENT_CRV_FR_EQN:
        p.plain = as<sec_crv_fr_eqn>(ent)->params;
        break;
    case SEC_ENT_HUGE_SPLINE:
        p.huge = as<sec_huge_spline>(ent)->params;
        p.n = p.huge ? har_total(p.huge) : 0;
        return p;
    default:
        return p;
    }
    p.n = xar_count(&p.plain);
    return p;
}

int32_t piece_multiline_segments(const sec_entity* ent) {
    const auto* m = as<sec_multiline>(ent);
    return m->n_segs >= 0 ? m->n_segs : xar_count(&m->seg_starts);
}

} // namespace

extern "C" {

int ent_num_smooth_pieces(const sec_entity* ent) {
    if (ent == nullptr)
        return 1;
    if (code_of(ent) == SEC_ENT_FRAME) {
        ent = piece_source(ent);
        if (ent == nullptr)
            return 1;
    }
    switch (code_of(ent)) {
    case SEC_ENT_SPLINE:
    case SEC_ENT_SPLINE2ND:
    case SEC_ENT_CYL_SPLINE:
    case SEC_ENT_CRV_FR_EQN:
    case SEC_ENT_HUGE_SPLINE:
        return piece_params_of(ent).n - 1;
    case SEC_ENT_B_SPLINE:
    case SEC_ENT_HUGE_B_SPLINE:
        return static_cast<int>(piece_knots_of(ent).size()) - 1;
    case SEC_ENT_POLYLINE: {
        ent_point_count_fcn count = get_ent_point_count_fcn(SEC_ENT_POLYLINE);
        return (count ? count(ent) : xar_count(&as<sec_polyline>(ent)->pnts)) - 1;
    }
    case SEC_ENT_MULTILINE:
        return piece_multiline_segments(ent);
    case SEC_ENT_UV_CURVE: {
        const sec_entity* c = as<sec_uv_curve>(ent)->crv2d;
        return c ? ent_num_smooth_pieces(c) : 1;
    }
    default:
        return 1;
    }
}

void ent_smooth_piece_range(const sec_entity* ent, int32_t index, double* range) {
    range[0] = 0.0;
    range[1] = 1.0;
    if (ent == nullptr)
        return;
    if (code_of(ent) == SEC_ENT_FRAME) {
        ent = piece_source(ent);
        if (ent == nullptr)
            return;
    }
    const bool flipped = ent->flip == -1;
    switch (code_of(ent)) {
    case SEC_ENT_SPLINE:
    case SEC_ENT_SPLINE2ND:
    case SEC_ENT_CYL_SPLINE:
    case SEC_ENT_CRV_FR_EQN:
    case SEC_ENT_HUGE_SPLINE: {
        const piece_params p = piece_params_of(ent);
        if (index < 0 || index >= p.n - 1)
            return;
        const double first = p.at(0), last = p.at(p.n - 1);
        const double span = last - first;
        if (std::fabs(span) < PIECE_SPAN_EPS) {
            range[1] = 0.0;
            return;
        }
        if (flipped) {
            range[0] = (last - p.at(p.n - 1 - index)) / span;
            range[1] = (last - p.at(p.n - 2 - index)) / span;
        } else {
            range[0] = (p.at(index) - first) / span;
            range[1] = (p.at(index + 1) - first) / span;
        }
        return;
    }
    case SEC_ENT_B_SPLINE:
    case SEC_ENT_HUGE_B_SPLINE: {
        const std::vector<double> d = piece_knots_of(ent);
        const int32_t m = static_cast<int32_t>(d.size());
        if (m == 0)
            return;
        const double span = d[m - 1] - d[0];
        if (std::fabs(span) < PIECE_SPAN_EPS) {
            range[1] = 0.0;
            return;
        }
        // Callers pass 0 .. pieces - 1; a larger index stops at the last distinct knot.
        const int32_t hi = index + 1 < m ? index + 1 : m - 1;
        const int32_t lo = hi - 1 >= 0 ? hi - 1 : 0;
        if (flipped) {
            range[0] = (d[m - 1] - d[m - 1 - lo]) / span;
            range[1] = (d[m - 1] - d[m - 1 - hi]) / span;
        } else {
            range[0] = (d[lo] - d[0]) / span;
            range[1] = (d[hi] - d[0]) / span;
        }
        return;
    }
    case SEC_ENT_POLYLINE: {
        const int v = ent_num_smooth_pieces(ent) + 1;
        if (v >= 2) {
            range[0] = static_cast<double>(index) / (v - 1);
            range[1] = static_cast<double>(index + 1) / (v - 1);
        }
        return;
    }
    case SEC_ENT_MULTILINE: {
        const int32_t s = piece_multiline_segments(ent);
        if (s > 0) {
            // Neighbouring segments do not share an end.
            range[0] = static_cast<double>(index) / s + PIECE_MULTILINE_GAP;
            range[1] = static_cast<double>(index + 1) / s - PIECE_MULTILINE_GAP;
        }
        return;
    }
    case SEC_ENT_UV_CURVE: {
        const sec_entity* c = as<sec_uv_curve>(ent)->crv2d;
        if (c != nullptr)
            ent_smooth_piece_range(c, index, range);
        return;
    }
    default:
        return;
    }
}

double* get_entity_param_array(const sec_entity* ent) {
    if (ent == nullptr)
        return nullptr;
    const int32_t code = code_of(ent);
    if (code == SEC_ENT_HUGE_SPLINE || code == SEC_ENT_HUGE_B_SPLINE)
        dbg_err_crash("get_entity_param_array", "must bee x_arrays entity");
    const int pieces = ent_num_smooth_pieces(ent);
    auto* values = static_cast<double*>(xar_alloc(0, sizeof(double), pieces > 0 ? pieces + 1 : 2));
    double zero = 0.0;
    xar_append(&values, 1, &zero);
    double prev = 0.0;
    bool wrong = false;
    for (int i = 0; i < pieces; ++i) {
        double r[2];
        ent_smooth_piece_range(ent, i, r);
        if (std::fabs(r[0] - prev) > PIECE_JOIN_EPS)
            wrong = true;
        xar_append(&values, 1, &r[1]);
        prev = r[1];
    }
    if (std::fabs(prev - 1.0) > PIECE_JOIN_EPS)
        wrong = true;
    if (wrong)
        dbg_err_crash("get_entity_param_array", "wrong segments");
    return values;
}

int32_t eval_ent_at_param_array(const sec_entity* ent, sec_vec3** points, sec_vec3** ders) {
    double* params = get_entity_param_array(ent);
    const int32_t n = xar_count(&params);
    if (points != nullptr)
        *points = static_cast<sec_vec3*>(xar_alloc(n, sizeof(sec_vec3), 1));
    if (ders != nullptr)
        *ders = static_cast<sec_vec3*>(xar_alloc(n, sizeof(sec_vec3), 1));
    for (int32_t i = 0; i < n; ++i)
        eval_section_entity(ent, params[i], points ? (*points)[i] : nullptr,
                            ders ? (*ders)[i] : nullptr, nullptr);
    xar_free(&params);
    return n;
}

void uniform_param_start_step(int reversed, int32_t n, double* start, double* step) {
    const double h = n >= 2 ? 1.0 / (n - 1) : 0.0;
    *start = reversed ? 1.0 : 0.0;
    *step = reversed ? -h : h;
}

} // extern "C"
