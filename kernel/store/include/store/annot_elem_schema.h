// The model-file schema of annotation elements: how an element is stored (as "annot_elems" of
// the part's full data, and in backups and increments): the embedded header ("AE_Header": item,
// option bits, annotation, application), owner ("AE_Owner") and general information
// ("AE_GenInfo": transform and children), and the reference information of annotations. Files below
// version 1400 store the option bits as one int32, later ones as an int32[1]; a header read from
// any file goes through the old-file conversion of its application type.
#pragma once
#include <stdint.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <quarnel/export.h>

// A reference of an annotation: the database and index of what it refers to, how it is collected
// and searched, option bits and a description.
inline constexpr int32_t AE_REF_DESC_LEN = 81;
struct ae_ref_info {
    int32_t ref_db_idx;
    int32_t ref_idx;
    int32_t coll_type;
    int32_t srch_type;
    int32_t ref_attr;
    char16_t ref_desc[AE_REF_DESC_LEN];
};

// The first file version whose option bits are an array of one word.
inline constexpr int32_t AE_ATTR_ARRAY_VERSION = 1400;
// Growth of a part's stored element array.
inline constexpr int32_t AE_STORED_ELEMS_GROWTH = 10;

QUARNEL_BEGIN_C

// The element record: the three embedded parts in stored order.
ugc_dd_entry* annot_elem_dd_record(void);
// The field "annot_elems" of `record` (the full-data view), when it lists it, becomes a
// growable array of pointers to elements placed at `mem_offset`. Answers the field or null.
ugc_dd_entry* annot_elem_dd_place(ugc_dd_entry* record, int32_t mem_offset);

// The header's adjust: the option bits by the file's version (no file: the current form).
// Answers the entry.
ugc_dd_entry* ae_header_adjust(ugc_dd_entry* header, ugc_file* file);
// The header's after-read: postread_ae_header_struct on the header read. 0.
int ae_header_after_read(void* header, ugc_dd_entry* entry, ugc_file* file);

// The reference information record "ref_info": its option bits take the form of the file's
// version as the header's do.
ugc_dd_entry* annot_ref_info_dd_record(void);
ugc_dd_entry* ref_info_adjust(ugc_dd_entry* record, ugc_file* file);
// After the read of a reference: nothing of it needs converting in any version read so far. 0.
int ref_info_after_read(void* record, ugc_dd_entry* entry, ugc_file* file);

QUARNEL_END_C
