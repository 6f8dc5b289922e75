// Reference surfaces of edges: the private copy of a surface that a side of an edge lies on,
// made (and, for a registered edge, kept in the feature's history so that regeneration finds it
// again), shared or duplicated when an edge is copied; iso-curves of surfaces for reference
// entities; and the uv points of an edge made again on a surface from the 3D points of its other
// side, or spaced evenly along the edge.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;
struct sec_entity;

// The history type under which a registered edge's reference surface is kept, keyed by the edge's
// id and the side ("REFINEMENT GEOM").
inline constexpr int32_t REF_GEOM_HIST_TYPE = 2017;

// Statuses of srf_iso_curve.
enum srf_iso_curve_status : int {
    SRF_ISO_CURVE_DIRECTION = 25,   // the direction is not supported for the surface's type
    SRF_ISO_CURVE_RULED_FAILED = 4, // a ruled surface's boundary curve could not be built
    SRF_ISO_CURVE_TYPE = 13,        // the surface's type has no iso-curves here
};

QUARNEL_BEGIN_C

// Gives the edge's side `side` a reference surface copied from `srf` (then transformed by `trf`,
// 4 x 3, when given) whose envlp covers the edge's points there. Nothing is made under
// compatibility fix 233 off, for a null or foreign source, or (fix 1215) when the surface on the
// other side is the same surface (under fix 4447 compared placed by `trf`, and the side's
// reference surface is then cleared). A registered edge (crv_id > 0) in an id context with a
// table reuses the record kept under (REF_GEOM_HIST_TYPE, crv_id, side) or makes it so; a
// temporary edge gets an unregistered record (its old one released). An edge with crv_id 0 is
// refused (reported).
QUARNEL_API void make_new_ref_geom_with_trf(edge_record* edge, int side, geom_record* srf,
                                            const double (*trf)[3]);
// make_new_ref_geom_with_trf without a transform (bound as "make_new_ref_geom_wrap").
QUARNEL_API void make_new_ref_geom_wrap(edge_record* edge, int side, geom_record* srf);
// Gives the target the reference surfaces of the source, side by side: a shared one
// (boundary_type REF_GEOM_SHARED) is pointed at, any other duplicated by
// make_new_ref_geom_with_trf. Bound as "copy_edge_ref_geoms". 0; K_INVALID_INPUT for null.
QUARNEL_API int copy_edge_ref_geoms(edge_record* target, const edge_record* source);

// The iso-curve of `srf` where coordinate `index` (0 u, 1 v) is `x`, as a new entity in *out
// (the caller releases it): a B-spline surface in either direction; the u-lines (index 0) of a
// fillet or a surface of revolution; the v-lines (index 1) of a ruled surface (at v = 0 or 1) or a
// tabulated cylinder. 0; SRF_ISO_CURVE_DIRECTION, SRF_ISO_CURVE_RULED_FAILED, SRF_ISO_CURVE_TYPE;
// K_INVALID_INPUT for null arguments (*out null on failure).
QUARNEL_API int srf_iso_curve(const geom_record* srf, double x, int index, sec_entity** out);

// Rewrites the edge's uv points on the side of `srf` by projecting the 3D points of its other
// side onto `srf`, each from the previous one (compatibility fix 1955: ends on a singular line of
// `srf` take the line's parameter and the free coordinate the edge leaves them in, and the runs
// start away from them). A failed projection leaves what it wrote.
QUARNEL_API void edge_uv_reproject(edge_record* edge, geom_record* srf);
// Refits the edge's uv points on the side of `srf` to the 3D points of its other side: each point
// from its current uv, accepted when the projection lands inside the surface within the new part
// eps with non-degenerate speeds, otherwise projected afresh. 0; the failed projection's status
// (that point restored); K_INVALID_INPUT for null or a one-sided edge.
QUARNEL_API int edge_uv_refit(edge_record* edge, geom_record* srf);
// Spaces the edge's points evenly along its length (min(count, 1000) points, refined onto both
// surfaces) when neighbouring chords from the third on differ by more than 10 %; an evenly spaced
// edge is left as it is. `count` is the edge's point count.
QUARNEL_API void respace_edge_pnts(edge_record* edge, int32_t count);

QUARNEL_END_C
