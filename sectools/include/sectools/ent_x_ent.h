// The points where two section entities meet: the kernel's general curve/curve intersection for
// sketches, sections, trajectories and interface curves. Results come as two parallel growable
// arrays, the points (sec_vec3) and the parameter pairs (sec_par2: t on the first entity, t on
// the second), sorted by increasing t on the first entity; entry i of both describes the same
// intersection.
//
// Parameters are the unit parameters of eval_section_entity (flip honoured). The pair is
// dispatched on the type codes: sketcher trains (65) member by member; lines and centre lines
// (2, 5) against lines and circles (arcs 3, circles 10) in closed form, working in the XY plane;
// every other pair numerically by sampling (the numeric methods reached under the names
// "num_line_x_ent", "num_circle_x_ent" and "num_ent_x_ent", below), each candidate polished by
// the entity-pair Newton solvers (ent_pair_newton.h), then de-duplicated and filtered here.
//
// Degenerate input gives no points rather than an error: a zero-length line, a radius below
// 1e-9, parallel chords, coincident circles, a null entity, a tolerance that is negative or not
// finite.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/ent_x_sort.h>
#include <sectools/sec_entity.h>

// Option bits of ent_x_ent_low (0 is the behaviour of entity_x_entity).
enum {
    // Closed-form line/circle and circle/circle cases by the exact formulas (tangency within
    // 1e-9); without it the tolerant ones (tangency within the tolerance).
    ENT_X_EXACT = 0x0001,
    // The options masked with ENT_X_END_MASK equal to ENT_X_END_FILTER: a parameter beyond an
    // end of an entity with ends is kept only when that end lies within the tolerance.
    ENT_X_END_MASK = 0x000E,
    ENT_X_END_FILTER = 0x0004,
    // Numeric methods: circle/general pairs by the sampled circle method, tangential touches
    // looked for, Newton kept in a window.
    ENT_X_SAMPLED = 0x0010,
    ENT_X_OVERLAPS = 0x0020,         // polylines: collinear overlapping segments
    ENT_X_POLY_LINE_CIRCLE = 0x0040, // polylines: a line/circle pair in closed form
    ENT_X_LOOSE_OVERLAP = 0x0080,    // polylines: overlaps reaching within the tolerance count
    ENT_X_SEAM = 0x0100,             // sampled line method: across the seam of closed entities
    ENT_X_PROJECT_ENDS = 0x0200,     // polylines: each entity's ends projected on the other
    ENT_X_EXTENDED = 0x0400,         // sampled line method: the other entity over -0.1 .. 1.1
    ENT_X_CLOSEST_FIRST = 0x0800,    // refinement: the closest-point solver first
    ENT_X_IN_RANGE = 0x1000,         // only parameters in 0..1 on both entities
    ENT_X_TOUCH_FIRST = 0x2000,      // refinement: the touching solver first
};

// The numeric methods, reached by name (registry): a method that is not bound finds nothing.
// "num_line_x_ent" and "num_circle_x_ent" take the pair (one of them straight, or circular) in
// the caller's order; "num_ent_x_ent" takes the options first. Each appends what it finds to the
// two arrays (through ent_x_ent_add) and answers the number of pairs.
typedef int (*num_line_x_ent_fn)(const sec_entity* const* pair, double tol, sec_vec3** points,
                                 sec_par2** pairs, int32_t options);
typedef int (*num_ent_x_ent_fn)(int32_t options, const sec_entity* first, const sec_entity* second,
                                double tol, sec_vec3** points, sec_par2** pairs);

// Statuses of seg_x_seg (the base library's, used here on two chords).
enum {
    ENT_SEG_CROSS = 0,    // crossing within the segments (widened by the tolerance)
    ENT_SEG_OUTSIDE = 4,  // the lines cross outside them
    ENT_SEG_PARALLEL = 26 // degenerate or parallel
};

QUARNEL_BEGIN_C

// The intersections of two entities within tol. points and pairs are the addresses of the
// caller's growable arrays, or null for the module's own arrays (entity_x_entity_points and
// entity_x_entity_pairs, valid until the next call that uses them; single-threaded use only).
// Answers the number of intersections.
QUARNEL_API int entity_x_entity(const sec_entity* first, const sec_entity* second, double tol,
                                sec_vec3** points, sec_par2** pairs);
// The module's arrays as the last call of entity_x_entity without arrays of its own left them
// (null before the first).
QUARNEL_API sec_vec3* entity_x_entity_points(void);
QUARNEL_API sec_par2* entity_x_entity_pairs(void);

