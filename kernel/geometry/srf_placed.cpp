// Services of placed surfaces.
#include <geometry/srf_placed.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/uv_envelope.h>

namespace {
// Compatibility fix: cones, too, take the height of a box.
constexpr int32_t FIX_CONE_OUTLINE = 498;
} // namespace

int project_outline_on_srf(const double box[6], geom_record* srf) {
    if (!box || !srf || !srf->srf_prim_ptr) {
        dbg_err_crash("project_outline_on_srf", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const int32_t type = srf->geom_type;
    if (type != PLANE && type != CYLINDER && type != CONE)
        return K_OK;
    if (type == CONE && !cur_fix_is_on(FIX_CONE_OUTLINE))
        return K_OK;
    // Every placed primitive begins with its local system.
    const auto& ls = *reinterpret_cast<const srf_local_sys*>(srf->srf_prim_ptr);
    double inv[4][3], local[6];
    if (invtranf(ls, inv) != 0) {
        dbg_err_crash("project_outline_on_srf", "singular placement of surface %d", srf->geom_id);
        return K_INVALID_INPUT;
    }
    transform_outline(inv, box, local);
    const double um = 0.5 * (srf->envlp[0][0] + srf->envlp[1][0]);
    double z0 = local[2], z1 = local[5];
    switch (type) {
    case PLANE: {
        const double a[2] = {local[0], local[1]}, b[2] = {local[3], local[4]};
        add_uv_to_envlp(srf, a);
        add_uv_to_envlp(srf, b);
        return K_OK;
    }
    case CONE:
        // A cone's v range lies on one side of its apex: the box counts only on that side.
        if (srf->envlp[1][1] <= 0.0 && z1 > 0.0)
            z1 = 0.0;
        if (srf->envlp[0][1] >= 0.0 && z0 < 0.0)
            z0 = 0.0;
        if (z0 > z1)
            return K_OK;
        break;
    default:
        break;
    }
    const double lo[2] = {um, z0}, hi[2] = {um, z1};
    add_uv_to_envlp(srf, lo);
    add_uv_to_envlp(srf, hi);
    return K_OK;
}
