// The shapes of iso-lines: the circle of an iso-line of a surface of revolution, the frames of
// circular and elliptic section entities and the ellipse between two of them, the plane of a
// placed entity, and the samples, singular points and planes of iso-lines of other surfaces.
//
// Iso-line (x, k): coordinate k (0 u, 1 v) held at x while the other coordinate runs. A
// transform or placement is 4 x 3: axes as the columns of rows 0 to 2, origin in row 3; null is
// the identity.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sec_entity;

QUARNEL_BEGIN_C

// ---- Circles ----------------------------------------------------------------------------------

// The circle of an iso-line of a surface of revolution (outs may be null): family 0 the circle
// v = x (CYLINDER, CONE, OFFSET_CONE, FILLET_SRF, SRF_REV, and TORUS around its main axis at tube
// angle x), family 1 the tube circle at u = x of a TORUS. Any other type writes nothing (and
// reports "bad geom" under a non-zero run mode).
QUARNEL_API void isoline_radius_center_axis(const geom_record* srf, double x, double* radius,
                                            double* centre, double* axis, int family);
// 1 when the iso-line (x, k) is a circle whose radius, centre and axis were written (outs may be
// null), else 0.
QUARNEL_API int isoline_circle(const geom_record* srf, double x, int k, double* radius,
                               double* centre, double* axis);
// The radius, axis and centre of a circular entity (3 arc, 15 arc in space, 22 arc in its own
// frame): the centre moved by *offset along the local z when `offset` is given, then the centre
// placed as a point and the axis as a vector by `trf`. 1 for those types, else 0.
QUARNEL_API int circ_entity_data(double* radius, const double* offset, double* axis, double* centre,
                                 const sec_entity* ent, const double (*trf)[3]);

// ---- Conic frames and ellipses --------------------------------------------------------------

// The frame of a circular or elliptic entity: unit x and y axes, centre, the radii along them
// and the angular range. 1 for types 3, 15, 22, 30 (and 58 under compatibility fix 3118), else
// 0 with nothing written.
QUARNEL_API int conic_entity_frame(double* y_axis, const sec_entity* ent, double* x_axis,
                                   double* centre, double* r1, double* r2, double* start,
                                   double* end);
// The ellipse between the conics e1 and e2 at fraction t (0 e1, 1 e2; e2's centre raised by h
// along z first), written into `out`, an ellipse entity (type 30) of the caller's. 1 when it was
// built; 0 when the spans differ, the blend degenerates, or an argument is missing.
QUARNEL_API int is_middle_ell(const sec_entity* e1, const sec_entity* e2, sec_entity* out, double t,
                              double h);
// The centre and the x and y axes of an ellipse entity turned by `angle` about its local z axis
// and then placed by `trf`; the radii go to r1 and r2. Outs may be null.
QUARNEL_API void ell_frame_rotate(double* point, double* x_axis, double* y_axis,
                                  const sec_entity* ell, double angle, const double (*trf)[3],
                                  double* r1, double* r2);
// The same with the centre shifted by `offset` along the local z axis instead of a turn.
QUARNEL_API void ell_frame_shift(double* point, double* x_axis, double* y_axis,
                                 const sec_entity* ell, double offset, const double (*trf)[3],
                                 double* r1, double* r2);

// The plane of an entity within `tol` (entity_in_plane_tol with compatibility fix 523 as its
// stable flag): 1 planar (unit normal and a point of the plane, placed by `placement`), 2 a line,
// 3 a point, 0 not planar.
QUARNEL_API int entity_plane_trf(double* normal, double* point, const sec_entity* ent,
                                 const double (*placement)[3], double tol);

// ---- Samples, singular points and planes ----------------------------------------------------

// The sample parameters of an iso-line of `srf` from the parameters `params` (a growable double
// array; null: none): for a CYL_SPLSRF 2 (f + 0.5) + 1 (whole part) even steps over the range of
// `params`, f the angle span of the surface in multiples of pi (with compatibility fix 809 the
// given parameters merged in); for any other type a copy. *out becomes a new growable array
// (the caller frees it with xar_free); K_OK, or K_INVALID_INPUT.
QUARNEL_API int isoline_sample_params(const double* params, const geom_record* srf, double** out);
// Samples of the iso-line (x, k): points and tangents along the running coordinate, as new
// growable arrays of three doubles a sample in *points and *tangents (the caller frees them with
// xar_free). Answers the number of samples; 0 (outs null) for bad input or a failed evaluation.
QUARNEL_API int isoline_samples(const geom_record* srf, double x, int k, double (**points)[3],
                                double (**tangents)[3]);
// 1 when the iso-line (x, k) is a singular line of the surface (it maps to one point), with that
// point in `point` (may be null); else 0.
QUARNEL_API int isoline_sing_point(const geom_record* srf, double x, int k, double* point);
// 1 when an iso-line (x, k) of a B-spline surface is one polynomial span (compatibility fix 3437
// on, 3441 off, the running direction not periodic, 2 degree + 2 knots), else 0.
QUARNEL_API int bsrf_isoline_single_span(const geom_record* srf, int k);
// The plane of the end tangents and chord of the iso-line (x, k) of a B-spline surface between
// the first and last knot of its running direction: unit normal and the chord's midpoint (outs
// may be null). 1 when the three directions lie in one plane, else 0.
QUARNEL_API int bsrf_isoline_plane(const geom_record* srf, double x, int k, double* normal,
                                   double* point);

QUARNEL_END_C
