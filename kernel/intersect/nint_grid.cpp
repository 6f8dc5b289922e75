// The start-point grid: its lists of values per parameter, and the point set of candidates that
// remember the grid line they lie on.
#include <intersect/nint_grid.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <intersect/nint_pnts.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <store/record_checks.h>
#include <topology/edge_pnt_param.h>
#include <topology/edge_refined_eval.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t NGR_FIX_LOCATE_SLACK = 4503; // values just outside a list still locate
constexpr int32_t NGR_FIX_SEARCH_ENDS = 1454;  // values just outside the lines stay on the ends
constexpr double NGR_ZERO = 1e-9;
constexpr double NGR_TANGENT_COS = 0.99966;
constexpr double NGR_PARALLEL_COS2 = 0.997;
// Longest list a refinement may make.
constexpr int64_t NGR_MAX_VALUES = 1 << 22;

nint_pnts g_ngr_static_set{};
double** g_ngr_lists = nullptr; // the collected point lists (growable array of growable arrays)
nint_pnts* g_ngr_current = nullptr;

bool ngr_list_ok(const nint_grid* grid, int k) {
    return grid != nullptr && k >= 0 && k < 4 && grid->vals[k] != nullptr &&
           xar_count(&grid->vals[k]) == grid->n[k] + 1;
}

// The filter of the grid and the point check: true when both accept the point.
bool ngr_accepts(const nint_grid* grid, int n, const double* x) {
    if (grid->filter != nullptr && grid->filter(1, x, nullptr, grid->filter_data) != 0)
        return false;
    const tal_func fn = tal_call(NINT_SRV_PNT_CHECK);
    if (fn != tal_call_get_default() && reinterpret_cast<nint_grid_pnt_check_fn>(fn)(n, x) != 0)
        return false;
    return true;
}

// Unit normals of both surfaces at the quadruple; false when either cannot be evaluated.
bool ngr_normals(const geom_record* s1, const geom_record* s2, const double* x, double n1[3],
                 double n2[3]) {
    return s1 != nullptr && s2 != nullptr &&
           eval_srf(s1, x, nullptr, nullptr, nullptr, n1) == K_OK &&
           eval_srf(s2, x + 2, nullptr, nullptr, nullptr, n2) == K_OK;
}

// Rounded to the nearest integer, at least 1 and at most hi (NaN gives 1).
int32_t ngr_round_held(double x, int32_t hi) {
    const double r = std::floor(x + 0.5);
    if (!(r >= 1.0))
        return 1;
    return r > hi ? hi : static_cast<int32_t>(r);
}

// Drops the points on value `index` of list k, from the last point down to `from`.
void ngr_drop_on_value(nint_pnts* set, int k, int32_t index, int32_t from) {
    if (set == nullptr)
        return;
    for (int32_t i = nint_pnts_count(set) - 1; i >= from && i >= 0; --i)
        if (set->list[i] == k && set->index[i] == index)
            nint_pnts_remove(set, i, 4, 1);
}

} // namespace

// ---- The record ---------------------------------------------------------------------------------

nint_grid* grid_alloc(void) {
    auto* g = static_cast<nint_grid*>(getmem(sizeof(nint_grid)));
    std::memset(static_cast<void*>(g), 0, sizeof *g);
    for (int k = 0; k < 4; ++k) {
        g->vals[k] = static_cast<double*>(xar_alloc(0, sizeof(double), 16));
        g->n[k] = -1;
    }
    return g;
}

void grid_free(nint_grid* grid) {
    if (grid == nullptr)
        return;
    for (int k = 0; k < 4; ++k)
        xar_free(&grid->vals[k]);
    rlsmem(grid);
}

int grid_set_list(nint_grid* grid, int k, int32_t n, const double* values) {
    if (grid == nullptr || k < 0 || k > 3 || n < 0 || values == nullptr)
        return K_FAILED;
    if (grid->vals[k] == nullptr)
        grid->vals[k] = static_cast<double*>(xar_alloc(0, sizeof(double), 16));
    xar_resize(&grid->vals[k], 0);
    xar_append(&grid->vals[k], n + 1, values);
    grid->n[k] = n;
    return K_OK;
}

