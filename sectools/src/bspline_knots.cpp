// Knot insertion, refinement and repair of B-spline entities; Bezier degree elevation and the
// extraction of a run of spans.
//
// Notation: p the degree, k the knot index of the span holding u, s the multiplicity u already
// has, L = k - p the first control point the insertion touches, R the knot range and t = 1e-9 R
// the knot tolerance. Control values are handled as four doubles (x, y, z, w) so that a rational
// curve's homogeneous points and its weights get the same factors; w is 1 for a plain curve and
// never written back there.
#include <sectools/bspline_knots.h>

#include <cmath>

#include "bspline_access.h"
#include "bspline_ops_internal.h"
#include "bspline_tol.h"
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

namespace {

// Up to this degree the affected control values of one operation live on the stack.
constexpr int KNOT_OP_STACK_DEGREE = 14;

// p + 1 control values of four doubles, on the stack or (degree above 14) on the heap.
class knot_work {
public:
    explicit knot_work(int p) {
        if (p > KNOT_OP_STACK_DEGREE)
            heap_ = static_cast<double(*)[4]>(getmem(sizeof(double[4]) * (p + 1)));
    }
    ~knot_work() {
        if (heap_)
            rlsmem(heap_);
    }
    knot_work(const knot_work&) = delete;
    knot_work& operator=(const knot_work&) = delete;
    double* operator[](int i) { return heap_ ? heap_[i] : stack_[i]; }

private:
    double stack_[KNOT_OP_STACK_DEGREE + 1][4];
    double (*heap_)[4] = nullptr;
};

void kn_read_cv(const bsp_ref& r, int i, double out[4]) {
    const double* c = bsp_pnt(r, i);
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = bsp_rational(r) ? *bsp_wt(r, i) : 1.0;
}

void kn_write_cv(const bsp_ref& r, int i, const double v[4]) {
    double* c = bsp_pnt(r, i);
    c[0] = v[0];
    c[1] = v[1];
    c[2] = v[2];
    if (bsp_rational(r))
        *bsp_wt(r, i) = v[3];
}

bool kn_insert_cv(const bsp_ref& r, int i, const double v[4]) {
    if (!bsp_insert_pnt(r, i, v))
        return false;
    return !bsp_rational(r) || bsp_insert_wt(r, i, v[3]);
}

// out = a + alpha (b - a), four doubles.
void kn_blend(const double a[4], const double b[4], double alpha, double out[4]) {
    for (int c = 0; c < 4; ++c)
        out[c] = a[c] + alpha * (b[c] - a[c]);
}

bool kn_view(sec_entity* entity, bsp_ref* r, const char* routine, bool need_order = true) {
    if (!bsp_ref_of(entity, r)) {
        dbg_print_info(routine, entity ? "not a B-spline entity" : "NULL entity");
        return false;
    }
    return bsp_well_formed(*r, routine, need_order);
}

} // namespace

// One insertion on a curve already checked. Shared with the trimming code through
// bspline_ops_internal.h.
int insert_knot_checked(const bsp_ref& r, double u) {
    const int p = *r.degree;
    const int nk = bsp_nknots(r), np = bsp_npnts(r);
    const double first = *bsp_knot(r, 0), last = *bsp_knot(r, nk - 1);
    const double R = last - first, t = BSPL_REL_KNOT_TOL * R;
    if (last - u < t || u - first < t)
        return K_OK;
    const int k = bsp_find_knot_index(r, u);
    const int s = bsp_knot_mult(r, u, k, R);
    if (s >= p + 1)
        return K_OK;
    const int L = k - p;
    if (L < 0 || k - s > np - 1 || k + p - s > nk - 1) {
        dbg_print_info("insert_knot", "knot %.17g outside the curve's defined range", u);
        return K_DEGENERATE;
    }
    knot_work Q(p);
    double a[4], b[4];
    kn_read_cv(r, L, a);
    for (int i = 1; i <= p - s; ++i) {
        kn_read_cv(r, L + i, b);
        const double d = *bsp_knot(r, L + i + p) - *bsp_knot(r, L + i);
        const double alpha = d == 0.0 ? 0.0 : (u - *bsp_knot(r, L + i)) / d;
        kn_blend(a, b, alpha, Q[i]);
        for (int c = 0; c < 4; ++c)
            a[c] = b[c];
    }
    if (s == p) {
        kn_read_cv(r, L, a);
        if (!kn_insert_cv(r, L, a))
            return K_DEGENERATE;
    } else {
        for (int i = 1; i < p - s; ++i)
            kn_write_cv(r, L + i, Q[i]);
        if (!kn_insert_cv(r, L + p - s, Q[p - s]))
            return K_DEGENERATE;
    }
    const bool done = s > 0 ? bsp_insert_knot(r, k, *bsp_knot(r, k)) : bsp_insert_knot(r, k + 1, u);
    return done ? K_OK : K_DEGENERATE;
}

