// Whether a point lies on a section entity, and at which unit parameter: tests dispatched on the
// shape class of the entity's type (point, straight, circular, anything else through the foot of
// the perpendicular), the variants that also ask the parameter to lie in the entity's range or
// strictly inside it, the mutual end parameters of two overlapping entities, the 2D parameter of
// a point on every entity type, and a few angle operations used with entity frames.
//
// Tolerances are lengths given by the caller. Each test also returns the matching parameter
// tolerance (the length tolerance over the entity's speed), with which callers widen or narrow
// parameter ranges. Parameters are the unit parameters of eval_section_entity, the flip honoured;
// nothing clamps them to [0, 1]. Every output pointer may be null. A test that fails answers 0
// and writes no partial result (except where said); a null entity or a point that is not finite
// is never on an entity.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// Status of entity_point_by_selector when selector ENT_SEL_FOOT finds no foot in range, and of
// sec_ent_param for a point at the centre of an arc or circle.
inline constexpr int ENT_POINT_NO_FOOT = 4;
// Status of sec_ent_param for a line without length.
inline constexpr int ENT_PARAM_DEGENERATE = 3;

// Selectors of entity_point_by_selector.
enum {
    ENT_SEL_START = 1, // the point and first derivative at 0
    ENT_SEL_END = 2,   // at 1
    ENT_SEL_FOOT = 4,  // the foot of the given point, when in range
};

QUARNEL_BEGIN_C

// 1 when q lies on the entity's curve within eps (t may lie outside [0, 1]), else 0. Straight
// and circular types are answered in closed form; point types compare their point; a type with
// no curve is never hit; the rest go through point_on_entity_by_normal.
QUARNEL_API int point_on_entity(const sec_entity* ent, const double q[3], double eps, double* t,
                                double* par_tol);
// point_on_entity with -par_tol < t < 1 + par_tol.
QUARNEL_API int point_on_entity_in_range(const sec_entity* ent, const double q[3], double eps,
                                         double* t, double* par_tol);
// point_on_entity with par_tol <= t <= 1 - par_tol.
QUARNEL_API int point_inside_entity(const sec_entity* ent, const double q[3], double eps, double* t,
                                    double* par_tol);
// 1 when normal_to_entity (from *start when given) succeeds with a distance strictly below eps;
// par_tol = eps over the speed at the foot (raised to 1e-9).
QUARNEL_API int point_on_entity_by_normal(const sec_entity* ent, const double q[3], double eps,
                                          const double* start, double* t, double* par_tol);
// Lines and centre lines: the segment from the stored start to the stored end; flip -1 gives
// 1 - t.
QUARNEL_API int point_on_straight_entity(const sec_entity* ent, const double q[3], double eps,
                                         double* t, double* par_tol);
// 1 when q lies within eps of the line through a and b; t the fraction along a-b, par_tol eps
// over |b - a| (raised to 1e-9).
QUARNEL_API int point_on_segment_par(const double a[3], const double b[3], const double q[3],
                                     double eps, double* t, double* par_tol);
// Arcs, circles, arc_z and trf_arc: the radial distance within eps (half of eps for the types
// with their own axis, which must also hold q within eps of their plane), then the angle.
QUARNEL_API int point_on_circular_entity(const sec_entity* ent, const double q[3], double eps,
                                         double* t, double* par_tol);
// A pair of unit parameters on a circular entity whose order disagrees with the direction dir
// (+1 or -1) is unwrapped by one full turn of the entity's angle range.
QUARNEL_API void unwrap_periodic_par_pair(const sec_entity* ent, int dir, double pars[2]);
// Mutual end parameters of two entities of one type that overlap within eps: p the parameters
// on f of e's start and end, q those on e of f's start and end, with their parameter
// tolerances. 1 when they overlap; 0 otherwise (some outputs may have been written).
QUARNEL_API int entity_overlap_params_tol(const sec_entity* e, const sec_entity* f, double eps,
                                          double p[2], double q[2], double par_tol_p[2],
                                          double par_tol_q[2]);
// The same within the current part's accuracy.
QUARNEL_API int entity_overlap_params(const sec_entity* e, const sec_entity* f, double p[2],
                                      double q[2], double par_tol_p[2], double par_tol_q[2]);
// A point of the entity chosen by selector (ENT_SEL_*; other selectors are the point kinds of
// ent_point_by_kind, with a zero derivative), its first derivative and the vector point - q
// (each optional but pnt). 0, ENT_POINT_NO_FOOT, or the status of the point kind.
QUARNEL_API int entity_point_by_selector(const sec_entity* ent, const double q[3], int32_t selector,
                                         double eps, double pnt[3], double* der, double* vec);
// The parameter of the point (q[0], q[1]) on the entity seen in the XY plane, by type: 0 for
// point-like types, the closed forms of lines, arcs, circles and ellipses, the foot of the
// perpendicular for the rest. 0; ENT_PARAM_DEGENERATE for a line without length;
// ENT_POINT_NO_FOOT for a point at an arc's centre; the foot's failure status; K_INVALID_INPUT
// for a null argument or a point that is not finite. Types with no curve parameter (text,
// dimensions) are reported "illegal type %d." and answer 0.5 with status 0.
QUARNEL_API int sec_ent_param(const sec_entity* ent, const double* q, double* t);

// ---- Angle operations ----------------------------------------------------------------------

// The angle that closes the sum of n angles to a whole turn: 2 pi - s for 0 < s < 2 pi,
// -(2 pi + s) for -2 pi < s < 0, 0 when the sum is 0.
QUARNEL_API double closing_angle_of_sum(int32_t n, const double* angles);
// The angle from unit vector p to unit vector q, negative when (p x q).r < 0.
QUARNEL_API double signed_angle_about(const double p[3], const double q[3], const double r[3]);
// The signed angle from the z axis of frame a to that of frame b about seg's direction (seg:
// origin and end, 6 doubles).
QUARNEL_API double angle_between_frame_axes(const double a[4][3], const double b[4][3],
                                            const double seg[6]);
// The polar angle of p mapped by frame m; for a point on the axis, that of w turned by m
// (negated when neg is set).
QUARNEL_API double polar_angle_in_frame(const double m[4][3], const double p[3], const double w[3],
                                        int neg);
// Reflects seg's end through its origin and negates the n angles.
QUARNEL_API void reverse_ray_and_angles(double seg[6], double* angles, int32_t n);
// The x coordinate of p in frame m (p mapped by the inverse of m).
QUARNEL_API double x_in_frame(const double p[3], const double m[4][3]);

QUARNEL_END_C
