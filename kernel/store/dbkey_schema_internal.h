// The stored form of a part's key table: what the model file keeps of it, and its installation
// into the table a read has filled (dbkey_schema.cpp).
#pragma once
#include <qb/ugc_dd.h>

#include <stdint.h>

struct sld_part;

namespace part_dd {

// What a file keeps of a key table. The records themselves come back under their own ids as
// they are read; the table's kind and lengths are what the records cannot tell: keys handed out
// to records that were not stored (or were deleted) must not be handed out again.
struct dbkey_stored {
    int32_t kind;            // 'H', 'X', 'C'; 0 not set
    int32_t count;           // keys of the main table (the compressed count for kind 'C')
    int32_t sub_count;       // sub-table slots in use
    int32_t sub_lengths[32]; // keys of each sub-table
};

// The field definition of the part's `tab_key_struct`: written from the part being stored, read
// into a scratch place that dbkey_install_stored consumes.
ugc_dd_entry dbkey_dd_field();

// Installs the key table a read left in the scratch place into the part: its kind, and the
// lengths of the main table and of the sub-tables (never shorter than the keys the records read
// took; no longer than `limit` keys). The scratch place is cleared. Without a stored table the
// part keeps the table its records built, of kind 'H'. K_OK, or a failure status.
int dbkey_install_stored(sld_part* part, int64_t limit);

// Frees what a read left in the scratch place (after a failed read).
void dbkey_stored_release();

} // namespace part_dd
