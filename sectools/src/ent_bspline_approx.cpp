// Entity portions as B-splines: exact paths, adaptive Bezier fits through interpolation
// conditions with splitting, the collocation and global interpolation systems, and the
// extension of a B-spline by refitting.
#include <sectools/ent_bspline_approx.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <kernel/status.h>
#include <qb/linalg.h>
#include <qb/sort.h>
#include <qb/xar.h>
#include <sectools/bspline_basis.h>
#include <sectools/bspline_eval.h>
#include <sectools/bspline_join.h>
#include <sectools/bspline_record.h>
#include <sectools/bspline_trim.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_to_bspline.h>
#include <sectools/ent_trim.h>
#include <sectools/knot_span.h>

namespace {

constexpr int kFitGiveUp = 33;
constexpr double kApxNear = 1e-9;

int apx_code(const sec_entity* e) {
    return e ? (e->type & SEC_TYPE_CODE_MASK) : -1;
}

sec_b_spline* apx_bs(sec_entity* e) {
    return reinterpret_cast<sec_b_spline*>(e);
}

// The condition record at `param`, or null.
interp_cond* apx_find_cond(interp_cond* conds, double param) {
    int32_t pos = 0;
    if (!conds || !binary_srch_array_low(&param, conds, xar_count(&conds), sizeof(interp_cond),
                                         compare_params_tol, &pos))
        return nullptr;
    return &conds[pos];
}

// Moves a record to the end of a condition list and its parameter to the parameter list.
void apx_move_to(interp_cond** list, double** params, interp_cond* rec) {
    if (!*list)
        *list = static_cast<interp_cond*>(xar_alloc(0, sizeof(interp_cond), 4));
    auto* slot = static_cast<interp_cond*>(xar_extend(list, 1));
    if (slot)
        move_interp_cond(slot, rec);
    xar_append(params, 1, &rec->param);
}

// Upgrades an end record of an interval: the first derivative when it lacks it, else the second
// derivative when it is an end record of the whole list. False when neither applies.
bool apx_upgrade(interp_cond* rec, bool list_end) {
    if (!rec->want_deriv1) {
        rec->want_deriv1 = 1;
        return true;
    }
    if (list_end && !rec->want_deriv2) {
        rec->want_deriv2 = 1;
        return true;
    }
    return false;
}

int apx_fill(void* context, double param) {
    return fill_interp_cond(context, param);
}

int apx_check(const void* curve, const void* context, double a, double b, qb_approx_hit** found) {
    return check_fit_interval(static_cast<const sec_entity*>(curve),
                              static_cast<const fit_context*>(context), a, b, found);
}

// A degree-1 B-spline through two points on the knots a, a, b, b.
sec_entity* apx_straight(const double* p0, const double* p1, double a, double b) {
    sec_entity* e = alloc_b_spline();
    if (!e)
        return nullptr;
    sec_b_spline* s = apx_bs(e);
    s->degree = 1;
    const double knots[4] = {a, a, b, b};
    if (!xar_alloc_or_resize(&s->params, 4, sizeof(double), 8) ||
        !xar_alloc_or_resize(&s->c_pnts, 2, sizeof(sec_vec3), 8)) {
        release_b_spline(e);
        return nullptr;
    }
    std::memcpy(s->params, knots, sizeof knots);
    std::memcpy(s->c_pnts[0], p0, 3 * sizeof(double));
    std::memcpy(s->c_pnts[1], p1, 3 * sizeof(double));
    return e;
}

} // namespace

