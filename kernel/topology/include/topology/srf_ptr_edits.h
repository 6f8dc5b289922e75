// Edits of the surface pointers that edges and geometry lists hold: handing a loop's edges over
// to another surface, detaching a surface from its neighbours, taking a surface out of a list,
// dropping a contour. Rings are walked from a contour's first edge by the next-edge rule of
// topology/brep_model.h. None of these frees an edge record.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct contour_record;
struct edg_id_entry;
struct edge_record;
struct fid_tab;
struct geom_record;

// The reference copy of a surface for an edge's side comes with the reference geometries of
// edges, bound under this name: void (edge_record*, int side, geom_record* surface).
#define SRF_EDIT_MAKE_REF_GEOM "make_new_ref_geom_wrap"
typedef void (*srf_edit_make_ref_geom_fn)(edge_record* edge, int side, geom_record* srf);

// Asked by release_srf_topology before it gives an edge's side a reference copy: (edge, side of
// the surface, the edge's entry in the id table, the caller's data); non-zero to make the copy.
typedef int (*srf_release_ref_fn)(edge_record* edge, int side, const edg_id_entry* entry,
                                  void* data);

QUARNEL_BEGIN_C

// Walks the contour's ring from its first edge while the edge has `old_srf` on a side; on each
// such edge the reference geometry of that side is released (release_edge_ref_geom) and the side
// takes `new_srf`. Ends at the first edge without `old_srf`, at a null link or back at the first
// edge. A null `new_srf` is reported ("use change_cntr_srf_ptrs_to_null instead") and the
// pointers are still set to null. 0; K_INVALID_INPUT for a null contour or old surface.
QUARNEL_API int change_cntr_srf_ptrs(contour_record* cntr, const geom_record* old_srf,
                                     geom_record* new_srf);
// change_cntr_srf_ptrs on each contour of `srf`, from `srf` to `new_srf`. 0.
QUARNEL_API int change_geom_srf_ptrs(geom_record* srf, geom_record* new_srf);
// change_cntr_srf_ptrs on each contour of `other`, from `old_srf` to `new_srf`. 0.
QUARNEL_API int change_srf_ptrs_in_other(geom_record* other, const geom_record* old_srf,
                                         geom_record* new_srf);
// Every contour of the surface whose first edge is `old_edge` gets `new_edge`. 0 (also for a
// null surface).
QUARNEL_API int replace_cntr_first_edge(geom_record* srf, const edge_record* old_edge,
                                        edge_record* new_edge);

// Walks the contour's ring (as change_cntr_srf_ptrs, by `srf`); on each edge that has a surface on
// its other side, that other side first gets a reference copy of `srf` when `make_ref` is set
// (SRF_EDIT_MAKE_REF_GEOM), then the side of `srf` is set to null. One-sided edges keep `srf`.
// 0; K_INVALID_INPUT for null arguments; K_FAILED (reported) when a reference copy was asked for
// and no maker is bound: the edges are detached all the same, without the copy.
QUARNEL_API int detach_cntr_edges(contour_record* cntr, geom_record* srf, int make_ref);
// detach_cntr_edges(contour, other, make_ref) on each contour of `srf`. Null does nothing. 0, or
// the first failure.
QUARNEL_API int detach_srf_from_cntrs(geom_record* srf, geom_record* other, int make_ref);
// detach_srf_from_cntrs(srf, srf, make_ref).
QUARNEL_API int detach_srf_edges(geom_record* srf, int make_ref);

// Unlinks the record from the list whose head is *head (the head moves on when it is the
// first). 0, or 4 when the record is not in the list (the list unchanged); K_INVALID_INPUT for
// a null head address or record.
QUARNEL_API int remove_geom_from_list_low(geom_record** head, geom_record* srf);
// Sets the record's boundary_type to K_INVISIBLE (-1), then remove_geom_from_list_low.
QUARNEL_API int remove_geom_from_list(geom_record** head, geom_record* srf);
// Takes the contour out of the surface's contour list and frees it; nothing when it is not
// there. 0.
QUARNEL_API int unlink_contour(geom_record* srf, contour_record* cntr);

// Every surface listed in the id table (and registered in the current part) whose next_geom_ptr
// is `srf` gets a null next_geom_ptr. 0; K_INVALID_INPUT for a null table.
QUARNEL_API int unlink_srf_from_idtab_srfs(fid_tab* idtab, const geom_record* srf);
// Every edge listed in the id table whose next_crv_hdr_ptr (either side) is `edge` gets null
// there. 0; K_INVALID_INPUT for a null table.
QUARNEL_API int unlink_edge_from_idtab_edges(fid_tab* idtab, const edge_record* edge);
// Disconnects the surface from the records of the current id table before it is freed: the
// table's surfaces that chain to it let go (unlink_srf_from_idtab_srfs); each of the table's edges
// that has it on a side becomes one-sided when another surface is on its other side (that side
// first gets a reference copy of `srf` when `make_ref` is set and `choose`, when given, agrees;
// then its surface pointer and ring link are cleared), and is released (release_curve_header)
// when `srf` was its only surface, after the table's edges that link to it let go. 0;
// K_INVALID_INPUT for a null surface; K_FAILED (reported, nothing changed) without a current id
// table or part; K_FAILED (reported) when a reference copy was asked for and no maker is bound:
// the edges are made one-sided all the same.
QUARNEL_API int release_srf_topology(geom_record* srf, int make_ref, srf_release_ref_fn choose,
                                     void* data);
// release_srf_topology, then release_geom of the surface when the disconnection was done (its
// status is answered; on K_FAILED without an id table the surface is not freed).
QUARNEL_API int release_srf_w_topology(geom_record* srf, int make_ref, srf_release_ref_fn choose,
                                       void* data);

QUARNEL_END_C
