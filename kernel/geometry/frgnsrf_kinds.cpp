// Foreign surface kinds: release and copy of a FRGNSRF primitive with its kind data, and the
// dispatchers that hand the domain, outline, tessellation and periodicity questions to the kind
// that can answer them: the host's kinds through their hooks, the kernel's pipe and sphere here.
#include <geometry/frgnsrf.h>

#include <geometry/srf_prim.h>
#include <intersect/sphere_frgnsrf.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/edge_copy.h>
#include <topology/edge_release.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double KIND_TWO_PI = 6.283185307179586;
// The far-outside factor used when the caller's is below 1.
constexpr double DEFAULT_FAR_FACTOR = 10.0;
// Room for the end tangents of a pipe's edge: four uv components at t = 0 and at t = 1.
constexpr size_t UV_ENDS_SIZE = 8 * sizeof(double);

const prim_frgn_srf* kind_frgn_prim(const geom_record* srf) {
    if (srf == nullptr || srf->geom_type != FRGNSRF || srf->srf_prim_ptr == nullptr)
        return nullptr;
    return &srf->srf_prim_ptr->frgn_srf;
}

// The base surface of a procedural offset surface: the first word of its data record.
const geom_record* offset_base(const geom_record* srf) {
    const prim_frgn_srf* prim = kind_frgn_prim(srf);
    if (prim == nullptr || prim->frgn_id == 0)
        return nullptr;
    return *reinterpret_cast<geom_record* const*>(prim->frgn_id);
}

// The base of a procedural offset surface, or null (reported) when that base is itself one: the
// offset of an offset is never built and must not be followed.
const geom_record* first_generation_base(const geom_record* srf) {
    const geom_record* base = offset_base(srf);
    if (base != nullptr && is_geom_proc_offset_srf(base)) {
        dbg_err_syserr("limits_of_move", "2nd generation procedural offset surface detected");
        return nullptr;
    }
    return base;
}

// Answers of the parameter-range family (trouble_to_evaluate and srf_param_limits), which sits
// above this one; the kernel library binds them under these names. Unbound, a base surface is
// not in trouble and sets no limits.
typedef int (*trouble_fn)(const geom_record* srf, const double uv[2], double factor);
typedef int (*param_limits_fn)(const geom_record* srf, const double uv[2], double limits[4],
                               int32_t angle_flags[2]);
// The generic tessellation steps of a surface of no known kind belong to the tessellation
// family, bound under this name; unbound, no step is computed (-1).
typedef int (*mesh_step_fn)(const geom_record* srf, double chord_height, double steps[2]);

template <typename F>
F bound_function(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

void release_pipe_data(edge_pipe_data* pipe) {
    if (pipe->edge != nullptr)
        release_curve_header(pipe->edge);
    relmem(&pipe->uv_ends);
    rlsmem(pipe);
}

// Gives a byte copy of a pipe's data its own end tangents and its own edge.
edge_pipe_data* copy_pipe_data(const edge_pipe_data* source) {
    auto* pipe = static_cast<edge_pipe_data*>(getmem(sizeof(edge_pipe_data)));
    std::memcpy(static_cast<void*>(pipe), source, sizeof(edge_pipe_data));
    if (source->uv_ends != nullptr) {
        pipe->uv_ends = static_cast<double*>(getmem(UV_ENDS_SIZE));
        std::memcpy(pipe->uv_ends, source->uv_ends, UV_ENDS_SIZE);
    }
    if (source->edge != nullptr) {
        edge_record* edge = alloc_edge(); // crv_id -1, feat_id -1: in no key table
        copy_edge_replace(source->edge, edge, 1, nullptr, nullptr);
        pipe->edge = edge;
        // The copy never points at the source's edge, which dies with the source.
        if (source->cur_edge == source->edge)
            pipe->cur_edge = edge;
    }
    return pipe;
}

} // namespace

// ---- Primitive life cycle ------------------------------------------------------------------

