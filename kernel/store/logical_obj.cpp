// Logical objects: creation data, elements, objects and their list (store/logical_obj.h).
#include <store/logical_obj.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/applinfo.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/id_context.h>
#include <store/lo_feat_data.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>
#include <store/record_create.h>
#include <store/tmp_feats.h>

#include "store_reach.h"

#include <algorithm>
#include <stdlib.h>
#include <string.h>
#include <vector>

const lo_request_row lo_request_table[LO_REQUEST_ROWS] = {
    {5, 1, 700, 751}, {5, 2, 700, 750}, {5, 3, 700, 752}, {5, 0, 700, 753},  {6, 1, 701, 755},
    {6, 2, 701, 754}, {6, 4, 701, 757}, {6, 5, 701, 756}, {6, 11, 701, 766},
};

namespace {

constexpr int32_t kLoNoLimit = -1;
constexpr int32_t kLoIdGrowth = 8;
constexpr int32_t kLoElemGrowth = 8;
constexpr int32_t kLoRecGrowth = 4;
constexpr int32_t kLoHistWalkTypeA = 291;
constexpr int32_t kLoHistWalkTypeB = 286;
constexpr int32_t kLoPairKindOverride = 4;
constexpr int32_t kLoNoRef = -1;
constexpr int32_t kLoHistRemovedA = 214;
constexpr int32_t kLoHistRemovedB = 2041;
constexpr int32_t kLoHistReplaced = 209;
constexpr int32_t kLoHistEdgeMade = 230;
constexpr int32_t kLoHistEdgeMoved = 349;
constexpr int32_t kLoFixRemovalInUse = 2705;
constexpr int32_t kLoFixChains = 2772;
constexpr int32_t kLoMaxHistSteps = 100000;

int32_t g_lo_elt_limit = kLoNoLimit;

int32_t* lo_new_ids(void) {
    return static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), kLoIdGrowth));
}

sld_part* lo_part_or_cur(sld_part* part) {
    return part != nullptr ? part : get_cur_part();
}

// The index of the feature's creation-data entry among the part's application data, -1.
int32_t lo_data_index(const sld_part* part, int32_t feat_id, lo_feat_data** data) {
    void* found = nullptr;
    int32_t index = -1;
    if (part == nullptr || !find_app_data(part, APPL_INFO_LO_CREATE, feat_id, &found, &index))
        return -1;
    if (data != nullptr)
        *data = static_cast<lo_feat_data*>(found);
    return index;
}

lo_feat_data* lo_new_feat_data(int32_t feat_id) {
    auto* data = static_cast<lo_feat_data*>(getmem(sizeof(lo_feat_data)));
    data->feat_id = feat_id;
    data->recs = static_cast<lo_create_rec**>(xar_alloc(0, sizeof(lo_create_rec*), kLoRecGrowth));
    return data;
}

void lo_release_rec(lo_create_rec* rec) {
    if (rec == nullptr)
        return;
    xar_free(&rec->ids1);
    xar_free(&rec->ids2);
    rlsmem(rec);
}

int lo_elt_type_valid(int32_t elt_type) {
    return elt_type >= LO_ELEM_EDGE && elt_type <= LO_ELEM_CSYS;
}

// The first id of an element (every element type has one, in the same place).
int32_t lo_elt_id(const lo_element& element) {
    return element.gen_ent.edge.edge_id;
}

void lo_sort_unique(int32_t** ids) {
    const int32_t n = xar_count(ids);
    if (n == 0)
        return;
    std::sort(*ids, *ids + n);
    const int32_t kept = static_cast<int32_t>(std::unique(*ids, *ids + n) - *ids);
    xar_shrink(ids, n - kept);
}

} // namespace

int32_t lo_elt_limit(void) {
    return g_lo_elt_limit;
}

int32_t set_lo_elt_limit(int32_t limit) {
    const int32_t previous = g_lo_elt_limit;
    g_lo_elt_limit = limit;
    return previous;
}

int32_t lo_type_elt_type(int32_t lo_type) {
    switch (lo_type) {
    case LO_TYPE_FACE_SET:
        return LO_ELEM_GEOM;
    case LO_TYPE_EDGE_CHAIN:
        return LO_ELEM_EDGE;
    case LO_TYPE_POINT:
        return LO_ELEM_PNT;
    case LO_TYPE_PLANE:
        return LO_ELEM_PLN;
    case LO_TYPE_AXIS:
        return LO_ELEM_AXIS;
    case LO_TYPE_CSYS:
        return LO_ELEM_CSYS;
    default:
        return -1;
    }
}

