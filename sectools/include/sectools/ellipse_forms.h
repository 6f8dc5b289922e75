// Normal forms of ellipse entities (30, and 58 for the full ellipse): principal axes from
// conjugate semi-diameters, an ellipse filled from its axes and three points, the range from
// the end points, and nearly straight elliptical arcs.
//
// Normal form: the x and y axes of `local_sys` orthonormal along the principal axes, z = x x y,
// `c1`, `c2` the semi-axis lengths, t0 < t1, `end1` the point at t0 and `end2` the point at t1,
// `flip` the direction of the curve.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// Status of ellipse_to_principal_axis when the two semi-diameters are parallel.
inline constexpr int ELLIPSE_PARALLEL_DIAMETERS = 10;

// Bits of fill_ellipse_from_data's `flags`.
inline constexpr int32_t ELLIPSE_FILL_BY_PARAMETER = 0x4; // angles as parameters, not polar

QUARNEL_BEGIN_C

// Rewrites an ellipse whose x and y axes (times c1 and c2) are conjugate semi-diameters into
// normal form, working in the plane of the unit orthogonal vectors u and v (null: the world x
// and y axes). 0; ELLIPSE_PARALLEL_DIAMETERS (nothing changed); or the status of the rebuild.
QUARNEL_API int ellipse_to_principal_axis(sec_entity* ellipse, const double* u, const double* v);
// The same for an ellipse lying in the xy plane of the system `frame`; `ellipse` receives a
// copy of `source` first when they differ.
QUARNEL_API int ellipse_to_principal_axis_in_frame(const sec_entity* source,
                                                   const double frame[4][3], sec_entity* ellipse);
// Fills an ellipse entity from its axes and three points on it (start, middle, end).
QUARNEL_API void fill_ellipse_from_data(const sec_vec3 points[3], const double* origin,
                                        const double* x_dir, double c1, const double* y_dir,
                                        double c2, sec_entity* ellipse, int32_t flags);
// Recomputes t0 and t1 from end1 and end2.
QUARNEL_API void ellipse_range_from_ends(sec_entity* ellipse);
// 1 when an elliptical arc is almost a straight segment, else 0.
QUARNEL_API int is_elliptical_arc_linear(const sec_entity* ellipse);

QUARNEL_API void get_conic_c1c2(const sec_entity* ent, double* c1, double* c2);
QUARNEL_API sec_entity* set_conic_c1c2(sec_entity* ent, double c1, double c2);
// The angle of the x axis about z: atan2 of the x components of the y and x axes.
QUARNEL_API void get_ellipse_axis_angle(const sec_entity* ent, double* angle);
// Axes (cos a, sin a, 0), (-sin a, cos a, 0), (0, 0, 1); the origin is kept.
QUARNEL_API sec_entity* set_ellipse_axis_angle(sec_entity* ent, double angle);
// 1 for the ellipse codes 30 and 58.
QUARNEL_API int is_ellipse_code(int32_t code);

QUARNEL_END_C
