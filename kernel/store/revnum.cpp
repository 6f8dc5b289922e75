// Revision numbers of models.
#include <store/revnum.h>

#include <store/feat_access.h>
#include <store/part_subrecords.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Model kinds whose revision word points at a block, and those whose word is an int.
bool holds_block(int32_t type) {
    switch (type) {
    case 1:
    case 2:
    case 4:
    case 19:
    case 37:
    case 105:
    case 121:
    case 122:
        return true;
    default:
        return false;
    }
}

bool holds_int(int32_t type) {
    return type == 7 || type == 11 || type == 16;
}

// Every model record begins like sld_part up to its revision word.
int32_t model_type_of(const void* object) {
    return static_cast<const sld_part*>(object)->type;
}

void* revision_word(void* object) {
    return static_cast<char*>(object) + offsetof(sld_part, revnum_ptr);
}

// Records that keep a feature revision in td_feature_record::revnum.
const td_feature_record* as_feature(const void* record) {
    const auto* feature = static_cast<const td_feature_record*>(record);
    if (feature &&
        (feature->t_feature == FEAT_KIND_FEATURE || feature->t_feature == FEAT_KIND_MEMBER))
        return feature;
    return nullptr;
}

// Component features carry this block type; their model is a part or an assembly when its
// object type says so.
constexpr int32_t REVNUM_FORM_COMPONENT = 1000;

bool is_model_component(const td_feature_record* feature) {
    if (feature->t_feature != FEAT_KIND_FEATURE ||
        feat_form_type(feature) != REVNUM_FORM_COMPONENT || !feature->dat_ptr)
        return false;
    const object_name* model = static_cast<const comp_data*>(feature->dat_ptr)->model_ptr;
    return model && (model->type == MODEL_TYPE_PART || model->type == MODEL_TYPE_ASSEMBLY);
}

void free_revnum_entries(feat_ref_revnum*** entries) {
    const int32_t count = xar_count(entries);
    for (int32_t i = 0; i < count; ++i) {
        feat_ref_revnum* entry = (*entries)[i];
        if (!entry) {
            dbg_err_crash("clear_revnum_table()", "Bad memb_tab_revnums.");
            continue;
        }
        xar_free(&entry->memb_tab_revnums);
        rlsmem(entry);
    }
    xar_free(entries);
}

// A fresh array holding deep copies of the entries (null entries stay null).
feat_ref_revnum** copy_revnum_entries(feat_ref_revnum* const* source) {
    if (!source)
        return nullptr;
    const int32_t count = xar_count(&source);
    auto** copy = static_cast<feat_ref_revnum**>(
        xar_alloc(count, static_cast<int32_t>(sizeof(feat_ref_revnum*)), 1));
    for (int32_t i = 0; i < count; ++i) {
        if (!source[i])
            continue;
        auto* entry = static_cast<feat_ref_revnum*>(getmem(sizeof(feat_ref_revnum)));
        *entry = *source[i];
        entry->memb_tab_revnums = nullptr;
        xar_copy(&source[i]->memb_tab_revnums, &entry->memb_tab_revnums);
        copy[i] = entry;
    }
    return copy;
}

// The largest previous revision of one feature from its table: the feature's own when not set;
// a value below the feature's own is reported and raised to it.
int32_t table_largest_prev(td_feature_record* feature) {
    feat_rev_rec* table = feature->rev_rec;
    const int32_t own = feature->revnum;
    if (table->largest_prev_rev < 0)
        return own;
    if (table->largest_prev_rev < own) {
        err_crash("get_feat_largest_prev_rev_num",
                  "Largest Prev Rev (%d) is smaller than feat rev (%d)", table->largest_prev_rev,
                  own);
        table->largest_prev_rev = own;
    }
    return table->largest_prev_rev;
}

// A walk over previous features longer than this is a cycle answered by the host.
constexpr size_t PREV_FEAT_WALK_LIMIT = 100000;

// Without a table, a placed part or assembly inherits what its previous feature saw, and that
// one what its own previous saw: the chain is walked back first, then resolved forward.
int32_t largest_prev_rev(td_feature_record* feature) {
    std::vector<td_feature_record*> chain{feature};
    int32_t result = -1;
    for (;;) {
        td_feature_record* last = chain.back();
        if (last->rev_rec) {
            result = table_largest_prev(last);
            break;
        }
        td_feature_record* previous = nullptr;
        if (chain.size() < PREV_FEAT_WALK_LIMIT && is_model_component(last))
            previous = get_prev_feat_quick(last);
        if (!previous || previous == last || previous->t_feature != FEAT_KIND_FEATURE) {
            result = last->revnum;
            break;
        }
        chain.push_back(previous);
    }
    for (size_t i = chain.size() - 1; i-- > 0;) {
        const int32_t own = chain[i]->revnum;
        if (!(result > own && !(result == -1 && own <= 0)))
            result = own;
    }
    return result;
}

} // namespace