int grid_line_search(double value, int32_t n_lines, const double* lines) {
    if (lines == nullptr || n_lines < 2 || !std::isfinite(value))
        return -1;
    if (value + NGR_ZERO < lines[0] || value - NGR_ZERO > lines[n_lines - 1])
        return -1;
    // Just outside (within 1e-9): on the first or the last line, or outside without the fix.
    if (value < lines[0])
        return cur_fix_is_on(NGR_FIX_SEARCH_ENDS) ? 0 : -1;
    if (value > lines[n_lines - 1])
        return cur_fix_is_on(NGR_FIX_SEARCH_ENDS) ? n_lines - 1 : -1;
    for (int32_t i = 0; i < n_lines - 2; ++i)
        if (value < lines[i + 1])
            return i;
    return n_lines - 2;
}

int grid_insert_value(nint_grid* grid, nint_pnts* set, int k, int32_t index, double value) {
    if (!ngr_list_ok(grid, k) || index < 0 || index > grid->n[k] + 1)
        return K_FAILED;
    xar_insert(&grid->vals[k], index, 1, &value);
    ++grid->n[k];
    for (int32_t i = 0; set != nullptr && i < nint_pnts_count(set); ++i)
        if (set->list[i] == k && set->index[i] >= index)
            ++set->index[i];
    return K_OK;
}

// ---- Locating, removing, setting ------------------------------------------------------------

int grid_locate_pnt(int count, const nint_grid* grid, const double* x, const int32_t* skip,
                    int32_t* list_out, int32_t* index_out) {
    if (grid == nullptr || x == nullptr || count < 0 || count > 4)
        return -1;
    const double slack = cur_fix_is_on(NGR_FIX_LOCATE_SLACK) ? NGR_ZERO : 0.0;
    for (int i = 0; i < count; ++i) {
        if (!ngr_list_ok(grid, i) || !std::isfinite(x[i]))
            return -1;
        const double* v = grid->vals[i];
        if (x[i] < v[0] - slack || x[i] > v[grid->n[i]] + slack)
            return -1;
    }
    int result = -1;
    double best = 1.0;
    for (int i = 0; i < count; ++i) {
        if (skip != nullptr && skip[i])
            continue;
        const double* v = grid->vals[i];
        const int32_t n = grid->n[i];
        for (int32_t j = 0; j <= n; ++j) {
            if (std::fabs(x[i] - v[j]) <= NGR_ZERO) {
                if (list_out != nullptr)
                    *list_out = i;
                if (index_out != nullptr)
                    *index_out = j;
                return 0;
            }
            if (j < n && v[j + 1] - x[i] >= NGR_ZERO) {
                const double r = (x[i] - v[j]) / (v[j + 1] - v[j]) - 0.5;
                if (std::fabs(r) <= best) {
                    best = std::fabs(r);
                    result = 1;
                    if (list_out != nullptr)
                        *list_out = i;
                    if (index_out != nullptr)
                        *index_out = j;
                }
                break;
            }
        }
    }
    return result;
}

int grid_remove_value(nint_grid* grid, nint_pnts* set, int32_t count, int32_t index, int k) {
    if (!ngr_list_ok(grid, k) || index < 0 || index > grid->n[k])
        return K_FAILED;
    xar_remove(&grid->vals[k], index, 1);
    --grid->n[k];
    const int32_t m = set != nullptr ? std::min(count, nint_pnts_count(set)) : 0;
    for (int32_t i = 0; i < m; ++i) {
        if (set->list[i] != k)
            continue;
        if (set->index[i] == index) {
            set->list[i] = NINT_PNT_LINE_REMOVED;
            set->index[i] = NINT_PNT_LINE_REMOVED;
        } else if (set->index[i] > index) {
            --set->index[i];
        }
    }
    return K_OK;
}

int grid_add_envelope_bounds(const geom_record* srf1, const geom_record* srf2, nint_grid* grid,
                             nint_pnts* set) {
    if (grid == nullptr || srf1 == nullptr || srf2 == nullptr)
        return K_FAILED;
    for (int k = 0; k < 4; ++k) {
        const geom_record* s = k < 2 ? srf1 : srf2;
        for (int b = 0; b < 2; ++b) {
            if (!grid->bnd_flag[k][b] || !ngr_list_ok(grid, k))
                continue;
            const double bound = s->envlp[b][k % 2];
            grid->bnd[k][b] = bound;
            if (b == 1) {
                xar_append(&grid->vals[k], 1, &bound);
                ++grid->n[k];
            } else {
                grid_insert_value(grid, set, k, 0, bound);
            }
        }
    }
    return K_OK;
}