// entity_x_entity with option bits. Both holders must be given; an absent array is made
// (growth 1), an existing one emptied first. Answers the number of intersections (0 for a null
// holder or entity, or a tolerance that is negative or not finite).
QUARNEL_API int ent_x_ent_low(const sec_entity* first, const sec_entity* second, double tol,
                              sec_vec3** points, sec_par2** pairs, int32_t options);

// The type-pair dispatchers and closed-form pairs. Each appends to the arrays and answers the
// number of pairs it appended. line_x_ent: one entity is straight; circle_x_ent: one is
// circular; line_x_circle: one straight, the other circular, either order.
QUARNEL_API int line_x_ent(const sec_entity* first, const sec_entity* second, double tol,
                           sec_vec3** points, sec_par2** pairs, int32_t options);
QUARNEL_API int circle_x_ent(const sec_entity* first, const sec_entity* second, double tol,
                             sec_vec3** points, sec_par2** pairs, int32_t options);
QUARNEL_API int line_x_line(const sec_entity* first, const sec_entity* second, double tol,
                            sec_vec3** points, sec_par2** pairs, int32_t options);
QUARNEL_API int line_x_circle(const sec_entity* first, const sec_entity* second, double tol,
                              sec_vec3** points, sec_par2** pairs, int32_t options);
QUARNEL_API int circle_x_circle(const sec_entity* first, const sec_entity* second, double tol,
                                sec_vec3** points, sec_par2** pairs, int32_t options);
// A sketcher train (65, either entity) member by member (options plus ENT_X_IN_RANGE), the
// member parameters carried to the train. Answers the count of the point array.
QUARNEL_API int train_x_ent(const sec_entity* first, const sec_entity* second, double tol,
                            sec_vec3** points, sec_par2** pairs, int32_t options);

// The line through p along the unit direction u against the circle about c of radius r, into
// out[0] and out[1]: 0, 1 (touching: out[0] on the line, out[1] on the circle) or 2 points. The
// exact form touches within 1e-9 and passes the line outside within tol as a touch too; the
// tolerant form also takes a line within tol of the circle for a touch.
QUARNEL_API int line_x_circle_exact(const double p[3], const double u[3], const double c[3],
                                    double r, double tol, double out[2][3]);
QUARNEL_API int line_x_circle_tol(const double p[3], const double u[3], const double c[3], double r,
                                  double tol, double out[2][3]);
// Two circles in the XY plane: 0, 1 (touching: out[0] on the first, out[1] on the second, the
// same point for the tolerant form) or 2 points. No points for one circle inside the other,
// circles apart, coincident circles (centre distance plus radius difference below tol) and
// concentric ones.
QUARNEL_API int circle_x_circle_exact(const double c1[3], double r1, const double c2[3], double r2,
                                      double tol, double out[2][3]);
QUARNEL_API int circle_x_circle_tol(const double c1[3], double r1, const double c2[3], double r2,
                                    double tol, double out[2][3]);

// 1 when both end points of segment a-b lie beyond the box (xmin, ymin, zmin, xmax, ymax, zmax)
// widened by tol on the same side in x or in y (z is not looked at), else 0.
QUARNEL_API int seg_out_of_box(const double a[3], const double b[3], const double box[6],
                               double tol);

// A candidate (params: t on pair[0], t on pair[1]) refined by the entity-pair Newton solvers and
// appended: both entities linear (is_linear_entity) are taken as they are; ENT_X_CLOSEST_FIRST
// tries the closest-point solver, otherwise ENT_X_TOUCH_FIRST the touching solver (either kept
// when its two points are closer than tol), then the crossing solver.
// window (null: the solvers' default windows) gives the widths (w1, w2) of the parameter boxes
// centred on 0.5. A failed solve, a point within tol of one already in the array, and a pair
// that ent_x_ent_push refuses are dropped. params hold the refined values. 1 when appended.
QUARNEL_API int ent_x_ent_add(const sec_entity* const* pair, double* params, double tol,
                              sec_vec3** points, sec_par2** pairs, int32_t options,
                              const double* window);
// Appends the point and the pair unless the end filter (ENT_X_END_FILTER) or the range rule
// (ENT_X_IN_RANGE) refuses them. 1 when appended.
QUARNEL_API int ent_x_ent_push(const sec_entity* first, const double* params, const double* point,
                               const sec_entity* second, sec_vec3** points, sec_par2** pairs,
                               int32_t options, double tol);

QUARNEL_END_C
