// Whether a surface is swept by turning a curve about an axis.
#include <intersect/srf_revolved.h>

#include <geometry/srf_prim.h>
#include <store/geom_records.h>

extern "C" int is_revolved_srf(const geom_record* srf) {
    if (!srf)
        return 0;
    switch (srf->geom_type) {
    case CYLINDER:
    case CONE:
    case TORUS:
    case SRF_REV:
    case OFFSET_CONE:
        return 1;
    default:
        return 0;
    }
}
