// The entity kinds that own more than points and numbers: texts and sketched texts, UV-curves,
// cosmetic entities, trains, rigid groups, curve sets, polygons and images, and the replacement
// of a full-turn arc by a circle.
//
// Ownership: a text owns its stroke list and its bounding-box list; a sketched text owns its
// text entity and its font name; a UV-curve owns its crv2d; a cosmetic entity owns its text
// entity, its display-list cell with the list in it, and its plane; a train owns every
// component; a curve set owns its members from first_ent to last_ent; an image owns its image
// record. Copies duplicate exactly that.
//
// Statuses: K_OK; K_FAILED (26) null input; K_NOT_IMPLEMENTED (13) a kind without a record
// size (polygons, images, trains and rigid groups have none in the type table); K_NOT_FOUND (4)
// no outline.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// Cosmetic owner types with data of their own.
enum sec_cosm_owner : int32_t {
    SEC_COSM_OWNER_NONE = -1,
    SEC_COSM_OWNER_TEXT = 1,  // its text entity is copied with it
    SEC_COSM_OWNER_PLANE = 3, // it carries a plane
};

QUARNEL_BEGIN_C

// ---- Text (6) -------------------------------------------------------------------------------

// Fills the text in *cell (a new record of the text size when the cell is empty): next link
// `next`, type word, text type, a copy of `text` (cut at SEC_TEXT_MAX_CHARS; null is empty),
// attribute, position (null: the origin), owner, part reference (two words, null: -1 -1) and
// owner id; the rest takes the text defaults. `id` and the two lists are not touched. Answers 0;
// K_FAILED for a null cell.
int init_text(sec_entity* next, int32_t type_word, int32_t text_type, const char16_t* text,
              int32_t attribute, const double* position, sec_entity* owner, sec_entity** cell,
              const int32_t* part_ref, int32_t owner_id);
// The type table's init: init_text with the defaults of a bare text.
void init_text_entity(sec_entity* ent);
// The type table's copy: the insertion point only. A null argument reports "invalid call".
void copy_text_geom(const sec_entity* source, sec_entity* target);
// The whole text into another (links nulled), the target's own lists released and the source's
// stroke and box lists copied, so that no list is shared.
void copy_text_whole(const sec_entity* source, sec_entity* target);
// The type table's clean: releases the stroke and box lists.
void clean_text(sec_entity* ent);
// Sets `format_info` back to -1. Answers 0; K_FAILED for null.
int reset_text_format_info(sec_entity* ent);

// ---- Sketched text (47) ---------------------------------------------------------------------

// Copies a sketched text into *cell (a new record when empty): the whole record but the target's
// links, text entity and font name; the symbol handler through the host's copy when the source
// is controlled by a parameter and has one, else none; the text entity copied over the
// target's; the font name stored again. Answers 0, or the allocation's status.
int copy_sketched_text(const sec_entity* source, sec_entity** cell);
// The type table's clean: releases the text entity and frees the font name.
void clean_sketched_text(sec_entity* ent);

// ---- UV-curve (56) --------------------------------------------------------------------------

// A new UV-curve whose crv2d is a new entity of `crv2d_type`; null for 56 itself (reported
// "recursive call") or a type that cannot be allocated.
sec_entity* alloc_uv_curve(int32_t crv2d_type);
// The type table's copy: header, crv2d (reallocated when missing or of another code), reference
// geometry through "copy_uv_curve_ref_geom" when bound, local system.
void copy_uv_curve(const sec_entity* source, sec_entity* target);
// The type table's clean: the reference geometry through "uvc_release_local_ref_geom" when
// release_ref_geom is set, then crv2d released and cleared. Nothing without a crv2d.
void clean_uv_curve(sec_entity* ent);
// clean_uv_curve and the record itself (null allowed).
void release_uv_curve(sec_entity* ent);
int32_t get_uv_curve_release_ref_geom(const sec_entity* ent);
void set_uv_curve_release_ref_geom(sec_entity* ent, int32_t value);

// ---- Cosmetic entity (50) -------------------------------------------------------------------

// A new cosmetic entity in *cell: owner type and id, text entity and first display entity
// (both taken over), a copy of `plane` for owner type 3, attribute; id -1. Answers 0, or
// K_NOT_IMPLEMENTED when the type has no size, K_FAILED for a null cell.
int make_cosm_entity(int32_t owner_type, int32_t owner_id, sec_entity* text, sec_entity* first_disp,
                     const sec_sys43* plane, int32_t attr, sec_entity** cell);
// Copies a cosmetic entity over another, releasing what the target owned first.
void copy_cosmetic(const sec_entity* source, sec_entity* target);

// ---- Train (65) and rigid group (64) --------------------------------------------------------

// Releases every component and frees the component array.
void release_train_components(sec_entity* train);
// Copies a train over another (its own components released first): header, attributes and a
// deep copy of every component.
void copy_train(const sec_entity* source, sec_entity* target);
// A new rigid group, or null while the type has no record size.
sec_entity* alloc_rg_entity(void);
// The whole record, the target's links kept.
void copy_rg_entity(const sec_entity* source, sec_entity* target);

// ---- Curve set (57) -------------------------------------------------------------------------

// The type table's copy: header, ends and a deep copy of the members from first_ent to
// last_ent (the target's own members released first). Null or the same record: nothing.
void copy_crv_set(const sec_entity* source, sec_entity* target);

// ---- Polygon (40) and image (48) ------------------------------------------------------------

// Fills the polygon in *cell with `count` points, the display data of `gen_info` (null: zeroed)
// and `fill_color` (-1: kept). An empty cell asks for a new record: K_NOT_IMPLEMENTED while
// the type has no size. K_FAILED for a null cell or points missing for a positive count.
int fill_polygon(const sec_vec3* points, int32_t count, const sec_ent_gen_info* gen_info,
                 int32_t fill_color, sec_entity** cell);
// The box of the vertices; K_NOT_FOUND for another kind or no vertices.
int polygon_outline(const sec_entity* ent, double box[6]);
// The record into another polygon, the target's vertex array kept and refilled, links nulled.
void copy_polygon(const sec_entity* source, sec_entity* target);
// The polygon part as copy_polygon, then the image record duplicated (the target's freed).
void copy_image(const sec_entity* source, sec_entity* target);
// Frees the vertex array; an image's image record too.
void clean_polygon(sec_entity* ent);

// ---- Full-turn arcs -------------------------------------------------------------------------

// Replaces the arc in *cell by a circle in the same list place when its range is a whole turn.
// Answers 1 when replaced, else 0.
int replace_one_360_arc(sec_entity** cell);

QUARNEL_END_C
