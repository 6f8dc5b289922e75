// The halves of a closed sweep: curve end data, how two sets of curves meet, and the joins of
// their splines and ellipses.
#include <geometry/sweep_halves.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {
constexpr double SWH_TWO_PI = 6.283185307179586;
// Curve ends meet within this; spline data agree within it (squared for points).
constexpr double SWH_EPS = 1e-9;

int32_t swh_code(const sec_entity* e) {
    return e->type & SEC_TYPE_CODE_MASK;
}

// Exchanges end-condition bits i and j.
int32_t swh_swap_bits(int32_t w, int i, int j) {
    const int32_t bi = (w >> i) & 1, bj = (w >> j) & 1;
    w &= ~((1 << i) | (1 << j));
    return w | (bi << j) | (bj << i);
}

bool swh_params_close(const double* a, const double* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (!(std::fabs(a[i] - b[i]) <= SWH_EPS))
            return false;
    return true;
}

bool swh_points_close(const sec_vec3* a, const sec_vec3* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (!(dist_sqr(a[i], b[i]) <= SWH_EPS))
            return false;
    return true;
}

int32_t swh_count(const void* holder_value) {
    return holder_value ? xar_count(&holder_value) : 0;
}
} // namespace

int spline_normalise_dir(sec_entity* spline) {
    if (!spline || swh_code(spline) != SEC_ENT_SPLINE)
        return K_INVALID_INPUT;
    auto* s = reinterpret_cast<sec_spline*>(spline);
    if (s->flip >= 0)
        return K_OK;
    const int32_t n = swh_count(s->i_pnts);
    if (swh_count(s->tangts) != n || swh_count(s->params) != n)
        return K_INVALID_INPUT;
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
        for (int k = 0; k < 3; ++k) {
            std::swap(s->i_pnts[i][k], s->i_pnts[j][k]);
            std::swap(s->tangts[i][k], s->tangts[j][k]);
        }
        std::swap(s->params[i], s->params[j]);
    }
    const double last = n > 0 ? s->params[0] : 0.0; // the old last parameter, now first
    for (int32_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k)
            s->tangts[i][k] = -s->tangts[i][k];
        s->params[i] = last - s->params[i];
    }
    s->flip = 1;
    s->tan_cond = swh_swap_bits(swh_swap_bits(s->tan_cond, 0, 1), 3, 4);
    return K_OK;
}

int entity_end_data(double out[4][3], sec_entity* ent) {
    if (!out || !ent)
        return K_INVALID_INPUT;
    if (swh_code(ent) == SEC_ENT_SPLINE) {
        const int st = spline_normalise_dir(ent);
        if (st != K_OK)
            return st;
        const auto* s = reinterpret_cast<const sec_spline*>(ent);
        const int32_t n = swh_count(s->i_pnts);
        if (n < 1 || swh_count(s->tangts) != n)
            return K_INVALID_INPUT;
        copy_vector(s->i_pnts[0], out[0]);
        copy_vector(s->tangts[0], out[1]);
        copy_vector(s->i_pnts[n - 1], out[2]);
        copy_vector(s->tangts[n - 1], out[3]);
        return K_OK;
    }
    for (int e = 0; e < 2; ++e) {
        const int st = eval_section_entity(ent, e, out[2 * e], out[2 * e + 1], nullptr);
        if (st != K_OK)
            return st;
    }
    return K_OK;
}

int match_curve_ends(const double (*a)[4][3], const double (*b)[4][3], int32_t n, int32_t* joint,
                     int32_t* order, int32_t ends[2]) {
    if (!a || !b || !joint || !order || !ends || n < 1)
        return K_INVALID_INPUT;
    // Order 0: b continues a (a's end at b's start; a's start then pairs with b's end), the
    // tangents of a smooth joint run the same way. Order 1: b starts where a starts and runs the
    // other way (a's start pairs with b's start, its end with b's end), the tangents of a smooth
    // joint are opposite.
    *order = 0;
    int b_end_for[2];
    if (dist(a[0][2], b[0][0]) <= SWH_EPS) {
        b_end_for[0] = 1;
        b_end_for[1] = 0;
    } else if (dist(a[0][0], b[0][0]) <= SWH_EPS) {
        *order = 1;
        b_end_for[0] = 0;
        b_end_for[1] = 1;
    } else {
        *joint = 1;
        return K_OK;
    }
    const int sense = *order == 0 ? 1 : -1;
    for (int j = 0; j < 2; ++j) {
        const int k = b_end_for[j];
        bool meet = true, smooth = true;
        for (int32_t c = 0; c < n && meet; ++c) {
            meet = dist(a[c][2 * j], b[c][2 * k]) <= SWH_EPS;
            const double* ta = a[c][2 * j + 1];
            const double* tb = b[c][2 * k + 1];
            if (vector_length(ta) < SWH_EPS || vector_length(tb) < SWH_EPS)
                continue;
            smooth = smooth && isvecpar(ta, tb) == sense;
        }
        ends[j] = !meet ? -1 : (smooth ? 1 : 0);
    }
    *joint = ends[0] == 1 && ends[1] != 1 ? 2 : 1;
    return K_OK;
}