// One periodic insertion on a curve already checked (tan_cond 4, one knot more than control
// points).
int insert_knot_periodic_checked(const bsp_ref& r, double u) {
    const int p = *r.degree;
    const int n = bsp_npnts(r);
    const double first = *bsp_knot(r, 0), last = *bsp_knot(r, n);
    const double per = last - first;
    u = bsp_into_period(u, first, last);
    const int k = bsp_find_knot_index(r, u);
    const int s = bsp_knot_mult(r, u, k, per);
    if (s >= p + 1)
        return K_OK;
    const int L = k - p;
    // Indices of knots and control points wrap by n (knot n is knot 0 one period on).
    auto wrap = [n](int i) { return i < 0 ? i + n : (i >= n ? i - n : i); };
    knot_work Q(p);
    double a[4], b[4];
    int count = 0;
    for (int i = L + 1; i <= k - s; ++i, ++count) {
        const int A = wrap(i), B = wrap(A + p);
        double F = *bsp_knot(r, B) - *bsp_knot(r, A);
        if (F < -BSPL_ABS_ZERO)
            F += per;
        double alpha = 0.0;
        if (std::fabs(F) >= BSPL_ABS_ZERO) {
            const double G = u - *bsp_knot(r, A);
            if (G < -BSPL_ABS_ZERO)
                alpha = (G + per) / F;
            else if (G > BSPL_ABS_ZERO)
                alpha = G / F;
            else
                alpha = G;
        }
        kn_read_cv(r, wrap(i - 1), a);
        kn_read_cv(r, wrap(i), b);
        kn_blend(a, b, alpha, Q[count]);
    }
    if (s == p) {
        kn_read_cv(r, wrap(L), a);
        if (!kn_insert_cv(r, wrap(L), a))
            return K_DEGENERATE;
    } else {
        for (int j = 0; j < count - 1; ++j)
            kn_write_cv(r, wrap(L + 1 + j), Q[j]);
        if (!kn_insert_cv(r, wrap(k - s), Q[count - 1]))
            return K_DEGENERATE;
    }
    // At the seam (the run of u reaches knot 0) the copy of knot 0 goes in front, so every later
    // knot moves up by one: the control points, which the insertion above left in the order of
    // the old vector, turn one place with them.
    if (k - s < 0) {
        const int m = bsp_npnts(r);
        double last[4];
        kn_read_cv(r, m - 1, last);
        for (int i = m - 1; i > 0; --i) {
            kn_read_cv(r, i - 1, a);
            kn_write_cv(r, i, a);
        }
        kn_write_cv(r, 0, last);
    }
    const bool done = s > 0 ? bsp_insert_knot(r, k, *bsp_knot(r, k)) : bsp_insert_knot(r, k + 1, u);
    return done ? K_OK : K_DEGENERATE;
}

int insert_knot(sec_entity* entity, double u) {
    bsp_ref r;
    if (!kn_view(entity, &r, "insert_knot"))
        return K_DEGENERATE;
    if (!std::isfinite(u)) {
        dbg_print_info("insert_knot", "knot not finite");
        return K_DEGENERATE;
    }
    // The clamped formulas do not hold on a cyclic vector: a periodic curve takes its own path.
    if (*r.tan_cond == SEC_TAN_PERIODIC && bsp_nknots(r) == bsp_npnts(r) + 1)
        return insert_knot_periodic_checked(r, u);
    return insert_knot_checked(r, u);
}

int insert_knot_periodic(sec_entity* entity, double u) {
    bsp_ref r;
    if (!kn_view(entity, &r, "insert_knot_periodic"))
        return K_DEGENERATE;
    if (*r.tan_cond != SEC_TAN_PERIODIC)
        return insert_knot_checked(r, u);
    if (bsp_nknots(r) != bsp_npnts(r) + 1) {
        dbg_print_info("insert_knot_periodic", "a periodic curve needs one knot more than points");
        return K_DEGENERATE;
    }
    if (!std::isfinite(u)) {
        dbg_print_info("insert_knot_periodic", "knot not finite");
        return K_DEGENERATE;
    }
    return insert_knot_periodic_checked(r, u);
}

