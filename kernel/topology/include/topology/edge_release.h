// Release of edge records (curve headers): what a release frees, in which order, and how the key
// table of the part stays consistent.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;

// A reference surface shared with other edges: never freed with one of them.
inline constexpr int32_t REF_GEOM_SHARED = -8;

QUARNEL_BEGIN_C

// Frees a temporary edge's (crv_id < 0) reference surface on the side, unless it is shared
// (boundary_type REF_GEOM_SHARED); the field is cleared in every case. A registered edge's
// reference surfaces belong to the part. Null, or a side other than 0 and 1, does nothing.
void release_edge_ref_geom(edge_record* edge, int side);
// Frees the edge and what it owns: the reference surfaces of both sides (as above), its topology
// reference data, its point array, then the record. The key table is not touched. 0; null does
// nothing.
int free_curve_header(edge_record* edge);
// free_curve_header, then, for an id of 0 or more, the key of the current part is cleared. 0.
QUARNEL_API int release_curve_header(edge_record* edge);
// Releases the edge through the key table of its own part, after checking that the table holds
// this very record under its id: otherwise "crazy pointer" is reported and nothing is freed. 0.
int release_crv_hdr_own_model(edge_record* edge);
// For an edge held in a pointer variable: frees its point array and the record (nothing else of
// it) and clears the holder. A null holder or edge does nothing. 0.
int free_edge_rec(edge_record** holder);

QUARNEL_END_C
