// Joining, whole-curve degree elevation and linear extension of B-spline entities.
//
// Notation: p the common degree, kA / nA the knot / control point counts of the first curve, kB
// the knot count of the second and nB = kB - p - 1 the control points it adds; a is 1 for a
// shared-point join and 0 otherwise.
#include <sectools/bspline_join.h>

#include <cmath>
#include <utility>

#include "bspline_access.h"
#include "bspline_ops_internal.h"
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <sectools/bspline_arc.h>
#include <sectools/bspline_eval.h>
#include <sectools/bspline_knots.h>
#include <sectools/bspline_record.h>
#include <sectools/bspline_trim.h>
#include <sectools/conic_bspline.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_direction.h>
#include <sectools/knot_span.h>

namespace {

// The gap test of elevate_b_spline_degree's own joins: a tolerance no gap reaches.
constexpr double JOIN_NO_GAP_TEST = 999999999.9999999;
// Knots closer than this (absolute) are one break of the portions.
constexpr double JOIN_BREAK_EPS = 1e-9;
// The gap tolerance of the extension's joins.
constexpr double EXTEND_JOIN_TOL = 1e-9;

// The Cartesian control point i (a homogeneous point divided by its weight).
void join_cartesian(const bsp_ref& r, int i, double out[3]) {
    const double* c = bsp_pnt(r, i);
    const double w = bsp_rational(r) ? *bsp_wt(r, i) : 1.0;
    for (int k = 0; k < 3; ++k)
        out[k] = c[k] / w;
}

// A second curve running against the first is turned end for end: its data reversed with its
// flip negated, so that both run the same way.
int join_reverse_second(sec_entity* second) {
    const int status = (second->type & 0xFF) == SEC_ENT_HUGE_B_SPLINE
                           ? reverse_huge_b_spline(second)
                           : reverse_b_spline(second);
    if (status != K_OK)
        dbg_print_info("combine_b_splines()", "the second curve could not be reversed");
    return status;
}

} // namespace

int combine_b_splines(sec_entity* first, sec_entity* second, int mode, double tol) {
    bsp_ref A, B;
    if (!bsp_ref_of(first, &A) || !bsp_ref_of(second, &B)) {
        dbg_print_info("combine_b_splines()", "two B-spline entities expected");
        return K_NONE_FOUND;
    }
    if (!A.huge && B.huge)
        return K_NONE_FOUND;
    if (!bsp_well_formed(A, "combine_b_splines()") || !bsp_well_formed(B, "combine_b_splines()"))
        return K_NONE_FOUND;
    if (first->flip != second->flip && join_reverse_second(second) != K_OK)
        return K_NONE_FOUND;
    double E[3], S[3];
    join_cartesian(A, bsp_npnts(A) - 1, E);
    join_cartesian(B, 0, S);
    int status = K_OK;
    if (dist_sqr(E, S) > tol * tol) {
        dbg_print_info("combine_b_splines()", "Discontinous bsplines. Gap more than eps.");
        status = K_DEGENERATE;
    }
    while (*A.degree != *B.degree) {
        sec_entity* lower = *A.degree < *B.degree ? first : second;
        if (elevate_b_spline_degree(lower) != 1)
            break;
    }
    if (*A.degree != *B.degree) {
        dbg_print_info("combine_b_splines_", "Serious error, exit");
        return K_NONE_FOUND;
    }
    const int p = *A.degree;
    const int a = mode != 0 ? 1 : 0;
    const int kA = bsp_nknots(A), nA = bsp_npnts(A), kB = bsp_nknots(B);
    const int nB = kB - p - 1;
    const double shift = *bsp_knot(A, kA - 1) - *bsp_knot(B, 0);
    const bool rational = bsp_rational(A) || bsp_rational(B);
    if (rational && !bsp_rational(A)) {
        if (!bsp_resize_wts(A, nA))
            return K_NONE_FOUND;
        for (int i = 0; i < nA; ++i)
            *bsp_wt(A, i) = 1.0;
    }
    if (!bsp_resize_knots(A, kA + nB - a) || !bsp_resize_pnts(A, nA + nB - a) ||
        (rational && !bsp_resize_wts(A, nA + nB - a)))
        return K_NONE_FOUND;
    for (int i = 0; i < nB; ++i)
        *bsp_knot(A, kA - a + i) = *bsp_knot(B, p + 1 + i) + shift;
    for (int i = 0; i < nB; ++i) {
        copy_vector(bsp_pnt(B, i), bsp_pnt(A, nA - a + i));
        if (rational)
            *bsp_wt(A, nA - a + i) = bsp_rational(B) ? *bsp_wt(B, i) : 1.0;
    }
    return status;
}

