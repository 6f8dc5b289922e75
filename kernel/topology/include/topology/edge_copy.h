// Copies of edge records: one record over another keeping the target's identity.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;

// An entry of a copy's fix-up array: the id of the record a copied link pointed to, and the
// address of the copy's slot that the caller points at that record's own copy.
struct edge_link_fixup {
    int32_t id;
    int32_t spare; // 0
    void* slot;    // edge_record** or geom_record**
};

QUARNEL_BEGIN_C

// Copies the source record over the destination, keeping the destination's crv_id, feat_id,
// model_ptr and topol_ref_data; both ref_geom become null. The point array, surfaces and links
// are the source's pointers afterwards (nothing is duplicated). 0; K_INVALID_INPUT for null.
QUARNEL_API int byt_cpy_crv(edge_record* destination, const edge_record* source);

// Copies the source over the target keeping the target's identity, with a point array of the
// target's own. Unless `keep_ref_geoms` is set, the target gets reference surfaces of its own
// ("copy_edge_ref_geoms"). For each link to a neighbouring edge (`link_fixups`) and each surface
// (`srf_fixups`) of the source, a growable array given by its holder receives an entry naming
// the linked record's id and the target's slot. 0; K_INVALID_INPUT for null edges.
int copy_edge_replace(const edge_record* source, edge_record* target, int keep_ref_geoms,
                      edge_link_fixup** link_fixups, edge_link_fixup** srf_fixups);

QUARNEL_END_C
