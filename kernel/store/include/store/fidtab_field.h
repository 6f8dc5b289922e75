// The seven typed fields of a feature's id table behind one set of operations. Field types:
// 1 surface histories, 2 edge histories (a huge array), 3 misc histories, 4 parent ids, 5 pairs
// (8 bytes), 6 records (48 bytes), 7 logical-object histories. The history fields (1, 2, 3, 7)
// hold pointers to stored history records and go through the id-history toolkit
// (store/idhist.h); an element of those is the stored record, whose first word is its id.
//
// A field type outside 1 to 7, a null table or a bad index is reported ("invalid call" under the
// operation's name); the operation then answers none, or K_INVALID_INPUT, and changes nothing.
#pragma once
#include <stdint.h>

#include <store/part.h>

enum fidtab_field_type : int32_t {
    FIDTAB_SURF = 1,
    FIDTAB_EDGE = 2,
    FIDTAB_MISC = 3,
    FIDTAB_PARENT = 4,
    FIDTAB_PAIR = 5,
    FIDTAB_RECORD = 6,
    FIDTAB_LO = 7,
};

// Position of a walk over one field, in storage order.
struct fidtab_field_iter {
    fid_tab* table;
    int32_t type;
    int32_t position;
};

QUARNEL_BEGIN_C

// Creates field `type` of the table empty (growth 10) and, for a plain field, sizes it to
// `count` elements when count > 0; a history field is then restarted. A field that holds elements
// already is reported ("WARNING old data not freed") and released before it is replaced. A bad
// call is reported ("invalid call") and answers K_INVALID_INPUT; else K_OK. A history field is
// never sized: its elements are records, which only their appending creates.
int fidtab_field_alloc(fid_tab* idtab, int32_t type, int32_t count);
// fidtab_field_alloc (idtab, type, 0) only when the field is absent; K_OK when it exists.
int fidtab_field_alloc_if_null(fid_tab* idtab, int32_t type);

// Element i: the stored record for a history field, else the address of the element.
void* fidtab_field_access(fid_tab* idtab, int32_t type, int32_t i);
int32_t fidtab_field_count(const fid_tab* idtab, int32_t type);
int fidtab_field_free(fid_tab* idtab, int32_t type);
// Appends n elements. For a history field `elements` is an array of n pointers to records in the
// stored layout of the kind, each added (copied) by id and keys; else n contiguous elements.
int fidtab_field_append(fid_tab* idtab, int32_t type, int32_t n, const void* elements);
int fidtab_field_resize(fid_tab* idtab, int32_t type, int32_t n);
// Moves the field from source to destination, whose own field is released first; the source's
// field is left empty.
int fidtab_field_assign(fid_tab* source, fid_tab* destination, int32_t type);
// The first element (as fidtab_field_access), null for an empty field; the walk goes on with
// next_fidtab_field.
void* first_fidtab_field(fid_tab* idtab, int32_t type, fidtab_field_iter* iter);
void* next_fidtab_field(fidtab_field_iter* iter);
// Appends the source's elements to the destination's field (created when absent). A history
// field of the destination is replaced by a copy of the source's; copied records of field 6
// get their last word cleared.
int fidtab_field_copy(fid_tab* destination, const fid_tab* source, int32_t type);

QUARNEL_END_C
