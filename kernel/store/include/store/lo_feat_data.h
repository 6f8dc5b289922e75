// Logical-object creation data of a feature: the requests a feature's geometry code made for
// logical objects, kept in the part's application data under APPL_INFO_LO_CREATE.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

// One creation request.
struct lo_create_rec {
    int32_t kind;    // 2 a replacement, 5 a removal; other values ask for an object
    int32_t request; // with type2, selects the request row; -1 when none
    int32_t state;   // bit 0x1 once applied
    int32_t type1;   // element kind of ids1: 5 surface ids, 6 edge ids, -1 none
    int32_t* ids1;   // growable array: the elements to be replaced
    int32_t type2;   // element kind of ids2
    int32_t* ids2;   // growable array: the new or requested elements
};

// A feature's creation data: the feature id and a growable array of owned record pointers.
struct lo_feat_data {
    int32_t feat_id;
    lo_create_rec** recs;
};

QUARNEL_BEGIN_C

// Releases the records, their arrays and the data itself. K_FAILED for null.
int lo_feat_data_free(lo_feat_data* data);

QUARNEL_END_C
