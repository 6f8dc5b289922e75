// Outlines (axis-aligned boxes) of section entities: six doubles, the minimum corner then the
// maximum corner. The empty outline has every minimum at 999999999.9999999 and every maximum at
// -999999999.9999999, so that the first widening replaces it; the unbounded outline (of an
// infinite line) is the other way round.
//
// Two flavours: the 3D outline (entity_outline) and the section outline, a box in the section
// plane with zero z extent, kept per type as the type table's outline callback and summed over
// entity lists with a filter for auxiliary entities.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// Statuses of the list outlines when nothing was added.
inline constexpr int32_t ENT_OUTLINE_NONE_ADDED = 4;  // entity_list_2d_outline
inline constexpr int32_t ENT_OUTLINE_NULL_LIST = 8;   // a null list
inline constexpr int32_t ENT_OUTLINE_ALL_AUX = 24;    // every entity auxiliary (construction ...)
inline constexpr int32_t ENT_OUTLINE_KNOWN_ONLY = 72; // aux_entity_list_outline: known ones only

// The filter of section_outline_filtered: (entity, with_centre_lines, with_points, with_csys,
// with_construction) -> non-zero to admit.
typedef int (*ent_outline_filter_fn)(const sec_entity* ent, int with_centre_lines, int with_points,
                                     int with_csys, int with_construction);

QUARNEL_BEGIN_C

// ---- Boxes of a parameter range ---------------------------------------------------------------

// Makes the outline empty.
void init_empty_outline(double outline[6]);
// Widens the outline by the entity between unit parameters u0 and u1, placed by the 4 x 4 matrix
// (null: none); init first makes it empty. Lines, arcs, conics, points, coordinate systems,
// arrows, composite curves, trains, polylines and polygons have closed forms; a rigid group (64)
// takes the box the host's "rg_entity_outline" gives (nothing when it answers non-zero, as it
// does unbound); other kinds take
// the sampled outline of the whole entity (replacing the box) when `sampled` is set, else the
// box of the range's polyline within ten model epsilons (at most 1000 vertices), widened by that
// tolerance when `inflate` is set.
void get_ent_outline_low(const sec_entity* ent, double u0, double u1, const double m4[4][4],
                         double outline[6], int sampled, int inflate, int init);
// get_ent_outline_low over [t0, t1] with a 4 x 3 placement (null: none), not sampled, inflated.
void entity_outline_range(const sec_entity* ent, double t0, double t1, const double m[4][3],
                          double outline[6], int init);
// Widens the box by the arc centre + cos(psi) U + sin(psi) V for psi from a to b: its first and
// last point and the extremes in each coordinate between them; init: the first point starts it.
void arc_range_outline(const double centre[3], const double U[3], const double V[3], double a,
                       double b, const double first[3], const double last[3], double outline[6],
                       int init);
// The composite curve's components covering [t0, t1] (equal shares of the parameter).
void cmpcrv_range_outline(const sec_entity* compcrv, double t0, double t1, const double m4[4][4],
                          double outline[6], int sampled, int inflate, int init);
// The sketcher train's components covering [u0, u1].
void train_outline_range(const sec_entity* train, double u0, double u1, const double m4[4][4],
                         double outline[6], int sampled, int inflate, int init);

// ---- 3D outline -------------------------------------------------------------------------------

// The 3D outline of one entity (written, not widened): K_OK, or the status of the per-type
// outline.
int entity_outline(const sec_entity* ent, double outline[6]);
// The per-type outline used when the newer outline method is off (and for cosmetic entities):
// K_OK; 4 for a polygon without vertices; 26 for a cosmetic entity without display entities.
int entity_outline_by_type(const sec_entity* ent, double outline[6]);
// The box of 2 n - 1 uniform samples (n = get_outline_sample_count), then placed by the matrix
// (null: none). A knot piece (whole type word 53) samples its source. Answers 0.
int sampled_entity_outline(const sec_entity* ent, const double m4[4][4], double outline[6]);
// The base sample count of a type (6 by default).
int get_outline_sample_count(const sec_entity* ent);

// ---- Section outlines -------------------------------------------------------------------------

// The section outline of one entity: the unbounded outline for an infinite line; 26 for a type
// without an outline callback; with the newer outline method the 3D outline (z set to 0 unless
// keep_z), else the callback's answer.
int get_entity_outline(const sec_entity* ent, double outline[6], int keep_z);
int get_entity_2d_outline(const sec_entity* ent, double outline[6]);
// The outline of a next-linked list, each entity admitted by the filter (or its secondary bit):
// 0 when something was added, 8 for a null list, 24 when every entity was auxiliary, else 26.
int section_outline_filtered(const sec_entity* first, double outline[6], int with_centre_lines,
                             int with_points, int with_csys, ent_outline_filter_fn filter,
                             int keep_z, int with_construction);
int section_outline(const sec_entity* first, double outline[6]);
int section_outline_ex(const sec_entity* first, double outline[6], int with_centre_lines,
                       int with_points, int with_csys);
// Union of entity_outline over a next-linked list. Answers 0.
int entity_list_outline(const sec_entity* first, double outline[6]);
// The same leaving out the type codes in `types` (a growable array of int32_t, may be null):
// 1 when every entity was left out (an empty list too), else 0.
int entity_list_outline_skip(const sec_entity* first, double outline[6], int32_t* const* types);
// Union of the section outlines: 0, or 4 when nothing was added.
int entity_list_2d_outline(const sec_entity* first, double outline[6]);
// The outline of the auxiliary entities (known and construction ones): 8 null list, 24 nothing
// added, 0 when construction entities count, else 72.
int aux_entity_list_outline(const sec_entity* first, double outline[6]);
// The box of a B-spline's control polygon (its section outline for other kinds). 0.
int entity_hull_outline(const sec_entity* ent, double outline[6]);
// The box of control points (homogeneous: each divided by its weight when weights are given).
int bspline_hull_outline(sec_vec3* const* points, double* const* weights, double outline[6]);
// 1 when len exceeds the larger of the outline's x and y extents times 1.4142136.
int len_exceeds_outline(const double outline[6], double len);

// ---- Filters ----------------------------------------------------------------------------------

int is_outline_entity(const sec_entity* ent, int with_centre_lines, int with_points, int with_csys,
                      int with_construction);
int is_constr_attr_line(const sec_entity* ent);
int is_constr_circle(const sec_entity* ent);
int is_plain_constr_line(const sec_entity* ent);

// ---- Outline callbacks of the type table ------------------------------------------------------

int line_2d_outline(const sec_entity* ent, double box[6]);
int circle_2d_outline(const sec_entity* ent, double box[6]);
int point_2d_outline(const sec_entity* ent, double box[6]);
int placeholder_2d_outline(const sec_entity* ent, double box[6]);
int csys_2d_outline(const sec_entity* ent, double box[6]);
int spline_2d_outline(const sec_entity* ent, double box[6]);
int spline2der_2d_outline(const sec_entity* ent, double box[6]);
int huge_spline_2d_outline(const sec_entity* ent, double box[6]);
int polyline_2d_outline(const sec_entity* ent, double box[6]);
int arrow_2d_outline(const sec_entity* ent, double box[6]);
int composite_2d_outline(const sec_entity* ent, double box[6]);
int flat_3d_outline(const sec_entity* ent, double box[6]);
int cosm_2d_outline(const sec_entity* ent, double box[6]);
// composite_2d_outline over a growable array of entity pointers (not registered).
int ptr_composite_2d_outline(sec_entity** const* ents, double box[6]);

QUARNEL_END_C