// ---- Creation data ------------------------------------------------------------------------------

int init_logical_feat_data(sld_part* part, int32_t feat_id) {
    part = lo_part_or_cur(part);
    if (part == nullptr) {
        dbg_err_crash("init_logical_feat_data", "wrong call");
        return K_FAILED;
    }
    const int32_t index = lo_data_index(part, feat_id, nullptr);
    if (index >= 0)
        remove_app_data(part, index);
    return add_sld_appl_info_item(part, feat_id, APPL_INFO_LO_CREATE, lo_new_feat_data(feat_id));
}

lo_feat_data* lo_feat_data_get(sld_part* part, int32_t feat_id) {
    lo_feat_data* data = nullptr;
    return lo_data_index(lo_part_or_cur(part), feat_id, &data) >= 0 ? data : nullptr;
}

lo_feat_data* lo_feat_data_cur(sld_part* part) {
    const int32_t feat_id = cur_id_feat_id();
    return feat_id < 0 ? nullptr : lo_feat_data_get(part, feat_id);
}

int lo_feat_data_reset(sld_part* part, lo_feat_data* data) {
    part = lo_part_or_cur(part);
    const int32_t feat_id = cur_id_feat_id();
    if (part == nullptr || feat_id < 0)
        return K_NONE_FOUND;
    lo_feat_data* old = nullptr;
    const int32_t index = lo_data_index(part, feat_id, &old);
    if (index >= 0 && old != data)
        remove_app_data(part, index);
    else if (index >= 0)
        del_sld_appl_info_item(part, feat_id, APPL_INFO_LO_CREATE);
    if (data != nullptr)
        return add_sld_appl_info_item(part, feat_id, APPL_INFO_LO_CREATE, data);
    return K_OK;
}

lo_create_rec* lo_create_rec_alloc(int32_t kind, int32_t request, int32_t type1, int32_t* ids1,
                                   int32_t type2, int32_t* ids2) {
    auto* rec = static_cast<lo_create_rec*>(getmem(sizeof(lo_create_rec)));
    rec->kind = kind;
    rec->request = request;
    rec->state = 0;
    rec->type1 = type1;
    rec->ids1 = ids1;
    rec->type2 = type2;
    rec->ids2 = ids2;
    return rec;
}

int lo_create_recs_add(sld_part* part, lo_create_rec** records, int32_t n) {
    lo_feat_data* data = lo_feat_data_cur(part);
    for (int32_t i = 0; i < n && records != nullptr; ++i) {
        if (data != nullptr)
            xar_append(&data->recs, 1, &records[i]);
        else
            lo_release_rec(records[i]);
    }
    return data != nullptr ? K_OK : K_NOT_FOUND;
}

int lo_create_recs_add_cur(lo_create_rec** records, int32_t n) {
    return lo_create_recs_add(nullptr, records, n);
}

lo_feat_data* lo_feat_data_copy(sld_part* part) {
    const lo_feat_data* data = lo_feat_data_cur(part);
    if (data == nullptr)
        return nullptr;
    lo_feat_data* copy = lo_new_feat_data(data->feat_id);
    const int32_t n = xar_count(&data->recs);
    for (int32_t i = 0; i < n; ++i) {
        const lo_create_rec* rec = data->recs[i];
        lo_create_rec* dup =
            lo_create_rec_alloc(rec->kind, rec->request, rec->type1, nullptr, rec->type2, nullptr);
        dup->state = rec->state;
        xar_copy(&rec->ids1, &dup->ids1);
        xar_copy(&rec->ids2, &dup->ids2);
        xar_append(&copy->recs, 1, &dup);
    }
    return copy;
}

void lo_request_kinds(const lo_feat_data* data, int* edge, int* face) {
    if (edge != nullptr)
        *edge = 0;
    if (face != nullptr)
        *face = 0;
    const int32_t n = data != nullptr ? xar_count(&data->recs) : 0;
    for (int32_t i = 0; i < n; ++i) {
        const lo_create_rec* rec = data->recs[i];
        if (rec->kind != LO_REC_REPLACE && rec->kind != LO_REC_REMOVE)
            continue;
        if (rec->type1 == LO_IDS_EDGES && edge != nullptr)
            *edge = 1;
        if (rec->type1 == LO_IDS_SURFACES && face != nullptr)
            *face = 1;
    }
}

// ---- Elements -----------------------------------------------------------------------------------

