// A model's persistent id (store/model_pobj.h).
#include <store/model_pobj.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <store/name_list.h>
#include <store/part.h>
#include <xml/pobj.h>

namespace {

// The metadata reader, as the persistent-object layer binds it: (metadata, out id) -> status.
using unload_pmeta_fn = int (*)(const void*, uobj_id**);

} // namespace

extern "C" int get_model_persistent_id(const sld_part* model, uobj_id** out) {
    if (model == nullptr || out == nullptr)
        return K_NULL_POINTER;
    const int32_t list = name_list_of_model_type(model->type);
    void* meta = nullptr;
    if (list < 0 || get_name_list_meta(list, model->id, &meta) != K_OK || meta == nullptr)
        return K_NONE_FOUND;
    const tal_func bound = tal_call("unload_pmeta");
    if (bound != tal_call_get_default())
        return reinterpret_cast<unload_pmeta_fn>(bound)(meta, out);
    return unload_pmeta(static_cast<const pobj_meta*>(meta), out);
}
