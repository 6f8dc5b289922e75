// The application-info table: per kind of application data kept on a part, whether its removal is
// to be noticed and how its data is released.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;

// The kinds of application data with a row of their own.
enum appl_info_type : int32_t {
    APPL_INFO_END = -1,       // ends a table
    APPL_INFO_LO_CREATE = 33, // a feature's logical-object creation data (lo_feat_data)
};

// The application-info items of a part (sld_part::appl_info_arr, a growable array of growth 2).
struct sld_appl_info {
    int32_t value;
    int32_t type; // a row of the table, or -1
    void* data;
};

enum appl_info_constants : int32_t {
    APPL_INFO_ANY = -1,     // in a search: any value, any type
    APPL_INFO_GROWTH = 2,   // growth of a part's item array
    APPL_INFO_TYPE_55 = 55, // the type announced with its own event
    APPL_INFO_EVENT = 5067, // "MTrackNotifyBasic" event of a new item
    APPL_INFO_EVENT_TYPE_55 = 9100,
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

// Appends the item (value, type, data) to the part's items, creating the array when needed. When
// the type is not -1 and its row asks for notice, the host hears "MTrackNotifyBasic" (event 9100
// for type 55, else 5067). A type without a row is kept all the same. K_OK, or K_INVALID_INPUT
// for a null part.
int add_sld_appl_info_item(sld_part* part, int32_t value, int32_t type, void* data);

// Appends to the growable array `*out` (created when null) a pointer to every item of the part
// whose value and type match (-1 matches any) and, when `data` is given, whose data is `data`.
// Answers the number of matches; 0 for a null part or no output.
int32_t find_sld_appl_info_items(sld_part* part, int32_t value, int32_t type, const void* data,
                                 sld_appl_info*** out);

// Removes the first item of (value, type); more than one is reported ("Multiple entries
// found."). The item's data stays its owner's. K_OK, K_NOT_FOUND when none matches,
// K_INVALID_INPUT for a null part.
int del_sld_appl_info_item(sld_part* part, int32_t value, int32_t type);

// Releases the part's items with the array: each item's data through its row's release, when its
// type has a row with one. The part's model release calls it.
void release_sld_appl_info(sld_part* part);

QUARNEL_END_C