int solve_interp_conds(const interp_cond* conds, int n_along, int n_lines, int dim, int along_first,
                       int degree, const double* knots, double* c_pnts) {
    if (!conds || !knots || !c_pnts || dim < 1 || n_along < 1 || n_lines < 1)
        return K_COUNT_MISMATCH;
    const int nk = xar_count(&knots);
    const int r = interp_conds_row_count(n_along, conds, n_lines, along_first);
    if (nk - degree != r + 1 || r < 1)
        return K_COUNT_MISMATCH;
    const int lines = along_first ? n_lines : n_along;
    const int m = dim * lines;
    std::vector<double> a(static_cast<size_t>(r) * r, 0.0), rhs(static_cast<size_t>(r) * m, 0.0);
    colloc_setup s{conds,    along_first, degree, dim, nk - 2 * degree == 2 ? 1 : 0,
                   a.data(), rhs.data(),  knots,  nk};
    collocation_matrix(&s, n_along, n_lines);
    const double small = smallest_nonzero_abs(r * r, a.data());
    double tol = 1e-4;
    if (small < 1.0)
        tol = std::max(1e-4 * small, 1e-9);
    // The solver takes one row of right-hand sides per equation.
    std::vector<double> b(static_cast<size_t>(r) * m);
    for (int row = 0; row < r; ++row)
        for (int col = 0; col < m; ++col)
            b[static_cast<size_t>(row) * m + col] = rhs[static_cast<size_t>(col) * r + row];
    const int status = solvelin_tol_m(r, m, a.data(), b.data(), tol);
    if (status != 0)
        return status;
    for (int line = 0; line < lines; ++line)
        for (int row = 0; row < r; ++row)
            for (int k = 0; k < dim; ++k)
                c_pnts[(static_cast<size_t>(line) * r + row) * dim + k] =
                    b[static_cast<size_t>(row) * m + line * dim + k];
    return 0;
}

int fit_bezier_to_conds(void* curve, void* context, const double* params, int count) {
    auto* ctx = static_cast<fit_context*>(context);
    auto* ent = static_cast<sec_entity*>(curve);
    if (!ctx || apx_code(ent) != SEC_ENT_B_SPLINE || !params || count < 1)
        return K_FAILED;
    std::vector<interp_cond> recs;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        interp_cond* c = apx_find_cond(ctx->conds, params[i]);
        if (!c)
            return K_FAILED;
        recs.push_back(*c); // shares the vectors: read only
        n += (c->want_point ? 1 : 0) + (c->want_deriv1 ? 1 : 0) + (c->want_deriv2 ? 1 : 0);
    }
    if (n - 1 > ctx->max_degree || n < 2)
        return kFitGiveUp;
    sec_b_spline* b = apx_bs(ent);
    b->degree = n - 1;
    if (b->weights)
        xar_free(&b->weights);
    if (!xar_alloc_or_resize(&b->params, 2 * n, sizeof(double), 8) ||
        !xar_alloc_or_resize(&b->c_pnts, n, sizeof(sec_vec3), 8))
        return kFitGiveUp;
    for (int i = 0; i < n; ++i) {
        b->params[i] = recs.front().param;
        b->params[n + i] = recs.back().param;
    }
    return solve_interp_conds(recs.data(), count, 1, 3, 1, n - 1, b->params, &b->c_pnts[0][0]) == 0
               ? 0
               : kFitGiveUp;
}

int refine_interp_conds(void* curve, void* context, void* reserved, int n,
                        qb_approx_refine_args* args) {
    (void)reserved;
    if (!args || !args->deviations || n < 1 || xar_count(&args->deviations) < 1)
        return 0;
    auto* ctx = static_cast<fit_context*>(context);
    if (!ctx)
        return K_FAILED;
    interp_cond* old = ctx->conds;
    const int nrec = xar_count(&old);
    if (nrec < 2 || !args->params)
        return K_FAILED;
    const double* dev = args->deviations;
    const int nd = std::min(n, xar_count(&args->deviations));
    for (int i = 0; i < nd; ++i)
        if (dev[i] < old[0].param - kApxNear || dev[i] > old[nrec - 1].param + kApxNear)
            return K_FAILED;
    const auto* fitted = static_cast<const sec_entity*>(curve);
    interp_cond* fresh = nullptr;
    if (*args->params)
        xar_resize(args->params, 0);
    else
        *args->params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    apx_move_to(&fresh, args->params, &old[0]);
    double worst = -1.0;
    int di = 0;
    for (int f = 1; f < nrec; ++f) {
        const double lo = old[f - 1].param, hi = old[f].param, mid = 0.5 * (lo + hi);
        std::vector<double> here;
        while (di < nd && dev[di] <= hi + kApxNear) {
            const double l = dev[di++];
            here.push_back(l);
            double d[3] = {0, 0, 0};
            fit_deviation(fitted, ctx, d, l);
            const double q = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (q > worst) {
                worst = q;
                ctx->worst_param = l;
            }
        }
        interp_cond* left = &fresh[xar_count(&fresh) - 1];
        interp_cond* right = &old[f];
        const bool left_first = f - 1 == 0, right_last = f == nrec - 1;
        auto before = [&](double l) { return l < mid - kApxNear; };
        auto after = [&](double l) { return l > mid + kApxNear; };
        std::vector<double> add;
        if (here.size() == 1) {
            const double l = here[0];
            if (before(l)) {
                if (!apx_upgrade(left, left_first))
                    add.push_back(l);
            } else if (after(l)) {
                if (!apx_upgrade(right, right_last))
                    add.push_back(l);
            } else {
                add.push_back(l);
            }
        } else if (here.size() == 2) {
            const double l0 = here[0], l1 = here[1];
            if (before(l0) && after(l1)) {
                add = {l0, l1};
            } else if (before(l0)) {
                if (!left->want_deriv1)
                    left->want_deriv1 = 1;
                else
                    add.push_back(l0);
            } else if (!apx_upgrade(right, right_last)) {
                add.push_back(l1);
            }
        } else if (here.size() >= 3) {
            add.push_back(mid);
        }
        for (double l : add)
            append_interp_cond(1, 0, 0, &fresh, args->params, l);
        apx_move_to(&fresh, args->params, right);
    }
    free_interp_conds(&old);
    ctx->conds = fresh;
    return 0;
}