int pnts_all_tangent(const geom_record* srf1, const geom_record* srf2, const nint_pnts* set) {
    for (int32_t i = 0; i < nint_pnts_count(set); ++i) {
        double n1[3], n2[3];
        if (!ngr_normals(srf1, srf2, nint_pnts_at(set, 4, i), n1, n2) ||
            std::fabs(dot(n1, n2)) < NGR_TANGENT_COS)
            return 0;
    }
    return 1;
}

int grid_try_add_pnt(const nint_grid* grid, nint_pnts* set, int32_t n, const double* values) {
    if (grid == nullptr || set == nullptr || values == nullptr || n < 1 || n > 30)
        return 0;
    double cand[30];
    std::memcpy(cand, values, sizeof(double) * static_cast<size_t>(n));
    if (!ngr_accepts(grid, n, cand))
        return 0;
    return nint_pnts_insert(set, n, nint_pnts_count(set), cand, NINT_PNT_NO_LINE, NINT_PNT_NO_LINE,
                            0, 0, nullptr, nullptr) == K_OK
               ? 1
               : 0;
}

int grid_set_value(nint_grid* grid, nint_pnts* set, int k, int32_t index, double value) {
    if (!ngr_list_ok(grid, k) || index < 0 || index > grid->n[k])
        return K_FAILED;
    grid->vals[k][index] = value;
    ngr_drop_on_value(set, k, index, set != nullptr ? set->n_fixed : 0);
    return K_OK;
}

int grid_set_value_all(nint_grid* grid, nint_pnts* set, int k, int32_t index, double value) {
    if (!ngr_list_ok(grid, k) || index < 0 || index > grid->n[k])
        return K_FAILED;
    grid->vals[k][index] = value;
    ngr_drop_on_value(set, k, index, 0);
    return K_OK;
}

int grid_snap_pnt(nint_grid* grid, nint_pnts* set, const nint_grid_pnt* pnt) {
    if (grid == nullptr || set == nullptr || pnt == nullptr)
        return 0;
    int32_t left[4], near[4], klass[4], steep[4];
    double pos[4];
    for (int k = 0; k < 4; ++k) {
        if (!ngr_list_ok(grid, k))
            return 0;
        const double* v = grid->vals[k];
        const int32_t n = grid->n[k];
        int i = grid_line_search(pnt->x[k], n + 1, v);
        if (i < 0)
            return 0;
        if (i >= n)
            i = n - 1; // just past the last line: in the last interval, at its end
        if (i + 1 < n && v[i + 1] - pnt->x[k] < NGR_ZERO)
            ++i;
        if (!(v[i + 1] > v[i]))
            return 0; // a list with repeated values has no interval to place the point in
        double p = (pnt->x[k] - v[i]) / (v[i + 1] - v[i]);
        int32_t j = i;
        if (p > 0.5) {
            p = 1.0 - p;
            j = i + 1;
        }
        if (p < 0.0)
            p = 0.0;
        left[k] = i;
        near[k] = j;
        pos[k] = p;
        klass[k] = p < 0.1 ? (j == 0 || j == n ? 2 : 1) : 0;
        const double partner = pnt->t[k ^ 1];
        steep[k] = std::fabs(pnt->t[k]) < 0.05 * std::fabs(partner) ? 4 : 3;
    }
    int row = -1;
    for (int k = 0; k < 4; ++k)
        if (steep[k] == 3 && klass[k] == 0 && (row < 0 || pos[k] > pos[row]))
            row = k;
    if (row < 0)
        for (int k = 0; k < 4; ++k)
            if (steep[k] == 3 && (row < 0 || klass[k] < klass[row]))
                row = k;
    if (row < 0)
        return 0;
    int32_t index;
    if (klass[row] != 0) {
        index = near[row];
        grid_set_value(grid, set, row, index, pnt->x[row]);
    } else {
        // Inserted in its interval, so that the list stays ascending.
        index = left[row] + 1;
        grid_insert_value(grid, set, row, index, pnt->x[row]);
    }
    // Lines of the other parameters that pass within a tenth of an interval of the point are
    // split into two lines a third of the way towards their neighbours.
    for (int k = 0; k < 4; ++k) {
        if (k == row || klass[k] != 1)
            continue;
        const int32_t j = near[k];
        const double v = grid->vals[k][j];
        const double vp = grid->vals[k][j + 1], vm = grid->vals[k][j - 1];
        grid->vals[k][j] = (2.0 * v + vp) / 3.0;
        grid_insert_value(grid, set, k, j, (2.0 * v + vm) / 3.0);
    }
    return nint_pnts_insert(set, 4, nint_pnts_count(set), pnt->x, row, index, 0, 0, nullptr,
                            nullptr) == K_OK
               ? 1
               : 0;
}

