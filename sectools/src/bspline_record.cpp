// B-spline entity records: allocation, initialisation, sizing, copying, cleaning and release;
// the support test of one basis function and the Bernstein basis.
#include <sectools/bspline_record.h>

#include <cmath>

#include "bspline_tol.h"
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>

namespace {

constexpr int32_t DEFAULT_DEGREE = 3;
constexpr int32_t NO_FAST_EVAL = -1;
// Growth steps and block sizes of the arrays: knots and points come in runs of a few.
constexpr int32_t XAR_GROWTH = 8;
constexpr int32_t HAR_BLOCK = 256;

bool has_code(const sec_entity* e, int code) {
    return e && (e->type & SEC_TYPE_CODE_MASK) == code;
}

sec_b_spline* as_b_spline(sec_entity* e) {
    return has_code(e, SEC_ENT_B_SPLINE) ? reinterpret_cast<sec_b_spline*>(e) : nullptr;
}
const sec_b_spline* as_b_spline(const sec_entity* e) {
    return has_code(e, SEC_ENT_B_SPLINE) ? reinterpret_cast<const sec_b_spline*>(e) : nullptr;
}
sec_huge_b_spline* as_huge(sec_entity* e) {
    return has_code(e, SEC_ENT_HUGE_B_SPLINE) ? reinterpret_cast<sec_huge_b_spline*>(e) : nullptr;
}
const sec_huge_b_spline* as_huge(const sec_entity* e) {
    return has_code(e, SEC_ENT_HUGE_B_SPLINE) ? reinterpret_cast<const sec_huge_b_spline*>(e)
                                              : nullptr;
}

void set_defaults(int32_t& tan_cond, int32_t& max_deg_fast_eval, int32_t& degree) {
    tan_cond = 0;
    max_deg_fast_eval = NO_FAST_EVAL;
    degree = DEFAULT_DEGREE;
}

// A copy of a segmented array with the source's element and block sizes; null for null.
void* har_duplicate(const void* source) {
    if (!source)
        return nullptr;
    int32_t element_size = 0, block_size = 0;
    har_params(source, &element_size, &block_size, nullptr);
    void* copy = har_alloc(element_size, block_size);
    har_append_har(copy, source);
    return copy;
}

sec_entity* alloc_of(int32_t code) {
    sec_entity* ent = nullptr;
    if (alloc_entity(code, &ent) != K_OK)
        return nullptr;
    return ent;
}

} // namespace

sec_entity* alloc_b_spline(void) {
    return alloc_of(SEC_ENT_B_SPLINE);
}

sec_entity* alloc_huge_b_spline(void) {
    return alloc_of(SEC_ENT_HUGE_B_SPLINE);
}

void init_b_spline_entity(sec_entity* record) {
    if (!record)
        return;
    auto* b = reinterpret_cast<sec_b_spline*>(record);
    *b = sec_b_spline{};
    init_sec_ent_header(record);
    b->type = SEC_ENT_B_SPLINE;
    b->flip = 1;
    set_defaults(b->tan_cond, b->max_deg_fast_eval, b->degree);
}

void init_b_spline_data(sec_entity* ent) {
    sec_b_spline* b = as_b_spline(ent);
    if (!b)
        return;
    set_defaults(b->tan_cond, b->max_deg_fast_eval, b->degree);
    b->params = static_cast<double*>(xar_alloc(0, sizeof(double), XAR_GROWTH));
    b->c_pnts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), XAR_GROWTH));
    b->weights = nullptr;
}

void init_huge_b_spline_data(sec_entity* ent) {
    sec_huge_b_spline* b = as_huge(ent);
    if (!b)
        return;
    set_defaults(b->tan_cond, b->max_deg_fast_eval, b->degree);
    b->params = har_alloc(sizeof(double), HAR_BLOCK);
    b->c_pnts = har_alloc(sizeof(sec_vec3), HAR_BLOCK);
    b->weights = nullptr;
}

int resize_b_spline(sec_entity* ent, int n) {
    if (!ent || n < 1) {
        dbg_err_crash("resize_b_spline", ent ? "bad break count %d" : "NULL pointer", n);
        return K_DEGENERATE;
    }
    if (sec_b_spline* b = as_b_spline(ent)) {
        const int p = b->degree;
        if (p < 0 || !xar_alloc_or_resize(&b->params, n + 2 * p, sizeof(double), XAR_GROWTH) ||
            !xar_alloc_or_resize(&b->c_pnts, n + p - 1, sizeof(sec_vec3), XAR_GROWTH) ||
            (b->weights &&
             !xar_alloc_or_resize(&b->weights, n + p - 1, sizeof(double), XAR_GROWTH)))
            return K_DEGENERATE;
        return K_OK;
    }
    if (sec_huge_b_spline* b = as_huge(ent)) {
        const int p = b->degree;
        if (p < 0 || !b->params || !b->c_pnts || har_resize(b->params, n + 2 * p) != HAR_OK ||
            har_resize(b->c_pnts, n + p - 1) != HAR_OK ||
            (b->weights && har_resize(b->weights, n + p - 1) != HAR_OK))
            return K_DEGENERATE;
        return K_OK;
    }
    dbg_err_crash("resize_b_spline", "not a B-spline entity");
    return K_DEGENERATE;
}

