// Kind tests by type code.
#include "ent_cast.h"
#include <sectools/ent_kinds.h>

using sectools_detail::as;
using sectools_detail::code_of;

namespace {
// An ellipse arc this close to a whole turn is full.
constexpr double FULL_ELLIPSE_RANGE = 6.2830853071795865; // 2 pi - 0.0001
} // namespace

extern "C" {

int is_circular_entity(const sec_entity* ent) {
    if (!ent)
        return 0;
    const int32_t c = code_of(ent);
    return (c == SEC_ENT_ARC || c == SEC_ENT_CIRCLE || c == SEC_ENT_ARC_Z || c == SEC_ENT_TRF_ARC)
               ? 1
               : 0;
}

int is_conic_entity(const sec_entity* ent) {
    if (!ent)
        return 0;
    const int32_t c = code_of(ent);
    return (c == SEC_ENT_ELLIPSE || c == SEC_ENT_PARABOLA || c == SEC_ENT_HYPERBOLA ||
            c == SEC_ENT_FULL_ELLIPSE)
               ? 1
               : 0;
}

int is_full_ellipse(const sec_entity* ent) {
    if (!ent)
        return 0;
    const int32_t c = code_of(ent);
    if (c == SEC_ENT_FULL_ELLIPSE)
        return 1;
    if (c == SEC_ENT_ELLIPSE) {
        const sec_conic* e = as<sec_conic>(ent);
        return e->t1 - e->t0 >= FULL_ELLIPSE_RANGE ? 1 : 0;
    }
    return 0;
}

} // extern "C"
