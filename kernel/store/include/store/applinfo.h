// The application-info table: per kind of application data kept on a part, whether its removal is
// to be noticed and how its data is released.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

// The kinds of application data with a row of their own.
enum appl_info_type : int32_t {
    APPL_INFO_END = -1,       // ends a table
    APPL_INFO_LO_CREATE = 33, // a feature's logical-object creation data (lo_feat_data)
};

// One row of the table. A table is an array of rows ended by a row of type APPL_INFO_END.
struct applinfotab_item {
    int32_t type;
    int32_t notice;              // non-zero: the removal of such data is noticed
    int32_t third;               // kept for the table's form; no row uses it
    void (*release)(void* data); // releases the data of an entry of this kind
};

QUARNEL_BEGIN_C

// Makes the built-in table the current one; the kernel library initialisation calls it. The
// built-in table has one row: APPL_INFO_LO_CREATE, no notice, released by lo_feat_data_free.
QUARNEL_API void set_default_applinfotab(void);

// The row of the current table for `type`; null, reported ("bad_info_type"), when the type has
// no row or no table is installed yet.
const applinfotab_item* get_applinfotab_item(int32_t type);

QUARNEL_END_C
