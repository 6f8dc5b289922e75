// Copies of a feature's id table with what it owns, and the highest id a table uses.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct fid_tab;
struct comp_hist_entry;
struct cvt_feat_data;
struct sld_part;
struct td_feature_record;

QUARNEL_BEGIN_C

// Copies `source` into the table at `*destination`: with `new_flag` a fresh table is allocated,
// else the one in the slot is reinitialised in place (a fresh one when the slot is empty). The
// fields are copied in the order 1, 2, 3, 7, 4, 5, 6, then the fix bits, the conversion data,
// the dates and the component history; the slot receives the table. A table copied onto itself
// stays as it is. K_OK; K_INVALID_INPUT, reported, for no source or no slot.
int copy_fid_tab(const fid_tab* source, fid_tab** destination, int new_flag);
// copy_fid_tab with a fresh table.
int copy_fid_tab_new(const fid_tab* source, fid_tab** destination);

// Frees the destination's dates and gives it a copy of the source's (none when the source has
// none). Both sharing one block is reported ("target has same ptr, so source ptr about to be
// freed!") and nothing is copied. K_OK; K_INVALID_INPUT for a missing table or a shared block.
int copy_feat_dates(const fid_tab* source, fid_tab* destination);
// The same for the component history: the outer array and each entry's inner array.
int copy_compcrv_hist(const fid_tab* source, fid_tab* destination);

// Releases the destination's conversion data and gives it a copy of the source's, with its own
// copy of the values (none when the source has none). Both sharing one block is reported as for
// the dates and nothing is copied. K_OK; K_INVALID_INPUT for a missing table or a shared block.
int copy_cvt_feat_dat(const fid_tab* source, fid_tab* destination);
// Frees the conversion data with its values; the slot is cleared.
void free_cvt_feat_dat(cvt_feat_data** slot);

// Frees every inner array of the component history and the outer array; the slot is cleared.
void free_comp_hist(comp_hist_entry** holder);

// The largest of `*max` and the ids of the last elements of the history fields 1, 2, 3 and 7
// (each kept in id order); with `all` clear, sub-table keys are passed over. Stores and answers
// it; an empty or null table leaves the maximum as it was.
int32_t max_id_in_idtab(const fid_tab* idtab, int all, int32_t* max);

// For a part or assembly: when the feature's highest id (sub-table keys included) is a sub-table
// key whose index is not below its sub-table's count, that sub-table grows to index + 1. K_OK;
// K_INVALID_INPUT without part or feature.
int grow_key_subtable_for_feat(sld_part* part, const td_feature_record* feature);

QUARNEL_END_C