int refine_knots(sec_entity* entity, const double* list) {
    bsp_ref r;
    if (!kn_view(entity, &r, "refine_knots"))
        return K_DEGENERATE;
    const int nl = xar_count(&list);
    const int nk = bsp_nknots(r);
    const double t = BSPL_REL_KNOT_TOL * bsp_knot_range(r);
    if (nl < 2 || std::fabs(list[0] - *bsp_knot(r, 0)) > t ||
        std::fabs(list[nl - 1] - *bsp_knot(r, nk - 1)) > t)
        return K_DEGENERATE;
    for (int i = 1; i < nl; ++i)
        if (!(list[i] >= list[i - 1])) {
            dbg_print_info("refine_knots", "knot list not sorted at %d", i);
            return K_DEGENERATE;
        }
    double* own = bsp_knots_copy(r);
    if (!own)
        return K_DEGENERATE;
    int status = K_OK;
    int j = 0;
    for (int i = 0; i < nl && status == K_OK; ++i) {
        const double c = list[i];
        if (j >= nk || own[j] - c > t)
            status = *r.tan_cond == SEC_TAN_PERIODIC ? insert_knot_periodic_checked(r, c)
                                                     : insert_knot_checked(r, c);
        else
            ++j;
    }
    xar_free(&own);
    return status;
}

int merge_knot_vectors(const double* source, double** dest) {
    if (!dest) {
        dbg_print_info("merge_knot_vectors", "NULL destination");
        return K_DEGENERATE;
    }
    const int ns = xar_count(&source);
    if (ns == 0)
        return K_OK;
    const double t = BSPL_REL_KNOT_TOL * (source[ns - 1] - source[0]);
    int nd = xar_count(dest);
    if (nd == 0) {
        if (!xar_alloc_or_resize(dest, 0, sizeof(double), 8) || !xar_append(dest, ns, source))
            return K_DEGENERATE;
        return K_OK;
    }
    if (std::fabs((*dest)[0] - source[0]) > t || std::fabs((*dest)[nd - 1] - source[ns - 1]) > t)
        return K_DEGENERATE;
    int i = 0, j = 0;
    while (i < ns) {
        if (j >= nd) {
            if (!xar_append(dest, ns - i, source + i))
                return K_DEGENERATE;
            break;
        }
        const double a = source[i], b = (*dest)[j];
        if (std::fabs(a - b) <= t) {
            ++i;
            ++j;
        } else if (a > b) {
            ++j;
        } else {
            if (!xar_insert(dest, j, 1, &a))
                return K_DEGENERATE;
            ++nd;
            ++i;
            ++j;
        }
    }
    return K_OK;
}

void clamp_end_knots(sec_entity* entity) {
    bsp_ref r;
    if (!kn_view(entity, &r, "clamp_end_knots", false))
        return;
    const int p = *r.degree;
    const double t = BSPL_REL_KNOT_TOL * bsp_knot_range(r);
    int nk = bsp_nknots(r);
    const double k0 = *bsp_knot(r, 0);
    int m0 = 1;
    while (m0 < nk && std::fabs(*bsp_knot(r, m0) - k0) < t)
        ++m0;
    double cv[4];
    for (int add = p + 1 - m0; add > 0; --add) {
        kn_read_cv(r, 0, cv);
        if (!bsp_insert_knot(r, 0, k0) || !kn_insert_cv(r, 0, cv))
            return;
    }
    nk = bsp_nknots(r);
    const double k1 = *bsp_knot(r, nk - 1);
    int m1 = 1;
    while (m1 < nk && std::fabs(*bsp_knot(r, nk - 1 - m1) - k1) < t)
        ++m1;
    for (int add = p + 1 - m1; add > 0; --add) {
        const int np = bsp_npnts(r);
        kn_read_cv(r, np - 1, cv);
        if (!bsp_insert_knot(r, bsp_nknots(r), k1) || !kn_insert_cv(r, np, cv))
            return;
    }
}

