// Membership of a surface in a geometry list.
#include <sectools/geom_in_list.h>

#include <store/geom_records.h>

extern "C" int geom_in_list(const geom_record* srf, const geom_record* first) {
    if (srf == nullptr)
        return 0;
    for (const geom_record* g = first; g != nullptr; g = g->next_geom_ptr)
        if (g == srf)
            return 1;
    return 0;
}
