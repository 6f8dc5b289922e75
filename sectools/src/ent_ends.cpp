// End matching, chain checks, closure and degeneracy tests of section entities.
#include <sectools/ent_ends.h>

#include <kernel/status.h>
#include <qb/pnt_segm.h>
#include <qb/vec.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_length.h>
#include <sectools/ent_outline.h>
#include <sectools/ent_type.h>

#include <cmath>

#include "ent_cast.h"

using sectools_detail::code_of;

namespace {

// Squared distances that differ by no more than this count as equal.
constexpr double kEndsTieMargin = 1e-9;
// The parameter at which a closed entity is probed for having shrunk to a point: away from the
// simple fractions at which a curve could come back to its start.
constexpr double kEndsProbeParam = 0.5271828182845905;
// The tolerance of the standard two-dimensional degeneracy test.
constexpr double kEndsDegenerate2dTol = 1e-9;
// A B-spline whose middle moves this far from its start in x or y is not degenerate.
constexpr double kEndsBsplineMove = 7.071067623730956e-10;

// The entity's two ends (points at parameters 0 and 1).
void ends_of(const sec_entity* ent, sec_vec3 ends[2]) {
    eval_section_entity(ent, 0.0, ends[0], nullptr, nullptr);
    eval_section_entity(ent, 1.0, ends[1], nullptr, nullptr);
}

// Whether an entity has two distinct ends to match.
bool ends_matchable(const sec_entity* ent) {
    if (ent == nullptr)
        return false;
    const ent_type_info* info = get_ent_info_by_type(ent->type);
    return info != nullptr && (info->props & ENT_PROP_OPEN) != 0;
}

} // namespace

extern "C" {

int nearest_end_pnt(const double* point, const sec_vec3 ends[2], int32_t* index, double* sqr_dist) {
    const double q0 = dist_sqr(point, ends[0]);
    const double q1 = dist_sqr(point, ends[1]);
    const bool second = q1 < q0 - kEndsTieMargin;
    if (index)
        *index = second ? 1 : 0;
    if (sqr_dist)
        *sqr_dist = second ? q1 : q0;
    return 0;
}

int ent_ends_match(const sec_entity* ent, const sec_entity* other, double tol, int32_t* ent_end,
                   int32_t* other_end) {
    if (!ends_matchable(ent) || !ends_matchable(other))
        return 0;
    sec_vec3 a[2], b[2];
    ends_of(ent, a);
    ends_of(other, b);
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j)
            if (compare_xyz_points(a[i], b[j], tol) == 0) {
                if (ent_end)
                    *ent_end = i;
                if (other_end)
                    *other_end = j;
                return 1;
            }
    return 0;
}

int ent_ends_nearest_low(const sec_entity* ent, const sec_entity* other, double tol, int use_margin,
                         int prefer_same, int32_t first_end, int32_t* ent_end, int32_t* other_end) {
    if (!ends_matchable(ent) || !ends_matchable(other))
        return 0;
    if (prefer_same && (ent_end == nullptr || other_end == nullptr))
        return 0;
    const double tol2 = tol * tol;
    const double margin = use_margin ? kEndsTieMargin : 0.0;
    sec_vec3 a[2], b[2];
    ends_of(ent, a);
    ends_of(other, b);
    const int32_t first = first_end ? 1 : 0;
    double best = 0.0;
    int32_t best_e = first, best_k = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t e = pass == 0 ? first : 1 - first;
        int32_t k = 0;
        double q = 0.0;
        nearest_end_pnt(a[e], b, &k, &q);
        if (pass == 0) {
            best = q, best_e = e, best_k = k;
        } else if (q + margin < best && (!prefer_same || margin + tol2 < best || k == best_k)) {
            best = q, best_e = e, best_k = k;
        }
    }
    if (ent_end)
        *ent_end = best_e;
    if (other_end)
        *other_end = best_k;
    return tol2 > best ? 1 : 0;
}

int ent_ends_nearest(const sec_entity* ent, const sec_entity* other, double tol, int32_t* ent_end,
                     int32_t* other_end) {
    return ent_ends_nearest_low(ent, other, tol, 0, 0, 0, ent_end, other_end);
}

int ent_ends_nearest_m(const sec_entity* ent, const sec_entity* other, double tol, int32_t* ent_end,
                       int32_t* other_end) {
    return ent_ends_nearest_low(ent, other, tol, 1, 0, 0, ent_end, other_end);
}

int ent_ends_nearest_pref(const sec_entity* ent, const sec_entity* other, double tol,
                          int32_t* ent_end, int32_t* other_end) {
    return ent_ends_nearest_low(ent, other, tol, 0, 1, 0, ent_end, other_end);
}

int ent_ends_nearest_pref_m(const sec_entity* ent, const sec_entity* other, double tol,
                            int32_t* ent_end, int32_t* other_end) {
    return ent_ends_nearest_low(ent, other, tol, 1, 1, 0, ent_end, other_end);
}

