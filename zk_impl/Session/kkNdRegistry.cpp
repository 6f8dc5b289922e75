// The library's persistent-object registry and its installation by the session.
#include <zk/kkNdRegistry.h>

#include <qb/module.h>
#include <qfx/cipXMLSoapSerializer.h>
#include <store/model_pobj.h>
#include <xml/pobj.h>

namespace {

// Object and request types with a meaning of their own in the registry's rule.
constexpr int32_t kNdregAnyType = -1;
constexpr int32_t kNdregSessionListType = -9;
// The kind and format of the simplified representations' propagator chain.
constexpr int32_t kSimpRepKind = 1;
constexpr int32_t kSimpRepVersion = 1;

// Constructed when the library is loaded; lives as long as the library.
ndregistry g_kk_ndregistry(kkNdregTypeMatch);
cipXMLSoapSerializer g_kk_xml_serializer;

const ndreg_capi g_kk_ndreg_callbacks = {
    alloc_and_load_pmeta,
    unload_pmeta,
    uobj_copy,
    uobj_free,
    ddf_uobj_id,
    uobj_generate,
    copy_persistent_id,
    get_model_persistent_id,
    name_list_index_of_type,
};

} // namespace

bool kkNdregTypeMatch(int32_t objectType, int32_t requestedType) {
    if (requestedType == kNdregAnyType)
        return true;
    if (requestedType == kNdregSessionListType)
        return objectType == kNdregSessionListType;
    if (objectType == kNdregSessionListType)
        return name_list_index_of_type(requestedType) != -1;
    return objectType == kNdregAnyType || objectType == requestedType;
}

ndregistry& kkGetNdRegistry() {
    return g_kk_ndregistry;
}

const ndreg_capi& kkNdregCallbacks() {
    return g_kk_ndreg_callbacks;
}

int kkBindNdregCapi(const ndreg_capi& callbacks) {
    const int status = ndreg_bind_capi_impl(tal_search_get_path, &callbacks);
    cipxml_serializer::set(&g_kk_xml_serializer);
    return status;
}

void kkWithdrawNdRegistry() {
    g_kk_ndregistry.unregisterPropagator(kSimpRepKind, kSimpRepVersion);
    if (talvex_get_ndreg() == &g_kk_ndregistry)
        talvex_set_ndreg(nullptr);
    if (cipxml_serializer::get() == &g_kk_xml_serializer)
        cipxml_serializer::set(nullptr);
    if (ndreg_get_capi() != nullptr && ndreg_get_capi()->uobj_generate == uobj_generate)
        ndreg_bind_capi_impl(nullptr, nullptr);
}
