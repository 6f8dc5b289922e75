// The entity lists of features around a write and after a read: a composite curve keeps its
// components in slots (component, sense, owned flag); in a file the components are entities of
// the list in their own right and the slots name them by id.
#include "incr_schema_internal.h"

#include <kernel/status.h>
#include <store/dbkey.h>

#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/sec_entity.h>

#include <qb/report.h>
#include <qb/xar.h>

#include <cstdint>

namespace {

int32_t fe_code(const sec_entity* e) {
    return e->type & 0xff;
}

sec_compcrv* fe_composite(sec_entity* e) {
    return fe_code(e) == FEAT_ENTS_COMPOSITE ? reinterpret_cast<sec_compcrv*>(e) : nullptr;
}

// A slot's component word holds an id between the prewrite and the post-write.
int32_t fe_slot_id(const sec_compref& slot) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(slot.component_ptr));
}

bool fe_in_list(const sec_entity* first, const sec_entity* e) {
    for (const sec_entity* w = first; w != nullptr; w = w->next_line_ptr)
        if (w == e)
            return true;
    return false;
}

// Whether the feature keeps its composites' components in the old way (every component an entity
// of the list). Waits for the section-entity family's test of a feature; until then no feature
// does.
bool fe_old_component_handling(const td_feature_record*) {
    return false;
}

// The section-entity family's resolution of a component id: the component written beside its
// composite is the entity of the list with that id.
sec_entity* fe_resolve_by_entity_code(sec_entity* first, int32_t id) {
    sec_entity* found = nullptr;
    if (id != -1 && find_ent_by_id(first, id, &found, nullptr) == K_OK)
        return found;
    return nullptr;
}

// Entities of code 52 (sweep frames) before their composite's components are written and after:
// the sweep family's step. Waits for it; until then a frame entity is written as it is.
void fe_type52_prepare(sec_entity*) {}
void fe_type52_finish(sec_entity*) {}

bool fe_held_elsewhere(const sec_compcrv* c, int32_t slot, const sec_entity* component) {
    const int32_t n = xar_count(&c->comprefs);
    for (int32_t i = 0; i < n; ++i)
        if (i != slot && c->comprefs[i].component_ptr == component)
            return true;
    return false;
}

// Empties a composite and takes it out of the list: the components it owns go with it.
void fe_drop_composite(sec_entity** list, sec_compcrv* c) {
    const int32_t n = xar_count(&c->comprefs);
    for (int32_t i = 0; i < n; ++i) {
        sec_compref& slot = c->comprefs[i];
        if (slot.copied != 0 && slot.component_ptr != nullptr &&
            !fe_in_list(*list, slot.component_ptr))
            release_sec_entity(slot.component_ptr);
        slot.component_ptr = nullptr;
    }
    xar_free(&c->comprefs);
    sec_entity* e = reinterpret_cast<sec_entity*>(c);
    unlink_entity(list, nullptr, e);
    release_sec_entity(e);
}

} // namespace

extern "C" {

int feat_ents_prewrite(sec_entity** list, int32_t all) {
    if (list == nullptr)
        return K_INVALID_INPUT;
    sec_entity* e = *list;
    while (e != nullptr) {
        sec_entity* after = e;
        if (fe_code(e) == FEAT_ENTS_TYPE52)
            fe_type52_prepare(e);
        if (sec_compcrv* c = fe_composite(e)) {
            const int32_t n = xar_count(&c->comprefs);
            sec_entity* cursor = e;
            for (int32_t i = 0; i < n; ++i) {
                sec_compref& slot = c->comprefs[i];
                sec_entity* component = slot.component_ptr;
                if (component == nullptr)
                    continue;
                // A component the list holds already is written where it stands.
                if ((slot.copied != 0 || all != 0) && !fe_in_list(*list, component)) {
                    component->next_line_ptr = nullptr;
                    component->prev_line_ptr = nullptr;
                    cursor = insert_ent_chain_after(cursor, component, 0);
                }
                slot.component_ptr =
                    reinterpret_cast<sec_entity*>(static_cast<intptr_t>(component->id));
            }
            after = cursor;
        }
        e = after->next_line_ptr;
    }
    return K_OK;
}

int postwrite_feat_ents(sld_part* part, sec_entity** list, td_feature_record* feature,
                        int32_t restore) {
    if (part == nullptr || list == nullptr)
        return K_INVALID_INPUT;
    const bool old_handling = fe_old_component_handling(feature);
    const int32_t key_count = dbkey_count(part);
    sec_entity* e = *list;
    while (e != nullptr) {
        sec_entity* next = e->next_line_ptr;
        if (fe_code(e) == FEAT_ENTS_TYPE52)
            fe_type52_finish(e);
        sec_compcrv* c = fe_composite(e);
        if (c == nullptr) {
            e = next;
            continue;
        }
        const int32_t n = xar_count(&c->comprefs);
        bool has_null = false;
        for (int32_t i = 0; i < n; ++i) {
            sec_compref& slot = c->comprefs[i];
            const int32_t id = fe_slot_id(slot);
            sec_entity* component = nullptr;
            if (restore != 0 || old_handling) {
                component = fe_resolve_by_entity_code(*list, id);
            } else {
                if (id >= 0 && id < key_count) {
                    component = static_cast<sec_entity*>(dbkey_get(part, id));
                    if (component != nullptr && fe_held_elsewhere(c, i, component))
                        component = curve_copy(component);
                }
                if (component == nullptr && slot.component_flip != 0)
                    component = fe_resolve_by_entity_code(*list, id);
            }
            slot.component_ptr = component;
            if ((slot.copied != 0 || old_handling) && component != nullptr) {
                // The walk goes on after the components the prewrite linked in.
                if (next == component)
                    next = component->next_line_ptr;
                unlink_entity(list, nullptr, component);
            }
            if (component == nullptr)
                has_null = true;
        }
        if (has_null || n == 0) {
            if (has_null)
                dbg_err_syserr("postwrite_feat_ents",
                               "Composite curve has NULL component pointers.");
            dbg_err_syserr("postwrite_feat_ents", "zero size composite curve %d removed", e->id);
            if (next != nullptr && !fe_in_list(*list, next))
                next = nullptr;
            fe_drop_composite(list, c);
        }
        e = next;
    }
    return K_OK;
}

} // extern "C"
