// Filtered intersections of two entities: the intersections met going from a reference parameter
// on the first entity in a direction (round a closed entity's period), nearest first, and the
// intersections away from both entities' ends.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/ent_x_ent.h>
#include <sectools/sec_entity.h>

// Which parameters of the first entity a filtered intersection accepts, and their order.
struct ent_x_filter {
    int32_t direction; // -1, 0 or +1
    int32_t exclude;   // non-zero: parameters within tol of the reference are refused
    double ref;        // reference parameter
    double tol;        // parameter tolerance
};

QUARNEL_BEGIN_C

// 1 when x is accepted: not (exclude and |x - ref| < tol), and not (direction non-zero and x lies
// more than tol behind the reference in that direction). Else 0.
QUARNEL_API int ent_x_filter_accept(double x, const ent_x_filter* filter);
// The order of two parameters: an accepted one before a refused one (-2, or 2 the other way);
// with a direction, when either lies at least tol from the reference, the order along the
// direction (-1, 0, 1); otherwise the nearer to the reference first (-1, 0, 1).
QUARNEL_API int ent_x_filter_cmp(double x1, double x2, const ent_x_filter* filter);

// The intersections of a and b (ent_x_ent_low with tol and options) met from parameter t on a in
// direction dir (0: both ways, nearest first); the parameter tolerance is tol over a's speed at
// t. On a periodic a every parameter on a is first brought into the period that starts at t
// (dir > 0), ends at t (dir < 0) or is centred on t (dir 0). The arrays (null: the module's own)
// are sorted and cut at the first refused intersection. Answers the number kept.
QUARNEL_API int sorted_ent_intersections_from(const sec_entity* a, double t, int32_t dir,
                                              const sec_entity* b, double tol, sec_vec3** points,
                                              sec_par2** pairs, int32_t exclude, int32_t options);
// The k-th (from 0) of those intersections into point and params (each optional), from the
// module's arrays. 1 when there are more than k, else 0.
QUARNEL_API int nth_ent_intersection_from(const sec_entity* a, double t, int32_t dir, int32_t k,
                                          const sec_entity* b, double tol, double* point,
                                          double* params, int32_t exclude, int32_t options);

// The intersections of a and b (entity_x_entity) that lie strictly inside (0, 1) on each entity
// that has ends and at least tol away from the four end points a(0), a(1), b(0), b(1), appended
// to the arrays (each optional; emptied first).
QUARNEL_API void ent_x_ent_off_ends(const sec_entity* a, const sec_entity* b, double tol,
                                    sec_vec3** points, sec_par2** pairs);

QUARNEL_END_C