int combine_b_splines_tol(sec_entity* first, sec_entity* second, double tol) {
    return combine_b_splines(first, second, 1, tol);
}

namespace {

// The clamped curve with every interior break raised to multiplicity p (at least), so that each
// span is a Bezier segment whose control points lie side by side; null on failure.
sec_entity* elevate_bezier_form(const sec_entity* entity) {
    sec_entity* copy = curve_copy(entity);
    bsp_ref c;
    if (!bsp_ref_of(copy, &c)) {
        release_sec_entity(copy);
        return nullptr;
    }
    const int p = *c.degree;
    int i = p + 1;
    while (i < bsp_nknots(c) - p - 1) {
        const double v = *bsp_knot(c, i);
        int run = 1;
        while (i + run < bsp_nknots(c) && *bsp_knot(c, i + run) - v < JOIN_BREAK_EPS)
            ++run;
        for (int m = run; m < p; ++m)
            if (insert_knot_checked(c, v) != K_OK) {
                release_sec_entity(copy);
                return nullptr;
            }
        i += run > p ? run : p;
    }
    return copy;
}

// The span [a, b] of the Bezier form as one segment in `work` (same code): control points k-p .. k
// with k the last knot index at a.
bool elevate_take_span(const bsp_ref& c, double a, double b, sec_entity* work, int flip) {
    bsp_ref w;
    if (!bsp_ref_of(work, &w))
        return false;
    const int p = *c.degree;
    const int k = bsp_find_knot_index(c, a);
    if (k - p < 0 || k >= bsp_npnts(c))
        return false;
    const bool rational = bsp_rational(c);
    *w.degree = p;
    *w.tan_cond = 0;
    work->flip = flip;
    if (!bsp_resize_knots(w, 2 * (p + 1)) || !bsp_resize_pnts(w, p + 1) ||
        (rational && !bsp_resize_wts(w, p + 1)))
        return false;
    if (!rational)
        bsp_drop_wts(w);
    for (int j = 0; j <= p; ++j) {
        *bsp_knot(w, j) = a;
        *bsp_knot(w, p + 1 + j) = b;
        copy_vector(bsp_pnt(c, k - p + j), bsp_pnt(w, j));
        if (rational)
            *bsp_wt(w, j) = *bsp_wt(c, k - p + j);
    }
    return true;
}

} // namespace

int elevate_b_spline_degree(sec_entity* entity) {
    bsp_ref r;
    if (!bsp_ref_of(entity, &r) || !bsp_well_formed(r, "elevate_b_spline_degree"))
        return 0;
    const int p0 = *r.degree;
    const bool periodic = *r.tan_cond == SEC_TAN_PERIODIC && bsp_nknots(r) == bsp_npnts(r) + 1;
    sec_entity* work = nullptr;
    if (alloc_entity(r.huge ? SEC_ENT_HUGE_B_SPLINE : SEC_ENT_B_SPLINE, &work) != K_OK)
        return 0;
    // A clamped curve that is not a conic is cut into its spans from one copy in Bezier form:
    // the same segments as trimming each span from the curve, without copying the curve per span.
    // Periodic curves and conics (whose parameters the conic map moves) are trimmed span by span.
    sec_entity* bez = nullptr;
    bsp_ref b;
    if (!periodic && !is_conic_b_spline_ent(entity, nullptr)) {
        bez = elevate_bezier_form(entity);
        if (!bez || !bsp_ref_of(bez, &b)) {
            release_sec_entity(work);
            return 0;
        }
    }
    const int nk = bsp_nknots(r);
    const double k0 = *bsp_knot(r, 0), R = bsp_knot_range(r);
    // A periodic curve's spans start at its first knot; a clamped curve's after its first run.
    const int stop = periodic ? nk : nk - p0;
    int i = periodic ? 1 : p0 + 1;
    double s = 0.0, ks = k0;
    sec_entity* result = nullptr;
    bool ok = true;
    do {
        const double ke = *bsp_knot(r, i);
        const double e = (ke - k0) / R;
        bool cut = false;
        if (bez)
            cut = elevate_take_span(b, ks, ke, work, entity->flip);
        else
            cut = (periodic ? trim_b_spline_periodic(entity, s, e, work)
                            : trim_b_spline(entity, s, e, work)) == 0;
        if (!cut || elevate_bezier_degree(work) != K_OK) {
            ok = false;
            break;
        }
        if (!result) {
            result = curve_copy(work);
            if (!result) {
                ok = false;
                break;
            }
        } else if (combine_b_splines(result, work, 1, JOIN_NO_GAP_TEST) != K_OK) {
            ok = false;
            break;
        }
        int next = i + 1;
        while (next < stop && *bsp_knot(r, next) - *bsp_knot(r, next - 1) < JOIN_BREAK_EPS)
            ++next;
        i = next;
        s = e;
        ks = ke;
    } while (i < stop);
    if (ok && result)
        copy_entity(result, entity);
    release_sec_entity(result);
    release_sec_entity(bez);
    release_sec_entity(work);
    return *r.degree > p0 ? 1 : 0;
}

