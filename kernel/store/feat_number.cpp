// Feature numbers and the owner feature of an id.
#include <store/feat_access.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/ugc_file.h>
#include <qb/xar.h>
#include <store/annot_elem.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/geom_records.h>
#include <store/id_owner.h>
#include <store/part.h>
#include <store/record_checks.h>

#include <sectools/sec_entity.h>
#include <tessellation/facet_records.h>

namespace {

enum : int32_t {
    FEAT_TYPE_OLD_HIDDEN = 979, // numbered only from release 456 on
    RELEASE_NUMBERS_979 = 456,
    HOST_KEY_ID_FIRST = -3001, // ids the host maps to keys
    HOST_KEY_ID_LAST = -2001,
    SECTION_TYPE_FIRST = 256, // section-entity object types, whose owners are not checked
    SECTION_TYPE_LAST = 298,
};

// The second word of every kernel record: its object kind.
int32_t record_kind(const void* record) {
    return static_cast<const int32_t*>(record)[1];
}

int is_feature_kind(int32_t kind) {
    return kind == FEAT_KIND_FEATURE || kind == FEAT_KIND_MEMBER || kind == FEAT_KIND_PLAIN;
}

// The entity type code of a section-entity record, -1 for another record.
int32_t entity_code(const void* record) {
    if (record_kind(record) != SEC_ENT_DB_TYPE)
        return -1;
    return static_cast<const sec_entity*>(record)->type & SEC_TYPE_CODE_MASK;
}

// The id of the feature that owns the record of `id` asked for as `type`; DBKEY_NONE when not
// known. Surfaces, edges, quilts, logical objects and faceted representations carry their
// feature's id, points and coordinate-system entities their owner's, an annotation element its
// owner's when a feature owns it; a feature owns itself. The owner words of coordinate-system
// records that are not entities are read by those records' own family and are not known here.
int32_t owner_feat_id(int32_t type, const void* record, int32_t id) {
    const int32_t general = obj_type_general(type);
    if (general == OBJ_TYPE_SURFACE || general == OBJ_TYPE_EDGE)
        return static_cast<const geom_head*>(record)->feat_id;
    if (type == OBJ_TYPE_QUILT)
        return static_cast<const quilt_record*>(record)->feat_id;
    if (type == 625 || type == 626 || (type >= 913 && type <= 916))
        return static_cast<const logical_object*>(record)->feat_id;
    if (general == OBJ_TYPE_FEATURE || is_feature_kind(type))
        return id;
    if (type == OBJ_TYPE_ANNOT_ELEM)
        return ae_obj_owner_feat_id_get(static_cast<const ae_obj*>(record));
    if (type == OBJ_TYPE_FACET)
        return static_cast<const new_faceted_qlt*>(record)->feat_id;
    const int32_t code = entity_code(record);
    if ((type == OBJ_TYPE_CSYS || type == OBJ_TYPE_SEC_ENTITY) && code == SEC_ENT_COORD_SYS)
        return static_cast<const sec_coord_sys*>(record)->feat_id;
    if ((type == OBJ_TYPE_POINT || type == OBJ_TYPE_SEC_ENTITY) &&
        (code == SEC_ENT_POINT || code == SEC_ENT_FILLED_POINT))
        return static_cast<const sec_point*>(record)->feat_id;
    return DBKEY_NONE;
}

// Features whose ids are handed on (groups and the like), section-entity types and coordinate
// systems are not checked against the owner's histories.
bool owner_check_skipped(const td_feature_record* owner, int32_t type, const void* record) {
    switch (feat_form_type(owner)) {
    case 932:
    case 939:
    case 1055:
    case 1225:
    case FEAT_TYPE_NONE:
        return true;
    default:
        break;
    }
    if (type >= SECTION_TYPE_FIRST && type <= SECTION_TYPE_LAST)
        return true;
    return record_kind(record) == OBJ_TYPE_CSYS;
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
    if (id >= HOST_KEY_ID_FIRST && id <= HOST_KEY_ID_LAST)
        id = dbkey_map(part, id);
    if (id < 0)
        return K_NOT_FOUND;
    int32_t want = *type;

    // The owner cache. Sub-table keys are never cached; an incompatible cached type is a miss.
    int32_t cached_type = want;
    int32_t cached_owner = DBKEY_NONE;
    bool hit = false;
    if (!is_subtable_key(id) &&
        id_owner_cache_find(part, id, &cached_type, &cached_owner) == K_OK && cached_owner >= 0)
        hit = true;
    if (hit && user_run_mode()) {
        void* owner = dbkey_get(part, cached_owner);
        if (!owner || !is_feature_kind(record_kind(owner)))
            return K_NOT_FOUND;
        *feature = static_cast<td_feature_record*>(owner);
        *type = want == -1 ? cached_type : want;
        return K_OK;
    }

    void* record = dbkey_get(part, id);
    if (!record)
        return K_NOT_FOUND;
    if (want == -1) {
        want = record_kind(record);
        if (want < 0)
            return K_NOT_FOUND;
        want = refine_entity_type(want, record);
    }
    if (!obj_matches_type(want, record, id))
        return K_NOT_FOUND;
    // An axis line belongs to the feature of the surface it is the axis of.
    if (want == OBJ_TYPE_AXIS) {
        if (entity_code(record) != SEC_ENT_AXIS_LINE)
            return K_NOT_FOUND;
        int32_t surface_type = OBJ_TYPE_SURFACE;
        const int status = id_to_feat_quick(part, static_cast<const sec_line3d*>(record)->geom_id,
                                            &surface_type, feature);
        if (status == K_OK)
            *type = OBJ_TYPE_AXIS;
        return status;
    }
    int32_t owner_id = owner_feat_id(want, record, id);
    // The owners that no record word names (coordinate-system records that are not entities,
    // an annotation element not owned by a feature) are answered by the cache, unverified.
    int status = K_OK;
    bool from_cache = false;
    if (owner_id == DBKEY_NONE && hit) {
        owner_id = cached_owner;
        want = cached_type;
        from_cache = true;
        status = K_CACHED_OWNER;
    }
    if (owner_id < 0)
        return K_NOT_FOUND;
    void* owner = dbkey_get(part, owner_id);
    if (!owner || !is_feature_kind(record_kind(owner))) {
        if (owner)
            dbg_err_syserr("id_to_feat_n_type_quick", "invalid feature id: %d", owner_id);
        return K_NOT_FOUND;
    }
    auto* owner_feat = static_cast<td_feature_record*>(owner);
    if (hit && !from_cache) {
        if (cached_owner != owner_id || owner_types_compatible(want, cached_type) != K_OK) {
            dbg_err_crash("id_to_feat_n_type_quick",
                          "cache is inconsistent for id %d :\n                          "
                          "cache_id_type = %d, id_type = %d\n                          "
                          "cache_feat_id = %d, feat_id = %d",
                          static_cast<int>(id), static_cast<int>(cached_type),
                          static_cast<int>(want), static_cast<int>(cached_owner),
                          static_cast<int>(owner_id));
            return K_NOT_FOUND;
        }
        if (!owner_check_skipped(owner_feat, want, record)) {
            int32_t owned_type = want;
            if (!feat_owns_id(owner_feat, id, &owned_type)) {
                dbg_err_crash("id_to_feat_n_type_quick", "mismatched owner %d for id %d",
                              static_cast<int>(owner_id), static_cast<int>(id));
                return K_NOT_FOUND;
            }
        }
    }
    *feature = owner_feat;
    *type = want;
    if (!hit && !is_subtable_key(id))
        id_owner_cache_put(part, id, want, record, owner_feat);
    return status;
}

int id_to_feat_n_type_quick(sld_part* part, int32_t id, int32_t* type,
                            td_feature_record** feature) {
    return id_to_feat_quick(part, id, type, feature);
}
