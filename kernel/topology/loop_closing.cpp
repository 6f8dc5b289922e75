// Open loops of section entities closed by one added entity: an arc over a single line, a line
// from the end of the loop back to its start otherwise.
#include <topology/tiny_edges.h>

#include <kernel/status.h>
#include <qb/vec.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/gsection.h>
#include <sectools/sec_entity.h>

#include <math.h>
#include <string.h>

namespace {

constexpr int32_t kLoopOpen = 1; // the loop's open marker while it must be closed
constexpr int32_t kLoopWalkLimit = 1000000;
constexpr double kLoopPi = 3.14159265358979323846;

// Calls visit(entity) for the entities of the loop, first to last.
template <class Visit>
void loop_each_entity(const loop_list* loop, Visit visit) {
    const int32_t n = loop->sect_edg_count >= 0 ? loop->sect_edg_count : kLoopWalkLimit;
    sec_entity* e = loop->entity;
    for (int32_t i = 0; i < n && e != nullptr; ++i) {
        visit(e);
        if (e == loop->last_ent_ptr)
            break;
        e = e->next_line_ptr;
    }
}

// The last entity of the loop.
sec_entity* loop_last(const loop_list* loop) {
    if (loop->last_ent_ptr != nullptr)
        return loop->last_ent_ptr;
    sec_entity* last = nullptr;
    loop_each_entity(loop, [&](sec_entity* e) { last = e; });
    return last;
}

int32_t loop_entity_count(const loop_list* loop) {
    int32_t n = 0;
    loop_each_entity(loop, [&](sec_entity*) { ++n; });
    return n;
}

sec_entity* loop_new_line(const double* a, const double* b) {
    sec_entity* e = nullptr;
    if (alloc_entity(SEC_ENT_LINE, &e) != K_OK || e == nullptr)
        return nullptr;
    auto* l = reinterpret_cast<sec_line*>(e);
    l->flip = 1;
    memcpy(l->end1, a, sizeof l->end1);
    memcpy(l->end2, b, sizeof l->end2);
    return e;
}

// The arc of opening angle `angle` from `start` to `end` in the section plane, its centre on the
// side the chord's middle `mid` turns it to.
sec_entity* loop_new_arc(const double* start, const double* end, const double* mid, double angle) {
    const double h = 0.5 * angle;
    const double dx = start[0] - end[0], dy = start[1] - end[1];
    const double chord = sqrt(dx * dx + dy * dy);
    const double s = sin(h);
    if (!(fabs(s) > 0.0) || !isfinite(angle))
        return nullptr;
    const double cot = cos(h) / s;
    sec_entity* e = nullptr;
    if (alloc_entity(SEC_ENT_ARC, &e) != K_OK || e == nullptr)
        return nullptr;
    auto* a = reinterpret_cast<sec_arc*>(e);
    a->flip = 1;
    a->center[0] = mid[0] + cot * dy / 2.0;
    a->center[1] = mid[1] - cot * dx / 2.0;
    a->center[2] = 0.0;
    a->radius = chord / 2.0 / s;
    memcpy(a->end1, start, sizeof a->end1);
    memcpy(a->end2, end, sizeof a->end2);
    a->t0 = atan2(start[1] - a->center[1], start[0] - a->center[0]);
    a->t1 = atan2(end[1] - a->center[1], end[0] - a->center[0]);
    if (a->t1 < a->t0)
        a->t1 += 2.0 * kLoopPi;
    return e;
}

// The entity that closes the loop, or null.
sec_entity* loop_closer(const loop_list* loop, double angle) {
    sec_entity* first = loop->entity;
    sec_entity* last = loop_last(loop);
    if (first == nullptr || last == nullptr)
        return nullptr;
    if (first == last && get_entity_type(first) == SEC_ENT_LINE) {
        const auto* l = reinterpret_cast<const sec_line*>(first);
        if (dist(l->end1, l->end2) > 0.0) {
            // From the line's end back to its start, in the sense the loop walks it.
            const bool forward = l->flip * loop->sect_flip < 1;
            const double* s = forward ? l->end1 : l->end2;
            const double* t = forward ? l->end2 : l->end1;
            double mid[3];
            for (int i = 0; i < 3; ++i)
                mid[i] = 0.5 * (l->end1[i] + l->end2[i]);
            return loop_new_arc(s, t, mid, angle);
        }
    }
    double a[3], b[3];
    if (eval_section_entity(last, 1.0, a, nullptr, nullptr) != K_OK ||
        eval_section_entity(first, 0.0, b, nullptr, nullptr) != K_OK)
        return nullptr;
    return loop_new_line(a, b);
}

} // namespace

int32_t max_loop_label(const sechdr* loops) {
    if (loops == nullptr)
        return 0;
    int32_t top = -1;
    bool any = false;
    for (const loop_list* l = loops->first_loop_ptr; l != nullptr; l = l->next_cntr_ptr)
        loop_each_entity(l, [&](sec_entity* e) {
            if (!any || e->id > top)
                top = e->id;
            any = true;
        });
    return any ? top + 1 : 0;
}

int32_t add_loops_for_labels(sechdr* loops, double angle) {
    if (loops == nullptr)
        return 0;
    int32_t label = max_loop_label(loops);
    for (loop_list* l = loops->first_loop_ptr; l != nullptr; l = l->next_cntr_ptr) {
        if (l->open != kLoopOpen || l->entity == nullptr)
            continue;
        sec_entity* closer = loop_closer(l, angle);
        if (closer == nullptr)
            continue;
        const int32_t count = loop_entity_count(l);
        sec_entity* last = loop_last(l);
        closer->id = label;
        if (l->sect_flip == 1) {
            closer->next_line_ptr = last->next_line_ptr;
            if (last->next_line_ptr != nullptr)
                last->next_line_ptr->prev_line_ptr = closer;
            last->next_line_ptr = closer;
            closer->prev_line_ptr = last;
            l->last_ent_ptr = closer;
        } else {
            sec_entity* first = l->entity;
            closer->prev_line_ptr = first->prev_line_ptr;
            if (first->prev_line_ptr != nullptr)
                first->prev_line_ptr->next_line_ptr = closer;
            first->prev_line_ptr = closer;
            closer->next_line_ptr = first;
            l->entity = closer;
            l->last_ent_ptr = last;
        }
        l->sect_edg_count = count + 1;
        l->open = label;
        ++label;
    }
    return label;
}
