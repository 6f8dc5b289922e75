// Direction, periods and queries of section entities: flipping and reversing, the period of a
// closed entity, common fields through the type's slots, and the predicates that classify
// entities by code and flags.
//
// "Code" is the low byte of the type word, "word" the whole type word. Predicates accept null
// and answer 0 for it unless said otherwise.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// ---- Direction ------------------------------------------------------------------------------

// Toggles the flip of a type with a flip (-1 becomes 1, anything else -1); another type is
// reported "can't flip entity of type %d" and left alone. Answers 0.
int flip_entity(sec_entity* ent);
// Reverses the direction the entity runs in, keeping its point set: ends swapped for lines, the
// data reversed for splines, B-splines, conics, UV-curves and equation curves, the flip negated
// for the other kinds with a flip (reported as information). K_OK (also for null); K_FAILED for a
// kind without a flip (reported "entity type %ws (%d) has no flip!").
int reverse_ent(sec_entity* ent);
// The stored data of a B-spline (19) reversed: control points and weights in reverse order,
// each knot k replaced by (last knot - k) in reverse order; the flip negated. K_OK, K_FAILED
// for another kind.
int reverse_b_spline(sec_entity* ent);
// The same for a segmented B-spline (66).
int reverse_huge_b_spline(sec_entity* ent);
// The data of a type with a local system or an axis triple turned end for end: z axis and y
// axis (x axis for a parabola) negated, t0 and t1 exchanged and negated, ends exchanged where
// the type keeps them, then flip_entity. Answers the new flip word; types with neither leave the
// entity alone and answer its flip.
int32_t reverse_conic_data(sec_entity* ent);
// An arc_z whose flip is -1 gets its axis negated, its ends exchanged and flip 1.
void normalize_arc_z_flip(sec_entity* ent);

// ---- Periods --------------------------------------------------------------------------------

// Whether the entity is closed, and its period in unit parameter (0 when not closed). Mode 1
// counts every circular entity and ellipse as closed; mode 0 needs a range of at least 1e-9.
int entity_period_low(int mode, const sec_entity* ent, double* period);
// entity_period_low in mode 1.
int get_entity_period(const sec_entity* ent, double* period);
// 1 when the entity is closed (mode 0) with a period within 1e-9 of 1, else 0.
int is_full_periodic_entity(const sec_entity* ent);

// ---- Fields ---------------------------------------------------------------------------------

// Start and end point: a composite curve's evaluation at 0 and 1, else the end slots (left as
// they were when the type has none). Centre, axis (z_vec slot), radius and angles are in
// ent_fields.h.
void get_ent_start_point(const sec_entity* ent, double pnt[3]);
void get_ent_end_point(const sec_entity* ent, double pnt[3]);
// 1 when the reference word names a spline point by index: low byte 1 and bits 12 to 27 not 0.
int is_spline_pnt_ref(int32_t ref_word);
// Writes that index (bits 12 to 27) and answers 0.
int spline_pnt_ref_index(int32_t ref_word, int32_t* index);
// The parameter of a vertex entry's end type: 1 gives 0.0, 5 gives 0.5, any other 1.0.
double end_type_param(int32_t end_type);
// The outline switch: reads 1; the library never changes it.
int get_ent_outline_switch(void);
// Copies gen_info of one entity onto another; nothing when either is null.
void copy_ent_gen_info(const sec_entity* from, sec_entity* to);

// ---- Predicates -----------------------------------------------------------------------------

int is_geom_entity(const sec_entity* ent);        // code not 0, 4 or 6 (no null check)
int is_known_entity(const sec_entity* ent);       // word has 0x8000 (no null check)
int is_secondary_entity(const sec_entity* ent);   // word has 0x400000
int is_circle_entity(const sec_entity* ent);      // code 10
int is_arc_entity(const sec_entity* ent);         // code 3
int is_arc_z_entity(const sec_entity* ent);       // code 15
int is_spline_entity(const sec_entity* ent);      // code 12
int is_b_spline_entity(const sec_entity* ent);    // code 19
int is_csys_entity(const sec_entity* ent);        // code 18
int is_crv_set_entity(const sec_entity* ent);     // code 57
int is_bare_arc_z(const sec_entity* ent);         // the whole word is 15
int is_line_kind_entity(const sec_entity* ent);   // code 2 or 5
int is_point_kind_entity(const sec_entity* ent);  // code 1 or 42
int is_plain_point_entity(const sec_entity* ent); // code 1: answers 1
int is_linear_entity(const sec_entity* ent);      // code 2, 34 or 46 (no null check)
int is_constr_line_entity(const sec_entity* ent); // code 2 or 5, word 0x10000..0x100FF
int is_full_arc(const sec_entity* ent);           // code 3, t1 - t0 > 2 pi - 1e-5
int is_full_arc_z(const sec_entity* ent);         // code 15, t1 - t0 > 2 pi - 1e-5
int is_full_circle_entity(const sec_entity* ent); // circular, range > 2 pi - 1e-5
int is_geom_curve_entity(const sec_entity* ent);  // word & 0xFFEEFFFF a curve code
int is_drawable_curve(const sec_entity* ent);     // not 1, 6, 11, 13, 18, 50; null: 1
int is_cosm_entity(const sec_entity* ent);        // code 50
int is_cosm_entity_of_owner(const sec_entity* ent, int32_t owner_type); // 50 of that owner
// Entities a chain never takes: null; codes 1, 5, 10, 18, 42, 49; a line with the infinite
// attribute (never the bare word 2); with full_arcs also full arcs, arc_z and circles; codes 25,
// 40, 46, 48, 63, 64.
int is_unchainable_entity(const sec_entity* ent, int full_arcs);

// ---- Cosmetic entities ----------------------------------------------------------------------

// owner_type and owner_id; anything else is reported "entity has wrong type = %d" and answers -1.
int32_t get_cosm_ent_owner_type(const sec_entity* ent);
int32_t get_cosm_ent_owner_id(const sec_entity* ent);
// Its text, the first entity of its display list and its plane; null for null.
sec_entity* get_cosm_ent_text(const sec_entity* ent);
sec_entity* get_cosm_ent_first_disp(const sec_entity* ent);
sec_sys43* get_cosm_ent_plane(const sec_entity* ent);

QUARNEL_END_C
