// The links of feature geometry after a read (intersect/feat_geom_link.h).
#include <intersect/feat_geom_link.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <store/feat_access.h>
#include <store/part.h>

namespace {

// The host's own linking of sheet-metal feature geometry: (part, last feature) -> status.
using link_smt_feat_geometry_fn = int (*)(sld_part*, td_feature_record*);

// Each feature in turn: remembers it as the last one reached. The intersection loops that a
// feature keeps are linked here once that family keeps any; until then nothing else is to link.
int link_one_feat_geometry(sld_part*, td_feature_record* feature, void* data, int32_t) {
    *static_cast<td_feature_record**>(data) = feature;
    return K_OK;
}

} // namespace

extern "C" int link_feat_geometry_after_read(sld_part* part) {
    if (part == nullptr)
        return K_OK;
    td_feature_record* last = nullptr;
    visit_feats(part, VISIT_MAIN_LIST, &link_one_feat_geometry, &last);
    const tal_func host = tal_call("link_smt_feat_geometry");
    if (host != tal_call_get_default())
        reinterpret_cast<link_smt_feat_geometry_fn>(host)(part, last);
    return K_OK;
}
