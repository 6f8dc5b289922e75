// Interpolation conditions, their collocation system and the sampling of a fit against its
// source.
#include <sectools/interp_conds.h>

#include <cstring>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/sort.h>
#include <qb/xar.h>
#include <sectools/bspline_basis.h>
#include <sectools/bspline_record.h>
#include <sectools/ent_eval.h>
#include <sectools/knot_span.h>

namespace {

constexpr double kCondParamTol = 1e-9;

double* icond_new_vec() {
    return static_cast<double*>(getmem(3 * sizeof(double)));
}

void icond_free_vec(double** v) {
    if (*v)
        rlsmem(*v);
    *v = nullptr;
}

// The records of line `line` of the grid: index of record i of that line.
int icond_record_index(int i, int line, int n_along, int along_first) {
    return along_first ? line * n_along + i : i * n_along + line;
}

int icond_wanted(const interp_cond& c) {
    return (c.want_point ? 1 : 0) + (c.want_deriv1 ? 1 : 0) + (c.want_deriv2 ? 1 : 0);
}

} // namespace

interp_cond* make_interp_conds(int count, const double* params, int end_flags) {
    if (count < 1 || !params)
        return nullptr;
    auto* conds = static_cast<interp_cond*>(xar_alloc(count, sizeof(interp_cond), 4));
    if (!conds)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        interp_cond& c = conds[i];
        c.param = params[i];
        c.want_point = 1;
        c.want_deriv1 = (i == 0 || i == count - 1) ? 1 : 0;
        c.want_deriv2 = 0;
    }
    if (end_flags & 0x1)
        conds[0].want_deriv2 = 1;
    if (end_flags & 0x2)
        conds[count - 1].want_deriv2 = 1;
    return conds;
}

double* interp_cond_params(const interp_cond* conds) {
    const int n = xar_count(&conds);
    if (n < 1)
        return nullptr;
    auto* params = static_cast<double*>(xar_alloc(n, sizeof(double), 4));
    if (!params)
        return nullptr;
    for (int i = 0; i < n; ++i)
        params[i] = conds[i].param;
    return params;
}

interp_cond* move_interp_cond(interp_cond* dst, interp_cond* src) {
    if (!dst || !src)
        return nullptr;
    dst->param = src->param;
    dst->want_point = src->want_point;
    dst->want_deriv1 = src->want_deriv1;
    dst->want_deriv2 = src->want_deriv2;
    auto move_vec = [](int want, double** to, double** from) {
        if (want) {
            *to = *from;
            *from = nullptr;
        } else {
            *to = nullptr;
        }
    };
    move_vec(dst->want_point, &dst->point, &src->point);
    move_vec(dst->want_deriv1, &dst->deriv1, &src->deriv1);
    move_vec(dst->want_deriv2, &dst->deriv2, &src->deriv2);
    return dst;
}

int free_interp_cond(interp_cond* rec) {
    if (!rec)
        return 0;
    icond_free_vec(&rec->point);
    icond_free_vec(&rec->deriv1);
    icond_free_vec(&rec->deriv2);
    return 0;
}

void free_interp_conds(interp_cond** conds) {
    if (!conds || !*conds)
        return;
    for (int i = xar_count(conds) - 1; i >= 0; --i)
        free_interp_cond(&(*conds)[i]);
    xar_free(conds);
}

void append_interp_cond(int want_point, int want_deriv1, int want_deriv2, interp_cond** conds,
                        double** params, double param) {
    if (!conds || !params)
        return;
    interp_cond rec{};
    rec.param = param;
    rec.want_point = want_point;
    rec.want_deriv1 = want_deriv1;
    rec.want_deriv2 = want_deriv2;
    if (!*conds)
        *conds = static_cast<interp_cond*>(xar_alloc(0, sizeof(interp_cond), 4));
    if (!*params)
        *params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    auto* slot = static_cast<interp_cond*>(xar_extend(conds, 1));
    if (slot)
        move_interp_cond(slot, &rec);
    xar_append(params, 1, &param);
}