void copy_b_spline_data(const sec_entity* source, sec_entity* target) {
    const sec_b_spline* s = as_b_spline(source);
    sec_b_spline* t = as_b_spline(target);
    if (!s || !t || s == t)
        return;
    t->tan_cond = s->tan_cond;
    t->degree = s->degree;
    xar_copy(&s->params, &t->params);
    xar_copy(&s->c_pnts, &t->c_pnts);
    if (s->weights)
        xar_copy(&s->weights, &t->weights);
    else
        xar_free(&t->weights);
}

void copy_huge_b_spline_data(const sec_entity* source, sec_entity* target) {
    const sec_huge_b_spline* s = as_huge(source);
    sec_huge_b_spline* t = as_huge(target);
    if (!s || !t || s == t)
        return;
    t->tan_cond = s->tan_cond;
    t->degree = s->degree;
    har_free(&t->params);
    har_free(&t->c_pnts);
    har_free(&t->weights);
    t->params = har_duplicate(s->params);
    t->c_pnts = har_duplicate(s->c_pnts);
    t->weights = har_duplicate(s->weights);
}

void copy_b_spline_ent(const sec_entity* source, sec_entity* target) {
    const sec_b_spline* s = as_b_spline(source);
    sec_b_spline* t = as_b_spline(target);
    if (!s || !t || s == t)
        return;
    t->type = s->type;
    t->id = s->id;
    t->flip = s->flip;
    t->gen_info = s->gen_info;
    copy_b_spline_data(source, target);
}

void clean_b_spline(sec_entity* ent) {
    if (sec_b_spline* b = as_b_spline(ent)) {
        xar_free(&b->params);
        xar_free(&b->weights);
        xar_free(&b->c_pnts);
    }
}

void clean_huge_b_spline(sec_entity* ent) {
    if (sec_huge_b_spline* b = as_huge(ent)) {
        har_free(&b->params);
        har_free(&b->weights);
        har_free(&b->c_pnts);
    }
}

void release_b_spline(sec_entity* ent) {
    if (!ent)
        return;
    clean_b_spline(ent);
    rlsmem(ent);
}

void release_huge_b_spline(sec_entity* ent) {
    if (!ent)
        return;
    clean_huge_b_spline(ent);
    rlsmem(ent);
}

int basis_fun_support(const double* knots, int n, int i, double x, int p) {
    if (!knots || n < 1 || i < 0 || p < 0 || i + p + 1 > n - 1)
        return 0;
    const double last = knots[n - 1];
    const double tau = BSPL_REL_KNOT_TOL * (last - knots[0]);
    if (x < knots[i] - tau || x > knots[i + p + 1] + tau)
        return 0;
    if (x < knots[i + p + 1] - tau)
        return 1;
    // At the right end of the support: only the closing functions of the curve count there.
    return std::fabs(x - last) <= tau && knots[i + p + 1] >= last - tau ? 1 : 0;
}

void bernstein_basis(double x, double a, double b, int d, int i, double* value, double* first,
                     double* second) {
    double v = 0.0, d1 = 0.0, d2 = 0.0;
    const double len = b - a;
    const double tau = BSPL_REL_KNOT_TOL * len;
    if (i >= 0 && i <= d && x >= a - tau && x <= b + tau && len != 0.0) {
        const double u = (x - a) / len;
        double c = 1.0;
        for (int k = 1; k <= i; ++k)
            c = c * (d - i + k) / k;
        // u^k and (1-u)^k with k possibly negative give zero there: the terms vanish.
        auto pw = [](double base, int k) { return k < 0 ? 0.0 : std::pow(base, k); };
        const int j = d - i;
        v = c * pw(u, i) * pw(1 - u, j);
        // d/du [u^i (1-u)^j] = i u^(i-1) (1-u)^j - j u^i (1-u)^(j-1).
        const double du = c * (i * pw(u, i - 1) * pw(1 - u, j) - j * pw(u, i) * pw(1 - u, j - 1));
        const double du2 = c * (i * (i - 1) * pw(u, i - 2) * pw(1 - u, j) -
                                2.0 * i * j * pw(u, i - 1) * pw(1 - u, j - 1) +
                                j * (j - 1) * pw(u, i) * pw(1 - u, j - 2));
        d1 = du / len;
        d2 = du2 / (len * len);
    }
    if (value)
        *value = v;
    if (first)
        *first = d1;
    if (second)
        *second = d2;
}