int set_lo_elts_low(const int32_t* ids, int32_t elt_type, lo_element** elements) {
    if (elements == nullptr || elt_type == LO_ELEM_VERT || !lo_elt_type_valid(elt_type))
        return K_INVALID_INPUT;
    if (*elements == nullptr)
        *elements = static_cast<lo_element*>(xar_alloc(0, sizeof(lo_element), kLoElemGrowth));
    const int32_t n = xar_count(&ids);
    for (int32_t i = 0; i < n; ++i) {
        auto* element = static_cast<lo_element*>(xar_extend(elements, 1));
        element->elt_type = elt_type;
        element->gen_ent.edge.edge_id = ids[i];
    }
    return K_OK;
}

int set_lo_elts(lo_element** elements, int32_t lo_type, const int32_t* ids) {
    if (elements == nullptr)
        return K_INVALID_INPUT;
    if (xar_count(&ids) == 0)
        return K_OK;
    const int32_t elt_type = lo_type_elt_type(lo_type);
    if (elt_type < 0) {
        dbg_err_crash("set_lo_elts", "wrong LO type");
        return K_INVALID_INPUT;
    }
    xar_free(elements);
    return set_lo_elts_low(ids, elt_type, elements);
}

int set_edge_elts(const int32_t* ids, lo_element** elements) {
    return set_lo_elts_low(ids, LO_ELEM_EDGE, elements);
}

int set_face_elts(const int32_t* ids, lo_element** elements) {
    return set_lo_elts_low(ids, LO_ELEM_GEOM, elements);
}

int lo_elt_ids(const lo_element* const* elements, int keep_sign, int32_t** out) {
    if (out == nullptr)
        return K_INVALID_INPUT;
    if (*out == nullptr)
        *out = lo_new_ids();
    const int32_t n = elements != nullptr ? xar_count(elements) : 0;
    for (int32_t i = 0; i < n; ++i) {
        const lo_element& element = (*elements)[i];
        if (element.elt_type == LO_ELEM_VERT || !lo_elt_type_valid(element.elt_type))
            continue;
        int32_t id = lo_elt_id(element);
        if (!keep_sign && id < 0)
            id = -id;
        xar_append(out, 1, &id);
    }
    return K_OK;
}

int lo_elt_ids_abs(const lo_element* const* elements, int32_t** out) {
    return lo_elt_ids(elements, 0, out);
}

int lo_set_ids(logical_object* object, int32_t** ids) {
    if (object == nullptr || ids == nullptr)
        return K_INVALID_INPUT;
    const int32_t n = xar_count(ids);
    if (n == 0) {
        object->attributes &= ~LO_ATTR_LIVE;
        return K_OK;
    }
    std::sort(*ids, *ids + n);
    return set_lo_elts(&object->object_data, object->lo_type, *ids);
}

int lo_normalize(logical_object* object) {
    if (object == nullptr)
        return K_INVALID_INPUT;
    int32_t* ids = nullptr;
    lo_elt_ids(&object->object_data, 1, &ids);
    const int status = lo_set_ids(object, &ids);
    xar_free(&ids);
    return status;
}

int same_lo_object_data(const lo_element* const* a, const lo_element* const* b) {
    const int32_t n = a != nullptr ? xar_count(a) : 0;
    if (n != (b != nullptr ? xar_count(b) : 0))
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        const lo_element& x = (*a)[i];
        const lo_element& y = (*b)[i];
        if (!lo_elt_type_valid(x.elt_type) || !lo_elt_type_valid(y.elt_type)) {
            dbg_err_crash("same_lo_object_data", "wrong data");
            return 0;
        }
        if (x.elt_type != y.elt_type || lo_elt_id(x) != lo_elt_id(y))
            return 0;
        if (x.elt_type == LO_ELEM_VERT && x.gen_ent.vert.end_idx != y.gen_ent.vert.end_idx)
            return 0;
    }
    return 1;
}

int32_t lo_index_of(int32_t id, const int32_t* const* ids) {
    const int32_t n = ids != nullptr ? xar_count(ids) : 0;
    for (int32_t i = 0; i < n; ++i)
        if ((*ids)[i] == id || (*ids)[i] == -id)
            return i;
    return -1;
}

int lo_ids_subset(const int32_t* const* a, const int32_t* const* b) {
    const int32_t na = a != nullptr ? xar_count(a) : 0;
    const int32_t nb = b != nullptr ? xar_count(b) : 0;
    if (nb < na)
        return 0;
    for (int32_t i = 0; i < na; ++i)
        if (lo_index_of((*a)[i], b) < 0)
            return 0;
    return 1;
}

