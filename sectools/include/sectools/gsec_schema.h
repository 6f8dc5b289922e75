// The model-file schema of sections: the record descriptors through which the model-file engine
// writes and reads a feature's sections (`Gsection` with its sketch and 3D part), and the
// callbacks that adapt records written by older releases.
//
// The host reaches the descriptor through the registry name "void_ddf_gsection": a feature's
// `gsec_ptr` is a growable array of section records stored by it.
#pragma once
#include <stdint.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <quarnel/export.h>
#include <sectools/gsection.h>

// File versions at which stored section data changed.
enum gsec_schema_version : int32_t {
    GSEC_VERS_SPLINE_POINT_RECORDS_LAST = 30, // point arrays as records of three doubles
    GSEC_VERS_DIM_SYMBOLS = 386,      // below: relation symbols "d<digit>" become "sd<digit>"
    GSEC_VERS_BAK_RELATIONS = 456,    // below: bak_relations are copies of the relations
    GSEC_VERS_KNOWN_ENT_LAST = 550,   // up to here known_ent_info becomes (0, -1)
    GSEC_VERS_OLD_SPLINES = 700,      // below: splines kept as point ranges
    GSEC_VERS_INF_ATTR_FIRST = 701,   // from here ...
    GSEC_VERS_DIM_REFS_LAST = 706,    // dimensions: up to here two old references
    GSEC_VERS_INF_ATTR_LAST = 727,    // ... to here the gen_info bits 0x18 are toggled
    GSEC_VERS_KNOWN_ATTR_LAST = 785,  // from 551 to here attr bit 0x1 becomes 0x18
    GSEC_VERS_SKAMP16 = 976,          // below: assumptions of type 16 become type 0
    GSEC_VERS_ASSERTIONS = 1055,      // below: old assertion assumptions are converted
    GSEC_VERS_TEXT_WIDTH_LAST = 1114, // up to here the sketched texts' width steps run
    GSEC_VERS_CONSTR_FONT = 1350,     // below: construction segments of font 4 get font 0
};

// Longest relation line; lines beyond are cut into continued pieces.
inline constexpr int32_t GSEC_REL_LINE_MAX = 80;
// Smallest buffer (bytes) of a copied relation text.
inline constexpr int32_t GSEC_BAK_RELATION_BYTES = 162;

QUARNEL_BEGIN_C

// Binds the section descriptor getter under "void_ddf_gsection" unless something is bound there;
// the registry's answer (non-zero when bound).
QUARNEL_API int bind_sectools_exp_functions(void);
// The section descriptor: a growable array (step 1) of `Gsection` records.
QUARNEL_API void* void_ddf_gsection(void);
// The descriptor of one section record held in place (for releases and single reads).
QUARNEL_API ugc_dd_entry* gsec_dd_record(void);

// Releases what a section owns (its sketch, 3D part, tables, texts), not the record itself.
QUARNEL_API void release_gsec_contents(Gsection* gsec);
// Releases every section of a growable array of sections and the array; clears the holder.
QUARNEL_API void release_gsec_array(Gsection** array);

// Record callbacks (record, entry, file) -> 0.
QUARNEL_API int prewrite_gsection(void* gsec, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int postwrite_gsection(void* gsec, ugc_dd_entry* entry, ugc_file* file);
// The section's read conversions in order; 26 when an aligned dimension could not become an
// assumption, else 0. The section descriptors run it so that such a dimension does not stop the
// read: it has been reported, and the engine is answered 0.
QUARNEL_API int postread_gsection(void* gsec, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int postread_gsec2d(void* sketch, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int postread_segtab(void* segment, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int post_segtab_layers(void* gen_info, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int postread_nsket_info(void* info, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int postread_dim_tab(void* dim, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int postread_chain_info(void* chain, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int postread_ref_plane(void* plane, ugc_dd_entry* entry, ugc_file* file);

// Section dimensions: the descriptor of a list of "(dimen)" records chained through `entity`
// (the place is the address of the first dimension's pointer). The host's displayed dimension
// is stored by the record bound under "ddf_disp_dim" (a function answering its descriptor) when
// one is bound; otherwise `disp_dim_ptr` is not stored.
QUARNEL_API ugc_dd_entry* ddf_sec_dimen(void);
// Section loops: the descriptor of a pointer to a `sechdr` (the place is the pointer's address).
QUARNEL_API ugc_dd_entry* ddf_sechdr(void);

// A new dimension: id -1, an empty reference array, its data block (is_original 1,
// places_denom -1). 0; GSEC_ST_BAD_SIZE for a null `out`.
QUARNEL_API int alloc_sec_dim_rec(sec_dim_rec** out);
// Releases a chain of dimensions with what they own; clears the holder.
QUARNEL_API void release_sec_dim_recs(sec_dim_rec** first);
// A new loop header (sect_id -1) and a new loop (count -1, direction +1, open -1, no added
// entities); 0; GSEC_ST_BAD_SIZE for a null `out`.
QUARNEL_API int alloc_sechdr(sechdr** out);
QUARNEL_API int alloc_loop_list(loop_list** out);
// Releases a loop header, its loops and their entities; clears the holder.
QUARNEL_API void release_sechdr(sechdr** hdr);

// Read conversions of a dimension (files up to version 706: the two old references become the
// first two of `dim_ref`; a dimension without its data block gets one with `bck_value` =
// `value`), of a loop (the entities' back links and the last-entity pointer are rebuilt from the
// list) and of a stroke descriptor (the stroke chain is checked). Each answers 0.
QUARNEL_API int postread_sec_dimen(void* dim, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int postread_loop_list(void* loop, ugc_dd_entry* entry, ugc_file* file);
QUARNEL_API int postread_stroke_descriptor(void* stroke, ugc_dd_entry* entry, ugc_file* file);

// Checks the dimensions of a section: every one with ext_id -1 is reported ("invalid ext_id %d
// in dimtab[%d]"), a section without a sketch too ("gsec2d_ptr is NULL"). The number of faults.
QUARNEL_API int check_gsec_dimtab(const Gsection* gsec);

// Cuts every relation text of the array held in `*texts` longer than 80 characters into pieces
// (see the schema's line splitting); 0.
QUARNEL_API int gsec_split_relation_lines(char16_t*** texts);
// Puts "s" before every dimension symbol "d<digit>" of `text` that starts the text or follows a
// character that is neither a letter, a digit nor "_". A new text (getmem) or null when nothing
// changes.
QUARNEL_API char16_t* gsec_rename_dim_symbols(const char16_t* text);

QUARNEL_END_C
