// The combined behaviour switches of the section entities.
#include <sectools/ent_switches.h>

#include <hooks/hooks.h>

extern "C" {

int stable_adjust_angle(void) {
    if (!stable_adjust_angle_g())
        return 0;
    // Unbound, the drawing-version switch answers 1 and leaves the answer standing.
    return is_cur_dwg_version_attr_1186407() ? 1 : 0;
}

int is_new_ent_outline_on(void) {
    const int own = is_new_ent_outln();
    if (own == -1)
        return is_cur_dwg_version_attr_outl22() != 0 ? 1 : 0;
    return own != 0 ? 1 : 0;
}

int should_sec_outline_omit_constr_circle(void) {
    if (should_sec_outline_omit_constr_circle_g() != 0)
        return 1;
    // Unbound, the drawing-version switch answers 1: only a host's 0 asks for the omission.
    return is_cur_dwg_version_attr_1170520() == 0 ? 1 : 0;
}

} // extern "C"