int ent_ends_nearest_pref_rev(const sec_entity* ent, const sec_entity* other, double tol,
                              int32_t* ent_end, int32_t* other_end) {
    return ent_ends_nearest_low(ent, other, tol, 0, 1, 1, ent_end, other_end);
}

int ent_ends_nearest_pref_rev_m(const sec_entity* ent, const sec_entity* other, double tol,
                                int32_t* ent_end, int32_t* other_end) {
    return ent_ends_nearest_low(ent, other, tol, 1, 1, 1, ent_end, other_end);
}

int check_entity_chain(const sec_entity* first, double tol, int closed) {
    if (first == nullptr)
        return ENT_CHAIN_BROKEN;
    if (!closed && first->next_line_ptr == nullptr)
        return ENT_CHAIN_OK;
    int32_t start_end = 0; // the end of the first entity that meets the second
    int32_t entered = 0;   // the end at which the latest entity was entered
    int32_t count = 1;
    const sec_entity* last = first;
    for (const sec_entity* prev = first; prev->next_line_ptr != nullptr;
         prev = prev->next_line_ptr) {
        const sec_entity* next = prev->next_line_ptr;
        int32_t next_end = 0, prev_end = 0;
        if (!ent_ends_match(next, prev, tol, &next_end, &prev_end))
            return ENT_CHAIN_BROKEN;
        if (prev == first)
            start_end = prev_end;
        else if (prev_end != 1 - entered)
            return ENT_CHAIN_SAME_END;
        entered = next_end;
        last = next;
        ++count;
    }
    if (!closed)
        return ENT_CHAIN_OK;
    if (count >= 3) {
        int32_t first_end = 0;
        if (!ent_ends_match(first, last, tol, &first_end, nullptr))
            return ENT_CHAIN_NOT_CLOSED;
        return first_end == 1 - start_end ? ENT_CHAIN_OK : ENT_CHAIN_SAME_END;
    }
    if (count == 2) {
        sec_vec3 a[2], b[2];
        ends_of(first, a);
        ends_of(last, b);
        return compare_xyz_points(a[1 - start_end], b[1 - entered], tol) == 0
                   ? ENT_CHAIN_OK
                   : ENT_CHAIN_NOT_CLOSED;
    }
    sec_vec3 a[2];
    ends_of(first, a);
    return compare_xyz_points(a[0], a[1], tol) == 0 ? ENT_CHAIN_OK : ENT_CHAIN_NOT_CLOSED;
}

int is_entity_closed_tol(const sec_entity* ent, double tol) {
    if (ent == nullptr)
        return 0;
    sec_vec3 e[2];
    ends_of(ent, e);
    return dist_sqr(e[0], e[1]) < tol * tol ? 1 : 0;
}

int is_entity_closed_nondegen(const sec_entity* ent, double tol, int32_t* degenerate) {
    if (degenerate)
        *degenerate = 0;
    if (ent == nullptr || code_of(ent) == SEC_ENT_LINE)
        return 0;
    sec_vec3 e[2];
    ends_of(ent, e);
    const double tol2 = tol * tol;
    if (!(dist_sqr(e[0], e[1]) < tol2))
        return 0;
    double probe[3];
    eval_section_entity(ent, kEndsProbeParam, probe, nullptr, nullptr);
    if (dist_sqr(probe, e[0]) < tol2) {
        double len = 0.0;
        if (ent_length(ent, &len) != K_OK || tol > len) {
            if (degenerate)
                *degenerate = 3;
            return 0;
        }
    }
    return 1;
}

int is_entity_degenerate_2d(const sec_entity* ent, double tol) {
    if (ent == nullptr)
        return 0;
    const int32_t code = code_of(ent);
    if (code == SEC_ENT_POINT || code == SEC_ENT_COORD_SYS || code == SEC_ENT_FILLED_POINT)
        return 0;
    if (code == SEC_ENT_B_SPLINE) {
        double p0[3], pm[3];
        eval_section_entity(ent, 0.0, p0, nullptr, nullptr);
        eval_section_entity(ent, 0.5, pm, nullptr, nullptr);
        if (std::fabs(pm[0] - p0[0]) >= kEndsBsplineMove ||
            std::fabs(pm[1] - p0[1]) >= kEndsBsplineMove)
            return 0;
    }
    double box[6];
    if (get_entity_2d_outline(ent, box) != K_OK)
        return 0; // no box: nothing says the entity has shrunk
    return len_exceeds_outline(box, tol) ? 1 : 0;
}

int is_entity_degenerate_2d_std(const sec_entity* ent) {
    return is_entity_degenerate_2d(ent, kEndsDegenerate2dTol);
}

int is_outline_degenerate(const double box[6]) {
    return len_exceeds_outline(box, kEndsDegenerate2dTol) ? 1 : 0;
}

} // extern "C"
