// Entity chains: curve entities given in any order and direction, ordered so that each one's end
// touches the next one's start (reversing entities where needed), and the small conversions
// between entity arrays (growable arrays of entity pointers, passed by their holder) and entity
// lists linked through next_line_ptr.
//
// Statuses: 0; ENT_CHAIN_NOTHING (26) for an empty array or list; ENT_CHAIN_STOPPED (4) when a
// chain stopped with entities left over.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/ent_ends.h>
#include <sectools/sec_entity.h>

inline constexpr int ENT_CHAIN_STOPPED = 4;
inline constexpr int ENT_CHAIN_NOTHING = 26;

// Chaining options: fourteen words. All 0: ends matched with ent_ends_match, each candidate
// tried at the chain's front first, then at its back; no stop when the chain closes.
// Word 2 selects a nearest-end matcher (words 3, 4 and 9, see get_chain_matcher); word 7 stops
// the chain when it closes.
struct chain_opts {
    int32_t words[14];
};

QUARNEL_BEGIN_C

// All words 0.
QUARNEL_API void init_chain_opts(chain_opts* opts);
// Words 0, 1, 2, 3, 4, 6 and 9 set to 1, the rest 0.
QUARNEL_API void init_chain_opts_default(chain_opts* opts);
// The end-matching operation the options select.
QUARNEL_API ent_ends_match_fn get_chain_matcher(const chain_opts* opts);

// Splits the array *ents into successive chains: *chains receives one entity array per chain and
// *chain_dirs one array of direction factors (+1 kept, -1 reversed) per chain, both created
// here; the entities' flips are left as they came. *ents is used up (freed, null).
QUARNEL_API int sort_ents_into_chains(sec_entity*** ents, sec_entity**** chains,
                                      int32_t*** chain_dirs, double tol);
// One chain starting with the array's first entity; on return *ents holds the chain. dirs
// (optional): the direction factors, the flips then left as they came (else reversed entities
// get their flip negated). rest (optional): the entities left over.
QUARNEL_API int chain_entities(sec_entity*** ents, int32_t** dirs, double tol, sec_entity*** rest);
QUARNEL_API int chain_entities_simple(sec_entity*** ents, int32_t** dirs, double tol);
// Chains a list (a deep copy of it when `copy`) and relinks it in chain order into *head/*tail.
QUARNEL_API int chain_entity_list(sec_entity* first, double tol, int copy, sec_entity** head,
                                  sec_entity** tail);
// Extends the chain (*chain, *dirs) from the entities of *ents. 0, or ENT_CHAIN_STOPPED.
QUARNEL_API int grow_chain(const chain_opts* opts, sec_entity*** ents, sec_entity*** chain,
                           int32_t** dirs, double tol);
// The next entity of *ents that attaches to the chain: its index, whether it goes at the back
// (1) or the front (0), and the sign its flip must have. 0, or ENT_CHAIN_STOPPED.
QUARNEL_API int find_chain_neighbour(const chain_opts* opts, sec_entity* const* ents,
                                     sec_entity* const* chain, double tol, int32_t* index,
                                     int32_t* at_back, int32_t* sign);

// The entities of the array, in order, linked into a fresh list (deep copies with `copy`);
// answers their count.
QUARNEL_API int32_t ent_array_to_list(sec_entity* const* array, sec_entity** head,
                                      sec_entity** tail, int copy);
QUARNEL_API int32_t link_ent_array(sec_entity* const* array, sec_entity** head, sec_entity** tail);
// A new array in reverse order, each entity's flip negated; the old array is freed. Answers the
// count.
QUARNEL_API int32_t reverse_ent_array(sec_entity*** array);
// The entities from `first` along next_line_ptr up to and including `stop` (null: to the end).
QUARNEL_API int32_t count_entity_list(const sec_entity* first, const sec_entity* stop);
// 1 when `ent` is met walking from `first` (to the end, or up to and including `stop`).
QUARNEL_API int entity_in_list(const sec_entity* ent, const sec_entity* first);
QUARNEL_API int entity_in_list_upto(const sec_entity* ent, const sec_entity* first,
                                    const sec_entity* stop);
// 1 when the entities after `ent` in its list were collected into a new array *array; 0 when
// there were none (*array stays null).
QUARNEL_API int ent_successors_to_array(const sec_entity* ent, sec_entity*** array);
// Releases every entity of the array and frees the array.
QUARNEL_API void release_ent_array(sec_entity*** array);

QUARNEL_END_C
