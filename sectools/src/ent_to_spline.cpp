// Any entity as an interpolating spline within a tolerance: exact for cubic B-splines when asked,
// otherwise through the spline approximation of a function.
#include <sectools/ent_to_spline.h>

#include <qb/xar.h>

#include <kernel/status.h>
#include <sectools/bspline_to_spline.h>
#include <sectools/ent_eval.h>
#include <sectools/fcn_spline_approx.h>
#include <sectools/spline.h>

namespace {

// The approximation's status for a fit that ended at its pass limit but is usable.
constexpr int kApproxUsable = 154;

int e2s_eval(double t, void* data, double* pnt, double* der1, double* der2) {
    return eval_section_entity(static_cast<const sec_entity*>(data), t, pnt, der1, der2);
}

bool e2s_periodic(const sec_entity* e) {
    const int code = e->type & SEC_TYPE_CODE_MASK;
    if (code == SEC_ENT_CIRCLE || code == SEC_ENT_FULL_ELLIPSE)
        return true;
    if (code == SEC_ENT_B_SPLINE)
        return reinterpret_cast<const sec_b_spline*>(e)->tan_cond == SEC_TAN_PERIODIC;
    if (code == SEC_ENT_SPLINE)
        return reinterpret_cast<const sec_spline*>(e)->tan_cond == SPL_COND_CLOSED;
    return false;
}

} // namespace

int entity_to_spline_tol(const sec_entity* entity, sec_entity* spline, double tol, int mode) {
    if (!entity || !spline || (spline->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return K_FAILED;
    resize_spline(spline, 0);
    spline->flip = 1;
    if ((mode & E2S_EXACT_CUBIC) && (entity->type & SEC_TYPE_CODE_MASK) == SEC_ENT_B_SPLINE) {
        const auto* b = reinterpret_cast<const sec_b_spline*>(entity);
        if (b->degree == 3 && !b->weights)
            return bspline_to_existing_spline(entity, spline);
    }
    const bool closed = (mode & E2S_CLOSED) && e2s_periodic(entity);
    const int32_t tan_cond = closed ? SPL_COND_CLOSED : (SPL_COND_TAN_START | SPL_COND_TAN_END);
    const double start[3] = {0.0, 0.5, 1.0};
    const int status = approx_fcn_with_spline_std_place(spline, tan_cond, 3, start, e2s_eval,
                                                        const_cast<sec_entity*>(entity), tol, -1);
    return status == kApproxUsable ? K_OK : status;
}