int grid_refine_lists(nint_grid* grid, const int32_t flags[4], int32_t m) {
    if (grid == nullptr || flags == nullptr || m < 1)
        return K_FAILED;
    for (int k = 0; k < 4; ++k) {
        if (!flags[k] || !ngr_list_ok(grid, k))
            continue;
        const int32_t n = grid->n[k];
        if (static_cast<int64_t>(n) * m > NGR_MAX_VALUES)
            return K_FAILED;
        std::vector<double> out;
        out.reserve(static_cast<size_t>(n) * m + 1);
        for (int32_t i = 0; i < n; ++i) {
            const double a = grid->vals[k][i], b = grid->vals[k][i + 1];
            for (int32_t s = 0; s < m; ++s)
                out.push_back(a + (b - a) * s / m);
        }
        out.push_back(grid->vals[k][n]);
        grid_set_list(grid, k, n * m, out.data());
    }
    return K_OK;
}

int grid_rebuild_through(int count, nint_grid* grid, const double* x, const int32_t* skip,
                         int32_t* list_out, int32_t* index_out) {
    if (grid == nullptr || x == nullptr || count < 0 || count > 4)
        return K_FAILED;
    int32_t last_list = -1, last_index = -1;
    for (int k = 0; k < count; ++k) {
        if (!ngr_list_ok(grid, k) || grid->n[k] < 1)
            return K_FAILED;
        const int32_t n = grid->n[k];
        const double first = grid->vals[k][0], last = grid->vals[k][n];
        if (!(x[k] >= first && x[k] <= last))
            return K_FAILED;
        const double h = (last - first) / (3.0 * n);
        if (!(h > 0.0) || !std::isfinite(h))
            return K_FAILED;
        std::vector<double> out;
        int32_t at = -1;
        const bool skipped = skip != nullptr && skip[k];
        if (skipped || std::fabs(x[k] - first) <= NGR_ZERO) {
            for (int32_t i = 0; i <= 3 * n; ++i)
                out.push_back(first + i * h);
            at = 0;
        } else if (std::fabs(x[k] - last) <= NGR_ZERO) {
            for (int32_t i = 3 * n; i >= 0; --i)
                out.push_back(last - i * h);
            at = 3 * n;
        } else {
            const int32_t k1 = ngr_round_held((x[k] - first) / h, 3 * n);
            const int32_t k2 = ngr_round_held((last - x[k]) / h, 3 * n);
            for (int32_t i = 0; i < k1; ++i)
                out.push_back(first + (x[k] - first) * i / k1);
            for (int32_t i = 0; i < k2; ++i)
                out.push_back(x[k] + (last - x[k]) * i / k2);
            out.push_back(last);
            at = k1;
        }
        grid_set_list(grid, k, static_cast<int32_t>(out.size()) - 1, out.data());
        if (!skipped) {
            last_list = k;
            last_index = at;
        }
    }
    if (last_list < 0)
        return K_FAILED;
    if (list_out != nullptr)
        *list_out = last_list;
    if (index_out != nullptr)
        *index_out = last_index;
    return K_OK;
}