lo_element* lo_single_elt_obj(sld_part* part, int32_t id) {
    if (part == nullptr || part->tab_key_struct == nullptr || id < 0)
        return nullptr;
    auto* object = static_cast<logical_object*>(dbkey_get(part, id));
    if (object == nullptr || object->db_type != DB_TYPE_LOGICAL_OBJECT ||
        xar_count(&object->object_data) != 1)
        return nullptr;
    return &object->object_data[0];
}

// ---- Logical objects ----------------------------------------------------------------------------

logical_object* create_lo(int32_t lo_type, int32_t subtype, int32_t ref1, int32_t ref2,
                          int32_t ref3, sld_part* part, const int32_t* ids, logical_object** tail) {
    if (g_lo_elt_limit > 0 && xar_count(&ids) > g_lo_elt_limit)
        return nullptr;
    logical_object* object = make_lo(lo_type, subtype, ref1, ref2, ref3, nullptr);
    if (object == nullptr)
        return nullptr;
    if (set_lo_elts(&object->object_data, lo_type, ids) == K_OK) {
        // The object's data as a whole: type, subtype, part and elements.
        object->lo_type = lo_type;
        object->lo_subtype = subtype;
        object->model_ptr = part;
    }
    object->attributes |= LO_ATTR_LIVE;
    xar_free(&object->parent_arr);
    xar_free(&object->children);
    object->next_lo_ptr = nullptr;
    using link_lo_fn = int (*)(sld_part*, logical_object**, logical_object*);
    if (const auto link = store_reach::bound<link_lo_fn>("link_lo"))
        if (tail != nullptr)
            link(part, tail, object);
    return object;
}

int is_intersection_lo(const logical_object* object) {
    if (object == nullptr || object->lo_type != LO_TYPE_EDGE_CHAIN ||
        object->lo_subtype != LO_SUBTYPE_PAIR_CHAIN)
        return 0;
    td_feature_record* feature = feat_by_id(object->model_ptr, object->feat_id);
    int32_t refs[4] = {0, 0, 0, 0};
    if (feature == nullptr || feature->idtab_ptr == nullptr ||
        get_lohist_ref(feature->idtab_ptr, object->lo_id, nullptr, &refs[0], &refs[1], &refs[2],
                       &refs[3]) != K_OK) {
        dbg_err_crash("is_intersection_lo", "wrong LO");
        return 0;
    }
    return refs[1] == kLoNoRef && refs[2] == kLoNoRef ? 1 : 0;
}

int32_t find_papa(int32_t id, fid_tab* idtab, int32_t type) {
    int32_t current = id;
    for (;;) {
        int32_t hist_type = -1;
        int32_t source = -1;
        if (get_edgehist_ref(idtab, current, &hist_type, &source, nullptr, nullptr, nullptr) !=
            K_OK)
            return -1;
        if (hist_type != kLoHistWalkTypeA && hist_type != kLoHistWalkTypeB)
            return hist_type == type ? current : -1;
        if (source == current) {
            dbg_print_info("find_papa", "Endless loop in history for id = %d. Skipped.", current);
            return -1;
        }
        current = source;
    }
}

int lo_list_remove_step(sld_part* part, logical_object** cursor, logical_object** previous,
                        lo_walk_state* state) {
    if (part == nullptr || cursor == nullptr || *cursor == nullptr)
        return K_INVALID_INPUT;
    logical_object* object = *cursor;
    logical_object* next = object->next_lo_ptr;
    if (object->attributes & LO_ATTR_LIVE) {
        if (previous != nullptr)
            *previous = object;
        *cursor = next;
        return 0;
    }
    logical_object* before = previous != nullptr ? *previous : nullptr;
    if (before == nullptr)
        part->first_lo_ptr = next;
    else
        before->next_lo_ptr = next;
    object->next_lo_ptr = nullptr;
    if (state != nullptr && state->first_made == object)
        state->first_made = next;
    *cursor = next;
    return 1;
}

int lo_list_prev(const sld_part* part, const logical_object* object, logical_object** previous) {
    if (previous != nullptr)
        *previous = nullptr;
    if (part == nullptr || object == nullptr)
        return 0;
    logical_object* before = nullptr;
    for (logical_object* o = part->first_lo_ptr; o != nullptr; o = o->next_lo_ptr) {
        if (o == object) {
            if (previous != nullptr)
                *previous = before;
            return 1;
        }
        before = o;
    }
    return 0;
}

