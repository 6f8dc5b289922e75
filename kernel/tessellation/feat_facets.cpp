// A feature's quilts and faceted representations leave the part's lists.
#include <tessellation/feat_facets.h>

#include <kernel/status.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <tessellation/facet_records.h>

void unlink_feat_quilts(sld_part* part, int32_t feat_id) {
    if (part == nullptr)
        return;
    for (quilt_record** link = &part->first_quilt_ptr; *link != nullptr;) {
        if ((*link)->feat_id == feat_id) {
            quilt_record* quilt = *link;
            *link = quilt->next_quilt_ptr;
            quilt->next_quilt_ptr = nullptr;
        } else {
            link = &(*link)->next_quilt_ptr;
        }
    }
}

int unlink_feat_503_records(sld_part* part, td_feature_record* feature) {
    if (part == nullptr || feature == nullptr)
        return K_INVALID_INPUT;
    for (new_faceted_qlt** link = &part->first_fct_rep_ptr; *link != nullptr;) {
        if ((*link)->feat_id == feature->id) {
            new_faceted_qlt* facets = *link;
            *link = facets->next_fct_rep;
            facets->next_fct_rep = nullptr;
        } else {
            link = &(*link)->next_fct_rep;
        }
    }
    return K_OK;
}
