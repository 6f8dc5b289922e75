// The part outline after a feature: the union of the geometry list's box, the quilts' box and
// the feature entities' box, each cached on the part and recomputed only when the feature can
// have changed it.
#include <store/feat_list.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <store/feat_access.h>
#include <store/feat_choice.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part.h>

#include <string.h>

namespace {

enum : int32_t {
    BOX_GEOMETRY = 1,
    BOX_QUILTS = 2,
    BOX_ENTITIES = 3,
    FEAT_ATTR_GEOM_BOX_KEPT = 31,   // the feature leaves the geometry list's box as it was
    FIX_ENT_OUTLINE_CHANGES = 1168, // "Some feats change ent. outl. in prev. feats"
    FORM_CHANGES_ENT_OUTLINES = 1031,
    FORM_MOVES_ENTITIES = 949, // when its choice CHOICE_MOVES_ENTITIES is set
    CHOICE_MOVES_ENTITIES = 12,
    FORM_GROUP_932 = 932,
    FORM_ZONE_1052 = 1052,
    QUILT_NOT_USED = -1, // used_by_feat_id of an active quilt
};

int box_is_empty(const double box[2][3]) {
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            if (box[i][j] != 0.0)
                return 0;
    return 1;
}

void take_box(double total[2][3], int* have, const double box[2][3]) {
    for (int j = 0; j < 3; ++j) {
        if (!*have || box[0][j] < total[0][j])
            total[0][j] = box[0][j];
        if (!*have || box[1][j] > total[1][j])
            total[1][j] = box[1][j];
    }
    *have = 1;
}

// The geometry list's outline and the quilts' activity belong to families above the store, which
// the kernel library binds under these names; unbound, there is no box.
typedef int (*list_outline_fn)(const geom_record* first, const double (*transform)[3],
                               double box[2][3]);
typedef int (*quilts_active_fn)(const sld_part* part);

template <typename F>
F bound_function(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

int list_box(const geom_record* first, double box[2][3]) {
    const auto outline = bound_function<list_outline_fn>("geom_list_outline");
    // The list outline answers 0 once it has merged a visible surface.
    return outline && outline(first, nullptr, box) == 0 ? K_OK : K_FAILED;
}

int geom_list_box(sld_part* part, double box[2][3]) {
    return list_box(part->frst_geom_ptr, box);
}

int part_quilts_active(sld_part* part) {
    const auto active = bound_function<quilts_active_fn>("part_has_active_quilts");
    return active ? active(part) : 0;
}

// Whether a quilt's surfaces count for the part's box: zone quilts only when the host says so,
// and the quilts of a grouping feature of form 932 only under fix 78 or without its own data.
int quilt_counts(sld_part* part, const quilt_record* quilt) {
    if (quilt->used_by_feat_id != QUILT_NOT_USED)
        return 0;
    td_feature_record* feature = feat_by_id(part, quilt->feat_id);
    switch (feat_form_type(feature)) {
    case FORM_GROUP_932:
        return feat_fix78_or_plain(feature);
    case FORM_ZONE_1052:
        return should_include_zone_qlt_outine(feature) != 0;
    default:
        return 1;
    }
}

int quilts_box(sld_part* part, double box[2][3]) {
    int have = 0;
    for (const quilt_record* quilt = part->first_quilt_ptr; quilt; quilt = quilt->next_quilt_ptr) {
        double one[2][3];
        if (quilt_counts(part, quilt) && list_box(quilt->first_geom_ptr, one) == K_OK)
            take_box(box, &have, one);
    }
    return have ? K_OK : K_FAILED;
}

// The outlines of the section entities of the features up to a feature come from the section
// entities, a family above the store that has no outline of its entities yet: no box.
int feat_entities_box(sld_part*, td_feature_record*, double[2][3]) {
    return K_FAILED;
}

// Whether the feature can move the entities of earlier features.
int feat_changes_ent_outlines(td_feature_record* feature) {
    const int32_t form = feat_form_type(feature);
    return form == FORM_CHANGES_ENT_OUTLINES || is_gm_feat_that_deforms_geom(feature) != 0 ||
           (form == FORM_MOVES_ENTITIES && is_misc_choice(feature->feat_type_ptr,
                                                          CHOICE_MOVES_ENTITIES));
}

const double (*cached_box(const sld_part* part, int32_t n))[3] {
    return part->outline_boxes_made ? part->outline_boxes[n - 1] : nullptr;
}

} // namespace

int store_part_outline(sld_part* part, const double box[2][3]) {
    if (!part || !box)
        return K_INVALID_INPUT;
    memcpy(part->outline, box, sizeof(part->outline));
    return K_OK;
}

int update_part_outline(sld_part* part, td_feature_record* feature) {
    if (!part || !feature)
        return K_MISSING_RECORD;
    double total[2][3]{};
    int have = 0;
    double box[2][3];

    if (part->frst_geom_ptr) {
        const double(*kept)[3] = cached_box(part, BOX_GEOMETRY);
        if (kept && !box_is_empty(kept) && feat_attr_is_set(feature, FEAT_ATTR_GEOM_BOX_KEPT) &&
            !is_gm_feat_that_contributes_to_solid(feature)) {
            take_box(total, &have, kept);
        } else if (geom_list_box(part, box) == K_OK) {
            store_outline_box(part, BOX_GEOMETRY, box);
            take_box(total, &have, box);
        }
    }

    if (part_quilts_active(part)) {
        const double(*kept)[3] = cached_box(part, BOX_QUILTS);
        if (kept && !box_is_empty(kept)) {
            take_box(total, &have, kept);
        } else if (quilts_box(part, box) == K_OK) {
            store_outline_box(part, BOX_QUILTS, box);
            take_box(total, &have, box);
        }
    }

    const double(*kept)[3] = cached_box(part, BOX_ENTITIES);
    if (!kept || box_is_empty(kept) ||
        (feat_changes_ent_outlines(feature) && feat_fix_is_on(feature, FIX_ENT_OUTLINE_CHANGES))) {
        if (feat_entities_box(part, feature, box) == K_OK) {
            store_outline_box(part, BOX_ENTITIES, box);
            take_box(total, &have, box);
        }
    } else {
        take_box(total, &have, kept);
    }

    // With no box to go by, the outline the part has is kept rather than cleared.
    if (!have)
        return K_OK;
    widen_flat_box(total);
    return store_part_outline(part, total);
}