int compare_params_tol(const void* a, const void* b) {
    if (!a || !b)
        return 0;
    const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    if (x < y - kCondParamTol)
        return -1;
    if (x > y + kCondParamTol)
        return 1;
    return 0;
}

int fill_interp_cond(void* context, double param) {
    auto* ctx = static_cast<fit_context*>(context);
    if (!ctx || !ctx->source || !ctx->conds)
        return K_FAILED;
    int32_t pos = 0;
    if (!binary_srch_array_low(&param, ctx->conds, xar_count(&ctx->conds), sizeof(interp_cond),
                               compare_params_tol, &pos))
        return 0;
    interp_cond& c = ctx->conds[pos];
    bool need = false;
    if (c.want_point && !c.point)
        c.point = icond_new_vec(), need = true;
    if (c.want_deriv1 && !c.deriv1)
        c.deriv1 = icond_new_vec(), need = true;
    if (c.want_deriv2 && !c.deriv2)
        c.deriv2 = icond_new_vec(), need = true;
    if (need)
        eval_section_entity(ctx->source, c.param, c.want_point ? c.point : nullptr,
                            c.want_deriv1 ? c.deriv1 : nullptr, c.want_deriv2 ? c.deriv2 : nullptr);
    return 0;
}

int interp_conds_row_count(int n_along, const interp_cond* conds, int n_lines, int along_first) {
    if (!conds || n_along < 1)
        return 0;
    int rows = 0;
    if (along_first) {
        for (int i = 0; i < n_along; ++i)
            rows += icond_wanted(conds[i]);
    } else {
        for (int i = 0; i < n_along * n_lines; i += n_along)
            rows += icond_wanted(conds[i]);
    }
    return rows;
}

void collocation_matrix(const colloc_setup* s, int n_along, int n_lines) {
    if (!s || !s->conds || !s->matrix || !s->knots || s->degree < 0)
        return;
    const int p = s->degree, nc = s->nknots - p - 1;
    if (nc < 1)
        return;
    // Records of one line and the number of lines.
    const int nrec = s->along_first ? n_along : n_lines;
    const int lines = s->along_first ? n_lines : n_along;
    const double a = s->knots[0], b = s->knots[s->nknots - 1];
    int row = 0;
    for (int i = 0; i < nrec; ++i) {
        const interp_cond& c = s->conds[icond_record_index(i, 0, n_along, s->along_first)];
        double* rows[3] = {nullptr, nullptr, nullptr};
        int r = row;
        if (c.want_point)
            rows[0] = s->matrix + static_cast<size_t>(r++) * nc;
        if (c.want_deriv1)
            rows[1] = s->matrix + static_cast<size_t>(r++) * nc;
        if (c.want_deriv2)
            rows[2] = s->matrix + static_cast<size_t>(r++) * nc;
        for (double* rw : rows)
            if (rw)
                std::memset(rw, 0, sizeof(double) * nc);
        int span = find_knot_span(c.param, s->knots, s->nknots, p, +1);
        if (span + p >= nc)
            span = nc - p - 1;
        if (span < 0)
            span = 0;
        for (int j = span; j <= span + p && j < nc; ++j) {
            double v = 0.0, d1 = 0.0, d2 = 0.0;
            if (s->single_segment)
                bernstein_basis(c.param, a, b, p, j, &v, &d1, &d2);
            else
                basis_fun_recursive(s->knots, s->nknots, j, c.param, p, &v, &d1, &d2);
            if (rows[0])
                rows[0][j] = v;
            if (rows[1])
                rows[1][j] = d1;
            if (rows[2])
                rows[2][j] = d2;
        }
        // Right-hand sides of every line at these rows.
        if (s->rhs) {
            for (int line = 0; line < lines; ++line) {
                const interp_cond& cl =
                    s->conds[icond_record_index(i, line, n_along, s->along_first)];
                const double* vecs[3] = {cl.want_point ? cl.point : nullptr,
                                         cl.want_deriv1 ? cl.deriv1 : nullptr,
                                         cl.want_deriv2 ? cl.deriv2 : nullptr};
                const int wants[3] = {cl.want_point, cl.want_deriv1, cl.want_deriv2};
                int rr = row;
                for (int w = 0; w < 3; ++w) {
                    if (!wants[w])
                        continue;
                    for (int k = 0; k < s->dim; ++k)
                        s->rhs[(static_cast<size_t>(line) * s->dim + k) * nc + rr] =
                            vecs[w] ? vecs[w][k] : 0.0;
                    ++rr;
                }
            }
        }
        row = r;
    }
}

