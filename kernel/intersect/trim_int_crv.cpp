// Trimming of intersection curves: the one entry its callers use until the trimming is there.
#include <intersect/trim_int_crv.h>

#include <qb/report.h>
#include <qb/xar.h>

extern "C" {

int trim_int_crv_edge_place(const edge_record* edge, const geom_record* srf, void* trims) {
    (void)edge, (void)srf;
    dbg_err_crash("trim_int_crv_edge", "trimming of intersection curves not built");
    // No piece: the caller's array is left empty.
    if (trims && *static_cast<void**>(trims))
        xar_resize(trims, 0);
    return 0;
}

} // extern "C"