sec_entity* approx_entity_b_spline_rec(const sec_entity* entity, interp_cond** conds,
                                       double** split_params, double tol, int max_degree,
                                       int approx_mode, double* breaks) {
    if (!conds || !*conds)
        return nullptr;
    fit_context ctx{};
    ctx.tol = tol;
    ctx.source = entity;
    ctx.conds = *conds;
    *conds = nullptr;
    ctx.max_degree = max_degree;
    const int nc = xar_count(&ctx.conds);
    ctx.range_lo = ctx.conds[0].param;
    ctx.range_hi = ctx.conds[nc - 1].param;
    // Until a refinement has measured a worst parameter, a split falls in the middle.
    ctx.worst_param = 0.5 * (ctx.range_lo + ctx.range_hi);
    ctx.breaks = breaks;
    double* params = interp_cond_params(ctx.conds);
    sec_entity* curve = alloc_b_spline();
    if (!curve || !params) {
        release_b_spline(curve);
        xar_free(&params);
        free_interp_conds(&ctx.conds);
        return nullptr;
    }
    apx_bs(curve)->tan_cond = 3;
    const int status =
        approximator(curve, &ctx, &params, xar_count(&params), nullptr, 0, apx_fill,
                     fit_bezier_to_conds, apx_check, refine_interp_conds, approx_mode);
    const double lo = ctx.range_lo, hi = ctx.range_hi;
    double h = 0.5 * (lo + hi);
    int lmode = 0, rmode = 0;
    if (status == kFitGiveUp) {
        h = snap_param_to_knot(&ctx);
        // The split must fall strictly inside the interval.
        if (!(h > lo + kApxNear && h < hi - kApxNear))
            h = 0.5 * (lo + hi);
        if (split_params) {
            if (!*split_params)
                *split_params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
            xar_append(split_params, 1, &h);
        }
        const int n = xar_count(&ctx.conds);
        lmode = n > 0 && ctx.conds[0].want_deriv2 ? 3 : 0;
        rmode = n > 0 && ctx.conds[n - 1].want_deriv2 ? 3 : 0;
    }
    free_interp_conds(&ctx.conds);
    xar_free(&params);
    if (status == 0)
        return curve;
    release_b_spline(curve);
    // An interval too short to split further cannot be fitted at all.
    if (status != kFitGiveUp || hi - lo < 1e-6)
        return nullptr;
    const double left_range[2] = {lo, h}, right_range[2] = {h, hi};
    interp_cond* lc = make_interp_conds(2, left_range, lmode);
    sec_entity* left =
        approx_entity_b_spline_rec(entity, &lc, split_params, tol, max_degree, approx_mode, breaks);
    free_interp_conds(&lc);
    if (!left)
        return nullptr;
    interp_cond* rc = make_interp_conds(2, right_range, rmode);
    sec_entity* right =
        approx_entity_b_spline_rec(entity, &rc, split_params, tol, max_degree, approx_mode, breaks);
    free_interp_conds(&rc);
    if (!right) {
        release_b_spline(left);
        return nullptr;
    }
    const int joined = combine_b_splines_tol(left, right, tol);
    release_b_spline(right);
    if (joined == 0)
        return left;
    release_b_spline(left);
    return nullptr;
}

