// Curves read off procedural surfaces: the boundary curves of a ruled surface, the profile of a
// revolved surface turned to an angle, the profile of an extruded surface moved along it, the
// curve of a fillet at one angle of its cross-sections, and the circle that an iso-line of a
// cylindrical spline surface can be; with them the uv trace of an entity sampled onto a surface,
// the point and surface normal at an entity's end, and the test whether a point lies on a
// singular line of a surface.
//
// The curve extractions answer 0 when the surface is not of the kind they read.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sec_entity;

// Statuses of entity_samples_to_uv.
enum srf_gen_curve_status : int {
    SRF_GEN_SAMPLE_OUTSIDE = 209, // a sample lies outside the surface's periodic range (marked)
    SRF_GEN_SAMPLE_FAR = 26,      // a sample lies farther than the tolerance (kept)
};

// The uv trace of an entity on a surface.
struct ent_uv_trace {
    double (*uv)[2];  // growable array: the uv of each sample
    int32_t* outside; // growable array: 1 where the sample lies outside the surface
    double box[4];    // umin, vmin, umax, vmax of the samples
};

QUARNEL_BEGIN_C

// For a RULED_SRF and t within 1e-9 of 0: a copy of its first curve (as stored); of 1: a copy of
// its second curve mapped by the surface's system after the lift of the ruling (its height along
// local Z). The copy goes into *out (any entity there is released first). 1; 0 for another kind,
// another t, a surface without that curve, or null.
QUARNEL_API int ruled_srf_end_curve(const geom_record* srf, sec_entity** out, double t);
// For a SRF_REV: a copy of its profile turned by `angle` about local Z, in world coordinates (the
// iso-line u = angle). 1; 0 as above.
QUARNEL_API int srf_rev_curve_at(const geom_record* srf, sec_entity** out, double angle);
// For a TAB_CYL: a copy of its profile moved by `distance` along local Z, in world coordinates
// (the iso-line v = distance). 1; 0 as above.
QUARNEL_API int tab_cyl_curve_at(const geom_record* srf, sec_entity** out, double distance);
// For a FILLET_SRF: the spline (type 12, into *out) through the surface's points at u = value and
// v at each of its cross-sections (the parameters of its splines within its v range), with S_v
// there as tangents and those v as parameters. 1; 0 for another kind, fewer than two
// cross-sections, a failed evaluation, or null.
QUARNEL_API int fillet_srf_curve_at(const geom_record* srf, double value, sec_entity** out);
// For a CYL_SPLSRF: its (radius, angle, height) data sampled along the iso-line where the
// parameter `dir` (0 u, 1 v) equals `value`, at every knot of the other parameter. When the first
// and the last sample agree in radius and height within `tol` and every sample lies within `tol`
// of the line from the first towards the last, the iso-line is a circle: *radius is the first
// sample's radius, centre the surface's origin plus its height along the surface's Z axis, axis
// that axis; 1. Else 0 (outputs untouched).
QUARNEL_API int cyl_splsrf_iso_circle(const geom_record* srf, double value, int dir, double tol,
                                      double* radius, double centre[3], double axis[3]);
// Samples the entity at n >= 2 equal parameter steps and projects each sample onto the surface
// (xyz_to_uv_periodic within tol) from a prediction: the previous uv moved by the first-order
// step of the 3D step (taken when the squared ratio of the 3D step to its first-order image is
// within 0.01 of 1, scaled by its square root when the ratio lies between 0.1 and 9, else no
// step). A sample outside the surface's range is marked, one farther than tol kept; any other
// status ends the sampling and is answered. The trace's arrays are made (or emptied) here;
// free them with free_ent_uv_trace. 0; K_INVALID_INPUT for null or n < 2.
QUARNEL_API int entity_samples_to_uv(const geom_record* srf, const sec_entity* ent, int32_t n,
                                     double tol, ent_uv_trace* trace);
QUARNEL_API void free_ent_uv_trace(ent_uv_trace* trace);
// The point of the entity at t and the surface's unit normal there: an entity that is not a line
// is evaluated by its one-sided limit (from inside: from above below t = 0.5, else from below);
// for a line the normal is taken where the point 2 part eps inside along the line projects onto
// the surface, and the point is the line's point at t. 0; the status of the evaluation or
// projection; K_INVALID_INPUT for null.
QUARNEL_API int entity_tangent_on_srf(double pnt[3], const sec_entity* ent, const geom_record* srf,
                                      double t, double normal[3]);
// 1 when the point lies within tol of the image of a singular line of the surface
// (find_srf_sing_lines_eps), else 0 (also for null or non-finite input).
QUARNEL_API int pnt_on_sing_line_of_srf(const geom_record* srf, const double pnt[3], double tol);

QUARNEL_END_C
