// The model-file schema of the records at the top of a part: the part record ("Solid" and its
// ten section views), the feature record ("feature_record"), the feature id table ("Fid_tab"),
// the records they point at, and the two unit records served by name ("unit_def", "unit_ptr").
//
// The tables list each record's fields in stored order, by name only; setup_model_schema gives
// the fields their definitions and memory places, and the adjusts patch them for each file
// before it is written or read. A field that nothing defines keeps kind word 0 and stores
// nothing. Where a record belongs to the host or an optional module (hooks ddf_*, *_bind),
// the bound record or routine takes the place of the library's own.
//
// The kernel library initialisation calls, once the section entity dictionary is set up:
//   part_dd_set_entity_records(sec_dd_entity_list(), sec_dd_entity_ptr());
//   setup_model_schema();
// Store and retrieval call setup_model_schema again before each file.
//
// The tables are process-wide; nothing here allocates.
#pragma once
#include <stdint.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <quarnel/export.h>

// File versions at which the stored form of these records changed.
enum part_schema_version : int32_t {
    PART_VERS_ENTITY_PTR_OLD_LAST = 61,      // up to here the older entity pointer record
    PART_VERS_PAR_IDS_COUNTED_LAST = 20,     // below 21 parent ids are counted by par_size ...
    PART_VERS_PAR_IDS_COUNTED_ONLY = 25,     // ... and so they are in files of this version
    PART_VERS_FEAT_ATTR_SINGLE_LAST = 451,   // up to here a feature type's attributes are one word
    PART_VERS_ATTR_4_LAST = 1161,            // written attribute words: 4 up to here,
    PART_VERS_ATTR_5_LAST = 1300,            // 5 up to here,
    PART_VERS_ATTR_6_LAST = 1399,            // 6 up to here, then 7
    PART_VERS_MISC_CHOICE_SINGLE_LAST = 950, // up to here misc_choice is one word
    PART_VERS_MATERIAL_OLD_LAST = 1161,      // up to here this product stored no material data
    PART_VERS_KEY_SCRATCH_FIRST = 822,       // from here the old key table goes to a scratch place
};

// Bits of the section table of "Solid".
enum part_section_bit : int32_t {
    SLD_SEC_BASIC_DATA = 0x1,
    SLD_SEC_BASIC_TEXT = 0x2,
    SLD_SEC_GEOM_DEPEND = 0x4,
    SLD_SEC_LARGE_TEXT = 0x20,
    SLD_SEC_VIS_GEOM = 0x80,
    SLD_SEC_NONVIS_GEOM = 0x100,
    SLD_SEC_ENTITIES = 0x200,
    SLD_SEC_FEATURES = 0x400,
    SLD_SEC_FULL_DATA = 0x800,
    SLD_SEC_NEUT_PART = 0x1000,
    SLD_SEC_NEUT_ASSEM = 0x2000,
};

inline constexpr int32_t SLD_SECTION_ROWS = 11;
// The value of the feature record entry's fifth further word.
inline constexpr int32_t FEATURE_RECORD_WORD5 = 1;
// Feature data choices (`dat_ptr_select`).
inline constexpr int32_t FEAT_DAT_COMPONENT = 123;
inline constexpr int32_t FEAT_DAT_INTERFACE = 342;

// Scratch places of an id table's old forms and external fields while one file is read; the
// id table's after-read turns them into the current form.
struct fid_tab_read_scratch {
    int32_t par_size;
    int32_t cr_flags;
    int32_t more_cr_flags[10];
    void* srf_id_arr;
    void* srf_id_tab;
    void* edg_id_arr;
    void* edg_id_tab;
    void* misc_id_tab;
    void* lo_id_tab;
};

QUARNEL_BEGIN_C

// ---- Set-up ---------------------------------------------------------------------------------

// The whole set-up: basic data, geometry pointers, feature list, full data, units and mass
// properties on their views and again on "Solid"; the old key table; the feature record and its
// placement hook; the id table; the section table (rows 1 to 10 their views, row 11 the record
// bound under "ddf_largetext_bind"). Harmless to run again. Answers row 11's record, null when
// nothing is bound.
QUARNEL_API ugc_dd_entry* setup_model_schema(void);

