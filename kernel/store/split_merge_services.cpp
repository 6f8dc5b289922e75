// Periods just short of themselves and merged-surface groups.
#include <store/split_merge_services.h>

#include <qb/xar.h>
#include <store/part.h>
#include <store/part_subrecords.h>

namespace {
// A period shortened by this factor leaves a widened box clear of its own wrap-around.
constexpr double SMS_JUST_BELOW = 0.9991087323186854;
} // namespace

double just_below(double x) {
    return x * SMS_JUST_BELOW;
}

int32_t merged_group_leader(sld_part* part, int32_t id) {
    if (!part)
        return -1;
    if (!part->merged_srfs)
        part->merged_srfs = static_cast<merged_srf**>(xar_alloc(0, sizeof(merged_srf*), 4));
    const int32_t groups = xar_count(&part->merged_srfs);
    for (int32_t g = 0; g < groups; ++g) {
        merged_srf* group = part->merged_srfs[g];
        const int32_t n = group ? xar_count(&group) : 0;
        for (int32_t k = 1; k < n; ++k)
            if (group[k].geom_id == id)
                return group[0].geom_id;
    }
    return -1;
}