int grid_add_line_pnts(const nint_grid* grid, int k, int32_t index, int strict, int32_t n,
                       const double (*triples)[3], nint_pnts* set, int check_normals,
                       const geom_record* srf1, const geom_record* srf2) {
    if (!ngr_list_ok(grid, k) || index < 0 || index > grid->n[k] || triples == nullptr ||
        set == nullptr)
        return 0;
    int added = 0;
    for (int32_t i = 0; i < n; ++i) {
        double x[4];
        for (int p = 0, t = 0; p < 4; ++p)
            x[p] = p == k ? grid->vals[k][index] : triples[i][t++];
        bool take;
        if (strict) {
            take = ngr_accepts(grid, 4, x);
        } else if (!check_normals) {
            take = true;
        } else {
            double n1[3], n2[3];
            const bool ok = ngr_normals(srf1, srf2, x, n1, n2);
            const double c = ok ? dot(n1, n2) : 1.0;
            take = (ok && c * c < NGR_PARALLEL_COS2) || ngr_accepts(grid, 4, x);
        }
        if (take && nint_pnts_insert(set, 4, nint_pnts_count(set), x, k, index, 0, 0, nullptr,
                                     nullptr) == K_OK)
            ++added;
    }
    return added;
}

int grid_add_axis_value(int a, nint_grid* grid, const double sys1[4][3], const double sys2[4][3],
                        nint_pnts* set) {
    if (grid == nullptr || sys1 == nullptr || sys2 == nullptr || (a != 0 && a != 1))
        return K_FAILED;
    double z1[3], o1[3], o2[3], d[3];
    unpack_sys(sys1, nullptr, nullptr, z1, o1);
    unpack_sys(sys2, nullptr, nullptr, nullptr, o2);
    vsub3(o2, o1, d);
    const int target = 3 - 2 * a;
    double x[4];
    int32_t skip[4];
    for (int k = 0; k < 4; ++k) {
        if (!ngr_list_ok(grid, k))
            return K_FAILED;
        x[k] = grid->vals[k][0];
        skip[k] = k != target;
    }
    x[target] = dot(d, z1);
    int32_t list = -1, index = -1;
    if (grid_locate_pnt(4, grid, x, skip, &list, &index) == 1)
        grid_insert_value(grid, set, list, index + 1, x[list]);
    return K_OK;
}

// ---- Point sets and edges -----------------------------------------------------------------------

void copy_quads(const double (*source)[4], double (*destination)[4], int32_t count) {
    if (source == nullptr || destination == nullptr || count <= 0)
        return;
    std::memmove(destination, source, sizeof(double[4]) * static_cast<size_t>(count));
}

int grid_pnts_merge_current(nint_pnts* set) {
    if (g_ngr_current != nullptr) {
        if (set != nullptr && set != g_ngr_current) {
            for (int32_t i = 0; i < nint_pnts_count(set); ++i)
                nint_pnts_insert(g_ngr_current, 4, nint_pnts_count(g_ngr_current),
                                 nint_pnts_at(set, 4, i), set->list[i], set->index[i],
                                 set->extra[i], 0, nullptr, set->recs[i]);
            nint_pnts_clear(set);
        }
        return K_OK;
    }
    g_ngr_current = &g_ngr_static_set;
    nint_pnts_init(g_ngr_current);
    return K_OK;
}

nint_pnts* grid_pnts_current(void) {
    return g_ngr_current;
}

void grid_pnts_current_release(void) {
    nint_pnts_free(&g_ngr_static_set);
    g_ngr_current = nullptr;
}

edge_record* add_int_edge_rec(const geom_record* srf1, const geom_record* srf2,
                              edge_record*** edges, double (*pnts)[4]) {
    if (edges == nullptr)
        return nullptr;
    edge_record* e = alloc_edge();
    e->crv_hdr_geom_ptr[0] = const_cast<geom_record*>(srf1);
    e->crv_hdr_geom_ptr[1] = const_cast<geom_record*>(srf2);
    e->crv_pnt_dir[0] = e->crv_pnt_dir[1] = 1;
    e->crv_pnt_arr = pnts;
    if (*edges == nullptr)
        *edges = static_cast<edge_record**>(xar_alloc(0, sizeof(edge_record*), 8));
    xar_append(edges, 1, &e);
    return e;
}

int grid_pnts_to_quads(const geom_record* srf1, const geom_record* srf2, const double* flat,
                       edge_record*** edges) {
    if (edges == nullptr || flat == nullptr)
        return K_FAILED;
    const int32_t m = xar_count(&flat) / 4;
    auto* quads = static_cast<double(*)[4]>(xar_alloc(m, sizeof(double[4]), 8));
    copy_quads(reinterpret_cast<const double(*)[4]>(flat), quads, m);
    add_int_edge_rec(srf1, srf2, edges, quads);
    return K_OK;
}

