// Queries on section entities that the trims, intersections and end-point tests share.
#include "ent_cast.h"
#include <sectools/ent_queries.h>

#include <qb/xar.h>

namespace {

using sectools_detail::as;
using sectools_detail::code_of;

} // namespace

extern "C" {

int ent_has_no_ends(const sec_entity* ent) {
    if (!ent)
        return 1;
    switch (code_of(ent)) {
    case SEC_ENT_POINT:
    case SEC_ENT_CENTER_LINE:
    case SEC_ENT_CIRCLE:
    case SEC_ENT_COORD_SYS:
    case SEC_ENT_FILLED_POINT:
    case SEC_ENT_PLACEHOLDER:
    case SEC_ENT_FULL_ELLIPSE:
    case SEC_ENT_DUMMY:
    case SEC_ENT_POLYGON:
    case SEC_ENT_WIRE:
    case SEC_ENT_IMAGE:
    case SEC_ENT_OLE:
    case SEC_ENT_RIGID_GROUP:
        return 1;
    case SEC_ENT_LINE:
        // An infinite construction line runs past both of its stored points.
        return (ent->gen_info.attributes & SEC_ATTR_INFINITE_LINE) ? 1 : 0;
    case SEC_ENT_SPLINE:
        return as<sec_spline>(ent)->tan_cond == SEC_TAN_PERIODIC ? 1 : 0;
    case SEC_ENT_B_SPLINE:
        return as<sec_b_spline>(ent)->tan_cond == SEC_TAN_PERIODIC ? 1 : 0;
    default:
        return 0;
    }
}

const sec_entity* ent_set_member(const void* ents, int mode, int32_t i) {
    if (ents == nullptr || i < 0)
        return nullptr;
    switch (mode) {
    case 0: {
        const auto* c = static_cast<const sec_compcrv*>(ents);
        if (code_of(reinterpret_cast<const sec_entity*>(c)) != SEC_ENT_COMPCRV ||
            i >= xar_count(&c->comprefs))
            return nullptr;
        return c->comprefs[i].component_ptr;
    }
    case 1:
        return static_cast<const sec_entity* const*>(ents)[i];
    case 2: {
        const auto* e = static_cast<const sec_entity*>(ents);
        for (int32_t k = 0; e != nullptr && k < i; ++k)
            e = e->next_line_ptr;
        return e;
    }
    default:
        return nullptr;
    }
}

} // extern "C"
