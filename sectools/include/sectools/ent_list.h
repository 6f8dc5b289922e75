// Entity lists: chains of entities through next_line_ptr / prev_line_ptr. The first entity's
// prev_line_ptr and the last one's next_line_ptr are null. A caller holds the first entity in a
// cell and often a tail cursor, the cell naming the entity after which the next is appended.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// link_entity modes.
enum ent_link_mode : int32_t {
    ENT_LINK_ENTITY = 0, // the cursor names the appended entity
    ENT_LINK_CHAIN = 1,  // back links along the appended chain; the cursor names its last entity
};

QUARNEL_BEGIN_C

// Releases every entity of the list, from the last to the first. Null: K_OK. An entity of a
// type without a size stops the walk (reported, K_FAILED); those before it stay allocated.
int release_entity_list(sec_entity* first);
// The same release under the name the store and the feature records use for a feature's chain.
int release_sec_entities(sec_entity* first);

// Sets each entity's back link from the order of the forward links; the first entity's becomes
// null. A chain that runs into itself is cut where it comes back (that link becomes null and is
// reported), so the walk ends and the list is a proper chain afterwards. Null is accepted.
void relink_entity_back_links(sec_entity* first);

// Appends `ent` (and the chain behind it) after the entity the cursor names, or after the last
// entity of the list when there is no cursor or it is empty. K_FAILED for a null entity or head.
int link_entity(sec_entity** head, sec_entity** tail_cursor, sec_entity* ent, int32_t mode);

// Splices a chain (walked to its end when `is_chain`, else the single entity) in after `after`.
// Answers the chain's last entity, or null when either argument is null.
sec_entity* insert_ent_chain_after(sec_entity* after, sec_entity* chain, int32_t is_chain);

// Takes `ent` out of the list; K_NOT_FOUND when it is not in it. The cursor moves to the
// predecessor when `ent` was the tail.
int unlink_entity(sec_entity** head, sec_entity** tail_cursor, sec_entity* ent);

// Look-ups. By id: K_OK or K_NOT_FOUND, both outputs null when not found.
int find_ent_by_id(sec_entity* first, int32_t id, sec_entity** found, sec_entity** predecessor);
// By exact type word: K_OK or K_NOT_FOUND (found null).
int find_ent_by_type_word(sec_entity* first, int32_t type_word, sec_entity** found);
// The first entity of a type code (low byte), or null.
sec_entity* find_ent_by_code(sec_entity* first, int32_t code);
// The last entity of a list (null stays null).
sec_entity* last_entity(sec_entity* first);

// Reverses the chain that ends at `last`: walks back through prev_line_ptr, reverses each
// entity's orientation and relinks them in that order. Outputs may be null.
void reverse_ent_chain(sec_entity* last, sec_entity** new_first, sec_entity** new_last);

// Joins the chains heads[0 .. n-1] in order, skipping empty ones. The first form sets forward
// links only, the second back links too. Outputs may be null.
void join_ent_chains(sec_entity* const* heads, int32_t n, sec_entity** first, sec_entity** last);
void join_ent_chains_linked(sec_entity* const* heads, int32_t n, sec_entity** first,
                            sec_entity** last);

// Nulls both links of every entity of the array; answers the number of entities cleared.
int32_t clear_ent_links(sec_entity* const* ents, int32_t n);

QUARNEL_END_C
