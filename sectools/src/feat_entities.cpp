// The section entities of a feature searched by id.
#include <sectools/feat_entities.h>

#include <qb/xar.h>
#include <sectools/sec_entity.h>
#include <store/part.h>

namespace {

enum : int32_t {
    ANY_ID = -1,
    LIST_GROWTH = 8,
};

int32_t type_code(const sec_entity* entity) {
    return entity->type & 0xff;
}

// Visits an entity and what it holds; true when the search is over.
struct search {
    int32_t id;
    sec_entity*** list;
    int found = 0;

    bool take(sec_entity* entity) {
        if (id == ANY_ID) {
            xar_append(list, 1, &entity);
            found = 1;
            return false;
        }
        if (entity->id == id)
            found = 1;
        return found != 0;
    }

    bool visit(sec_entity* entity) {
        if (take(entity))
            return true;
        if (type_code(entity) == SEC_ENT_COMPCRV) {
            const auto* composite = reinterpret_cast<const sec_compcrv*>(entity);
            const int32_t n = xar_count(&composite->comprefs);
            for (int32_t i = 0; i < n; ++i)
                if (composite->comprefs[i].component_ptr &&
                    take(composite->comprefs[i].component_ptr))
                    return true;
        } else if (type_code(entity) == SEC_ENT_CRV_SET) {
            const auto* set = reinterpret_cast<const sec_crv_set_ent*>(entity);
            for (sec_entity* member = set->first_ent; member; member = member->next_line_ptr) {
                if (take(member))
                    return true;
                if (member == set->last_ent)
                    break;
            }
        }
        return false;
    }
};

} // namespace

int feat_has_entity(const td_feature_record* feature, int32_t id, sec_entity*** list) {
    if (!feature || (id == ANY_ID && !list))
        return 0;
    if (id == ANY_ID && !*list)
        *list = static_cast<sec_entity**>(xar_alloc(0, sizeof(sec_entity*), LIST_GROWTH));
    search s{id, list};
    for (sec_entity* entity = reinterpret_cast<sec_entity*>(feature->entity_ptr); entity;
         entity = entity->next_line_ptr)
        if (s.visit(entity))
            break;
    return s.found;
}
