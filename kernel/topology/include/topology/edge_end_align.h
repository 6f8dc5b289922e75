// Alignment of the uv ends of consecutive edges at a vertex: on the surface a contour bounds,
// the leaving end of one edge and the entering end of the next must be one uv point, or the
// contour is open in the parameter plane.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;
struct srf_sing_lines;

// Registry name of the test which uv coordinate of an edge's points on one side is constant:
//   int (const edge_record* edge, int side, double eps, double* value) -> 0 (u) or 1 (v), -1
//   when neither.
// Unbound, no edge counts as iso-parametric (the fillet guard is left out).
inline constexpr const char* EDGE_ISO_DIR_ON_SIDE_NAME = "edge_iso_dir_on_side";

// Compatibility fixes of the alignment.
inline constexpr int32_t FIX_ALIGN_PARALLEL_TANGENTS = 880; // parallel end tangents: midpoint
inline constexpr int32_t FIX_ALIGN_FILLET_ISO = 4389;       // iso arcs of fillets stay
inline constexpr int32_t FIX_ALIGN_CROWDED_VERTEX = 4596;   // move limit halved at a crowded vertex
inline constexpr int32_t FIX_ALIGN_SAVE_SHORT_NBRS = 1623;  // short edges' neighbours saved
inline constexpr int32_t FIX_ALIGN_RESET_ENVLP = 2079;      // contour boxes redone after moves

// The edge check of the section-entity family, looked up by name: int (edge), diagnostics only
// (it prints the edges it finds not tangent). Unbound, no check runs.
#define EDGE_ALIGN_TANGENT_CHECK "almost_tangent_edge_check"
typedef int (*edge_align_check_fn)(edge_record* edge);

struct td_feature_record;

QUARNEL_BEGIN_C

// Moves point i1 (side a1) of e1 and point i2 (side a2) of e2, both uv points on `srf`, to one
// uv point: the crossing of the two end tangent lines when it lies near, else towards it from
// the midpoint as far as the accuracy allows, else the midpoint. Ends within twice a singular
// line's tolerance of one of `lines` (null: none) only get the coordinate across that line set to
// the line's value. Ends farther apart in 3D than get_part_eps stay (reported in non-zero run
// modes). With `reproject` the new 3D point is projected onto each edge's other surface and
// written into its other uv pair. `parallel_mid` sends parallel end tangents to the midpoint.
// 1 when the points were moved, else 0 (also for bad input: null records, a side other than 0
// or 1, an index that is neither 0 nor the last point).
QUARNEL_API int Align_edge_pnts_low(geom_record* srf, edge_record* e1, int a1, int i1,
                                    edge_record* e2, int a2, int i2, int reproject,
                                    int parallel_mid, const srf_sing_lines* lines);
// Align_edge_pnts_low without singular lines.
QUARNEL_API int Align_edge_pnts(geom_record* srf, edge_record* e1, int a1, int i1, edge_record* e2,
                                int a2, int i2, int reproject, int parallel_mid);
// For every contour of the surface, each edge's leaving end aligned with the next edge's
// entering end (a one-edge contour: its last point with its first), the parallel-tangent rule
// under fix 880. The OR of the results; 0 for a null surface.
QUARNEL_API int align_cntr_edge_pnts_low(geom_record* srf, int reproject,
                                         const srf_sing_lines* lines);
QUARNEL_API int align_cntr_edge_pnts(geom_record* srf, int reproject);
// At the end of a feature's regeneration: under fix 1623 the points of the short-edge neighbours
// noted for this feature (note_align_edge) that still lie in their contours are saved for a
// roll-back ("save_old_crv_pnts"), and the list is emptied in any case; then every surface of the
// feature's edges (collect_feature_srfs) gets its contours' vertices aligned with its singular
// lines (calc_sing_all over its envlp), its contour boxes redone under fix 2079 where something
// moved. In a non-zero run mode every edge of those surfaces is checked once: an edge with
// |C'(0.5)| below the new part eps is reported ("Make_pnts_align: dummy edge id  %d  found.") and
// EDGE_ALIGN_TANGENT_CHECK runs on it. Nothing for a feature without edges. Answers 0.
QUARNEL_API int Make_pnts_align(td_feature_record* feature);

QUARNEL_END_C
