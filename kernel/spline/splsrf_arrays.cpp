// Grid lines of a Hermite spline surface as spline entities.
#include <spline/splsrf_arrays.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>

#include <qb/report.h>
#include <qb/xar.h>

#include <cstring>

namespace {

// A line read from the grid is an exact Hermite curve: both end tangents are given.
constexpr int32_t k_line_end_cond = SPL_COND_TAN_START | SPL_COND_TAN_END;

// Every point-sized array must hold the whole grid before a line of it is read.
bool grid_arrays_complete(const prim_splsrf* srf, int32_t points) {
    const void* arrays[] = {&srf->i_points, &srf->u_tangts, &srf->v_tangts, &srf->uv_deriv};
    for (const void* holder : arrays)
        if (xar_count(holder) < points)
            return false;
    return true;
}

} // namespace

extern "C" int splsrf_get_array_by_name(const prim_splsrf* srf, int32_t dir, int32_t index,
                                        const char* name, sec_entity* spline) {
    static const char* const fn = "splsrf_get_array_by_name";
    if (srf == nullptr || name == nullptr || spline == nullptr) {
        dbg_err_crash(fn, "NULL pointer");
        return K_INVALID_INPUT;
    }
    if ((spline->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE) {
        dbg_err_crash(fn, "entity of type %d is not a spline", spline->type & SEC_TYPE_CODE_MASK);
        return K_INVALID_INPUT;
    }
    const bool in_u = dir != SPLSRF_LINE_IN_V;
    // The array the line is read from, and the one holding its derivative along the line.
    double(*source)[3] = nullptr;
    double(*tangents)[3] = nullptr;
    if (std::strcmp(name, "i_points") == 0) {
        source = srf->i_points;
        tangents = in_u ? srf->u_tangts : srf->v_tangts;
    } else if (std::strcmp(name, "u_tangts") == 0) {
        if (in_u)
            return K_FAILED;
        source = srf->u_tangts;
        tangents = srf->uv_deriv;
    } else if (std::strcmp(name, "v_tangts") == 0) {
        if (!in_u)
            return K_FAILED;
        source = srf->v_tangts;
        tangents = srf->uv_deriv;
    } else {
        return K_NOT_FOUND;
    }

    const int32_t nu = xar_count(&srf->u_params), nv = xar_count(&srf->v_params);
    const int32_t lines = in_u ? nv : nu; // lines of this direction: columns or rows
    if (index < 0 || index >= lines) {
        dbg_err_crash(fn, "line %d outside the %d x %d grid", index, nu, nv);
        return K_INVALID_INPUT;
    }
    if (!grid_arrays_complete(srf, nu * nv)) {
        dbg_err_crash(fn, "arrays shorter than the %d x %d grid", nu, nv);
        return K_INVALID_INPUT;
    }

    const int32_t count = in_u ? nu : nv;
    const double* params = in_u ? srf->u_params : srf->v_params;
    // Along u the line steps over whole rows; along v it is one contiguous row.
    const int32_t first = in_u ? index : index * nv;
    const int32_t stride = in_u ? nv : 1;
    resize_spline(spline, count);
    auto* s = reinterpret_cast<sec_spline*>(spline);
    if (xar_count(&s->i_pnts) != count || xar_count(&s->tangts) != count ||
        xar_count(&s->params) != count) {
        dbg_err_syserr(fn, "spline arrays not resized to %d", count);
        return K_FAILED;
    }
    s->tan_cond = k_line_end_cond;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t at = first + k * stride;
        s->params[k] = params[k];
        std::memcpy(s->i_pnts[k], source[at], sizeof(sec_vec3));
        std::memcpy(s->tangts[k], tangents[at], sizeof(sec_vec3));
    }
    return K_OK;
}
