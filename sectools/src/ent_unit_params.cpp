// Unit parameters of closed entities and of sketcher trains.
#include "ent_cast.h"
#include <sectools/ent_direction.h>
#include <sectools/ent_switches.h>
#include <sectools/ent_unit_params.h>

#include <kernel/status.h>
#include <qb/plane_angles.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

constexpr double kUpTwoPi = 6.28318530717958647692;
// Periods below this are no periods.
constexpr double kUpTinyPeriod = 1e-9;

} // namespace

extern "C" {

void normalize_ent_param(const sec_entity* ent, double* t) {
    if (!ent || !t || !std::isfinite(*t) || (*t >= 0.0 && *t <= 1.0))
        return;
    double period = 0.0;
    if (!get_entity_period(ent, &period) || !(period > kUpTinyPeriod) || !std::isfinite(period))
        return;
    // One period is one turn: the angle about the middle of the range. The window is symmetric
    // about 0.5, so the flip maps it onto itself.
    double angle = (*t - 0.5) * kUpTwoPi / period;
    if (stable_adjust_angle())
        adjust_angle_stable(0.0, &angle);
    else
        adjust_angle(0.0, &angle);
    *t = 0.5 + angle * period / kUpTwoPi;
}

int train_member_param(const sec_entity* train, int32_t index, double* t) {
    if (!train || !t || code_of(train) != SEC_ENT_TRAIN)
        return K_INVALID_INPUT;
    const sec_train* tr = as<sec_train>(train);
    const int32_t n = tr->components ? xar_count(&tr->components) : 0;
    if (n == 0)
        return K_EMPTY_ENTITY;
    if (index < 0 || index >= n)
        return K_INVALID_INPUT;
    const sec_train_comp& c = tr->components[index];
    const double next = index + 1 < n ? tr->components[index + 1].start_param : 1.0;
    const double local = c.component_flip == -1 ? 1.0 - *t : *t;
    double u = c.start_param + local * (next - c.start_param);
    if (tr->flip == -1)
        u = 1.0 - u;
    *t = u;
    return K_OK;
}

} // extern "C"
