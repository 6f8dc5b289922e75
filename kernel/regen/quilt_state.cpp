// Whether quilts take part in the regenerated part.
#include <regen/quilt_state.h>

#include <store/geom_records.h>
#include <store/part.h>

namespace {

constexpr int32_t QUILT_NOT_USED = -1;

} // namespace

int is_active_quilt(const quilt_record* quilt) {
    return quilt && quilt->used_by_feat_id == QUILT_NOT_USED ? 1 : 0;
}

int part_has_active_quilts(const sld_part* part) {
    if (!part)
        return 0;
    for (const quilt_record* quilt = part->first_quilt_ptr; quilt; quilt = quilt->next_quilt_ptr)
        if (is_active_quilt(quilt))
            return 1;
    return 0;
}