sec_entity* approx_entity_b_spline(const sec_entity* entity, int mode, int max_degree, double tol,
                                   double a, double b, double** split_params, double* breaks) {
    if (max_degree < 5 || !entity || !(b > a))
        return nullptr;
    const double range[2] = {a, b};
    interp_cond* conds = make_interp_conds(2, range, mode);
    sec_entity* out =
        approx_entity_b_spline_rec(entity, &conds, split_params, tol, max_degree, -1, breaks);
    free_interp_conds(&conds);
    return out;
}

int entity_piece_to_b_spline(const sec_entity* entity, double tol, int max_degree, double a,
                             double b, sec_entity** out) {
    if (!out)
        return K_FAILED;
    *out = nullptr;
    // Also refuses parameters that are not numbers.
    if (!entity || !(b > a))
        return K_FAILED;
    const bool outside = a <= -1e-9 || b >= 1.000000001;
    const int code = apx_code(entity);
    if (code == SEC_ENT_POINT || code == SEC_ENT_LINE) {
        double p0[3] = {0, 0, 0}, p1[3] = {0, 0, 0};
        eval_section_entity(entity, a, p0, nullptr, nullptr);
        eval_section_entity(entity, b, p1, nullptr, nullptr);
        *out = apx_straight(p0, p1, a, b);
        return *out ? K_OK : K_FAILED;
    }
    if (code == SEC_ENT_SPLINE && !outside &&
        xar_count(&reinterpret_cast<const sec_spline*>(entity)->params) == 2) {
        sec_entity* bs = alloc_b_spline();
        if (!bs)
            return K_FAILED;
        entity_to_bspline(entity, bs);
        trim_b_spline(bs, a, b, bs);
        *out = bs;
        return K_OK;
    }
    if (code == SEC_ENT_B_SPLINE && !outside) {
        const auto* s = reinterpret_cast<const sec_b_spline*>(entity);
        if (!s->weights && xar_count(&s->params) == 2 * s->degree + 2) {
            sec_entity* trimmed = nullptr;
            const int st = trim_sec_entity(entity, a, b, &trimmed);
            if (st == K_OK && trimmed) {
                *out = trimmed;
                return K_OK;
            }
            release_sec_entity(trimmed);
            return K_FAILED;
        }
    }
    double* breaks = nullptr;
    double* own_breaks = nullptr;
    if (code == SEC_ENT_SPLINE)
        breaks = reinterpret_cast<const sec_spline*>(entity)->params;
    else if (code == SEC_ENT_CRV_FR_EQN)
        breaks = reinterpret_cast<const sec_crv_fr_eqn*>(entity)->params;
    else if (code == SEC_ENT_B_SPLINE) {
        const auto* s = reinterpret_cast<const sec_b_spline*>(entity);
        collect_breakpoints(s->params, s->degree, &own_breaks);
        breaks = own_breaks;
    }
    *out = approx_entity_b_spline(entity, 3, max_degree, tol, a, b, nullptr, breaks);
    xar_free(&own_breaks);
    return *out ? K_OK : K_FAILED;
}

int b_spline_interp_derivs(const double* data, int dim, const int* der_orders, const double* params,
                           int degree, const double* knots, double* c_pnts) {
    const int nk = xar_count(&knots);
    const int n = nk - degree - 1;
    if (!data || !der_orders || !params || !c_pnts || dim < 1 || degree < 1 ||
        degree > BSPL_MAX_FIXED_DEGREE || n < degree + 1)
        return K_COUNT_MISMATCH;
    int max_order = 0;
    for (int i = 0; i < n; ++i)
        max_order = std::max(max_order, der_orders[i]);
    if (max_order > degree)
        return K_COUNT_MISMATCH;
    std::vector<double> a(static_cast<size_t>(n) * n, 0.0);
    std::vector<double> rows((max_order + 1) * (degree + 1));
    std::vector<double*> ders(max_order + 1);
    for (int k = 0; k <= max_order; ++k)
        ders[k] = &rows[static_cast<size_t>(k) * (degree + 1)];
    for (int i = 0; i < n; ++i) {
        const double u = params[i];
        int s = find_knot_span(u, knots, nk, degree, +1);
        s = std::max(0, std::min(s, nk - 2 * degree - 2));
        double* row = &a[static_cast<size_t>(i) * n];
        if (der_orders[i] == 0) {
            BasisFuns(s + degree, u, degree, knots, ders[0]);
        } else {
            const int st = DersBasisFuns(s + degree, u, degree, max_order, knots, ders.data(), 1);
            if (st != 0)
                return st;
        }
        for (int j = 0; j <= degree; ++j)
            row[s + j] = ders[der_orders[i]][j];
    }
    std::vector<double> b(data, data + static_cast<size_t>(n) * dim);
    const int status = solvelin_tol_m(n, dim, a.data(), b.data(), 1e-9);
    if (status == 0)
        std::memcpy(c_pnts, b.data(), sizeof(double) * b.size());
    return status;
}