// ---- Objects from requests ----------------------------------------------------------------------

int lo_create_from_requests(lo_feat_data* data, sld_part* part, td_feature_record* feature,
                            logical_object** first, logical_object** tail, int* made) {
    if (first != nullptr)
        *first = nullptr;
    if (made != nullptr)
        *made = 0;
    if (part == nullptr)
        return K_INVALID_INPUT;
    const int signed_chains = feature != nullptr && feature->idtab_ptr != nullptr &&
                              fidtab_fix_bit_test(feature->idtab_ptr, LO_FIX_SIGNED_CHAINS);
    int32_t* gathered[LO_REQUEST_ROWS] = {};
    int32_t direction[LO_REQUEST_ROWS] = {};
    int keep_signs[LO_REQUEST_ROWS] = {};
    const int32_t n = data != nullptr ? xar_count(&data->recs) : 0;
    for (int32_t i = 0; i < n; ++i) {
        lo_create_rec* rec = data->recs[i];
        if (rec->kind == LO_REC_REPLACE) {
            if (made != nullptr)
                *made = 1;
            continue;
        }
        const int32_t count = xar_count(&rec->ids2);
        for (int32_t r = 0; r < LO_REQUEST_ROWS; ++r) {
            const lo_request_row& row = lo_request_table[r];
            if (row.elem_kind != rec->type2 || row.request != rec->request)
                continue;
            const int chain_row =
                row.elem_kind == LO_IDS_EDGES &&
                (row.request == 1 || row.request == 2 || row.request == 4 || row.request == 5);
            if (signed_chains && chain_row && !keep_signs[r] && count > 0) {
                keep_signs[r] = 1;
                direction[r] = rec->ids2[0];
            }
            if (!keep_signs[r])
                for (int32_t k = 0; k < count; ++k)
                    rec->ids2[k] = abs(rec->ids2[k]);
            if (gathered[r] == nullptr)
                gathered[r] = lo_new_ids();
            xar_append(&gathered[r], count, rec->ids2);
        }
    }
    for (int32_t r = 0; r < LO_REQUEST_ROWS; ++r) {
        if (xar_count(&gathered[r]) == 0) {
            xar_free(&gathered[r]);
            continue;
        }
        if (made != nullptr)
            *made = 1;
        lo_sort_unique(&gathered[r]);
        const lo_request_row& row = lo_request_table[r];
        logical_object* object = create_lo(row.lo_type, row.subtype, kLoNoRef, kLoNoRef, kLoNoRef,
                                           part, gathered[r], tail);
        if (object != nullptr) {
            object->direction = direction[r];
            if (first != nullptr && *first == nullptr)
                *first = object;
        }
        xar_free(&gathered[r]);
    }
    return K_OK;
}

// ---- Pair lists ---------------------------------------------------------------------------------

int lo_pair_list_add(int32_t*** pairs, int32_t key, int32_t id, int32_t kind) {
    if (pairs == nullptr)
        return K_INVALID_INPUT;
    if (*pairs == nullptr)
        *pairs = static_cast<int32_t**>(xar_alloc(0, sizeof(int32_t*), kLoRecGrowth));
    int32_t* entry = nullptr;
    const int32_t n = xar_count(pairs);
    int32_t at = -1;
    for (int32_t i = 0; i < n && at < 0; ++i)
        if ((*pairs)[i][1] == key)
            at = i;
    if (at < 0) {
        entry = lo_new_ids();
        const int32_t head[2] = {kind, key};
        xar_append(&entry, 2, head);
        xar_append(pairs, 1, &entry);
        at = n;
    }
    int32_t*& held = (*pairs)[at];
    if (kind == kLoPairKindOverride)
        held[0] = kind;
    const int32_t count = xar_count(&held);
    for (int32_t i = 2; i < count; ++i)
        if (held[i] == id)
            return K_OK;
    xar_append(&held, 1, &id);
    return K_OK;
}

int32_t lo_requests_pairs(sld_part* part, int32_t** const* pairs, int32_t type, int32_t request) {
    const int32_t n = pairs != nullptr ? xar_count(pairs) : 0;
    int32_t made = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t* entry = (*pairs)[i];
        const int32_t count = xar_count(&entry);
        if (count <= 2)
            continue;
        int32_t* keys = lo_new_ids();
        xar_append(&keys, 1, &entry[1]);
        int32_t* ids = lo_new_ids();
        xar_append(&ids, count - 2, entry + 2);
        lo_create_rec* rec = lo_create_rec_alloc(entry[0], request, type, keys, type, ids);
        lo_create_recs_add(part, &rec, 1);
        ++made;
    }
    return made;
}

