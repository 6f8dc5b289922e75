// Feature numbers and the owner feature of an id.
#include <store/feat_access.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/ugc_file.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/record_checks.h>

namespace {

enum : int32_t {
    FEAT_TYPE_OLD_HIDDEN = 979, // numbered only from release 456 on
    RELEASE_NUMBERS_979 = 456,
    HOST_ID_FIRST = -3001, // ids the host maps to keys
    HOST_ID_LAST = -2001,
    GENERAL_TYPE_FEATURE = 3,
    GENERAL_TYPE_SURFACE = 5,
    GENERAL_TYPE_EDGE = 6,
};

// The second word of every kernel record: its object kind.
int32_t record_kind(const void* record) {
    return static_cast<const int32_t*>(record)[1];
}

int is_feature_kind(int32_t kind) {
    return kind == FEAT_KIND_FEATURE || kind == FEAT_KIND_MEMBER || kind == FEAT_KIND_PLAIN;
}

// The id of the feature that owns the record of `id` asked for as `type`; DBKEY_NONE when not
// known. Surfaces, edges, quilts and logical objects carry their feature's id; a feature owns
// itself. The owner words of axes, coordinate systems, points, annotation elements and facets
// are read by those records' own families and are not known here.
int32_t owner_feat_id(int32_t type, const void* record, int32_t id) {
    const int32_t general = obj_type_general(type);
    if (general == GENERAL_TYPE_SURFACE || general == GENERAL_TYPE_EDGE)
        return static_cast<const geom_head*>(record)->feat_id;
    if (type == OBJ_TYPE_QUILT)
        return static_cast<const quilt_record*>(record)->feat_id;
    if (type == 625 || type == 626 || (type >= 913 && type <= 916))
        return static_cast<const logical_object*>(record)->feat_id;
    if (general == GENERAL_TYPE_FEATURE || is_feature_kind(type))
        return id;
    return DBKEY_NONE;
}

// Whether the numbered walk gives the feature a number.
int feat_is_numbered(td_feature_record* feature) {
    if (!feat_attr_1_set(feature) &&
        !(feat_form_type(feature) == FEAT_TYPE_OLD_HIDDEN && trl_vers_is_less(RELEASE_NUMBERS_979)))
        return 1;
    return is_visible_aber(feature) != 0;
}

} // namespace

int find_feat_by_number(sld_part* part, int32_t id, int32_t number, int32_t last, int with_heads,
                        int32_t* number_out, int32_t* id_out, int32_t** range) {
    if (number_out)
        *number_out = -1;
    if (id_out)
        *id_out = -1;
    if (!part || (id < 0 && (number < 1 || !id_out)) || (id >= 0 && !number_out))
        return K_INVALID_INPUT;
    if (range && !*range)
        *range = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 8));
    int status = K_NOT_FOUND;
    int32_t count = 0;
    td_feature_record* seen = nullptr;
    for (td_feature_record* f = get_first_feat(part, nullptr); f;
         f = next_feat_for_walk(part, &seen, f)) {
        if (!with_heads && is_head_feat_to_skip(f))
            continue;
        const int numbered = feat_is_numbered(f);
        if (numbered)
            ++count;
        if (id >= 0) {
            if (f->id != id)
                continue;
            if (!numbered)
                return K_HIDDEN_FEAT;
            *number_out = count;
            return K_OK;
        }
        if (!numbered)
            continue;
        if (range && count >= number && count <= last)
            xar_append(range, 1, &f->id);
        if (count == number) {
            *id_out = f->id;
            status = K_OK;
        }
        if (count >= number && (!range || count >= last))
            break;
    }
    return status;
}

int feat_number_of(sld_part* part, int32_t id, int32_t* number) {
    return find_feat_by_number(part, id, -1, -1, 1, number, nullptr, nullptr);
}

int id_to_feat_quick(sld_part* part, int32_t id, int32_t* type, td_feature_record** feature) {
    if (!part || !type || !feature)
        return K_INVALID_INPUT;
    if (id == DBKEY_NONE)
        return K_NOT_FOUND;
    if (id >= HOST_ID_FIRST && id <= HOST_ID_LAST)
        id = dbkey_map(part, id);
    if (id < 0)
        return K_NOT_FOUND;
    // The id-owner cache is the owner bookkeeping's (its own family); every look-up here
    // computes the owner from the record.
    void* record = dbkey_get(part, id);
    if (!record)
        return K_NOT_FOUND;
    int32_t want = *type;
    if (want == -1) {
        want = record_kind(record);
        if (want < 0)
            return K_NOT_FOUND;
        want = refine_entity_type(want, record);
    }
    if (!obj_matches_type(want, record, id))
        return K_NOT_FOUND;
    const int32_t owner_id = owner_feat_id(want, record, id);
    if (owner_id < 0)
        return K_NOT_FOUND;
    void* owner = dbkey_get(part, owner_id);
    if (!owner || !is_feature_kind(record_kind(owner))) {
        if (owner)
            dbg_err_syserr("id_to_feat_n_type_quick", "invalid feature id: %d", owner_id);
        return K_NOT_FOUND;
    }
    *feature = static_cast<td_feature_record*>(owner);
    *type = want;
    return K_OK;
}

int id_to_feat_n_type_quick(sld_part* part, int32_t id, int32_t* type,
                            td_feature_record** feature) {
    return id_to_feat_quick(part, id, type, feature);
}
