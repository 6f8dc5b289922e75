// Edges that run along an iso-parameter line of one of their surfaces: the test whether an
// edge's uv points keep one coordinate constant (within a 3D tolerance turned into parameter
// units), the end test on a collapsed iso-line, the agreement of the iso-line with the surface
// on the edge's other side, the shape of iso-lines by surface type, and the pre-check whether
// two analytic surfaces can meet along iso-lines at all.
//
// Coordinate index k: 0 is u, 1 is v. An iso-line (x, k) holds coordinate k at x while the other
// coordinate runs over the surface's envlp.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct edge_record;
struct sec_entity;

// Names under which the type-pair tests of two analytic surfaces are bound, each of the form
// iso_pair_test_fn: (surface A of the named type, surface B) -> 1 when B may meet A along
// iso-lines of A (or the pair is not handled), 0 when it cannot. An unbound test answers 1.
inline constexpr const char* PLANE_PAIR_TEST_NAME = "plane_pair_test";
inline constexpr const char* CYLINDER_PAIR_TEST_NAME = "cylinder_pair_test";
inline constexpr const char* CONE_PAIR_TEST_NAME = "cone_pair_test";
inline constexpr const char* TORUS_PAIR_TEST_NAME = "torus_pair_test";
inline constexpr const char* SRF_REV_PAIR_TEST_NAME = "srf_rev_pair_test";
inline constexpr const char* TAB_CYL_PAIR_TEST_NAME = "tab_cyl_pair_test";
typedef int (*iso_pair_test_fn)(const geom_record* a, const geom_record* b);

// Names under which the iso-line services of surfaces are bound, and their forms:
// - ISOLINE_RCA_NAME: the circle of an iso-line (surface, x, radius out, centre out, axis out,
//   family): family 0 the circle v = x (u runs), family 1 the tube circle u = x of a torus; it is
//   asked with family 1 - k. Outs may be null. Unbound: the circle is undecided.
// - ENTITY_PLANE_TRF_NAME: (normal out, point out, entity, placement or null, tolerance) -> 1
//   the entity is planar (normal and point, placed), 2 a line, 3 a point, 0 not planar. The
//   placement is 4 x 3: axes as the columns of rows 0 to 2, origin in row 3. Unbound: 0.
// - ISOLINE_SAMPLES_NAME: (surface, x, k, points out, tangents out) -> the number of samples; the
//   outs become new xar arrays of three doubles per sample (the caller frees them with xar_free),
//   the tangents along the running direction. Unbound: no samples, the shape is undecided.
inline constexpr const char* ISOLINE_RCA_NAME = "isoline_radius_center_axis";
inline constexpr const char* ENTITY_PLANE_TRF_NAME = "entity_plane_trf";
inline constexpr const char* ISOLINE_SAMPLES_NAME = "isoline_samples";
typedef void (*isoline_rca_fn)(const geom_record* srf, double x, double* radius, double* centre,
                               double* axis, int family);
typedef int (*entity_plane_trf_fn)(double* normal, double* point, const sec_entity* ent,
                                   const double (*placement)[3], double tol);
typedef int (*isoline_samples_fn)(const geom_record* srf, double x, int k, double (**points)[3],
                                  double (**tangents)[3]);

// Names under which the conic services are bound, and their forms:
// - CONIC_ENTITY_FRAME_NAME: (y axis out, entity, x axis out, centre out, radius 1 out, radius 2
//   out, start angle out, end angle out) -> 1 for an arc or ellipse whose frame was written, 0
//   otherwise. Unbound: 0.
// - IS_MIDDLE_ELL_NAME: (first conic, second conic, ellipse out, fraction t, height offset h) ->
//   1 when the ellipse between the two at t (the second's centre raised by h) was written into
//   the given ellipse entity, else 0. Unbound: 0.
inline constexpr const char* CONIC_ENTITY_FRAME_NAME = "conic_entity_frame";
inline constexpr const char* IS_MIDDLE_ELL_NAME = "is_middle_ell";
typedef int (*conic_entity_frame_fn)(double* y_axis, const sec_entity* ent, double* x_axis,
                                     double* centre, double* r1, double* r2, double* start,
                                     double* end);
typedef int (*is_middle_ell_fn)(const sec_entity* e1, const sec_entity* e2, sec_entity* out,
                                double t, double h);

// An elliptic iso-line: centre, unit axes, the radii along them and the angular range.
struct iso_ellipse_data {
    double centre[3];
    double x_axis[3];
    double y_axis[3];
    double r1, r2;
    double start, end;
};

// The parameter tolerance given for a collapsed direction (any spread of that coordinate fits).
inline constexpr double ISO_COLLAPSED_PAR_TOL = 999999999.9999999;

QUARNEL_BEGIN_C

// ---- Edges along iso-parameter lines ---------------------------------------------------------

// 1 when the edge's uv points on the side of `srf` keep one coordinate constant, else 0 (also for
// a null edge or surface, a missing point array or fewer than two points). The 3D tolerance
// `tol` becomes the parameter tolerance tol f / |S_k'| per coordinate, f being the edge's radius
// of curvature over half the part size (at most 1). With `midpoint` set the value is the mean of
// the end points' coordinate and the end points must lie within the tolerance times
// `end_factor` as well; else it is the mean over the interior points. Outs (each may be null):
// the value, the coordinate index, the parameter tolerance and the largest deviation of a point
// from the value. On a RULED_SRF a constant v within the tolerance of 0 or 1 is snapped there.
QUARNEL_API int edge_with_const_par_on_srf(const edge_record* edge, const geom_record* srf,
                                           double tol, int midpoint, double end_factor,
                                           double* value, int* index, double* par_tol,
                                           double* deviation);
