// Type tests and small accessors over surface records: whether a surface is analytic, swept with
// simple profile curves or placed by a local system, the rank that orders the analytic kinds, the
// sphere test of tori, the widened uv-box test, the contour tests of edges, the insertion into a
// marching grid's indexed lists and the allocation of a part's mass-properties record. None of
// them keeps state.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct contour_record;
struct edge_record;
struct geom_record;
struct mass_prop;
struct prim_ruled_srf;

// The rank of a surface that is no analytic kind, and of a null surface.
inline constexpr int ANALYTIC_RANK_OTHER = -5;
inline constexpr int ANALYTIC_RANK_NULL = -1000;

// A marching grid's indexed lists: per list index a count and a growable array of 32-bit values.
struct grid_xar_lists {
    int32_t n_lists;
    int32_t* counts;  // n_lists counts
    int32_t** values; // n_lists growable arrays (holders)
};

// Points of a marching grid that name an element of one of the grid's lists: two parallel
// growable arrays, the list index and the place of each point.
struct grid_pnt_refs {
    int32_t* list_idx; // growable array
    int32_t* place;    // growable array
};

QUARNEL_BEGIN_C

// PLANE -1, CYLINDER -2, CONE -3, TORUS -4, any other surface ANALYTIC_RANK_OTHER, null
// ANALYTIC_RANK_NULL: the larger rank is the simpler surface.
QUARNEL_API int analytic_type_rank(const geom_record* srf);

// Type predicates; each answers 1 or 0 (0 for null).
// PLANE, CYLINDER, CONE, TORUS, OFFSET_CONE.
QUARNEL_API int is_analytic_srf(const geom_record* srf);
// The analytic types, RULED_SRF, SRF_REV and TAB_CYL.
QUARNEL_API int is_analytic_or_swept_type(const geom_record* srf);
// The analytic types, and a RULED_SRF whose two curves are simple (not free-form).
QUARNEL_API int is_analytic_or_linear_ruled(const geom_record* srf);
// As is_analytic_or_linear_ruled, and SRF_REV or TAB_CYL over a simple profile.
QUARNEL_API int is_analytic_or_linear_swept(const geom_record* srf);
// As is_analytic_or_linear_ruled, and SRF_REV (not TAB_CYL) over a simple profile.
QUARNEL_API int is_analytic_or_simple_rev(const geom_record* srf);
// The types whose primitive begins with a local system: the analytic types, RULED_SRF, SRF_REV,
// TAB_CYL, FRGNSRF and CYL_SPLSRF.
QUARNEL_API int has_local_sys(const geom_record* srf);
// CONE, TORUS, SRF_REV and OFFSET_CONE, by type code.
QUARNEL_API int is_cone_torus_rev_type(int32_t type);
// Both curves of the ruled primitive are simple; a null curve counts as free-form.
QUARNEL_API int ruled_curves_not_freeform(const prim_ruled_srf* prim);

// The primitive of a surface of a placed type into *out (so that it can be read as its local
// system), null for any other surface.
QUARNEL_API void get_srf_prim(const geom_record* srf, void** out);
// 1 when both surfaces are of placed types and the twelve numbers of their local systems agree
// within 1e-9 each.
QUARNEL_API int same_local_sys(const geom_record* a, const geom_record* b);
// 1 for a TORUS whose |radius1| is at most 1e-6 |radius2|: the centre (the origin of its local
// system) and the radius |radius2| go to the outs that are given. Otherwise 0, outs untouched.
QUARNEL_API int srf_is_sphere(const geom_record* srf, double centre[3], double* radius);

// 1 when the uv lies outside the box (umin, vmin, umax, vmax) widened on each side by 1e-4 of its
// width in u and of its height in v; the widened border is inside.
QUARNEL_API int pnt_out_of_envlp(const double box[4], const double uv[2]);

// 1 when `edge` is met walking the ring of `srf` from the contour's first edge; 0 when the walk
// comes back to the first edge, reaches a null link or an edge that does not lie on `srf`.
QUARNEL_API int edge_in_cntr(const edge_record* edge, const contour_record* cntr,
                             const geom_record* srf);
// The contour of the edge's side-0 surface that holds the edge, else that of its side-1 surface;
// *srf_out (when given) receives the surface tried last. Null when neither side gives one; null
// with a null surface for a null edge.
QUARNEL_API contour_record* edge_contour_either_side(const edge_record* edge,
                                                     geom_record** srf_out);
// 1 when both surfaces of the edge exist, neither is hidden (boundary type -1) and a contour of
// the side-0 surface holds the edge.
QUARNEL_API int edge_in_two_visible_srfs(const edge_record* edge);

// Inserts `value` at `place` into list `list` of the grid and raises its count; every point
// reference of that list whose place is at or after `place` moves up by one. 0; K_FAILED for a
// null grid, a list index out of range or a place outside the list.
QUARNEL_API int grid_xar_insert(grid_xar_lists* grid, grid_pnt_refs* refs, int32_t place,
                                int32_t list, int32_t value);

// A new mass-properties record (getmem): revision -1, no density set, coordinate system -1.
QUARNEL_API int alloc_mass_prop(mass_prop** out);

QUARNEL_END_C
