// Which ends of two entities meet, whether a list of entities forms a connected (and closed)
// chain, whether an entity closes on itself, and whether it has shrunk to a point.
//
// End 0 is the point at parameter 0 in the entity's direction of travel (`flip` honoured), end 1
// the point at parameter 1. Only entities of an open type (ENT_PROP_OPEN: two distinct ends) take
// part in end matching; for any other type the matching functions answer 0.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Which of the two points `ends` is nearer to `point`: the second only when its squared distance
// is smaller by more than 1e-9. index and sqr_dist (the chosen squared distance) are optional.
// Answers 0.
QUARNEL_API int nearest_end_pnt(const double* point, const sec_vec3 ends[2], int32_t* index,
                                double* sqr_dist);

// 1 when some end of `ent` agrees with some end of `other` within tol, the pairs tried in the
// order (0, 0), (0, 1), (1, 0), (1, 1); the first agreeing pair is reported (outputs optional).
// Else 0.
QUARNEL_API int ent_ends_match(const sec_entity* ent, const sec_entity* other, double tol,
                               int32_t* ent_end, int32_t* other_end);

// The nearest pair of ends of `ent` and `other`, starting from the end first_end of ent: 1 when it
// is closer than tol, else 0; its ends are reported. use_margin asks a second pair to be nearer by
// 1e-9 to replace the first; prefer_same keeps a first pair already within tol unless the other
// end of ent meets the same end of other more closely (both outputs are then required).
QUARNEL_API int ent_ends_nearest_low(const sec_entity* ent, const sec_entity* other, double tol,
                                     int use_margin, int prefer_same, int32_t first_end,
                                     int32_t* ent_end, int32_t* other_end);

// The fixed forms of ent_ends_nearest_low, interchangeable as matching functions:
//   function                      use_margin  prefer_same  first_end
//   ent_ends_nearest                   0           0           0
//   ent_ends_nearest_m                 1           0           0
//   ent_ends_nearest_pref              0           1           0
//   ent_ends_nearest_pref_m            1           1           0
//   ent_ends_nearest_pref_rev          0           1           1
//   ent_ends_nearest_pref_rev_m        1           1           1
typedef int (*ent_ends_match_fn)(const sec_entity* ent, const sec_entity* other, double tol,
                                 int32_t* ent_end, int32_t* other_end);
QUARNEL_API int ent_ends_nearest(const sec_entity* ent, const sec_entity* other, double tol,
                                 int32_t* ent_end, int32_t* other_end);
QUARNEL_API int ent_ends_nearest_m(const sec_entity* ent, const sec_entity* other, double tol,
                                   int32_t* ent_end, int32_t* other_end);
QUARNEL_API int ent_ends_nearest_pref(const sec_entity* ent, const sec_entity* other, double tol,
                                      int32_t* ent_end, int32_t* other_end);
QUARNEL_API int ent_ends_nearest_pref_m(const sec_entity* ent, const sec_entity* other, double tol,
                                        int32_t* ent_end, int32_t* other_end);
QUARNEL_API int ent_ends_nearest_pref_rev(const sec_entity* ent, const sec_entity* other,
                                          double tol, int32_t* ent_end, int32_t* other_end);
QUARNEL_API int ent_ends_nearest_pref_rev_m(const sec_entity* ent, const sec_entity* other,
                                            double tol, int32_t* ent_end, int32_t* other_end);

// Statuses of check_entity_chain.
enum {
    ENT_CHAIN_OK = 0,
    ENT_CHAIN_NOT_CLOSED = 23, // the chain does not close
    ENT_CHAIN_SAME_END = 25,   // an entity entered and left at the same end
    ENT_CHAIN_BROKEN = 26      // no chain, or two neighbours that do not touch
};

// Whether the next-linked list from `first` forms a chain whose neighbours meet end to end within
// tol, each entity entered at one end and left at the other; with `closed` also whether the
// chain closes. ENT_CHAIN_*.
QUARNEL_API int check_entity_chain(const sec_entity* first, double tol, int closed);

// 1 when the squared distance of the entity's two ends is below tol^2, else 0 (also for null).
QUARNEL_API int is_entity_closed_tol(const sec_entity* ent, double tol);

// 1 when the entity closes within tol and is not degenerate, else 0. A line never closes.
// degenerate (optional) receives 3 for a closed entity shorter than tol (or whose length cannot
// be computed), else 0.
QUARNEL_API int is_entity_closed_nondegen(const sec_entity* ent, double tol, int32_t* degenerate);

// 1 when the entity's two-dimensional extent is below tol; 0 for null and point-like entities
// (point, coordinate system, filled point). The _std form takes tol 1e-9.
QUARNEL_API int is_entity_degenerate_2d(const sec_entity* ent, double tol);
QUARNEL_API int is_entity_degenerate_2d_std(const sec_entity* ent);
// 1 when 1e-9 exceeds the larger of the box's x and y extents times 1.4142136.
QUARNEL_API int is_outline_degenerate(const double box[6]);

QUARNEL_END_C
