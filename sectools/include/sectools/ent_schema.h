// The model-file schema of section entities: the record entries through which the base library's
// model-file engine writes and reads every entity kind, the generic "entity" list field that any
// stored list of entities uses, the shared display (`gen_info`) and text-format (`format_info`)
// sub-records, and the callbacks that adapt the entries to a file's version and convert data
// read from older files.
//
// Field conditions (UGC_K_CONDITIONAL) are decided by the entry's select callback, called with
// (field entry, containing record): a non-null answer writes the field.
#pragma once
#include <stdint.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>

struct sec_entity;

// File versions at which stored entity data changed.
enum sec_schema_version : int32_t {
    SEC_VERS_FLIP_DEFAULT_1 = 630,      // from here `flip` defaults to 1 and is stored when -1
    SEC_VERS_SPLINE_PLAIN_POINTS = 29,  // solid-retrieval version: plain point arrays from here
    SEC_VERS_FAST_EVAL_LAST_OLD = 1161, // solid-retrieval version: last without max_deg_fast_eval
    SEC_VERS_GI_NEG_FONT = 239,         // gen_info: below, negative font and colour become 0
    SEC_VERS_GI_DISP_MODE = 515,        // gen_info: below, the display mode is derived
    SEC_VERS_GI_ATTRIBUTES = 890,       // gen_info: below, attributes outside 0..128 are dropped
    SEC_VERS_GI_NEG_WIDTH_LAST = 960,   // gen_info: up to here a negative width becomes 0
    SEC_VERS_GI_OLD_DISP_LAST = 1405,   // gen_info: up to here the outside display mode applies
    SEC_VERS_TX_ATTR_LAST = 889,        // text: up to here bit 0x1000000 is set
    SEC_VERS_TX_DOUBLED_CHARS = 880,    // text: below, doubled special characters are removed
    SEC_VERS_TX_PLACES = 509,           // text: below, places_denom becomes -1
    SEC_VERS_TX_OLD_FIRST = 250,        // text: from here ...
    SEC_VERS_TX_OLD_LAST = 420,         // ... to here bit 0x1000 is set
    SEC_VERS_TX_SYMBOL_AUX_LAST = 908,  // text: up to here symbol texts lose their aux_id
};

// Number of entity record entries in the table.
inline constexpr int32_t SEC_DD_RECORD_COUNT = 34;

extern "C" {

// The table of the 34 entity record entries, in their fixed order ("(line)" first); its length
// goes to `count` when given. The entries are process-wide and set up once.
ugc_dd_entry* sec_dd_record_table(int32_t* count);

// The entity record entry stored under `name` ("(arc)" ...), or null.
ugc_dd_entry* sec_dd_find_record(const char* name);

// The generic entity list field (a chained list of entities, each through the record entry of
// its type code) and its single-entity form, for other schemas to place with
// ugc_replace_entry. Their names are "entity" and "entity_ptr"; the single form selects through
// entity_field_fcn.
const ugc_dd_entry* sec_dd_entity_list(void);
const ugc_dd_entry* sec_dd_entity_ptr(void);

// The selector of the entity list: the record entry for the low byte of the record's type word;
// an entity type without a record is reported ("unknown entity type %d") and answers null.
ugc_dd_entry* entity_fcn(ugc_dd_entry* choice, void* record);
// The selector of one entity held in a field (`field`) of `record`: the record entry of the
// entity the field points to; null for an empty field, and as entity_fcn for the entity.
ugc_dd_entry* entity_field_fcn(ugc_dd_entry* field, void* record);

// Sets the entity tables up (once; later calls change nothing): the read step of the host's
// "post_curve_layers" on every record without one, the host's dimension and wire records and
// the frame record by name, and the full object-block record of the embedded object. Call after
// the host and the start-up have bound their names.
void setup_entity_dictionary(void);

// The shared sub-records and text records, for other schemas to include.
ugc_dd_entry* ddf_gen_info(void);
ugc_dd_entry* ddf_format_info(void);
ugc_dd_entry* ddf_layo_text_(void);
ugc_dd_entry* ddf_text(void);
ugc_dd_entry* ddf_text_(void);
ugc_dd_entry* ddf_text_better_defaults_(void);

// The adjust of `gen_info`: with the file's old layer form `layers` is read into one integer
// kept outside the record (see sec_dd_old_layer_value); otherwise it is not stored. The engine
// tells the form (`old_layers` non-zero); the adjust itself only applies it.
ugc_dd_entry* ddi_old_layers(ugc_dd_entry* entry, ugc_file* file, int old_layers);

// The outside variable that receives the layer of the old `gen_info` form (-1 when none).
int32_t* sec_dd_old_layer_value(void);

// Read conversions of a display sub-record (record: sec_ent_gen_info) for the file's version.
int postread_gen_info(void* gen_info, ugc_dd_entry* entry, ugc_file* file);

// Writing one text alone: its list link is saved and cleared before, restored after.
int prewrite_text_(void* text, ugc_dd_entry* entry, ugc_file* file);
int postwrite_text_(void* text, ugc_dd_entry* entry, ugc_file* file);
// Read conversions of a text (record: sec_text) for the file's version; 0.
int postread_text_(void* text, ugc_dd_entry* entry, ugc_file* file);

// The tangents of "(spline)" and "(spline2ndDer)" (record: sec_spline, sec_spline2nd): before a
// write, a spline whose inner tangents follow from its points (spline_tangents_recomputable)
// stores only its end tangents, through the outside pair "end_tangts", and a periodic one none;
// otherwise every tangent. The second-derivative spline also stores its end second derivatives
// ("end_2ndder") and which it has ("curvt_cond": 1 start, 2 end) unless it is periodic. After the
// write the default form is back (tangents skipped, end tangents written). After a read without
// tangents, they are computed from the points, parameters and stored end tangents. All answer 0.
int spline_prewrite(void* spline, ugc_dd_entry* entry, ugc_file* file);
int spline_postwrite(void* spline, ugc_dd_entry* entry, ugc_file* file);
int spline_postread(void* spline, ugc_dd_entry* entry, ugc_file* file);
int spline2nd_prewrite(void* spline, ugc_dd_entry* entry, ugc_file* file);
int spline2nd_postread(void* spline, ugc_dd_entry* entry, ugc_file* file);

// The switch under which a text writes its `part_id`; answers `on`.
int set_write_text_part_id(int on);

// The text type without bit 0x400 and without the bits above 0x1FFFF.
int32_t gen_text_type(int32_t type);

} // extern "C"
