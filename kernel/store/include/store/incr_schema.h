// The model-file schema of a feature's topology increment ("forward_incr", the record of the
// feature's `topology_increment`), of its member records and new-object table, of the geometry
// backup ("backup_geom") and of the geometry work list, with the callbacks bound to them.
//
// Before a write the pointers of an increment become the ids of the records they name, after the
// write they are pointers again (the store's pointer translation); on read the ids stay until the
// part-level after-read resolves the whole increment. The member callbacks repair what old files
// stored differently: a 0 in an edge's id pair, shared surface primitives, the section entities
// of entity-restore elements, the old new-object forms.
//
// The tables are process-wide static data; setup_incr_schema gives them the definitions that
// come from other families (surface records, section entities, annotation elements) and places
// the increment on the feature record. Nothing here allocates except the callbacks, which work on
// the records they are handed.
#pragma once
#include <stdint.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;
struct sec_entity;
struct topo_increment;
struct incr_newobj;

// File versions at which the increment's stored form changed.
enum incr_schema_version : int32_t {
    INCR_VERS_OLD_MERGED_LAST = 716,    // up to here merged surfaces are in their old form
    INCR_VERS_SHEETM_SCRATCH_END = 571, // below this, sheet-metal pairs come through scratch
    INCR_VERS_OLD_ANNOT_LAST = 1314,    // up to here annotation elements are in their old form
    INCR_VERS_ENT_POSTREAD_FIRST = 917, // from here entity-restore lists are post-read
    INCR_RVERS_OLD_FORM_LAST = 1161,    // retrieval versions this product wrote without the
                                        // feature parents and the previous contour
};

// Section-entity codes the entity lists of features treat apart.
enum feat_ents_codes : int32_t {
    FEAT_ENTS_COMPOSITE = 41,
    FEAT_ENTS_TYPE52 = 52,
};

QUARNEL_BEGIN_C

// ---- Set-up -----------------------------------------------------------------------------------

// Gives the increment's fields that come from other families their definitions (the surface
// primitives, the surface, edge and quilt records of the backup, the section-entity pointer
// record, the object data of logical objects, annotation elements) and places the increment as
// the feature record's "topology_increment". setup_model_schema calls it; harmless to run again.
QUARNEL_API void setup_incr_schema(void);

// The record entries: "forward_incr" (the increment), "backup_geom" (the geometry backup),
// "work_list" (the geometry work list), "newobj_table" (the field), "ref_info"; and by their
// stored names the increment's member fields ("orient" ... "SpecTopolRefs"). Null otherwise.
QUARNEL_API ugc_dd_entry* incr_dd_find_record(const char* name);

// The field lists published for the undo deltas' size estimate: the increment's members, the
// work list's and the backup record's, with their number of entries in *count (may be null).
QUARNEL_API ugc_dd_entry* incr_fields(int32_t* count);
QUARNEL_API ugc_dd_entry* work_list_fields(int32_t* count);
QUARNEL_API ugc_dd_entry* backup_geom_fields(int32_t* count);

// The sheet-metal data of old files: read into this growable array of incr_sheetm_info, which
// the increment's after-read hands to the new-object table.
QUARNEL_API void** incr_dd_sheetm_scratch(void);

// ---- The increment ----------------------------------------------------------------------------
// Record callbacks (increment, its entry, the file). A null increment changes nothing; 0 unless
// said otherwise.

// Before the write: the increment's pointers (its members' references and its first surface,
// quilt and logical object) become ids through the current part's key table; the sheet-metal
// scratch is cleared.
QUARNEL_API int incr_before_write(void* increment, ugc_dd_entry* entry, ugc_file* file);
// After the write: the ids become pointers again.
QUARNEL_API int incr_after_write(void* increment, ugc_dd_entry* entry, ugc_file* file);
// After the read: the new-object table's old forms are converted by the file's version, the
// sheet-metal pairs of old files are taken from scratch, then the increment is checked. Answers
// the check's status when it fails.
QUARNEL_API int incr_after_read(void* increment, ugc_dd_entry* entry, ugc_file* file);
// Per file: the time stamp's record, the sheet-metal scratch, the feature parents present or
// absent by the file.
QUARNEL_API ugc_dd_entry* incr_adjust(ugc_dd_entry* record, ugc_file* file);

// The new-object alternative for an element of the table by its `type`; null for a type without
// one (or a null element).
QUARNEL_API ugc_dd_entry* newobj_select(ugc_dd_entry* choice, void* element);
// The surface primitive alternative of an srf_prim element, by geom_type and geom_type2.
QUARNEL_API ugc_dd_entry* incr_prim_select(ugc_dd_entry* choice, void* element);
QUARNEL_API ugc_dd_entry* incr_prim2_select(ugc_dd_entry* choice, void* element);

// Member callbacks (element, entry, file).
// next_crv, crv_geom, ref_geom after read: a 0 in either word of the stored id pairs becomes -1.
QUARNEL_API int incr_next_crv_after_read(void* element, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int incr_crv_geom_after_read(void* element, ugc_dd_entry* entry, ugc_file* file);
// srf_prim after read: both primitives are relinked to the surfaces they share with.
QUARNEL_API int incr_srf_prim_after_read(void* element, ugc_dd_entry* entry, ugc_file* file);
// ent_restore: both entity lists prepared for the write, put back after it, and post-read.
QUARNEL_API int incr_ent_restore_before_write(void* element, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int incr_ent_restore_after_write(void* element, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int incr_ent_restore_after_read(void* element, ugc_dd_entry* entry, ugc_file* file);
// contours: the previous contour of removed descriptions by the file.
QUARNEL_API ugc_dd_entry* incr_contours_adjust(ugc_dd_entry* record, ugc_file* file);
// ent_restore: the section-entity pointer records. lo_restore: the object-data arrays.
QUARNEL_API ugc_dd_entry* incr_ent_restore_adjust(ugc_dd_entry* record, ugc_file* file);
QUARNEL_API ugc_dd_entry* incr_lo_restore_adjust(ugc_dd_entry* record, ugc_file* file);

// ---- Entity lists of features -----------------------------------------------------------------

// Before a feature's entity list (or an entity-restore list) is written: each composite curve's
// components whose owned flag is set (every component when `all` is set) are linked into the
// list right after the composite, so that they are written as entities of their own; each
// component slot's first word becomes the component's id; entities of code 52 are prepared.
// K_OK; K_INVALID_INPUT for a null list address.
QUARNEL_API int feat_ents_prewrite(sec_entity** list, int32_t all);

// After the write and after the read: each composite's slots get their components back (by id
// through the part's key table, or through the entity code when `restore` is set or the
// feature asks for the old component handling), the components linked in by the prewrite leave
// the list again, and a composite left with a null component or with none is emptied and
// removed (reported under "postwrite_feat_ents"). K_OK; K_INVALID_INPUT for a null part or list
// address.
QUARNEL_API int postwrite_feat_ents(sld_part* part, sec_entity** list, td_feature_record* feature,
                                    int32_t restore);

QUARNEL_END_C
