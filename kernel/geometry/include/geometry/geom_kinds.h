// Small tests on geometry records and history codes that the store asks while it gathers a part's
// geometry for a write: the record kind a surface or edge record's type word gives, whether an
// edge is drawn in a visible contour, and the reference history types that are always kept.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;

// The record kind that geom_to_db_type answers for a type word past the surface types.
inline constexpr int32_t GEOM_KIND_UNKNOWN = -3;

QUARNEL_BEGIN_C

// The record kind of a surface or edge record, told by its type word (the third word: the edge
// type or the surface type code): 33 or less gives 6 (an edge), 34 to 99 gives 5 (a surface),
// anything else GEOM_KIND_UNKNOWN; GEOM_KIND_UNKNOWN for null.
QUARNEL_API int32_t geom_to_db_type(const void* record);

// 1 for the reference history types 212, 2006, 2023, 2033, 2036, 2037 and 2039; else 0.
QUARNEL_API int is_listed_ref_type(int32_t type);

// 1 when the edge lies in a contour of one of its surfaces whose boundary type is not -1
// (hidden); 0 otherwise, for an edge without surfaces and for null. A surface is asked only when
// it is a surface record; its contour rings are walked by the side rule of the edge contours
// (sectools/edge_contour.h), which stops on a broken or cycling ring.
QUARNEL_API int edge_in_visible_cntr(const edge_record* edge);

QUARNEL_END_C