namespace {

// The midpoint of the quadruple's two surface points; false (with the gap) when they lie farther
// apart than e or cannot be evaluated.
bool ngr_midpoint(const geom_record* s1, const geom_record* s2, const double x[4], double e,
                  double m[3]) {
    double p[3], q[3];
    if (s1 == nullptr || s2 == nullptr || eval_srf(s1, x, p, nullptr, nullptr, nullptr) != K_OK ||
        eval_srf(s2, x + 2, q, nullptr, nullptr, nullptr) != K_OK || dist(p, q) > e)
        return false;
    for (int j = 0; j < 3; ++j)
        m[j] = 0.5 * (p[j] + q[j]);
    return true;
}

// Whether the edge passes within e of the point, inside its parameter range widened by e over
// its speed at the middle, plainly and after its own refinement.
bool ngr_edge_passes(edge_record* edge, const double m[3], double e) {
    double t = 0.5;
    if (edge == nullptr || xar_count(&edge->crv_pnt_arr) < 2 || edge_pnt_param(edge, m, &t) != 0)
        return false;
    double p[3], d1[3];
    eval_xyz_edge(edge, 0.5, p, d1, nullptr, nullptr);
    const double speed = vector_length(d1);
    const double slack = speed > 0.0 ? e / speed : 0.0;
    if (!(t >= -slack && t <= 1.0 + slack))
        return false;
    eval_xyz_edge(edge, t, p, nullptr, nullptr, nullptr);
    if (dist(p, m) > e)
        return false;
    eval_xyz_edge_refined(edge, t, p);
    return dist(p, m) <= e;
}

void ngr_drop_edge(edge_record*** edges, int32_t i) {
    free_edge_record((*edges)[i]);
    xar_remove(edges, i, 1);
}

} // namespace

int edges_near_pnt(const geom_record* srf1, const geom_record* srf2, const double x[4],
                   edge_record*** edges) {
    if (x == nullptr || edges == nullptr)
        return K_INVALID_INPUT;
    const double e = get_part_eps();
    double m[3];
    if (!ngr_midpoint(srf1, srf2, x, e, m))
        return K_DEGENERATE;
    for (int32_t i = xar_count(edges) - 1; i >= 0; --i)
        if (!ngr_edge_passes((*edges)[i], m, e))
            ngr_drop_edge(edges, i);
    return K_OK;
}

int edges_through_pnts(const geom_record* srf1, const geom_record* srf2, const double (*quads)[4],
                       int32_t n, edge_record*** edges) {
    if (edges == nullptr || (n > 0 && quads == nullptr))
        return K_INVALID_INPUT;
    const double e = get_part_eps();
    std::vector<double> mids(3 * static_cast<size_t>(n > 0 ? n : 0));
    for (int32_t k = 0; k < n; ++k)
        if (!ngr_midpoint(srf1, srf2, quads[k], e, &mids[3 * k]))
            return K_DEGENERATE;
    for (int32_t i = xar_count(edges) - 1; i >= 0; --i) {
        bool passes = false;
        for (int32_t k = 0; k < n && !passes; ++k)
            passes = ngr_edge_passes((*edges)[i], &mids[3 * k], e);
        if (!passes)
            ngr_drop_edge(edges, i);
    }
    return K_OK;
}

int grid_collect_pnt_lists(const geom_record* srf1, const geom_record* srf2, nint_grid* grid,
                           void* data, edge_record*** edges) {
    if (edges == nullptr)
        return 0;
    if (g_ngr_lists != nullptr)
        xar_resize(&g_ngr_lists, 0);
    else
        g_ngr_lists = static_cast<double**>(xar_alloc(0, sizeof(double*), 2));
    const tal_func fn = tal_call(NINT_SRV_GRID_PNT_LISTS);
    if (fn != tal_call_get_default())
        reinterpret_cast<nint_grid_pnt_lists_fn>(fn)(grid, data, &g_ngr_lists);
    const int32_t n = xar_count(&g_ngr_lists);
    for (int32_t i = 0; i < n; ++i) {
        grid_pnts_to_quads(srf1, srf2, g_ngr_lists[i], edges);
        xar_free(&g_ngr_lists[i]);
    }
    xar_resize(&g_ngr_lists, 0);
    return n;
}