int release_frgnsrf_prim(srf_prim* prim) {
    if (prim == nullptr)
        return 0;
    if (is_reparm_split_frgnsrf(prim))
        return release_reparm_split_srf(prim);
    if (is_intf_fillet_frgnsrf(prim))
        return release_intf_fillet_srf(prim);
    if (is_merge_frgnsrf(prim))
        return release_merge_srf(prim);
    prim_frgn_srf* frgn = &prim->frgn_srf;
    if (frgn->frgn_id != 0) {
        if (frgn->eval_fcn == &eval_sphere_frgnsrf)
            rlsmem(reinterpret_cast<sphere_frgn_data*>(frgn->frgn_id));
        else if (frgn->eval_fcn == &eval_edge_pipe_srf)
            release_pipe_data(reinterpret_cast<edge_pipe_data*>(frgn->frgn_id));
    }
    rlsmem(prim);
    return 1;
}

srf_prim* copy_frgnsrf_prim(const srf_prim* prim) {
    if (prim == nullptr)
        return nullptr;
    if (is_merge_frgnsrf(prim))
        return copy_merge_srf(prim);
    if (is_intf_fillet_frgnsrf(prim))
        return copy_intf_fillet_srf(prim);
    srf_prim* copy = alloc_frgnsrf_prim();
    std::memcpy(static_cast<void*>(copy), prim, sizeof(prim_frgn_srf));
    prim_frgn_srf* frgn = &copy->frgn_srf;
    if (frgn->frgn_id == 0)
        return copy;
    if (frgn->eval_fcn == &eval_edge_pipe_srf) {
        frgn->frgn_id = reinterpret_cast<intptr_t>(
            copy_pipe_data(reinterpret_cast<const edge_pipe_data*>(frgn->frgn_id)));
    } else if (frgn->eval_fcn == &eval_sphere_frgnsrf) {
        auto* sphere = static_cast<sphere_frgn_data*>(getmem(sizeof(sphere_frgn_data)));
        std::memcpy(sphere, reinterpret_cast<const sphere_frgn_data*>(frgn->frgn_id),
                    sizeof(sphere_frgn_data));
        frgn->frgn_id = reinterpret_cast<intptr_t>(sphere);
    }
    return copy;
}

// ---- Dispatchers ---------------------------------------------------------------------------

int frgnsrf_max_grid(const geom_record* srf, int n) {
    if (is_reparm_split_srf(srf))
        return get_reparm_split_srf_max_grid(const_cast<geom_record*>(srf), n);
    if (is_geom_proc_offset_srf(srf))
        return get_proc_offset_srf_max_grid(const_cast<geom_record*>(srf), n);
    return n;
}

int frgnsrf_periodicity(const geom_record* srf, int32_t flags[2], double periods[2]) {
    if (flags == nullptr || periods == nullptr)
        return 0;
    flags[0] = flags[1] = 0;
    periods[0] = periods[1] = 0.0;
    if (is_reparm_split_srf(srf))
        return periodic_reparm_srf(srf, flags, periods);
    if (is_sphere_frgnsrf(srf)) {
        flags[0] = flags[1] = 1;
        periods[0] = periods[1] = KIND_TWO_PI;
        return 1;
    }
    if (is_edge_pipe_frgnsrf(srf)) {
        flags[0] = 1;
        periods[0] = KIND_TWO_PI;
        return 1;
    }
    if (is_intf_fillet_srf(srf) != nullptr)
        return periodic_intf_fillet_srf(srf, flags, periods);
    if (is_geom_proc_offset_srf(srf))
        return periodic_proc_offset_srf(srf, flags, periods);
    return 0;
}

int frgnsrf_mesh_step(const geom_record* srf, double chord_height, double steps[2]) {
    if (steps == nullptr)
        return K_INVALID_INPUT;
    if (is_geom_proc_offset_srf(srf))
        proc_offset_srf_mesh_step(srf, chord_height, steps);
    else if (is_reparm_split_srf(srf))
        reparm_split_srf_mesh_step(srf, chord_height, steps);
    else if (is_deform_srf(srf))
        deform_srf_mesh_step(srf, chord_height, steps);
    else if (const auto generic = bound_function<mesh_step_fn>("srf_mesh_step_generic"))
        generic(srf, chord_height, steps);
    else
        steps[0] = steps[1] = -1.0;
    return 0;
}