int extend_b_spline_linear(sec_entity* entity, const double range[2]) {
    bsp_ref r;
    if (!range || !bsp_ref_of(entity, &r) || !bsp_well_formed(r, "extend_b_spline_linear"))
        return 0;
    const double first = *bsp_knot(r, 0), last = *bsp_knot(r, bsp_nknots(r) - 1);
    const double t = tiny_of(last - first);
    const bool at_start = first - t > range[0], at_end = last + t < range[1];
    if (!at_start && !at_end)
        return -1;
    int done = 0;
    for (int end = 0; end < 2; ++end) {
        if (end == 0 ? !at_start : !at_end)
            continue;
        const double k = end == 0 ? *bsp_knot(r, 0) : *bsp_knot(r, bsp_nknots(r) - 1);
        const double to = end == 0 ? range[0] : range[1];
        double Q[3], D[3];
        if (eval_b_spline_limit(entity, k, 0, 1, Q, D, nullptr, nullptr, nullptr) != K_OK)
            continue;
        sec_entity* line = nullptr;
        sec_entity* seg = nullptr;
        if (alloc_entity(SEC_ENT_LINE, &line) != K_OK ||
            alloc_entity(SEC_ENT_B_SPLINE, &seg) != K_OK) {
            release_sec_entity(line);
            continue;
        }
        auto* l = reinterpret_cast<sec_line*>(line);
        double far[3];
        lincom(1.0, Q, to - k, D, far);
        copy_vector(end == 0 ? far : Q, l->end1);
        copy_vector(end == 0 ? Q : far, l->end2);
        // The segment runs the stored direction of the curve it continues.
        l->flip = entity->flip;
        int status = line_to_b_spline(line, seg);
        bsp_ref sr;
        bsp_ref_of(seg, &sr);
        if (status == K_OK) {
            double* kn = *static_cast<double**>(sr.knots);
            kn[0] = kn[1] = end == 0 ? to : k;
            kn[2] = kn[3] = end == 0 ? k : to;
            for (int i = 1; i < *r.degree && status == K_OK; ++i)
                status = elevate_bezier_degree(seg);
        }
        if (status == K_OK && bsp_rational(r)) {
            const double w = end == 0 ? *bsp_wt(r, 0) : *bsp_wt(r, bsp_npnts(r) - 1);
            const int n = bsp_npnts(sr);
            if (bsp_resize_wts(sr, n))
                for (int i = 0; i < n; ++i) {
                    *bsp_wt(sr, i) = w;
                    scvec(w, bsp_pnt(sr, i), bsp_pnt(sr, i));
                }
        }
        if (status == K_OK) {
            if (end == 1) {
                status = combine_b_splines(entity, seg, 0, EXTEND_JOIN_TOL);
            } else {
                status = combine_b_splines(seg, entity, 0, EXTEND_JOIN_TOL);
                if (status == K_OK || status == K_DEGENERATE) {
                    // The joined curve is in the segment's record: its arrays change places with
                    // the entity's, which keeps its own header.
                    std::swap(*static_cast<void**>(r.knots), *static_cast<void**>(sr.knots));
                    std::swap(*static_cast<void**>(r.pnts), *static_cast<void**>(sr.pnts));
                    std::swap(*static_cast<void**>(r.wts), *static_cast<void**>(sr.wts));
                    std::swap(*r.degree, *sr.degree);
                }
            }
        }
        if (status == K_OK || status == K_DEGENERATE)
            done |= end == 0 ? 1 : 2;
        release_sec_entity(seg);
        release_sec_entity(line);
    }
    return done;
}