int spline_params_shift(int32_t i, sec_entity* spline, int32_t normalise, double x) {
    if (!spline || swh_code(spline) != SEC_ENT_SPLINE)
        return K_INVALID_INPUT;
    auto* s = reinterpret_cast<sec_spline*>(spline);
    const int32_t n = swh_count(s->params);
    if (i < 0 || i >= n)
        return K_INVALID_INPUT;
    const double d = s->params[i] - x;
    for (int32_t k = i + 1; k < n; ++k)
        s->params[k] += d;
    if (normalise) {
        const double p0 = s->params[0], last = s->params[n - 1];
        if (!(last != 0.0))
            return K_INVALID_INPUT;
        for (int32_t k = 1; k < n; ++k)
            s->params[k] = (s->params[k] - p0) / last;
    }
    return K_OK;
}

int splsrf_renorm_dir(int32_t dir, srf_prim* data) {
    if (!data || (dir != 0 && dir != 1))
        return K_INVALID_INPUT;
    prim_splsrf& s = data->splsrf;
    double* params = dir == 0 ? s.u_params : s.v_params;
    const int32_t np = swh_count(params);
    if (np < 2)
        return K_INVALID_INPUT;
    const double p0 = params[0], span = params[np - 1] - p0;
    if (!(span != 0.0) || !std::isfinite(span))
        return K_INVALID_INPUT;
    for (int32_t k = 0; k < np; ++k)
        params[k] = (params[k] - p0) / span;
    double(*tan)[3] = dir == 0 ? s.u_tangts : s.v_tangts;
    for (double(*arr)[3] : {tan, s.uv_deriv}) {
        const int32_t n = swh_count(arr);
        for (int32_t k = 0; k < n; ++k)
            scvec(span, arr[k], arr[k]);
    }
    return K_OK;
}

int ellipse_join_rule(sec_entity* a, double map_a[2], double map_b[2], sec_entity* b, int32_t order,
                      int32_t reversed) {
    if (!a || !b || !map_a || !map_b || swh_code(a) != SEC_ENT_ELLIPSE ||
        swh_code(b) != SEC_ENT_ELLIPSE)
        return K_INVALID_INPUT;
    if (order != 1) {
        std::swap(a, b);
        std::swap(map_a, map_b);
    }
    auto* first = reinterpret_cast<sec_conic*>(a);
    auto* other = reinterpret_cast<sec_conic*>(b);
    if (first->flip == 1)
        first->t1 = first->t0 + SWH_TWO_PI;
    else
        first->t0 = first->t1 - SWH_TWO_PI;
    double p0[3], p1[3];
    if (eval_section_entity(a, 0.0, p0, nullptr, nullptr) == 0 &&
        eval_section_entity(a, 1.0, p1, nullptr, nullptr) == 0) {
        copy_vector(p0, first->end1);
        copy_vector(p1, first->end2);
    }
    other->t0 = first->t0;
    other->t1 = first->t1;
    other->c1 = first->c1;
    other->c2 = first->c2;
    copy_vector(first->end1, other->end1);
    copy_vector(first->end2, other->end2);
    std::memcpy(other->local_sys, first->local_sys, sizeof other->local_sys);
    map_a[0] = 0.5;
    map_a[1] = 0.0;
    map_b[0] = reversed ? -0.5 : 0.5;
    map_b[1] = reversed ? 1.0 : 0.5;
    return K_OK;
}

int same_spline_ent(const sec_entity* a, const sec_entity* b) {
    if (a == b)
        return a ? 1 : 0;
    if (!a || !b || swh_code(a) != swh_code(b) || a->flip != b->flip)
        return 0;
    if (swh_code(a) == SEC_ENT_SPLINE) {
        const auto* x = reinterpret_cast<const sec_spline*>(a);
        const auto* y = reinterpret_cast<const sec_spline*>(b);
        const int32_t n = swh_count(x->params);
        if (x->tan_cond != y->tan_cond || swh_count(y->params) != n || swh_count(x->i_pnts) < n ||
            swh_count(y->i_pnts) < n || swh_count(x->tangts) < n || swh_count(y->tangts) < n)
            return 0;
        return swh_params_close(x->params, y->params, n) &&
                       swh_points_close(x->i_pnts, y->i_pnts, n) &&
                       swh_points_close(x->tangts, y->tangts, n)
                   ? 1
                   : 0;
    }
    if (swh_code(a) == SEC_ENT_B_SPLINE) {
        const auto* x = reinterpret_cast<const sec_b_spline*>(a);
        const auto* y = reinterpret_cast<const sec_b_spline*>(b);
        if (x->tan_cond != y->tan_cond || x->degree != y->degree ||
            (x->weights == nullptr) != (y->weights == nullptr))
            return 0;
        const int32_t nk = swh_count(x->params);
        if (swh_count(y->params) != nk || !swh_params_close(x->params, y->params, nk))
            return 0;
        const int32_t nc = nk - x->degree - 1;
        if (nc < 0 || swh_count(x->c_pnts) < nc || swh_count(y->c_pnts) < nc)
            return 0;
        if (!swh_points_close(x->c_pnts, y->c_pnts, nc))
            return 0;
        if (x->weights && (swh_count(x->weights) < nc || swh_count(y->weights) < nc ||
                           !swh_params_close(x->weights, y->weights, nc)))
            return 0;
        return 1;
    }
    return 0;
}
