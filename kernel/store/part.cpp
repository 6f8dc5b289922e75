// Part-level accessors of the part record.
#include <store/part.h>

#include <kernel/status.h>
#include <qb/report.h>
#include <store/part_accuracy.h>

geom_record* get_first_geom(const sld_part* part) {
    if (!part)
        part = get_cur_part();
    return part ? part->frst_geom_ptr : nullptr;
}

int set_first_geom(sld_part* part, geom_record* geom) {
    if (!part)
        part = get_cur_part();
    if (!part) {
        dbg_err_crash("set_first_geom", "no part and no current part");
        return K_INVALID_INPUT;
    }
    part->frst_geom_ptr = geom;
    return K_OK;
}
