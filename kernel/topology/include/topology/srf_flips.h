// Orientation flips of surfaces and their loops, in place.
//
// A surface's `orient` (+1 or -1) signs its normal; a contour's ring is walked by the next-edge
// rule of topology/brep_model.h, and each edge records per side the direction in which that
// side's ring runs its points (`crv_pnt_dir`). Reversing a ring negates the direction of every
// edge on the surface's side and turns every link of that side round; the ring keeps its first
// edge when it is closed. None of these functions frees a record.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct contour_record;
struct geom_record;

QUARNEL_BEGIN_C

// Reverses the contour's ring of `srf` in place. In ring order from the first edge, each edge's
// side s is 1 when its side-1 surface is `srf`, else 0; crv_pnt_dir[s] is negated and
// next_crv_hdr_ptr[s] set to the edge visited before it. A closed ring closes again with its
// first edge linked to the last edge visited; on an open chain (a null link met) the first
// edge's link becomes null and the last edge visited becomes the contour's first edge. `trv` is
// kept. 0; K_INVALID_INPUT for a null contour or surface (nothing changed).
QUARNEL_API int reverse_contour(contour_record* cntr, const geom_record* srf);

// Negates `orient` and reverses every contour of the surface. 0 (also for null: nothing done).
QUARNEL_API int flip_srf_contours(geom_record* srf);
// flip_srf_contours on each surface of the next_geom_ptr chain. 0.
QUARNEL_API int flip_geom_list_orient(geom_record* first);
// Reverses every contour and negates every contour's `trv`; `orient` is kept. 0.
QUARNEL_API int reverse_srf_cntrs(geom_record* srf);
// Negates `orient` and every contour's `trv`; the edges are not touched. 0.
QUARNEL_API int flip_srf_and_cntrs(geom_record* srf);
// flip_srf_and_cntrs on each non-null surface of the growable pointer array held in *holder
// (nothing for a null holder or array). 0.
QUARNEL_API int flip_geom_array_orient(geom_record** const* holder);
// For every ring edge of every surface of the chain, the direction on the edge's other side
// becomes minus its direction on the surface walked. The rings must be closed (a walk also ends
// at a null link). 0.
QUARNEL_API int flip_geom_list_edge_dirs(geom_record* first);

// boundary_type becomes K_TRIMMED (0) when it is K_REVERSED (5), else K_REVERSED. 0; null does
// nothing.
QUARNEL_API int toggle_reversed(geom_record* srf);
// toggle_reversed, reverse_srf_cntrs, then refresh_srf_outline (contour signs, uv boxes and the
// 3D outline recomputed); a surface now reversed is widened by widen_reversed_srf_envlp. 0;
// K_INVALID_INPUT for null.
QUARNEL_API int toggle_srf_reversed(geom_record* srf);
// Widens a reversed surface's boxes: with L = 10 x the part size, `outline` by L on all six
// sides; `envlp` by L / (u speed) at both u ends and L / (v speed) at both v ends, the speeds
// |Su| and |Sv| at the middle of the envlp (below 1e-9 taken as 1e-9), each margin at most half
// the period in a periodic direction. 0; K_INVALID_INPUT for null.
QUARNEL_API int widen_reversed_srf_envlp(geom_record* srf);

QUARNEL_END_C
