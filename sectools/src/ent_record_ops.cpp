// Direction words and spline tangents recomputed in place.
#include <sectools/ent_record_ops.h>

#include <sectools/ent_fields.h>
#include <sectools/spline_compute.h>

#include <kernel/status.h>
#include <qb/report.h>
#include <qb/xar.h>

extern "C" {

int set_entity_dir_word(sec_entity* ent, int32_t value) {
    set_entity_flip(ent, value);
    return 0;
}

int compute_spline_ent(sec_entity* spline) {
    if (!spline)
        return K_INVALID_INPUT;
    // Types 12 and 59 share the head of the record up to the parameters.
    auto* s = reinterpret_cast<sec_spline*>(spline);
    const int32_t n = xar_count(&s->i_pnts);
    if (xar_count(&s->tangts) != n || xar_count(&s->params) != n) {
        dbg_err_crash("compute_spline_ent", "spline's arrays not all same length");
        return K_NONE_FOUND;
    }
    if (n < 2)
        return K_OK;
    return compute_spline(n, 1, 3, &s->i_pnts[0][0], 1, s->params, s->tan_cond, &s->tangts[0][0]);
}

} // extern "C"
