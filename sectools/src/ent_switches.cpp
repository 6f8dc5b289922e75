// The combined behaviour switches of the section entities: a switch of the library and a
// drawing-version switch of the host, each looked up once (hooks.h).
#include <sectools/ent_switches.h>

#include <hooks/hooks.h>

namespace {

// The rule of the switches a drawing version may turn off: off when the behaviour switch answers
// 0; otherwise the version switch's answer (unbound it answers 1, leaving the switch on).
int version_gated(int behaviour, int version) {
    if (behaviour == 0)
        return 0;
    return version;
}

} // namespace

extern "C" {

int stable_adjust_angle(void) {
    return version_gated(stable_adjust_angle_g(), is_cur_dwg_version_attr_1186407());
}

int fill_ellipse_params_fixed(void) {
    return version_gated(fill_ellipse_params_fixed_g(), is_cur_dwg_version_attr_1299320());
}

int is_new_ent_outline_on(void) {
    const int own = is_new_ent_outln();
    if (own == -1)
        return is_cur_dwg_version_attr_outl22() != 0 ? 1 : 0;
    return own != 0 ? 1 : 0;
}

int should_sec_outline_omit_constr_circle(void) {
    const int own = should_sec_outline_omit_constr_circle_g();
    if (own != 0)
        return own;
    // Unbound, the drawing-version switch answers 1: only a host's 0 asks for the omission.
    return is_cur_dwg_version_attr_1170520() == 0 ? 1 : 0;
}

} // extern "C"
