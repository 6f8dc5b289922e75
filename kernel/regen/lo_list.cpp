// The part's list of logical objects (regen/lo_list.h).
#include <regen/lo_list.h>

#include <kernel/status.h>
#include <qb/report.h>
#include <store/geom_records.h>
#include <store/part.h>

int get_last_part_logobj(const sld_part* part, logical_object** out) {
    if (out == nullptr)
        return K_INVALID_INPUT;
    *out = nullptr;
    if (part == nullptr || part->first_lo_ptr == nullptr)
        return K_OK;
    // A second cursor at half speed meets the first one only in a cycle.
    logical_object* fast = part->first_lo_ptr;
    logical_object* slow = fast;
    int step = 0;
    while (fast->next_lo_ptr != nullptr) {
        fast = fast->next_lo_ptr;
        if (++step % 2 == 0)
            slow = slow->next_lo_ptr;
        if (fast == slow) {
            err_crash("get_last_part_logobj", "Corrupt linked list encountered!!");
            break;
        }
    }
    *out = fast;
    return K_OK;
}

int link_lo(sld_part* part, logical_object** tail, logical_object* object) {
    if (part == nullptr || tail == nullptr || object == nullptr)
        return K_INVALID_INPUT;
    if (*tail == object) {
        dbg_err_crash("link_lo", "logical object is in the already in the list");
        return K_OK;
    }
    if (*tail == nullptr)
        part->first_lo_ptr = object;
    else
        (*tail)->next_lo_ptr = object;
    *tail = object;
    return K_OK;
}
