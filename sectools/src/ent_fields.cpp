// The common fields of any entity type, reached through the registry's field slots.
#include <sectools/ent_eval.h>
#include <sectools/ent_fields.h>
#include <sectools/ent_type.h>

#include <kernel/status.h>

namespace {

bool has_slot(const sec_entity* ent, int32_t slot) {
    const ent_type_info* info = get_ent_info_by_type(ent->type);
    return info && info->field_slots[slot] != ENT_SLOT_ABSENT;
}

bool is_compcrv(const sec_entity* ent) {
    const ent_type_info* info = get_ent_info_by_type(ent->type);
    return info && info->class_bit == ENT_CLASS_COMPCRV;
}

int end_point(const sec_entity* ent, int32_t slot, double pnt[3]) {
    if (!ent || !pnt) {
        return K_FAILED;
    }
    // A composite curve keeps no ends of its own: they are its evaluation at 0 and 1.
    if (is_compcrv(ent)) {
        return eval_section_entity(ent, slot == ENT_SLOT_END1 ? 0.0 : 1.0, pnt, nullptr, nullptr);
    }
    if (!has_slot(ent, slot)) {
        return K_FAILED;
    }
    get_int_from_entity(ent, slot, pnt, ENT_FIELD_VEC_BYTES);
    return K_OK;
}

double slot_double(const sec_entity* ent, int32_t slot) {
    double v = 0.0;
    if (ent) {
        get_int_from_entity(ent, slot, &v, ENT_FIELD_DOUBLE_BYTES);
    }
    return v;
}

} // namespace

extern "C" {

int32_t get_entity_flip(const sec_entity* ent) {
    if (!ent) {
        return 1;
    }
    const ent_type_info* info = get_ent_info_by_type(ent->type);
    return (info && (info->props & ENT_PROP_FLIP)) ? ent->flip : 1;
}

int set_entity_flip(sec_entity* ent, int32_t flip) {
    if (ent) {
        const ent_type_info* info = get_ent_info_by_type(ent->type);
        if (info && (info->props & ENT_PROP_FLIP)) {
            ent->flip = flip;
        }
    }
    return K_OK;
}

int get_ent_start_pnt(const sec_entity* ent, double pnt[3]) {
    return end_point(ent, ENT_SLOT_END1, pnt);
}

int get_ent_end_pnt(const sec_entity* ent, double pnt[3]) {
    return end_point(ent, ENT_SLOT_END2, pnt);
}

void get_ent_field_vec(const sec_entity* ent, double vec[3]) {
    if (ent && vec) {
        get_int_from_entity(ent, ENT_SLOT_CENTER, vec, ENT_FIELD_VEC_BYTES);
    }
}

void get_ent_normal(const sec_entity* ent, double axis[3]) {
    if (ent && axis) {
        get_int_from_entity(ent, ENT_SLOT_Z_VEC, axis, ENT_FIELD_VEC_BYTES);
    }
}

double get_ent_radius(const sec_entity* ent) {
    return slot_double(ent, ENT_SLOT_RADIUS);
}

double get_ent_start_angle(const sec_entity* ent) {
    return slot_double(ent, ENT_SLOT_T0);
}

double get_ent_end_angle(const sec_entity* ent) {
    return slot_double(ent, ENT_SLOT_T1);
}

double get_ent_angle_range(const sec_entity* ent) {
    return get_ent_end_angle(ent) - get_ent_start_angle(ent);
}

} // extern "C"
