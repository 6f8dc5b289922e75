// Composite curve operations and list linking.
#include <sectools/compcrv_ops.h>

#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_fields.h>
#include <sectools/ent_list.h>

#include "ent_cast.h"

using sectools_detail::as;
using sectools_detail::code_of;

extern "C" {

int is_comp_crv(const sec_entity* ent) {
    return ent != nullptr && code_of(ent) == SEC_ENT_COMPCRV ? 1 : 0;
}

int32_t compcrv_to_entity_list(const sec_entity* composite, sec_entity** first, sec_entity** last) {
    sec_entity* head = nullptr;
    sec_entity* tail = nullptr;
    int32_t count = 0;
    if (is_comp_crv(composite)) {
        const sec_compcrv* c = as<sec_compcrv>(composite);
        const int32_t n = xar_count(&c->comprefs);
        for (int32_t i = 0; i < n; ++i) {
            const sec_compref& r = c->comprefs[i];
            sec_entity* copy = r.component_ptr ? curve_copy(r.component_ptr) : nullptr;
            if (copy == nullptr)
                continue;
            set_entity_flip(copy, get_entity_flip(copy) * (r.component_flip == -1 ? -1 : 1));
            copy->next_line_ptr = nullptr;
            link_entity(&head, &tail, copy, ENT_LINK_ENTITY);
            ++count;
        }
    }
    if (first)
        *first = head;
    if (last)
        *last = tail;
    return count;
}

void compcrv_param_of_component(const sec_entity* composite, int32_t i, double t, double* out) {
    if (out == nullptr)
        return;
    *out = t;
    if (!is_comp_crv(composite))
        return;
    const sec_compcrv* c = as<sec_compcrv>(composite);
    const int32_t n = xar_count(&c->comprefs);
    if (i < 0 || i >= n)
        return;
    const int32_t word = c->always_1;
    const double b = c->comprefs[i].component_flip * word == -1 ? 1.0 - t : t;
    *out = word == 1 ? i + b : n - i - b;
}

void reverse_compcrv_comps(sec_entity* composite) {
    if (!is_comp_crv(composite))
        return;
    sec_compcrv* c = as<sec_compcrv>(composite);
    xar_flip(&c->comprefs);
    const int32_t n = xar_count(&c->comprefs);
    for (int32_t i = 0; i < n; ++i)
        c->comprefs[i].component_flip = -c->comprefs[i].component_flip;
}

int set_compcrv_type_flags(sec_entity* ent, int32_t bits, int on) {
    if (ent == nullptr)
        return K_OK;
    auto apply = [bits, on](sec_entity* e) { e->type = on ? (e->type | bits) : (e->type & ~bits); };
    apply(ent);
    if (is_comp_crv(ent)) {
        sec_compcrv* c = as<sec_compcrv>(ent);
        const int32_t n = xar_count(&c->comprefs);
        for (int32_t i = 0; i < n; ++i)
            if (c->comprefs[i].copied != 0 && c->comprefs[i].component_ptr != nullptr)
                apply(c->comprefs[i].component_ptr);
    }
    return K_OK;
}

sec_entity* link_entity_after(sec_entity* ent, sec_entity* added) {
    if (added == nullptr)
        return nullptr;
    added->prev_line_ptr = ent;
    added->next_line_ptr = nullptr;
    if (ent != nullptr)
        ent->next_line_ptr = added;
    return added;
}

} // extern "C"
