// Recognising straight and circular entities. Free-form entities (splines, B-splines, curves from
// equation, composite curves) are often lines or circular arcs in disguise; these tests find that
// out within a tolerance and turn a circular entity into an explicit arc in its own axes.
//
// Arc tests answer 1 circular (the unit axis, the centre and the radius written to whichever
// outputs are given), 0 not circular, K_NOT_IMPLEMENTED (13) for the segmented types 66 and 67.
// Line tests answer 1 straight, 0 not, 13 for 66 and 67.
//
// The arc test of free-form entities keeps its samples in one process-wide work array: it is not
// reentrant.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// The cosine two end derivatives must reach against the circle's tangents.
inline constexpr double ARC_DERS_COS_TOL = 0.99999902;

QUARNEL_BEGIN_C

// Is the entity a circular arc within `tol`? Arcs, circles, arc_z and trf_arc are; an ellipse is
// when its semi-axes agree; free-form types are sampled (spline_is_arc); every other type is not.
int entity_is_arc_geometrically(const sec_entity* ent, double tol, double* axis, double* centre,
                                double* radius);
// The sampled test of splines (12, 59), B-splines (19) and curves from equation (62).
int spline_is_arc(const sec_entity* ent, double tol, double* axis, double* centre, double* radius);

// A trf_arc (22) equal to the entity: allocated when *arc is null, else overwritten (it must then
// be a trf_arc record). Answers 0, or K_FAILED (26) leaving *arc untouched when the entity is not
// circular within the model epsilon; K_INVALID_INPUT (92) for a null argument.
int entity_to_arc(const sec_entity* ent, sec_entity** arc);
// The same for an ellipse (30) with equal semi-axes, keeping its axes, flip and range.
int circular_ellipse_to_arc(const sec_entity* ellipse, sec_entity** arc);

// 1 when the semi-axes of the ellipse differ by less than 1e-9 in size.
int is_circular_ellipse(const sec_entity* ellipse);
// 1 for the arc codes 3, 10, 15 and 22.
int is_arc_type_entity(const sec_entity* ent);

// Do the end derivatives der0 at p0 and der1 at p1 agree with the circle (centre, axis, radius)?
// by_direction 1: each derivative parallel to the circle's tangent at its point (and, with the
// switch more_check_arc_ders_g on, both in the same sense); 0: both parallel to the derivatives
// of the arc from p0 to p1 swept about the axis.
int check_arc_ders(const double* der0, const double* der1, const double* p0, const double* p1,
                   double radius, const double* centre, const double* axis, int by_direction);
int check_arc_ders_cos(const double* der0, const double* der1, const double* p0, const double* p1,
                       double cos_tol, double radius, const double* centre, const double* axis,
                       int by_direction);

// Is the entity straight within `tol`? `range` (optional, a parameter pair) restricts the test
// of B-splines and composite curves; `stable` selects the stable form of the line fit.
int entity_is_line_tol(const sec_entity* ent, const double* range, double tol, int stable);
// Are n entities together straight? mode 0: the components of the composite `ents`; 1: `ents`
// is an array of n entity pointers; 2: a list linked by next_line_ptr from `ents`. The tolerance
// is the model size (get_cur_part_size) times 1e-9.
int ents_are_line(int32_t n, const void* ents, int mode, const double* range, int stable);
int ents_are_line_tol(int32_t n, const void* ents, int mode, double tol, const double* range,
                      int stable);
// Is the entity (over `range`, optional) straight within 1e-9 times the current part's size
// (get_cur_part_size)? entity_is_line_tol with the stable line fit when compatibility fix 523 is
// on for the current feature.
int entity_is_line(const sec_entity* ent, const double* range);

QUARNEL_END_C