part_revnum* alloc_revnum(void) {
    auto* revnum = static_cast<part_revnum*>(getmem(sizeof(part_revnum)));
    revnum->geom_revnum = REVNUM_NONE;
    return revnum;
}

void free_revnum(part_revnum* revnum) {
    rlsmem(revnum);
}

part_revnum* get_obj_revnum_str_ptr(void* object) {
    if (!object)
        return nullptr;
    const int32_t type = model_type_of(object);
    if (!holds_block(type)) {
        dbg_err_crash("get_obj_revnum_str_ptr", "invalid object type %d", type);
        return nullptr;
    }
    return static_cast<sld_part*>(object)->revnum_ptr;
}

int32_t* get_obj_revnum_int_ptr(void* object) {
    if (!object)
        return nullptr;
    const int32_t type = model_type_of(object);
    if (!holds_int(type)) {
        dbg_err_crash("get_obj_revnum_int_ptr", "invalid object type %d", type);
        return nullptr;
    }
    return static_cast<int32_t*>(revision_word(object));
}

int32_t get_obj_revnum(void* object, int32_t kind) {
    if (!object)
        return REVNUM_NO_OBJECT;
    const int32_t type = model_type_of(object);
    if (holds_block(type)) {
        const part_revnum* revnum = static_cast<sld_part*>(object)->revnum_ptr;
        if (!revnum)
            return REVNUM_NONE;
        switch (kind) {
        case 1:
            return revnum->geom_revnum;
        case 2:
            return revnum->cosm_revnum;
        case 3:
            return revnum->third_revnum;
        case 99:
            return revnum->last_revnum;
        default:
            return REVNUM_NONE;
        }
    }
    if (holds_int(type)) {
        int32_t value;
        std::memcpy(&value, revision_word(object), sizeof value);
        return kind == 1 || kind == 2 ? value : REVNUM_NONE;
    }
    return REVNUM_NO_OBJECT;
}

void set_obj_revnum_int(int32_t* slot, int32_t kind, int32_t value) {
    if (slot && (kind == 1 || kind == 2))
        *slot = value;
}

int32_t cmp_obj_revnum(void* object, int32_t revision) {
    const int32_t first = get_obj_revnum(object, 1);
    if (first == REVNUM_NO_OBJECT || first > revision)
        return REVNUM_CMP_NEWER;
    return REVNUM_CMP_NOT_NEWER;
}

int32_t get_feat_revnum(const void* feature) {
    const td_feature_record* f = as_feature(feature);
    if (!f) {
        dbg_err_crash("get_feat_revnum", "non-feat or memb");
        return -1;
    }
    return f->revnum;
}

int copy_feat_revnum(const void* source, void* destination) {
    const td_feature_record* from = as_feature(source);
    auto* to = const_cast<td_feature_record*>(as_feature(destination));
    if (!from || !to) {
        dbg_err_crash("get_feat_revnum", "non-feat or memb");
        return -1;
    }
    to->revnum = from->revnum;
    return K_OK;
}

void clear_revnum_table(feat_rev_rec* table) {
    if (table)
        free_revnum_entries(&table->revnums);
}

int copy_revnum_table(const feat_rev_rec* source, feat_rev_rec* destination) {
    if (!source || !destination)
        return K_INVALID_INPUT;
    if (source == destination)
        return K_OK;
    feat_ref_revnum** entries = copy_revnum_entries(source->revnums);
    clear_revnum_table(destination);
    destination->revnums = entries;
    destination->num_plins = source->num_plins;
    destination->largest_prev_rev = source->largest_prev_rev;
    return K_OK;
}

int replace_feat_revnum_table(const td_feature_record* source, td_feature_record* destination) {
    if (!as_feature(source) || !as_feature(destination))
        return K_INVALID_INPUT;
    if (source == destination)
        return K_OK;
    feat_rev_rec* copy = nullptr;
    if (source->rev_rec) {
        copy = static_cast<feat_rev_rec*>(getmem(sizeof(feat_rev_rec)));
        copy_revnum_table(source->rev_rec, copy);
    }
    if (destination->rev_rec) {
        clear_revnum_table(destination->rev_rec);
        rlsmem(destination->rev_rec);
    }
    destination->rev_rec = copy;
    return K_OK;
}

int32_t get_feat_largest_prev_rev_num(td_feature_record* feature) {
    return feature ? largest_prev_rev(feature) : -1;
}

int feat_rev_is_older(td_feature_record* feature) {
    if (!feature)
        return 0;
    return feature->revnum < get_feat_largest_prev_rev_num(feature) ? 1 : 0;
}
