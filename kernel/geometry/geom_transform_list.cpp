// Moving a chain of surface records through the surface family's transform of one record.
#include <geometry/geom_transform.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <store/geom_records.h>

namespace {

using gtl_transform_geom_fn = int (*)(geom_record* geom, const double transform[4][3]);

} // namespace

int transform_geom_list(geom_record* first, const double transform[4][3]) {
    if (transform == nullptr)
        return K_INVALID_INPUT;
    if (first == nullptr)
        return K_OK;
    const tal_func fn = tal_call("transform_geom");
    if (fn == tal_call_get_default()) {
        dbg_err_crash("transform_geom_list", "the surface transform is not bound");
        return K_FAILED;
    }
    const auto move = reinterpret_cast<gtl_transform_geom_fn>(fn);
    int status = K_OK;
    for (geom_record* geom = first; geom != nullptr; geom = geom->next_geom_ptr) {
        const int moved = move(geom, transform);
        if (moved != K_OK && status == K_OK)
            status = moved;
    }
    return status;
}
