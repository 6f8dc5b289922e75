// Persistent objects: unique object ids, persistent-object metadata, the model-file schema
// entries of both, and the map from object and model types to the session's name lists.
//
// A unique object id is a 12-byte record made from the time of day and a random number. It
// stamps what must be told apart across sessions and files: feature increments and topology
// states carry one (their `time_stamp`), and a model's metadata keeps its persistent id. Ids are
// blocks of the base library's memory (getmem), owned by whoever holds the pointer; the
// model-file engine allocates them the same way when it reads them.
//
// The start-up binds the six functions below the "Bound by name" line into the named-function
// registry under their own names, so they keep plain C signatures usable through tal_call.
//
// Statuses: 0 success, 4 (K_NOT_FOUND) the metadata holds no id, 26 (K_FAILED) the clock could
// not be read, 92 (K_INVALID_INPUT) an out slot that already holds a record, 99
// (K_NULL_POINTER) a pointer the call needs is null.
#pragma once
#include <stdint.h>

#include <qb/qbtime.h>
#include <qb/ugc_dd.h>
#include <quarnel/export.h>

QUARNEL_BEGIN_C

// Unique object id. The seconds are the low 32 bits of the time of day (an id only has to differ
// from every other, not to tell the date).
typedef struct uobj_id {
    int32_t time_sec;  // seconds since 1970-01-01 00:00 UTC, low 32 bits
    int32_t time_usec; // microseconds, 0 to 999999
    int32_t rand_num;  // a random number drawn when the id was made
} uobj_id;

// Persistent-object metadata of a model: what the persistent-object layer keeps about a model
// between sessions. Only the persistent id is kept so far; the dependencies of a model live in
// the host's own metadata objects, which the session's name lists reach through host hooks.
typedef struct pobj_meta {
    uobj_id* persistent_id; // owned; null when the model has none
} pobj_meta;

// ---- Bound by name ------------------------------------------------------------------------------

// Copies `from` into `*to`, allocating `*to` when it is empty. 99 when `to` is null or there is
// nothing to copy from (`from` null); nothing changes then.
QUARNEL_API int uobj_copy(const uobj_id* from, uobj_id** to);

// Frees an id. 99 for null.
QUARNEL_API int uobj_free(uobj_id* id);

// Makes a new id in `*target` (allocated when empty, else overwritten). 99 when `target` is
// null, 26 when the time of day cannot be read; nothing changes then.
QUARNEL_API int uobj_generate(uobj_id** target);

// The schema record of a unique object id: an optional record ("NULL" when absent) of three
// 32-bit integers "time_sec", "time_usec" and "rand_num", each "0" by default. The record is
// the schema's static data; callers place it (ugc_replace_entry) and never free it.
QUARNEL_API ugc_dd_entry* ddf_uobj_id(void);

// Allocates a metadata record into `*meta`, holding a copy of `persistent_id` (none when null).
// 99 when `meta` is null, 92 when `*meta` already holds a record (it is left as it is).
QUARNEL_API int alloc_and_load_pmeta(const uobj_id* persistent_id, pobj_meta** meta);

// Reads the fields of a metadata record: its persistent id is copied into `*persistent_id`
// (allocated when empty). 99 when either pointer is null, 4 when the record holds no id (the
// out is left as it is). The record itself stays with its owner.
QUARNEL_API int unload_pmeta(const pobj_meta* meta, uobj_id** persistent_id);

// ---- Used by the library ------------------------------------------------------------------------

// Frees the metadata record held in `*meta`, with its id, and clears the slot. A null slot or
// an empty one is allowed.
void free_pmeta(pobj_meta** meta);

// Copies the persistent id `id` into `*out`, allocating `*out` when it is empty. 99 when `out`
// is null; with no id nothing happens and the answer is 0.
int copy_persistent_id(const uobj_id* id, uobj_id** out);

// The schema record of the persistent-object time stamp (a `tal_time`): an optional record
// ("NULL" when absent) of six 32-bit integers "tm_sec", "tm_min", "tm_hour", "tm_mday", "tm_mon"
// and "tm_year", each "0" by default. Static data, as ddf_uobj_id's.
ugc_dd_entry* pobj_time_stamp_entry(void);

// Sets the persistent-object switch and answers its previous value. The switch starts on (1);
// a retrieval that must not collect persistent-object data switches it to 0 for the read and
// puts the previous value back.
int32_t set_pobj_switch(int32_t value);

// The session name list that holds objects of an object or model type code, -1 when the type
// has none. Assemblies (1, 10016) are in list 4, parts (2, 10017, 10030) in list 2; the third
// model kind (629) has no list.
int32_t name_list_index_of_type(int32_t type);

// The same map, under the name by which the session's name lists ask for a model type's list.
int32_t name_list_of_model_type(int32_t model_type);

QUARNEL_END_C