void strided_copy(int stride, const double* src, int count, int nlines, int grouped, double* dst) {
    if (!src || !dst || stride < 1 || count < 1 || nlines < 1)
        return;
    for (int i = 0; i < nlines; ++i)
        for (int k = 0; k < count; ++k)
            for (int j = 0; j < stride; ++j) {
                const double v = src[static_cast<size_t>(i * count + k) * stride + j];
                if (grouped)
                    dst[static_cast<size_t>(j) * count + static_cast<size_t>(i) * count * stride +
                        k] = v;
                else
                    dst[static_cast<size_t>(j) * count * nlines + static_cast<size_t>(i) * count +
                        k] = v;
            }
}

void fit_deviation(const sec_entity* fitted, const fit_context* context, double* out, double x) {
    if (!fitted || !context || !context->source || !out)
        return;
    const double w = context->range_hi - context->range_lo;
    if (w < 1e-9)
        return;
    double pf[3] = {0, 0, 0}, ps[3] = {0, 0, 0};
    eval_section_entity(fitted, (x - context->range_lo) / w, pf, nullptr, nullptr);
    eval_section_entity(context->source, x, ps, nullptr, nullptr);
    for (int k = 0; k < 3; ++k)
        out[k] = pf[k] - ps[k];
}

int check_fit_interval(const sec_entity* fitted, const fit_context* context, double a, double b,
                       fit_check_hit** found) {
    if (!fitted || !context || !found)
        return K_FAILED;
    int best_m = 0;
    double best = -1.0, best_t = a;
    for (int m = 2; m <= 4; ++m) {
        const double t = a + m * (b - a) / 6.0;
        double d[3] = {0, 0, 0};
        fit_deviation(fitted, context, d, t);
        const double q = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (q > best) {
            best = q;
            best_m = m;
            best_t = t;
        }
    }
    if (best > context->tol * context->tol) {
        if (!*found)
            *found = static_cast<fit_check_hit*>(xar_alloc(0, sizeof(fit_check_hit), 4));
        const fit_check_hit hit{best_m, best_t};
        xar_append(found, 1, &hit);
    }
    return 0;
}

int eval_sub_interval(double x, void* subrec, double* pnt, double* der, double* der2) {
    const auto* rec = static_cast<const sub_interval_rec*>(subrec);
    if (!rec || !rec->ent)
        return 0;
    const double w = rec->hi - rec->lo;
    const double t = rec->lo + w * x;
    const int side = t > 0.5 * (rec->lo + rec->hi) ? -1 : +1;
    eval_section_entity_limit(rec->ent, t, side, pnt, der, der2);
    for (int k = 0; k < 3; ++k) {
        if (der)
            der[k] *= w;
        if (der2)
            der2[k] *= w * w;
    }
    return 0;
}

double snap_param_to_knot(const fit_context* context) {
    if (!context)
        return -1.0;
    const double x = context->worst_param;
    const double* b = context->breaks;
    const int nb = xar_count(&b);
    if (!b || nb < 2)
        return x;
    const double b0 = b[0], range = b[nb - 1] - b0;
    if (range < 1e-9)
        return x;
    auto kn = [&](int i) { return (b[i] - b0) / range; };
    const double target = b0 + range * x;
    int c = 2;
    for (int k = nb; k >= 2; --k)
        if (b[k - 1] <= target) {
            c = k;
            break;
        }
    const int c_found = c;
    if (kn(c - 1) - 1e-9 >= context->range_lo)
        --c;
    if (c == 0 || c >= nb - 1 || kn(c_found - 1) + 1e-9 > context->range_hi)
        return x;
    return kn(c);
}
