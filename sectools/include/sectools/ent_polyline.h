// Polyline sampling of section entities: the vertices (parameters in [0, 1], increasing, and 3D
// points) of a polyline whose chords stay within a distance tolerance of the entity, or of its
// part between two parameters.
//
// Three samplers live side by side and the model's compatibility switches choose between them:
// closed-form counts for arcs and parabolas; curvature-driven steps from both ends of each smooth
// piece (entity_to_approx_polyline_new); and uniform sampling refined by bisection (conics, and
// models made before the stepping sampler). Output arrays are the caller's: at most `capacity`
// vertices (never more than ENT_PLN_MAX_VERTICES); either array may be null, the count is the
// same.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

inline constexpr int32_t ENT_PLN_MAX_VERTICES = 10000;

QUARNEL_BEGIN_C

// The entry point: the vertex count, 0 on failure (a capacity below 2 is reported " Too small
// array."; a huge spline "wrong entity!").
QUARNEL_API int32_t entity_to_polyline_farr(const sec_entity* ent, double tol, double u0, double u1,
                                            double* params, sec_vec3* points, int32_t capacity);
// The same into growable arrays, each made or resized to the count (a null holder is skipped).
QUARNEL_API int32_t entity_to_polyline_xar(const sec_entity* ent, double tol, double u0, double u1,
                                           double** params, sec_vec3** points);
// For closed entities whose range [u0, u1] may run over several turns (the integer part counts
// turns): appends to the growable arrays (made when absent); the turns after the first leave out
// their first vertex, shared with the previous one's last. Answers the vertices appended.
QUARNEL_API int32_t periodic_entity_to_polyline(const sec_entity* ent, double tol, double u0,
                                                double u1, double** params, sec_vec3** points);
// The vertex count at the tolerance 10 x the model epsilon over [0, 1].
QUARNEL_API int32_t ent_polyline_count(const sec_entity* ent);

// The general samplers; `completed` receives 0 when the stepping sampler stopped at the capacity.
QUARNEL_API int32_t entity_to_approx_polyline(const sec_entity* ent, double tol, double u0,
                                              double u1, double* params, sec_vec3* points,
                                              int32_t capacity);
QUARNEL_API int32_t entity_to_approx_polyline_new(const sec_entity* ent, double tol, double u0,
                                                  double u1, double* params, sec_vec3* points,
                                                  int32_t capacity, int* completed);
// The composite curve's case of entity_to_polyline_farr.
QUARNEL_API int32_t composite_to_polyline_farr(const sec_entity* comp, double tol, double u0,
                                               double u1, double* params, sec_vec3* points,
                                               int32_t capacity);
// Points of an arc (3, 15, 22) or parabola (31) over its whole range for the chord height tol.
QUARNEL_API int32_t arc_polyline_steps(const sec_entity* ent, double tol);

// A new growable array of the values of the sorted growable array `values` with the values that
// lie within 1e-9 of the range of the next one dropped (the last value is always kept).
QUARNEL_API double* distinct_knot_values(const double* values);

// The stepping sampler's switch: "is_new_ent_to_pln", and the drawing version's switch when the
// host binds it.
QUARNEL_API int is_new_ent_to_pln_on(void);
// A B-spline (19), respectively a huge B-spline (66), of degree 3 without weights.
QUARNEL_API int is_cubic_bspline(const sec_entity* ent);
QUARNEL_API int is_cubic_huge_bspline(const sec_entity* ent);

// Debug output of growable arrays: one value per line ("%lf\n"), one point per line
// ("%lf %lf %lf\n").
QUARNEL_API void print_double_array(const double* values);
QUARNEL_API void print_point_array(const sec_vec3* points);

// Appends the entity's approximating polyline to the growable array of points in *points (made
// when absent), in reverse order when `reversed`; when *count is non-zero the first point in
// appending order is left out, being the last one already there. *count grows by the points
// appended; `last` (may be null) receives the last point. The tolerance is 0.001 times the
// diagonal of the entity's box, at least 1e-9.
QUARNEL_API void append_ent_polyline(const sec_entity* ent, int reversed, sec_vec3** points,
                                     double* last, int32_t* count);
// The entity list sampler with each entity's approximating polyline: forward through
// next_line_ptr, or with `backward` through prev_line_ptr, each entity then reversed;
// placeholders (49) are skipped. Answers the points appended.
QUARNEL_API int32_t sample_ent_list_to_polyline(const sec_entity* first, int backward,
                                                sec_vec3** points);

QUARNEL_END_C
