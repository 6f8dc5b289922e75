// Scaling sets of surfaces about a coordinate system, on the surfaces or on copies of them.
#include <topology/srf_copy.h>

#include <geometry/srf_nonuniform_scale.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_transform.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>

#include <kernel/status.h>
#include <qb/xar.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Two unit vectors count as parallel (either sense) above this |cosine|.
constexpr double SSCALE_PARALLEL_COS = 1.0 - 1e-9;

bool sscale_finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

double sscale_axis_len(const double sys[4][3], int j) {
    return std::sqrt(sys[0][j] * sys[0][j] + sys[1][j] * sys[1][j] + sys[2][j] * sys[2][j]);
}

void sscale_identity(double m[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

} // namespace

int srf_axis_dir(const geom_record* srf, double dir[3]) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr)
        return 0;
    switch (srf->geom_type) {
    case CYLINDER:
    case CONE:
    case TORUS:
    case SRF_REV:
    case OFFSET_CONE:
        break;
    default:
        return 0;
    }
    // Every axial kind is placed by a local system first: its Z axis is the surface's axis.
    const double(*sys)[3] = srf->srf_prim_ptr->cylinder.local_sys;
    if (dir != nullptr) {
        const double len = sscale_axis_len(sys, 2);
        for (int i = 0; i < 3; ++i)
            dir[i] = len > 0 ? sys[i][2] / len : 0.0;
    }
    return 1;
}

int scale_geom_array(int32_t n, geom_record* const* srfs, const double sys[4][3],
                     const double factors[3], int copy_first, geom_record** first,
                     double (**uv_maps)[3][3]) {
    if (first != nullptr)
        *first = nullptr;
    if (n < 0 || (n > 0 && srfs == nullptr) || sys == nullptr || factors == nullptr)
        return K_INVALID_INPUT;
    if (!sscale_finite(factors, 3) || !sscale_finite(&sys[0][0], 12))
        return K_INVALID_INPUT;
    for (int j = 0; j < 3; ++j)
        if (!(factors[j] > 0) || !(sscale_axis_len(sys, j) > 0))
            return K_INVALID_INPUT;
    for (int32_t i = 0; i < n; ++i)
        if (srfs[i] == nullptr)
            return K_INVALID_INPUT;
    if (n == 0)
        return K_OK;
    std::vector<geom_record*> work(srfs, srfs + n);
    if (copy_first) {
        const copy_descr d = {
            250, cur_fix_is_on(FIX_COPY_EDGE_KIND_286) ? 286 : COPY_EDGE_REF_KIND, 1, 1, 0, 0, 0,
            0};
        std::vector<geom_record*> copies(n, nullptr);
        if (collect_srfs_edges_low(n, srfs, &d, copies.data(), 0) == nullptr)
            return K_FAILED;
        for (int32_t i = 0; i < n; ++i)
            srfs[i]->boundary_type = BOUNDARY_INVISIBLE;
        work = copies;
    }
    if (first != nullptr)
        *first = work.front();
    if (uv_maps != nullptr)
        *uv_maps = static_cast<double(*)[3][3]>(xar_alloc(n, sizeof(double[3][3]), 4));
    int status = K_OK;
    const bool uniform = std::fabs(factors[0] - factors[1]) <= SCALE_FACTOR_EQUAL_EPS &&
                         std::fabs(factors[0] - factors[2]) <= SCALE_FACTOR_EQUAL_EPS;
    if (uniform) {
        // p' = O + s (p - O) about the system's origin.
        const double s = factors[0];
        double m[4][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = i == j ? s : 0.0;
        for (int j = 0; j < 3; ++j)
            m[3][j] = sys[3][j] * (1.0 - s);
        for (int32_t i = 0; i < n; ++i) {
            const int st = transform_geom(work[i], m);
            if (st != K_OK && status == K_OK)
                status = st;
            if (uv_maps != nullptr)
                sscale_identity((*uv_maps)[i]);
        }
        return status;
    }
    // The scale placement: the system's axes (unit) carrying the factors as their lengths.
    double scale[4][3];
    for (int j = 0; j < 3; ++j) {
        const double len = sscale_axis_len(sys, j);
        for (int i = 0; i < 3; ++i)
            scale[i][j] = sys[i][j] / len * factors[j];
        scale[3][j] = sys[3][j];
    }
    // Two equal factors: the odd axis, along which axial surfaces may be scaled as such.
    int odd = -1;
    if (cur_fix_is_on(FIX_SCALE_AXIAL)) {
        if (std::fabs(factors[0] - factors[1]) <= SCALE_FACTOR_EQUAL_EPS)
            odd = 2;
        else if (std::fabs(factors[0] - factors[2]) <= SCALE_FACTOR_EQUAL_EPS)
            odd = 1;
        else if (std::fabs(factors[1] - factors[2]) <= SCALE_FACTOR_EQUAL_EPS)
            odd = 0;
    }
    double odd_dir[3] = {0, 0, 0};
    if (odd >= 0) {
        const double len = sscale_axis_len(sys, odd);
        for (int i = 0; i < 3; ++i)
            odd_dir[i] = sys[i][odd] / len;
    }
    for (int32_t i = 0; i < n; ++i) {
        double map[3][3];
        sscale_identity(map);
        double axis[3];
        int st = K_OK;
        const bool axial = odd >= 0 && srf_axis_dir(work[i], axis) &&
                           std::fabs(axis[0] * odd_dir[0] + axis[1] * odd_dir[1] +
                                     axis[2] * odd_dir[2]) >= SSCALE_PARALLEL_COS;
        if (axial)
            st = axisym_scale_srf(work[i], scale, map);
        else
            st = nonuniform_scale_srf(work[i], scale, map);
        if (st != K_OK && status == K_OK)
            status = st;
        if (uv_maps != nullptr)
            std::memcpy((*uv_maps)[i], map, sizeof(map));
    }
    return status;
}

int scale_geom_list(geom_record* list, const double sys[4][3], const double factors[3],
                    int32_t flags, geom_record** first) {
    std::vector<geom_record*> v;
    for (geom_record* g = list; g != nullptr && v.size() < (1u << 24); g = g->next_geom_ptr)
        v.push_back(g);
    return scale_geom_array(static_cast<int32_t>(v.size()), v.data(), sys, factors, flags & 1,
                            first, nullptr);
}