void frgnsrf_num_params(const geom_record* srf, int32_t* nu, int32_t* nv) {
    if (is_reparm_split_srf(srf))
        get_reparm_srf_num_params(srf, nu, nv);
    else if (is_deform_srf(srf))
        get_deform_srf_num_params(srf, nu, nv);
    else if (is_sum_of_curves_srf(srf))
        get_sum_of_curves_srf_num_params(srf, nu, nv);
    else if (is_geom_proc_offset_srf(srf))
        get_proc_offset_srf_num_params(srf, nu, nv);
}

int frgnsrf_outline(const geom_record* srf, const double uv_low[2], const double uv_high[2],
                    double outline[2][3], int refine) {
    if (is_reparm_split_srf(srf)) {
        reparm_split_srf_outline(srf, uv_low, uv_high, &outline[0][0], refine);
        return 0;
    }
    if (is_intf_fillet_srf(srf) != nullptr)
        return intf_fillet_srf_outline(srf, uv_low, uv_high, &outline[0][0]);
    return K_NOT_IMPLEMENTED;
}

int frgnsrf_uv_far_out(const geom_record* srf, const double uv[2], double factor) {
    if (uv == nullptr)
        return 0;
    const double f = factor < 1.0 ? DEFAULT_FAR_FACTOR : factor;
    if (is_geom_proc_offset_srf(srf)) {
        const geom_record* base = first_generation_base(srf);
        if (base == nullptr)
            return 0;
        const auto trouble = bound_function<trouble_fn>("trouble_to_evaluate");
        return trouble ? trouble(base, uv, f) : 0;
    }
    if (is_reparm_split_srf(srf))
        return trouble_to_eval_reparm_srf(srf, uv, f);
    double box[4] = {0, 0, 0, 0}; // umin, vmin, umax, vmax
    if (is_traj_proc_srf(srf, box)) {
        const double du = box[2] - box[0], dv = box[3] - box[1];
        if (std::fabs(uv[0] - 0.5 * (box[0] + box[2])) > du ||
            std::fabs(uv[1] - 0.5 * (box[1] + box[3])) > dv)
            return 1;
    }
    return 0;
}

int frgnsrf_limits_of_move(const geom_record* srf, const double uv[2], double limits[4],
                           int32_t angle_flags[2]) {
    if (angle_flags != nullptr)
        angle_flags[0] = angle_flags[1] = 0;
    if (is_geom_proc_offset_srf(srf)) {
        const geom_record* base = first_generation_base(srf);
        if (base == nullptr)
            return 0;
        if (const auto param_limits = bound_function<param_limits_fn>("srf_param_limits"))
            param_limits(base, uv, limits, angle_flags);
    } else if (is_intf_fillet_srf(srf) != nullptr) {
        intf_fillet_srf_limits_of_move(srf, uv, limits, angle_flags);
    }
    return 0;
}

int frgnsrf_kernel_mesh_steps(const geom_record* srf, double, double, double steps[2]) {
    const prim_frgn_srf* prim = kind_frgn_prim(srf);
    if (steps == nullptr || prim == nullptr || prim->frgn_id == 0)
        return K_INVALID_INPUT;
    if (prim->eval_fcn == &eval_edge_pipe_srf) {
        const auto* pipe = reinterpret_cast<const edge_pipe_data*>(prim->frgn_id);
        const edge_record* edge = pipe_frgnsrf_edge(srf);
        const int32_t n =
            edge != nullptr && edge->crv_pnt_arr != nullptr ? xar_count(&edge->crv_pnt_arr) : 0;
        steps[0] = get_arc_angle_step(std::fabs(pipe->radius));
        steps[1] = n > 1 ? 1.0 / (n - 1) : 1.0;
        return K_OK;
    }
    // Only the sphere keeps its radius where the kernel can read it: the data of a host kind is
    // the host's own.
    if (prim->eval_fcn != &eval_sphere_frgnsrf)
        return K_NOT_APPLICABLE;
    const auto* sphere = reinterpret_cast<const sphere_frgn_data*>(prim->frgn_id);
    steps[0] = steps[1] = get_arc_angle_step(std::fabs(sphere->radius));
    return K_OK;
}