// edge_with_const_par_on_srf without midpoint mode and with end factor 1.
QUARNEL_API int edge_iso_on_srf_wrap(const edge_record* edge, const geom_record* srf, double tol,
                                     double* value, int* index, double* par_tol, double* deviation);
// 1 when `srf` collapses at the edge's end `end` (0 first point, 1 last) in one parameter
// direction, the squared speed |S_u|^2 or |S_v|^2 being below `limit`: *index is then the
// coordinate that stays constant along the collapsed line and *value the end's coordinate,
// snapped to the envlp bound it lies near. 0 otherwise (also for a null edge or surface, a surface
// on neither side, or an end other than 0 and 1). Outs may be null.
QUARNEL_API int edge_end_singular_dir(const edge_record* edge, const geom_record* srf, double limit,
                                      int end, int* index, double* value);
// edge_end_singular_dir with the limit 1e-18.
QUARNEL_API int edge_is_iso_tight(const edge_record* edge, const geom_record* srf, int end,
                                  int* index, double* value);
// 1 when the iso-line (coordinate `index` = value) of `srf` runs, at both ends of the edge, along
// the surface on the edge's other side (its direction normal to that surface's normal); edges of
// the kinds that are not refined, edges without two sides and smooth edges pass without
// evaluation. 0 when it does not (also for a null edge or surface, or an index other than 0, 1).
QUARNEL_API int edge_iso_consistent(const edge_record* edge, const geom_record* srf, double value,
                                    int index);
// 1 when `other` can meet `srf` along iso-lines of `srf` (through the type-pair test bound for
// the type of `srf`); 1 also for a null `other` and for types without a test; 0 for a null `srf`.
QUARNEL_API int srf_pair_iso_possible(const geom_record* srf, const geom_record* other);

// ---- Iso-parametric edges and iso-line shapes ------------------------------------------------

// 1 when the edge runs along an iso-line of `srf` (one of its sides or their reference surfaces;
// any other surface is reported and side 0 is used): the constant coordinate within the 3D
// tolerance `eps` (edge_iso_on_srf_wrap) and, with compatibility fix 327, the surface on the
// other side able to meet `srf` along iso-lines (srf_pair_iso_possible) and meeting it along
// this one: a plane must hold the iso-line (isoline_in_plane), any other surface agree with it
// (edge_iso_consistent). Outs (each may be null): the value x and coordinate k, written on
// success only, and the parameter tolerance and deviation of the constant-coordinate test.
QUARNEL_API int edge_is_iso_on_srf(const edge_record* edge, const geom_record* srf, double eps,
                                   double* value, int* index, double* par_tol, double* deviation);
// edge_is_iso_on_srf with eps the new part eps when `new_eps` is set, else the part eps; the last
// out (may be null) is the parameter tolerance.
QUARNEL_API int edge_is_iso_on_srf_eps(const edge_record* edge, const geom_record* srf, int new_eps,
                                       double* value, int* index, double* par_tol);

// Compatibility fix 523: the stable forms of the line and plane fits of degenerate points.
QUARNEL_API int cur_fix523_on(void);

// 1 when the iso-line (x, k) of `srf` is straight, else 0 (also for a null surface or k other
// than 0 and 1). On success the outs (each may be null) are its end points: the surface at the
// envlp's minimum and maximum of the running coordinate (the first and last sample for sampled
// types).
QUARNEL_API int isoline_is_line(const geom_record* srf, double x, int k, double* start,
                                double* end);
// The plane of the iso-line (x, k): 1 planar, with the unit normal and a point of the plane (and
// *circle set when the iso-line is a circle: the normal is its axis, the point its centre); 2 a
// straight line (no unique plane); 0 not planar or undecided. Outs may be null.
QUARNEL_API int isoline_plane(const geom_record* srf, double x, int k, double* normal,
                              double* point, int* circle);
// 1 when the iso-line (x, k) lies in the plane through `point` normal to `normal` within `tol`.
QUARNEL_API int isoline_in_plane(const geom_record* srf, double x, int k, const double* normal,
                                 const double* point, double tol);

// The iso-line v = x of a ruled surface whose boundary curves are conics, or a conic and a point,
// as a new ellipse entity (type 30) in the surface's local coordinates: 1 and *out set (the
// caller releases it with release_sec_entity); 0 and *out null when the iso-line is no ellipse
// or cannot be told (also for a null or non-ruled surface).
QUARNEL_API int fillet_middle_ellipse(const geom_record* srf, double x, sec_entity** out);
// 1 when the iso-line at x is an ellipse, with its data placed in world coordinates: with `ruled`
// set, the v-line of a RULED_SRF (a boundary curve at v = 0 or 1, else fillet_middle_ellipse) or
// the v-line of a TAB_CYL (its directrix shifted by x along the generator); with `ruled` clear,
// the meridian at angle x of a SRF_REV (its generating ellipse turned by x). 0 otherwise.
QUARNEL_API int isoline_ellipse(const geom_record* srf, double x, int ruled, iso_ellipse_data* out);

QUARNEL_END_C
