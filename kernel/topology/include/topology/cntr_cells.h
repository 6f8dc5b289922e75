// Links from edges to the contours that hold them, kept in transient cells while a shell
// labelling walks a geometry list, and the collection of a contour's edges for the building of
// intersection loops.
#pragma once
#include <stdint.h>

#include <qb/mem.h>
#include <quarnel/export.h>
#include <topology/brep_model.h>

// The cell an edge's crv_link names while the links are attached: the crv_link it replaced and
// the contour that holds the edge on each side (null where no surface of the list holds it).
struct cntr_cell {
    void* prev_link;
    contour_record* cntr[2];
};

// An edge and the surface on its other side.
struct edge_srf_pair {
    edge_record* edge;
    geom_record* srf;
};

QUARNEL_BEGIN_C

// For every ring edge of the surfaces of the list from `first` on (next_geom_ptr), visited once
// (from its side-0 surface, or from its side-1 surface when side 0 is absent or invisible), a
// cell from a new zone keeps the edge's crv_link and takes its place; then each cell gets the
// contour of each side that holds the edge. The zone (null for an empty list), to be handed to
// detach_cntr_cells.
qb_zone* attach_cntr_cells(geom_record* first);
// Puts back the crv_link values the cells kept (same visiting rule) and frees the zone. 0.
int detach_cntr_cells(geom_record* first, qb_zone* zone);

// For every ring edge of the contour of `srf`: appends the edge to *edges (a growable array of
// edge pointers, made when null) and, when the edge has a surface on the other side, the pair
// (edge, other surface) to *pairs (a growable array of edge_srf_pair, made when null); either
// list may be null. When the edge's crv_link names a pair of per-side marks (two int32_t), the
// other side's mark, when not negative, becomes -2. 0; K_INVALID_INPUT for a null surface or
// contour.
int collect_cntr_edges(const geom_record* srf, const contour_record* cntr, edge_record*** edges,
                       edge_srf_pair** pairs);

QUARNEL_END_C
