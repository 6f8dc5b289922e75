// Queries on section entities that the trims, intersections and end-point tests share.
#include "ent_cast.h"
#include <sectools/ent_queries.h>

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

} // extern "C"