void lo_pair_list_free(int32_t*** pairs) {
    if (pairs == nullptr)
        return;
    const int32_t n = xar_count(pairs);
    for (int32_t i = 0; i < n; ++i)
        xar_free(&(*pairs)[i]);
    xar_free(pairs);
}

// ---- Requests from histories --------------------------------------------------------------------

namespace {

// The live record of a kind under an id, or null.
void* lo_live_record(const sld_part* part, int32_t id, int32_t kind) {
    if (part == nullptr || part->tab_key_struct == nullptr || id < 0)
        return nullptr;
    void* record = dbkey_get(part, id);
    if (record == nullptr)
        return nullptr;
    int32_t word = 0;
    memcpy(&word, static_cast<const char*>(record) + sizeof(int32_t), sizeof word);
    return word == kind ? record : nullptr;
}

// A replacement record (2, -1, type, [from], type, [to]) for the current feature.
void lo_add_replacement(sld_part* part, int32_t type, int32_t from, int32_t to) {
    int32_t* ids1 = lo_new_ids();
    xar_append(&ids1, 1, &from);
    int32_t* ids2 = lo_new_ids();
    xar_append(&ids2, 1, &to);
    lo_create_rec* rec = lo_create_rec_alloc(LO_REC_REPLACE, -1, type, ids1, type, ids2);
    lo_create_recs_add(part, &rec, 1);
}

void lo_add_removal(sld_part* part, int32_t surface) {
    int32_t* ids1 = lo_new_ids();
    xar_append(&ids1, 1, &surface);
    lo_create_rec* rec =
        lo_create_rec_alloc(LO_REC_REMOVE, -1, LO_IDS_SURFACES, ids1, LO_IDS_SURFACES, nullptr);
    lo_create_recs_add(part, &rec, 1);
}

struct lo_id_pair {
    int32_t source;
    int32_t edge;
};

} // namespace

void lo_requests_from_surfaces(sld_part* part, fid_tab* idtab, int32_t flag) {
    if (part == nullptr || idtab == nullptr)
        return;
    const int fix = fidtab_fix_bit_test(idtab, kLoFixRemovalInUse);
    int32_t** pairs = nullptr;
    const int32_t n = fidtab_field_count(idtab, FIDTAB_SURF);
    for (int32_t i = 0; i < n; ++i) {
        const auto* h =
            static_cast<const srf_id_entry*>(fidtab_field_access(idtab, FIDTAB_SURF, i));
        if (h == nullptr || (h->srch1 != kLoHistRemovedA && h->srch1 != kLoHistRemovedB))
            continue;
        auto* surface = static_cast<geom_record*>(lo_live_record(part, h->geom_id, DB_TYPE_GEOM));
        if (surface == nullptr)
            continue;
        const int32_t old_id = h->srch2;
        auto* old = static_cast<geom_record*>(lo_live_record(part, old_id, DB_TYPE_GEOM));
        if (!fix) {
            if (surface->frst_cntr_ptr != nullptr && surface->boundary_type != -1)
                lo_add_removal(part, surface->geom_id);
        } else if (!flag && geom_in_part_or_unused(part, surface)) {
            if (old == nullptr) {
                lo_pair_list_add(&pairs, old_id, surface->geom_id, LO_REC_REPLACE);
                continue;
            }
            if (geom_in_part_or_unused(part, old))
                lo_add_removal(part, surface->geom_id);
        } else {
            lo_add_removal(part, surface->geom_id);
        }
        if (old != nullptr)
            lo_pair_list_add(&pairs, old_id, old_id, LO_REC_REPLACE);
        lo_pair_list_add(&pairs, old_id, surface->geom_id, LO_REC_REPLACE);
    }
    lo_requests_pairs(part, &pairs, LO_IDS_SURFACES, -1);
    lo_pair_list_free(&pairs);
}

void lo_requests_209(sld_part* part, fid_tab* idtab) {
    const int32_t n = fidtab_field_count(idtab, FIDTAB_SURF);
    for (int32_t i = 0; i < n; ++i) {
        const auto* h =
            static_cast<const srf_id_entry*>(fidtab_field_access(idtab, FIDTAB_SURF, i));
        if (h != nullptr && h->srch1 == kLoHistReplaced &&
            lo_live_record(part, h->geom_id, DB_TYPE_GEOM) != nullptr)
            lo_add_replacement(part, LO_IDS_SURFACES, h->srch2, h->geom_id);
    }
}

