// Refresh of the surfaces a feature created.
#include <topology/feat_srf_refresh.h>

#include <topology/brep_model.h>
#include <topology/srf_outline.h>

#include <sectools/ref_obj_id.h>
#include <store/dbkey.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part.h>

#include <kernel/status.h>

int refresh_feat_srf_outlines(sld_part* part, td_feature_record* feature, int skip_reversed) {
    if (part == nullptr || feature == nullptr)
        return K_INVALID_INPUT;
    if (feature->idtab_ptr == nullptr)
        return 0;
    fidtab_field_iter it{};
    for (void* entry = first_fidtab_field(feature->idtab_ptr, FIDTAB_SURF, &it); entry != nullptr;
         entry = next_fidtab_field(&it)) {
        int32_t id = 0;
        if (get_ref_obj_id(entry, &id) != K_OK)
            continue;
        auto* srf = static_cast<geom_record*>(dbkey_get(part, id));
        if (srf == nullptr || srf->db_type != DB_TYPE_GEOM)
            continue;
        const int32_t b = srf->boundary_type;
        if (b == K_INVISIBLE || b == OUTLINE_REFUSED_BOUNDARY || (skip_reversed && b == K_REVERSED))
            continue;
        refresh_srf_outline(srf);
    }
    return 0;
}

int refresh_feat_srf_outlines_all(sld_part* part, td_feature_record* feature) {
    return refresh_feat_srf_outlines(part, feature, 0);
}

int uses_analytic_envlp(const geom_record* srf) {
    return geom_fix_is_on(srf, ANALYTIC_ENVLP_FIX) ? 1 : 0;
}
