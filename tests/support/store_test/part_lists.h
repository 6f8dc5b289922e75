// The order of a part's features as tests read it back: the ids of the layer list, the layer ids
// of its entries, and the ids along the feature chain.
#pragma once
#include <qb/xar.h>
#include <store/part.h>

#include <stdint.h>
#include <vector>

namespace store_test {

inline std::vector<int32_t> layer_list_feat_ids(const sld_part* part) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < xar_count(&part->layer_list); ++i)
        ids.push_back(part->layer_list[i].feat_id);
    return ids;
}

inline std::vector<int32_t> layer_list_layer_ids(const sld_part* part) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < xar_count(&part->layer_list); ++i)
        ids.push_back(part->layer_list[i].layer_id);
    return ids;
}

inline std::vector<int32_t> feat_chain_ids(const sld_part* part) {
    std::vector<int32_t> ids;
    for (const td_feature_record* f = part->first_feat_ptr; f; f = f->next_feat_ptr)
        ids.push_back(f->id);
    return ids;
}

} // namespace store_test
