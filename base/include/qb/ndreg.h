// The persistent-object registry as the base library sees it.
//
// The registry itself (its propagators and their chains) belongs to the exchange library; the
// library that uses both constructs one, hands it over with talvex_set_ndreg, and binds the
// plain functions through which the base library's readers of persistent objects make, copy and
// free object ids and metadata records (ndreg_bind_capi_impl). The base library never looks
// into the registry: it keeps the pointer for whoever offers it objects. The ids and metadata
// records stay opaque here too; their layout is the binding library's.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <qb/export.h>
#include <qb/ugc_dd.h>

#ifdef __cplusplus
class ndregistry;
#else
typedef struct ndregistry ndregistry;
#endif

QB_BEGIN_C

struct uobj_id;
struct pobj_meta;
struct sld_part;

// Statuses of ndreg_bind_capi_impl.
enum {
    NDREG_OK = 0,
    NDREG_E_MISSING = 99 // the path function or one of the nine callbacks is null
};

// Finds the installation folder of a component (tal_search_get_path's form).
typedef int (*ndreg_path_fn)(const char* component, char16_t* path, size_t capacity);

// The nine callbacks of the registry's plain-function interface.
typedef struct ndreg_capi {
    // A new metadata record in *meta holding a copy of the id (none for null).
    int (*alloc_and_load_pmeta)(const struct uobj_id* persistent_id, struct pobj_meta** meta);
    // The record's id copied into *persistent_id.
    int (*unload_pmeta)(const struct pobj_meta* meta, struct uobj_id** persistent_id);
    // Copies an id into *to (allocated when empty).
    int (*uobj_copy)(const struct uobj_id* from, struct uobj_id** to);
    // Frees an id.
    int (*uobj_free)(struct uobj_id* id);
    // The model-file schema record of an id.
    ugc_dd_entry* (*ddf_uobj_id)(void);
    // A new id in *target.
    int (*uobj_generate)(struct uobj_id** target);
    // Copies an id that may be null into *out.
    int (*copy_persistent_id)(const struct uobj_id* id, struct uobj_id** out);
    // The persistent id a model's metadata keeps.
    int (*get_model_persistent_id)(const struct sld_part* model, struct uobj_id** out);
    // The session name list of an object or model type, -1 when it has none.
    int32_t (*name_list_index_of_type)(int32_t type);
} ndreg_capi;

// Binds the registry's plain-function interface: the path function and a copy of the nine
// callbacks, replacing what was bound before. Both null unbinds (the library withdraws what it
// bound when its session ends). NDREG_E_MISSING, with a report, when only one of the two is
// null or an entry of the table is; what was bound stays bound then.
QB_API int ndreg_bind_capi_impl(ndreg_path_fn search_path, const ndreg_capi* callbacks);

// The callbacks bound last, null before the first binding.
QB_API const ndreg_capi* ndreg_get_capi(void);
// The path function bound last, null before the first binding.
QB_API ndreg_path_fn ndreg_get_path_fn(void);

// Hands the base library the registry to which it offers persistent objects (null: none).
QB_API void talvex_set_ndreg(ndregistry* registry);
// The registry handed over last; null when none is.
QB_API ndregistry* talvex_get_ndreg(void);

QB_END_C
