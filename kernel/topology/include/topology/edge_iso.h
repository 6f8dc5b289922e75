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

QUARNEL_END_C