int extend_b_spline_refit(sec_entity* entity, double* range) {
    if (!entity || !range || apx_code(entity) != SEC_ENT_B_SPLINE)
        return 0;
    sec_b_spline* s = apx_bs(entity);
    const int p = s->degree, nk = xar_count(&s->params), ncp = xar_count(&s->c_pnts);
    if (p <= 0 || s->tan_cond == SEC_TAN_PERIODIC || nk < 2 || ncp < 2 || nk != ncp + p + 1)
        return 0;
    const double first = s->params[0], last = s->params[nk - 1];
    const double t = tiny_of(last - first);
    const bool ext_start = first + t > range[0], ext_end = last - t < range[1];
    if (!ext_start && !ext_end)
        return 1;
    if (!ext_start)
        range[0] = first;
    if (!ext_end)
        range[1] = last;
    // Distinct knots and their multiplicities.
    std::vector<double> dk{first};
    std::vector<int> mult{1};
    for (int i = 1; i < nk; ++i) {
        if (s->params[i] > dk.back() + t) {
            dk.push_back(s->params[i]);
            mult.push_back(1);
        } else {
            ++mult.back();
        }
    }
    const int nd = static_cast<int>(dk.size());
    if (nd < 2 || mult.front() != p + 1 || mult.back() != p + 1)
        return 0;
    dk.front() = range[0];
    dk.back() = range[1];
    // Samples inside each interval, so that samples and control points agree in number.
    std::vector<int> cnt(nd - 1, 0);
    const int half = (p - 1) / 2, odd = (p - 1) % 2;
    cnt.front() += half;
    cnt.back() += half;
    if (odd) {
        if (ext_start)
            cnt.front() += 1;
        else
            cnt.back() += 1;
    }
    for (int j = 1; j < nd - 1; ++j) {
        const int m1 = mult[j] - 1;
        cnt[j - 1] += m1 / 2;
        cnt[j] += m1 / 2 + m1 % 2;
    }
    std::vector<double> sp;
    for (int j = 0; j < nd; ++j) {
        sp.push_back(dk[j]);
        if (j + 1 < nd)
            for (int k = 1; k <= cnt[j]; ++k)
                sp.push_back(dk[j] + k * (dk[j + 1] - dk[j]) / (cnt[j] + 1));
    }
    if (static_cast<int>(sp.size()) != ncp)
        return 0;
    const bool rational = s->weights != nullptr;
    const int dim = rational ? 4 : 3;
    std::vector<double> data(static_cast<size_t>(ncp) * dim);
    for (int i = 0; i < ncp; ++i) {
        double pnt[3] = {0, 0, 0}, w = 1.0;
        if (eval_b_spline_limit(entity, sp[i], 0, +1, pnt, nullptr, nullptr, nullptr, &w) != K_OK)
            return 0;
        for (int k = 0; k < 3; ++k)
            data[static_cast<size_t>(i) * dim + k] = rational ? pnt[k] * w : pnt[k];
        if (rational)
            data[static_cast<size_t>(i) * dim + 3] = w;
    }
    double* knots = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    for (int j = 0; j < nd; ++j)
        for (int k = 0; k < mult[j]; ++k)
            xar_append(&knots, 1, &dk[j]);
    std::vector<int> orders(ncp, 0);
    std::vector<double> cp(static_cast<size_t>(ncp) * dim);
    const int status =
        b_spline_interp_derivs(data.data(), dim, orders.data(), sp.data(), p, knots, cp.data());
    if (status != 0) {
        xar_free(&knots);
        return 0;
    }
    std::memcpy(s->params, knots, sizeof(double) * nk);
    xar_free(&knots);
    for (int i = 0; i < ncp; ++i) {
        for (int k = 0; k < 3; ++k)
            s->c_pnts[i][k] = cp[static_cast<size_t>(i) * dim + k];
        if (rational)
            s->weights[i] = cp[static_cast<size_t>(i) * dim + 3];
    }
    return 1;
}
