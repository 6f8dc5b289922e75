// Intersection of two section entities in space: both are sampled into polylines, every pair of
// segments that come within twice the tolerance gives a candidate, and each candidate is refined
// by a two-variable Newton iteration (a tangential form for curves that touch), with projection
// of an end point where Newton fails near an end. Duplicates and the doubled seam point of closed
// entities are removed. Solutions are pairs (t1, t2) of unit parameters of the two entities
// (composite curves: their composite parameter).
//
// Behaviour switches (each on unless a bound function answers 0, fixed for the process):
// "fix_crv_x_crv_at_end", "fix_crv_x_crv_at_ends", "fix_crvxcrv_paral_case",
// "fix_crv_x_crv_at_end_add", "fix_at_ends_closed_ent", "fix_at_ends_closed_ent_end".
//
// The end projection calls the function bound under "project_pnt_on_entity" (point, entity,
// parameter guess or null, parameter out, distance out; its answer is not read). Unbound, no
// projection runs and a failed refinement is dropped.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// Where a candidate lies on an entity.
enum {
    CXC_AT_START = 1,
    CXC_AT_END = 2,
    CXC_INSIDE = 3,
};

// A candidate pair of parameters and the windows in which it is refined.
struct crv_x_crv_cand {
    double t1, t2;   // starting guess
    double lo1, hi1; // parameter window of the first entity
    double lo2, hi2; // parameter window of the second entity
    int32_t end1;    // CXC_*
    int32_t end2;
    int32_t mode; // non-zero: the tangential equations
};

QUARNEL_BEGIN_C

// The intersections of two entities within tol into the growable array *solutions of pairs of
// doubles (made when absent; emptied first when there is at least one candidate). The hints
// (optional) are parameters sampled exactly. Answers the number of solutions.
QUARNEL_API int32_t crv_x_crv_3d(const sec_entity* ent1, const sec_entity* ent2,
                                 const double* t1_hint, const double* t2_hint, double** solutions,
                                 double tol);
// The same with the model epsilon as tolerance.
QUARNEL_API int32_t crv_x_crv_3d_std(const sec_entity* ent1, const sec_entity* ent2,
                                     const double* t1_hint, const double* t2_hint,
                                     double** solutions);
// One intersection: the one nearest to the preferred parameters (|t1 - t1_pref| +
// |t2 - t2_pref|, an absent preference counting 0, the earlier winning ties), or the first when
// there is no preference. 0, or 41 (K_NOTHING_TO_SPLIT) when the entities do not meet.
QUARNEL_API int crv_x_crv_3d_nearest(const sec_entity* ent1, const sec_entity* ent2,
                                     const double* t1_pref, const double* t2_pref, double* t1,
                                     double* t2, double tol);

// The candidates into the growable array *candidates of crv_x_crv_cand (made when absent, its
// count set to the number found). Answers the number of candidates.
QUARNEL_API int32_t crv_x_crv_candidates(const sec_entity* ent1, const sec_entity* ent2,
                                         const double* t1_hint, const double* t2_hint,
                                         crv_x_crv_cand** candidates, double tol);

// Newton refinement of params (t1, t2) within window (lo1, hi1, lo2, hi2); mode non-zero takes
// the tangential equations. 0 converged (params updated); non-zero failed (with the switch
// "fix_crv_x_crv_at_end_add" params hold the last iterate).
QUARNEL_API int crv_x_crv_newton(const sec_entity* ent1, const sec_entity* ent2, double params[2],
                                 const double window[4], int32_t mode);

QUARNEL_END_C
