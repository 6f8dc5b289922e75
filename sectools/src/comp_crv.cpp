// Composite curves: the closed flag from the curve's ends.
#include <sectools/comp_crv.h>

#include <kernel/status.h>
#include <qb/report.h>
#include <sectools/ent_eval.h>
#include <store/part_accuracy.h>

#include <cmath>

int set_composite_closed(sec_entity* composite) {
    if (composite == nullptr || (composite->type & SEC_TYPE_CODE_MASK) != SEC_ENT_COMPCRV) {
        dbg_err_crash("set_composite_closed", "not a composite curve");
        return K_INVALID_INPUT;
    }
    auto* c = reinterpret_cast<sec_compcrv*>(composite);
    double start[3], end[3];
    if (eval_section_entity(composite, 0.0, start, nullptr, nullptr) != K_OK ||
        eval_section_entity(composite, 1.0, end, nullptr, nullptr) != K_OK) {
        c->closed = 0;
        return K_OK;
    }
    const double d = std::sqrt((start[0] - end[0]) * (start[0] - end[0]) +
                               (start[1] - end[1]) * (start[1] - end[1]) +
                               (start[2] - end[2]) * (start[2] - end[2]));
    c->closed = d <= get_model_eps() ? 1 : 0;
    return K_OK;
}