// The basic data entries: on "Sld_BasicData" (selector 0) or "Solid" (selector 1); the
// key-table placement, the accuracy, outline, attribute and revision entries, the layer-count
// entries and last "insert_layer_id". Another selector is reported and changes nothing.
QUARNEL_API void setup_basic_data_entries(int32_t selector);

// The full-data entries of a record (the full-data view or "Solid"): merged_srfs, faceted_rep,
// ipar_dim_tab, ref_part_table, where the record lists them.
QUARNEL_API void init_fulldata_geom_ddt(ugc_dd_entry* record);

// The section-entity records the feature record's entity fields take: the chained entity list
// and the single entity pointer. Until given, those fields stay without a definition.
QUARNEL_API void part_dd_set_entity_records(const ugc_dd_entry* entity_list,
                                            const ugc_dd_entry* entity_ptr);

// ---- The records ----------------------------------------------------------------------------

// "Solid" with its section table and long-term version increments.
QUARNEL_API ugc_top_entry* part_dd_solid(void);

// A record entry by its stored name: "Solid", the views "Sld_BasicData" ... "Sld_NeutAssem",
// "feature_record", "Fid_tab", "unit_def", "unit_ptr"; null for any other name (or null).
QUARNEL_API ugc_dd_entry* part_dd_find_record(const char* name);

// The id table's scratch places (see fid_tab_read_scratch).
fid_tab_read_scratch* part_dd_fid_tab_scratch(void);

// ---- Per-file adjusts (record entry, file) -> null ------------------------------------------
// A null record changes nothing; a null file adapts to the current form.

// "Solid": old quilt list, model-type default, feature-list fields, then the full-data adjust.
QUARNEL_API ugc_dd_entry* solid_adjust(ugc_dd_entry* record, ugc_file* file);
// "Sld_BasicData": the model-type default.
ugc_dd_entry* sld_basic_data_adjust(ugc_dd_entry* record, ugc_file* file);
// "Sld_BasicText": material and mass fields absent for old files of this product.
ugc_dd_entry* sld_basic_text_adjust(ugc_dd_entry* record, ugc_file* file);
// "Sld_Entities": the entities of every feature, read into a scratch array.
ugc_dd_entry* sld_entities_adjust(ugc_dd_entry* record, ugc_file* file);
// "Sld_Features": the feature-list fields.
ugc_dd_entry* sld_features_adjust(ugc_dd_entry* record, ugc_file* file);
// "Sld_NeutPart", "Sld_NeutAssem": the neutral-file records bound by name.
ugc_dd_entry* sld_neut_part_adjust(ugc_dd_entry* record, ugc_file* file);
ugc_dd_entry* sld_neut_assem_adjust(ugc_dd_entry* record, ugc_file* file);
// The full-data adjust: merged_srfs and cri_shift_layout_arr absent, ref_part_table the
// chained referenced-part records held in a growable array.
QUARNEL_API ugc_dd_entry* ddi_gmodel_fulldata(ugc_dd_entry* record, ugc_file* file);
// The footer: its feature list and layers as the part's.
ugc_dd_entry* footer_adjust(ugc_dd_entry* record, ugc_file* file);
// "feature_record": entities, next feature, id table, section, host placement entries, feature
// data; the parent and dependent-dimension arrays external.
QUARNEL_API ugc_dd_entry* feature_record_adjust(ugc_dd_entry* record, ugc_file* file);
// The feature type block: the attribute words by version and the choice record.
ugc_dd_entry* feat_type_adjust(ugc_dd_entry* record, ugc_file* file);
// The choice record: misc_choice by version.
ugc_dd_entry* param_choice_adjust(ugc_dd_entry* record, ugc_file* file);
// "Fid_tab": the parent ids by version; the old forms and external fields their scratch places.
QUARNEL_API ugc_dd_entry* fid_tab_adjust(ugc_dd_entry* record, ugc_file* file);

// The feature data alternative that the data record holds (its first word): 123 component
// data, 342 interface data, null otherwise.
ugc_dd_entry* dat_ptr_select(ugc_dd_entry* choice, void* record);

QUARNEL_END_C