void lo_requests_edge_type(sld_part* part, fid_tab* idtab, int32_t type) {
    const int32_t n = fidtab_field_count(idtab, FIDTAB_EDGE);
    for (int32_t i = 0; i < n; ++i) {
        const auto* h =
            static_cast<const edg_id_entry*>(fidtab_field_access(idtab, FIDTAB_EDGE, i));
        if (h != nullptr && h->srch1 == type &&
            lo_live_record(part, h->edge_id, DB_TYPE_EDGE) != nullptr)
            lo_add_replacement(part, LO_IDS_EDGES, h->srch2, h->edge_id);
    }
}

void lo_requests_230_chain(sld_part* part, fid_tab* idtab) {
    std::vector<lo_id_pair> kept;
    std::vector<lo_id_pair> moved;
    fid_tab* current = cur_id_table();
    const int32_t n = fidtab_field_count(idtab, FIDTAB_EDGE);
    for (int32_t i = 0; i < n; ++i) {
        const auto* h =
            static_cast<const edg_id_entry*>(fidtab_field_access(idtab, FIDTAB_EDGE, i));
        if (h == nullptr || h->srch1 != kLoHistEdgeMade ||
            lo_live_record(part, h->edge_id, DB_TYPE_EDGE) == nullptr)
            continue;
        int32_t source = h->srch2;
        int did_move = 0;
        for (int step = 0; step < kLoMaxHistSteps; ++step) {
            int32_t type = -1, next = -1;
            if (current == nullptr ||
                get_edgehist_ref(current, source, &type, &next, nullptr, nullptr, nullptr) !=
                    K_OK ||
                type != kLoHistEdgeMoved || next == source)
                break;
            source = next;
            did_move = 1;
        }
        (did_move ? moved : kept).push_back({source, h->edge_id});
    }
    for (const lo_id_pair& p : kept)
        lo_add_replacement(part, LO_IDS_EDGES, p.source, p.edge);
    for (const lo_id_pair& p : moved) {
        const bool shared = std::any_of(kept.begin(), kept.end(),
                                        [&](const lo_id_pair& k) { return k.source == p.source; });
        if (!shared)
            lo_add_replacement(part, LO_IDS_EDGES, p.source, p.edge);
    }
}

void lo_requests_from_lists(geom_record* const* old, int32_t n, geom_record* const* added,
                            int32_t m) {
    if (!id_context_has_table())
        return;
    sld_part* part = get_cur_part();
    int32_t* ids1 = lo_new_ids();
    for (int32_t i = 0; old != nullptr && i < n; ++i)
        if (old[i] != nullptr)
            xar_append(&ids1, 1, &old[i]->geom_id);
    int32_t* ids2 = lo_new_ids();
    for (int32_t i = 0; added != nullptr && i < m; ++i)
        if (added[i] != nullptr)
            xar_append(&ids2, 1, &added[i]->geom_id);
    lo_create_rec* rec =
        lo_create_rec_alloc(LO_REC_REPLACE, -1, LO_IDS_SURFACES, ids1, LO_IDS_SURFACES, ids2);
    lo_create_recs_add(part, &rec, 1);
    lo_requests_edge_type(part, cur_id_table(), kLoHistEdgeMade);
}

void lo_requests_for_feature(sld_part* part, fid_tab* idtab, int32_t flag) {
    if (idtab == nullptr)
        return;
    if (idtab->srf_id_tab_ptr != nullptr) {
        lo_requests_from_surfaces(part, idtab, flag);
        lo_requests_209(part, idtab);
    }
    if (fidtab_fix_bit_test(idtab, kLoFixChains))
        lo_requests_230_chain(part, idtab);
    else
        lo_requests_edge_type(part, idtab, kLoHistEdgeMade);
}

// ---- Entry records of a surface replacement -----------------------------------------------------

