// A feature record made by hand, as the store's tests need one: a regular feature whose type
// block has the given form, no layer-list entry yet, filed under a new key of the part, with an
// id table of its own. free_g_model releases it with the part.
#pragma once
#include <qb/mem.h>
#include <store/dbkey.h>
#include <store/fid_tab.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <stdint.h>

namespace store_test {

inline td_feature_record* new_hand_feature(sld_part* part, int32_t form) {
    auto* f = static_cast<td_feature_record*>(getmem(sizeof(td_feature_record)));
    f->t_feature = FEAT_KIND_FEATURE;
    f->feat_type_ptr = static_cast<feat_type*>(getmem(sizeof(feat_type)));
    f->feat_type_ptr->type = form;
    f->layer_index = -1;
    f->id = dbkey_add(part, f, 0, -1);
    alloc_fid_tab(&f->idtab_ptr, 1);
    return f;
}

} // namespace store_test