namespace {

template <typename Knot>
void snap_knots_low(const double interval[2], int n, double tol, int periodic, Knot knot) {
    if (n < 1)
        return;
    double a = interval[0], b = interval[1];
    if (periodic && n > 1) {
        const double first = knot(0), last = knot(n - 1);
        a = bsp_into_period(a, first, last);
        b = bsp_into_period(b, first, last);
    }
    for (int i = 0; i < n; ++i) {
        double& k = knot(i);
        const double da = std::fabs(k - a), db = std::fabs(k - b);
        if (da < tol || db < tol)
            k = db <= da ? b : a;
    }
}

} // namespace

int snap_knots_to_interval(const double interval[2], double* knots, double tol, int periodic) {
    snap_knots_low(interval, xar_count(&knots), tol, periodic,
                   [knots](int i) -> double& { return knots[i]; });
    return K_OK;
}

int snap_knots_to_interval_huge(const double interval[2], void* knots, double tol, int periodic) {
    snap_knots_low(interval, har_total(knots), tol, periodic, [knots](int i) -> double& {
        return *static_cast<double*>(har_access(knots, i));
    });
    return K_OK;
}

int elevate_bezier_degree(sec_entity* entity) {
    bsp_ref r;
    if (!kn_view(entity, &r, "elevate_bezier_degree"))
        return K_DEGENERATE;
    const int p = *r.degree;
    if (bsp_nknots(r) > 2 * (p + 1))
        return K_NOT_IMPLEMENTED;
    knot_work P(p);
    knot_work Q(p);
    for (int i = 0; i <= p; ++i)
        kn_read_cv(r, i, P[i]);
    for (int i = 1; i <= p; ++i)
        kn_blend(P[i], P[i - 1], static_cast<double>(i) / (p + 1), Q[i]);
    for (int i = 1; i < p; ++i)
        kn_write_cv(r, i, Q[i]);
    if (!kn_insert_cv(r, p, Q[p]))
        return K_DEGENERATE;
    if (!bsp_insert_knot(r, p + 1, *bsp_knot(r, p + 1)) || !bsp_insert_knot(r, p, *bsp_knot(r, p)))
        return K_DEGENERATE;
    *r.degree = p + 1;
    return K_OK;
}

int extract_trimmed_from_temp(sec_entity* dest, double a, double b, const sec_entity* temp) {
    bsp_ref t, d;
    if (!bsp_ref_of(const_cast<sec_entity*>(temp), &t) || !bsp_ref_of(dest, &d) ||
        t.huge != d.huge) {
        dbg_print_info("extract_trimmed_from_temp", "B-splines of one code expected");
        return K_DEGENERATE;
    }
    const int q = *t.degree;
    const int tk = bsp_nknots(t), tp = bsp_npnts(t);
    int e = bsp_find_knot_index(t, a) - q;
    if (e < 0)
        e = 0;
    int n = bsp_find_knot_index(t, b) - q;
    if (n > tk - q - 1)
        n = tk - q - 1;
    if (n > tp)
        n = tp;
    if (n <= e) {
        dbg_print_info("extract_trimmed_from_temp", "trim doesn't work properly !");
        n = e;
    }
    const int np = n - e, nk = n - e + q + 1;
    const bool rational = bsp_rational(t);
    const bool same = dest == temp;
    if (!same) {
        if (!bsp_resize_knots(d, nk) || !bsp_resize_pnts(d, np) ||
            (rational && !bsp_resize_wts(d, np)))
            return K_DEGENERATE;
        if (!rational)
            bsp_drop_wts(d);
    }
    // Forward copies are safe in place too: every source index is at or after its target.
    for (int i = 0; i < np; ++i) {
        const double* s = bsp_pnt(t, e + i);
        double* o = bsp_pnt(d, i);
        o[0] = s[0];
        o[1] = s[1];
        o[2] = s[2];
        if (rational)
            *bsp_wt(d, i) = *bsp_wt(t, e + i);
    }
    for (int i = 0; i < nk && e + i < tk; ++i)
        *bsp_knot(d, i) = *bsp_knot(t, e + i);
    if (same && (!bsp_resize_knots(d, nk) || !bsp_resize_pnts(d, np) ||
                 (rational && !bsp_resize_wts(d, np))))
        return K_DEGENERATE;
    *d.degree = q;
    dest->flip = temp->flip;
    if (np == tp && nk == tk)
        *d.tan_cond = *t.tan_cond;
    return K_OK;
}
