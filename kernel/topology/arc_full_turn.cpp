// Arcs and elliptic arcs made full turns.
#include <topology/arc_full_turn.h>

#include <kernel/status.h>
#include <qb/vec.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>

namespace {
constexpr double AFT_PI = 3.14159265358979323846;
constexpr double AFT_TWO_PI = 2.0 * AFT_PI;
constexpr double AFT_SPAN_EPS = 1e-9;

// The angle range of the types that keep one, with their stored ends where they have them.
bool aft_range(sec_entity* arc, double** t0, double** t1, double** end1, double** end2) {
    *end1 = *end2 = nullptr;
    switch (arc->type & SEC_TYPE_CODE_MASK) {
    case SEC_ENT_ARC: {
        auto* a = reinterpret_cast<sec_arc*>(arc);
        *t0 = &a->t0;
        *t1 = &a->t1;
        *end1 = a->end1;
        *end2 = a->end2;
        return true;
    }
    case SEC_ENT_TRF_ARC: {
        auto* a = reinterpret_cast<sec_trf_arc*>(arc);
        *t0 = &a->t0;
        *t1 = &a->t1;
        return true;
    }
    case SEC_ENT_ELLIPSE: {
        auto* a = reinterpret_cast<sec_conic*>(arc);
        *t0 = &a->t0;
        *t1 = &a->t1;
        *end1 = a->end1;
        *end2 = a->end2;
        return true;
    }
    default:
        return false;
    }
}
} // namespace

int arc_entity_full_turn(sec_entity* arc, double fr[2]) {
    if (!arc || !fr)
        return K_INVALID_INPUT;
    fr[0] = fr[1] = 0.0;
    double *t0, *t1, *end1, *end2;
    if (!aft_range(arc, &t0, &t1, &end1, &end2))
        return K_NOT_IMPLEMENTED;
    const double span = *t1 - *t0;
    if (!(span >= AFT_SPAN_EPS && span <= AFT_TWO_PI + AFT_SPAN_EPS))
        return K_NOT_IMPLEMENTED;
    double start = *t0;
    adjust_angle(AFT_PI, &start);
    *t0 = 0.0;
    *t1 = AFT_TWO_PI;
    if (end1 && end2) {
        double p0[3], p1[3];
        if (eval_section_entity(arc, 0.0, p0, nullptr, nullptr) == 0 &&
            eval_section_entity(arc, 1.0, p1, nullptr, nullptr) == 0) {
            copy_vector(p0, end1);
            copy_vector(p1, end2);
        }
    }
    fr[0] = span / AFT_TWO_PI;
    fr[1] = arc->flip == -1 ? 1.0 - (start + span) / AFT_TWO_PI : start / AFT_TWO_PI;
    return K_OK;
}
