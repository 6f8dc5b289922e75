// Creating, initialising, copying and releasing section entities. Record sizes and per-type
// callbacks come from the type registry (ent_type.h); memory from getmem / rlsmem.
//
// Statuses: K_OK; K_FAILED (26) null or bad input, a type without a size on release, a copy
// into a record of another type; K_NOT_IMPLEMENTED (13) a type without a record size on
// allocation, or a kind whose copy is not available.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// Called with every entity about to be released, before it is cleaned.
typedef void (*sec_entity_release_hook)(sec_entity* ent);

QUARNEL_BEGIN_C

// ---- Header and type word -------------------------------------------------------------------

// id -1, db_type 62, null links, zeroed gen_info (font 4 and colour 5 when the type word already
// is the construction flag plus a code). K_FAILED for null.
int init_sec_ent_header(sec_entity* ent);
// The whole type word, -1 for null.
int32_t get_entity_type_word(const sec_entity* ent);
// The type code (low byte), -1 for null.
int32_t get_entity_type(const sec_entity* ent);
// The id; -1 for null or a text.
int32_t get_sec_ent_id(const sec_entity* ent);
// The type's point count through its callback; -1 (reported) for a type without one.
int entity_point_count(const sec_entity* ent);

// ---- Allocation and initialisation ----------------------------------------------------------

// A new entity of `type` in *cell. K_NOT_IMPLEMENTED (cell unchanged) for a type without a size.
int alloc_entity(int32_t type, sec_entity** cell);
// Header, type word, flip 1 for the types that have one, then the type's init callback.
int init_entity_low(sec_entity* ent, int32_t type);
// Zero-fills the record for the type's size, then init_entity_low. K_NOT_IMPLEMENTED without a
// size.
int init_entity(sec_entity* ent, int32_t type);

// ---- Release --------------------------------------------------------------------------------

// Frees what the entity owns and fills the record with 0xFF bytes (id and type then read -1).
// Null is accepted. Answers K_OK.
int clean_entity(sec_entity* ent);
// The release hook (when installed), clean_entity, then the block. Null: K_OK. A type without a
// size is reported and left alone: K_FAILED.
int release_sec_entity(sec_entity* ent);
// Frees the record without cleaning it (its owned data was handed on). Null is accepted.
void free_sec_entity_rec(sec_entity* ent);
// Installs the process-wide release hook (null removes it); answers the previous one.
sec_entity_release_hook set_sec_entity_release_hook(sec_entity_release_hook hook);

// ---- Copy -----------------------------------------------------------------------------------

// A new deep copy, or null for null (or when the kind cannot be copied, reported).
sec_entity* curve_copy(const sec_entity* source);
// Copies `source` into the record *cell names, or into a new record stored in *cell when it is
// empty. A record of another type code is reported and left as it was (K_FAILED).
int curve_copy_low(const sec_entity* source, sec_entity** cell);
// Copies `source` over `target`, keeping the target's id, type word and links. A null target is
// reported. K_OK, or the copy's failure.
int copy_entity(const sec_entity* source, sec_entity* target);
// A deep copy of a whole list, in order; texts owned by an entity of the list get the copy of
// their owner. Null for null, and when an entity cannot be copied (reported; nothing is kept).
sec_entity* copy_entity_list(const sec_entity* first);

QUARNEL_END_C
