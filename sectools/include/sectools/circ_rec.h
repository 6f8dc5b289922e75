// Free-standing circle records and the arcs built from points: through two points with a radius
// and centre, through two points tangent at the first, between two points with an included angle
// in the xy plane; and the conversions between a record and the arc entities.
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// A circular arc as plain geometry: the point at angle a is centre + radius (cos a x + sin a y);
// the arc runs from a0 to a1 (a1 >= a0).
struct circ_rec {
    double radius;
    double centre[3];
    double x_axis[3]; // unit direction of angle 0
    double y_axis[3]; // unit direction of angle pi/2
    double a0;        // start angle (radians)
    double a1;        // end angle (radians)
};

// The cosine limits of the chord against the tangent of arc_from_2pnts_tangent and its fine form.
inline constexpr double CIRC_TANGENT_COS_LIMIT = 0.9986;
inline constexpr double CIRC_TANGENT_COS_LIMIT_FINE = 0.9989993326213065;

QUARNEL_BEGIN_C

// The record at the angle `a`, or with `as_fraction` non-zero at the angle a0 + a (a1 - a0): the
// point, the first and second derivatives with respect to the angle and the unit tangent, each
// optional. Answers 0.
QUARNEL_API int eval_ellipse_at_angle(const circ_rec* rec, double a, int as_fraction, double* pnt,
                                      double* der1, double* der2, double* unit_tangent);

// The arc of `radius` about `centre` from p1 to p2: 0, or 1 refused (radius not above 1e-9, a
// point off the circle by more than 1.2 x the part accuracy, or, without axes, p1 and p2
// opposite so that the plane is undetermined). With both axes given (the x axis pointing at p1)
// the arc may run past pi; without them it never does.
QUARNEL_API int circ_rec_from_2pnts_radius(const double* p1, const double* p2, double radius,
                                           const double* centre, const double* x_axis,
                                           const double* y_axis, circ_rec* rec);

// The record about `centre` from p_start towards p_end (or towards the direction end_dir when
// given) in the plane of `normal`; x is x_axis when given, else the direction to p_start.
QUARNEL_API void circ_rec_from_pnts(const double* centre, const double* p_start,
                                    const double* p_end, const double* normal, const double* x_axis,
                                    const double* end_dir, circ_rec* rec);

// The record of an arc, circle or arc_z entity: 0; 92 for a null entity or another type; 26 when
// the entity's derivative at its start is not perpendicular to its radius; 3 when its end point
// coincides with its centre.
QUARNEL_API int arc_to_circ_rec(const sec_entity* ent, circ_rec* rec);

// Fills an allocated arc_z with the half circle from angle 0 to pi of the record (whatever its
// a0 and a1); its header links, id and gen_info are left to the caller.
QUARNEL_API void circ_rec_to_arc_z(const circ_rec* rec, sec_arc_z* arc);

// The arc through p1 and p2 tangent to `tangent` at p1, with the chord's cosine against the
// tangent limited by `cos_limit`: 0, or 1 refused (coincident points, or the chord too close to
// the tangent). radial (the direction from the centre to p1) and unit_tangent are optional.
QUARNEL_API int arc_from_2pnts_tangent_low(const double* p1, const double* p2,
                                           const double* tangent, double cos_limit, double* radius,
                                           double* centre, double* radial, double* unit_tangent);
// The same with the limits CIRC_TANGENT_COS_LIMIT and CIRC_TANGENT_COS_LIMIT_FINE.
QUARNEL_API int arc_from_2pnts_tangent(const double* p1, const double* p2, const double* tangent,
                                       double* radius, double* centre, double* radial,
                                       double* unit_tangent);
QUARNEL_API int arc_from_2pnts_tangent_fine(const double* p1, const double* p2,
                                            const double* tangent, double* radius, double* centre,
                                            double* radial, double* unit_tangent);

// The arc in the xy plane from p1 to p2 turning counter-clockwise through the included `angle`:
// its centre (z the mean of the points' z), radius and start and end angles (start in the window
// about pi, end >= start). Every output is optional. Answers 0.
QUARNEL_API int arc_2pnts_angle_xy(const double* p1, const double* p2, double angle, double* centre,
                                   double* radius, double* start, double* end);

QUARNEL_END_C
