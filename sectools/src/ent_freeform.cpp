// Which section entities are free-form curves.
#include <sectools/ent_freeform.h>

extern "C" int is_freeform_entity(const sec_entity* ent) {
    if (ent == nullptr)
        return 0;
    switch (ent->type & SEC_TYPE_CODE_MASK) {
    case SEC_ENT_SPLINE:
    case SEC_ENT_B_SPLINE:
    case SEC_ENT_EDGE_CURVE:
    case SEC_ENT_CYL_SPLINE:
    case SEC_ENT_UV_CURVE:
    case SEC_ENT_SPLINE2ND:
    case SEC_ENT_CRV_FR_EQN:
    case SEC_ENT_HUGE_B_SPLINE:
    case SEC_ENT_HUGE_SPLINE:
        return 1;
    default:
        return 0;
    }
}

extern "C" int ent_has_flag_bit20(const sec_entity* ent) {
    constexpr int32_t flag_bit20 = 0x100000;
    return ent != nullptr ? (ent->type & flag_bit20) : 0;
}
