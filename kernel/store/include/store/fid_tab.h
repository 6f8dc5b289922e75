// Allocation and release of feature id tables (`fid_tab`, store/part.h).
//
// A new id table holds, ready for the records its feature will create: the surface, edge and
// logical-object history tables, the parent-id array, the pair and record arrays, and the dates
// record with both dates set to the kernel's date stamp, and the fix bits of the release level in
// force. The miscellaneous history table is made
// on the first miscellaneous record. Every history table owns the history records it points at.
#pragma once
#include <stdint.h>

#include <store/part.h>
#include <store/part_subrecords.h>


// The kernel's date stamp, written into both dates of a new id table.
inline constexpr int32_t FEAT_DATE_STAMP = 271005;

// Element sizes of the id-table fields that are not history tables.
inline constexpr int32_t FID_PAIR_SIZE = 8;    // field 5
inline constexpr int32_t FID_RECORD_SIZE = 48; // field 6

QUARNEL_BEGIN_C

// A new, initialised id table. With `new_flag` clear and a slot that holds a table, that table's
// contents are released and the block is reused; otherwise a fresh block is taken. The table is
// stored in the slot when a slot is given. Answers the table.
fid_tab* alloc_fid_tab(fid_tab** slot, int new_flag);

// Releases everything the table holds (history tables with their records, the parent-id, pair and
// record arrays, fix-bit words, dates, component history) and then the table; null is allowed.
// When the table is the current id context's, the context becomes KEY_NONE first, so that no
// later read goes through a freed table.
void free_fid_tab(fid_tab* idtab);

QUARNEL_END_C