namespace {

// Appends id to the set unless it holds it already.
void lo_set_add(int32_t** set, int32_t id) {
    const int32_t n = xar_count(set);
    for (int32_t i = 0; i < n; ++i)
        if ((*set)[i] == id)
            return;
    xar_append(set, 1, &id);
}

bool lo_set_has(const int32_t* const* set, int32_t id) {
    const int32_t n = xar_count(set);
    for (int32_t i = 0; i < n; ++i)
        if ((*set)[i] == id)
            return true;
    return false;
}

// The ids of a surface list into a new set; false (nothing made) when the list runs in a cycle,
// found by a second cursor moving at half speed.
bool lo_set_of_list(const geom_record* list, int32_t** out) {
    const geom_record* slow = list;
    int32_t steps = 0;
    for (const geom_record* g = list; g != nullptr; g = g->next_geom_ptr) {
        if (steps > 0 && g == slow)
            return false;
        if (++steps % 2 == 0)
            slow = slow->next_geom_ptr;
    }
    *out = lo_new_ids();
    for (const geom_record* g = list; g != nullptr; g = g->next_geom_ptr)
        lo_set_add(out, g->geom_id);
    return true;
}

void lo_entry_rec_free(lo_entry_rec* entry) {
    xar_free(&entry->removed);
    xar_free(&entry->ids);
    xar_free(&entry->wanted);
    rlsmem(entry);
}

// The surfaces made as copies of `source`: existing surfaces whose type-214 history in the
// current id table names it.
void lo_copies_of(sld_part* part, int32_t source, int32_t** out) {
    fid_tab* idtab = cur_id_table();
    if (idtab == nullptr)
        return;
    const int32_t n = fidtab_field_count(idtab, FIDTAB_SURF);
    for (int32_t i = 0; i < n; ++i) {
        const auto* h =
            static_cast<const srf_id_entry*>(fidtab_field_access(idtab, FIDTAB_SURF, i));
        if (h != nullptr && h->srch1 == kLoHistRemovedA && h->srch2 == source &&
            lo_live_record(part, h->geom_id, DB_TYPE_GEOM) != nullptr)
            lo_set_add(out, h->geom_id);
    }
}

} // namespace

lo_entry_rec* lo_entry_rec_make(geom_record* const* values, int32_t n, geom_record* list,
                                int32_t value, int32_t kind, geom_record* ids) {
    if (n < 0 || (values == nullptr && n > 0))
        return nullptr;
    int32_t* wanted = nullptr;
    int32_t* before = nullptr;
    if (!lo_set_of_list(list, &wanted))
        return nullptr;
    if (!lo_set_of_list(ids, &before)) {
        xar_free(&wanted);
        return nullptr;
    }
    auto* entry = static_cast<lo_entry_rec*>(getmem(sizeof(lo_entry_rec)));
    entry->kind = kind;
    entry->value = value;
    entry->removed = lo_new_ids();
    for (int32_t i = 0; i < n; ++i)
        if (values[i] != nullptr)
            lo_set_add(&entry->removed, values[i]->geom_id);
    entry->ids = before;
    entry->wanted = wanted;
    return entry;
}

int lo_entry_rec_release(lo_entry_rec* entry, geom_record* list, int keep) {
    if (entry == nullptr)
        return K_INVALID_INPUT;
    int32_t* after = nullptr;
    if (!lo_set_of_list(list, &after)) {
        lo_entry_rec_free(entry);
        return K_INVALID_INPUT;
    }
    int status = K_OK;
    int32_t gone = 0;
    for (int32_t i = 0; i < xar_count(&entry->removed); ++i)
        if (!lo_set_has(&after, entry->removed[i]))
            ++gone;
    bool differs = xar_count(&after) != xar_count(&entry->ids);
    for (int32_t i = 0; !differs && i < xar_count(&after); ++i)
        differs = !lo_set_has(&entry->ids, after[i]);
    if (!keep && gone > 0 && differs) {
        sld_part* part = get_cur_part();
        int32_t* added = lo_new_ids();
        const bool snapshot = xar_count(&entry->ids) > 0;
        for (int32_t i = 0; snapshot && i < xar_count(&after); ++i)
            if (!lo_set_has(&entry->ids, after[i]))
                lo_set_add(&added, after[i]);
        const bool none_new = xar_count(&added) == 0;
        for (int32_t i = 0; none_new && i < xar_count(&entry->wanted); ++i) {
            if (lo_set_has(&after, entry->wanted[i]))
                lo_set_add(&added, entry->wanted[i]);
            else
                lo_copies_of(part, entry->wanted[i], &added);
        }
        if (xar_count(&added) == 0) {
            xar_free(&added);
            status = K_COUNT_MISMATCH;
        } else {
            int32_t* old = lo_new_ids();
            xar_concat(&old, &entry->removed);
            lo_create_rec* rec = lo_create_rec_alloc(LO_REC_REPLACE, -1, LO_IDS_SURFACES, old,
                                                     LO_IDS_SURFACES, added);
            lo_create_recs_add(part, &rec, 1);
        }
    }
    xar_free(&after);
    lo_entry_rec_free(entry);
    return status;
}
