// Iso-parametric edges and the shapes of iso-lines: whether an edge runs along an iso-line of
// one of its surfaces (and meets the other surface as that iso-line does), and whether an
// iso-line is straight, planar or lies in a given plane, by surface type.
#include <topology/edge_iso.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_arc_recog.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/isoline_tol.h>

#include <math.h>
#include <string.h>

namespace {

constexpr int32_t kShapeFixPairCheck = 327;   // the other surface must meet along the iso-line
constexpr int32_t kShapeFixStablePlane = 523; // stable fits of degenerate point sets
constexpr int32_t kShapeFixRuledBlend = 253;  // planar v-lines of ruled surfaces: blended normal
constexpr double kShapeEndParTol = 1e-9;      // a ruled v within this of 0 or 1 is that boundary

double shp_len3(const double* a) {
    return sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

bool shp_unit3(double* a) {
    const double l = shp_len3(a);
    if (!(l > 0.0))
        return false;
    for (int i = 0; i < 3; ++i)
        a[i] /= l;
    return true;
}

void shp_copy3(double* out, const double* in) {
    if (out != nullptr)
        memcpy(out, in, 3 * sizeof(double));
}

// The surface point at coordinate k = x and the running coordinate at `run`.
bool shp_iso_point(const geom_record* srf, double x, int k, double run, double* pnt, double* der1) {
    double uv[2];
    uv[k] = x;
    uv[1 - k] = run;
    return eval_srf(srf, uv, pnt, der1, nullptr, nullptr) == K_OK;
}

// The placement (local system) of the surface types whose primitive starts with one.
const double (*shp_local_sys(const geom_record* srf))[3] {
    const srf_prim* p = srf->srf_prim_ptr;
    if (p == nullptr)
        return nullptr;
    switch (srf->geom_type) {
    case RULED_SRF:
        return p->ruled_srf.local_sys;
    case SRF_REV:
        return p->srf_rev.local_sys;
    case TAB_CYL:
        return p->tab_cyl.local_sys;
    default:
        return p->plane.local_sys; // every analytic kind starts with it
    }
}

int shp_entity_plane(double* normal, double* point, const sec_entity* ent,
                     const double (*placement)[3]) {
    const tal_func fn = tal_call(ENTITY_PLANE_TRF_NAME);
    if (ent == nullptr || fn == nullptr || fn == tal_call_get_default())
        return 0;
    return reinterpret_cast<entity_plane_trf_fn>(fn)(normal, point, ent, placement, isoline_tol());
}

bool shp_circle(const geom_record* srf, double x, int family, double* centre, double* axis) {
    const tal_func fn = tal_call(ISOLINE_RCA_NAME);
    if (fn == nullptr || fn == tal_call_get_default())
        return false;
    double radius = 0.0;
    centre[0] = centre[1] = centre[2] = NAN;
    axis[0] = axis[1] = axis[2] = NAN;
    reinterpret_cast<isoline_rca_fn>(fn)(srf, x, &radius, centre, axis, family);
    return !isnan(centre[0] + centre[1] + centre[2]) && shp_unit3(axis);
}

// Samples of the iso-line through the bound sampler; 0 when there is none.
struct shp_samples {
    double (*pts)[3] = nullptr;
    double (*tans)[3] = nullptr;
    int n = 0;
    shp_samples(const geom_record* srf, double x, int k) {
        const tal_func fn = tal_call(ISOLINE_SAMPLES_NAME);
        if (fn == nullptr || fn == tal_call_get_default())
            return;
        n = reinterpret_cast<isoline_samples_fn>(fn)(srf, x, k, &pts, &tans);
        if (pts == nullptr || tans == nullptr || n < 0 || xar_count(&pts) < n ||
            xar_count(&tans) < n)
            n = 0;
    }
    ~shp_samples() {
        if (pts != nullptr)
            xar_free(&pts);
        if (tans != nullptr)
            xar_free(&tans);
    }
    shp_samples(const shp_samples&) = delete;
    shp_samples& operator=(const shp_samples&) = delete;
};

// Straight samples: every point within tol of the line through the first and last, every
// tangent parallel to it.
bool shp_samples_straight(const shp_samples& s, double tol) {
    if (s.n < 2)
        return false;
    double d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = s.pts[s.n - 1][i] - s.pts[0][i];
    if (!shp_unit3(d))
        return false;
    for (int j = 0; j < s.n; ++j) {
        double w[3], c[3];
        for (int i = 0; i < 3; ++i)
            w[i] = s.pts[j][i] - s.pts[0][i];
        cross(w, d, c);
        if (shp_len3(c) > tol || isvecpar(s.tans[j], d) == 0)
            return false;
    }
    return true;
}

// The ruled surface's boundary curve c (0 or 1) straight within the iso-line tolerance.
bool shp_ruled_curve_is_line(const geom_record* srf, int c) {
    const prim_ruled_srf& r = srf->srf_prim_ptr->ruled_srf;
    const sec_entity* e = c == 0 ? r.curve_1 : r.curve_2;
    return e != nullptr && entity_is_line_tol(e, nullptr, isoline_tol(), cur_fix523_on()) == 1;
}

int shp_is_line_by_type(const geom_record* srf, double x, int k) {
    const srf_prim* p = srf->srf_prim_ptr;
    switch (srf->geom_type) {
    case CYLINDER:
    case CONE:
    case OFFSET_CONE:
        return k == 0 ? 1 : 0; // constant u: a ruling
    case PLANE:
        return 1;
    case RULED_SRF:
        if (k == 0 || p == nullptr)
            return k == 0 ? 1 : 0;
        if (fabs(x) <= kShapeEndParTol)
            return shp_ruled_curve_is_line(srf, 0) ? 1 : 0;
        if (fabs(x - 1.0) <= kShapeEndParTol)
            return shp_ruled_curve_is_line(srf, 1) ? 1 : 0;
        return shp_ruled_curve_is_line(srf, 0) && shp_ruled_curve_is_line(srf, 1) ? 1 : 0;
    case SRF_REV:
        return k == 0 && p != nullptr && p->srf_rev.curve != nullptr &&
                       entity_is_line_tol(p->srf_rev.curve, nullptr, isoline_tol(),
                                          cur_fix523_on()) == 1
                   ? 1
                   : 0;
    case TAB_CYL:
        if (k == 0)
            return 1;
        return p != nullptr && p->tab_cyl.curve != nullptr &&
                       entity_is_line_tol(p->tab_cyl.curve, nullptr, isoline_tol(),
                                          cur_fix523_on()) == 1
                   ? 1
                   : 0;
    case TORUS:
    case FILLET_SRF:
        return 0;
    default:
        return -1; // sampled
    }
}

// The point of a plane record and its unit normal.
bool shp_plane_of(const geom_record* plane, double* normal, double* origin) {
    const double(*sys)[3] = shp_local_sys(plane);
    if (sys == nullptr)
        return false;
    for (int i = 0; i < 3; ++i) {
        normal[i] = sys[i][2];
        origin[i] = sys[3][i];
    }
    return shp_unit3(normal);
}

} // namespace

int cur_fix523_on(void) {
    return cur_fix_is_on(kShapeFixStablePlane);
}

int isoline_is_line(const geom_record* srf, double x, int k, double* start, double* end) {
    if (srf == nullptr || (k != 0 && k != 1) || isnan(x))
        return 0;
    const int by_type = shp_is_line_by_type(srf, x, k);
    if (by_type == 0)
        return 0;
    if (by_type < 0) {
        const shp_samples s(srf, x, k);
        if (!shp_samples_straight(s, isoline_tol()))
            return 0;
        shp_copy3(start, s.pts[0]);
        shp_copy3(end, s.pts[s.n - 1]);
        return 1;
    }
    double a[3], b[3];
    if (!shp_iso_point(srf, x, k, srf->envlp[0][1 - k], a, nullptr) ||
        !shp_iso_point(srf, x, k, srf->envlp[1][1 - k], b, nullptr))
        return 0;
    shp_copy3(start, a);
    shp_copy3(end, b);
    return 1;
}

int isoline_plane(const geom_record* srf, double x, int k, double* normal, double* point,
                  int* circle) {
    if (circle != nullptr)
        *circle = 0;
    if (srf == nullptr || (k != 0 && k != 1) || isnan(x))
        return 0;
    const int type = srf->geom_type;
    const srf_prim* prim = srf->srf_prim_ptr;
    double n[3] = {0, 0, 0}, p[3] = {0, 0, 0};
    int result = 0;
    const bool circle_line =
        type == TORUS || (k == 1 && (type == CYLINDER || type == CONE || type == OFFSET_CONE ||
                                     type == FILLET_SRF || type == SRF_REV));
    if (circle_line) {
        if (!shp_circle(srf, x, 1 - k, p, n))
            return 0; // undecided
        if (circle != nullptr)
            *circle = 1;
        result = 1;
    } else if (prim == nullptr && type != PLANE) {
        return 0;
    } else if (type == SRF_REV) { // k = 0: a meridian
        const double(*sys)[3] = prim->srf_rev.local_sys;
        result = shp_entity_plane(n, p, prim->srf_rev.curve, sys);
        if (result == 1) {
            // The meridian plane at angle x holds the axis Z and cos x X + sin x Y.
            double radial[3], axis[3];
            for (int i = 0; i < 3; ++i) {
                radial[i] = cos(x) * sys[i][0] + sin(x) * sys[i][1];
                axis[i] = sys[i][2];
                p[i] = sys[3][i];
            }
            cross(axis, radial, n);
            if (!shp_unit3(n))
                return 0;
        }
    } else if (k == 0 &&
               (type == CYLINDER || type == CONE || type == OFFSET_CONE || type == RULED_SRF)) {
        result = 2;
    } else if (type == FILLET_SRF) {
        return 0;
    } else if (type == RULED_SRF) { // k = 1
        const prim_ruled_srf& r = prim->ruled_srf;
        double n1[3] = {0, 0, 0}, p1[3] = {0, 0, 0}, n2[3] = {0, 0, 0}, p2[3] = {0, 0, 0};
        const int r1 = shp_entity_plane(n1, p1, r.curve_1, r.local_sys);
        double sys2[4][3];
        memcpy(sys2, r.local_sys, sizeof sys2);
        if (cur_fix_is_on(kShapeFixPairCheck))
            for (int i = 0; i < 3; ++i)
                sys2[3][i] += r.height * r.local_sys[i][2];
        const int r2 = shp_entity_plane(n2, p2, r.curve_2, sys2);
        if (fabs(x) <= kShapeEndParTol) {
            result = r1;
            memcpy(n, n1, sizeof n);
            memcpy(p, p1, sizeof p);
        } else if (fabs(x - 1.0) <= kShapeEndParTol) {
            result = r2;
            memcpy(n, n2, sizeof n);
            memcpy(p, p2, sizeof p);
        } else if ((r1 == 2 && (r2 == 2 || r2 == 3)) || (r2 == 2 && r1 == 3)) {
            result = 2; // lines and points blend into a line
        } else if (r1 != 0 && r2 != 0 && isvecpar(n1, n2) != 0) {
            double d1[6];
            if (!shp_iso_point(srf, x, k, srf->envlp[0][0], p, d1))
                return 0;
            if (cur_fix_is_on(kShapeFixRuledBlend)) {
                for (int i = 0; i < 3; ++i)
                    n[i] = (1.0 - x) * n1[i] + x * n2[i];
            } else {
                double sn[3];
                const double uv0[2] = {srf->envlp[0][0], x};
                if (eval_srf(srf, uv0, nullptr, nullptr, nullptr, sn) != K_OK)
                    return 0;
                cross(sn, d1, n); // the normal across the direction along the iso-line
            }
            if (!shp_unit3(n))
                return 0;
            result = 1;
        } else {
            result = 0;
        }
    } else if (type == PLANE) {
        result = 2;
    } else if (type == TAB_CYL) {
        if (k == 0) {
            result = 2;
        } else {
            result = shp_entity_plane(n, p, prim->tab_cyl.curve, prim->tab_cyl.local_sys);
            if (result == 1)
                for (int i = 0; i < 3; ++i)
                    p[i] += x * n[i];
        }
    } else {
        // A sampled iso-line: a plane through the samples within the iso-line tolerance.
        const shp_samples s(srf, x, k);
        if (s.n < 3)
            return 0;
        if (shp_samples_straight(s, isoline_tol()))
            return 2;
        // The plane of the first, last and farthest middle sample.
        double d[3], best[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            d[i] = s.pts[s.n - 1][i] - s.pts[0][i];
        for (int j = 1; j < s.n - 1; ++j) {
            double w[3], c[3];
            for (int i = 0; i < 3; ++i)
                w[i] = s.pts[j][i] - s.pts[0][i];
            cross(d, w, c);
            if (dot(c, c) > dot(best, best))
                memcpy(best, c, sizeof best);
        }
        if (!shp_unit3(best))
            return 0;
        for (int j = 0; j < s.n; ++j) {
            double w[3];
            for (int i = 0; i < 3; ++i)
                w[i] = s.pts[j][i] - s.pts[0][i];
            if (fabs(dot(w, best)) > isoline_tol() || isvecnor(s.tans[j], best) != 1)
                return 0;
        }
        memcpy(n, best, sizeof n);
        memcpy(p, s.pts[0], sizeof p);
        result = 1;
    }
    if (result == 1) {
        shp_copy3(normal, n);
        shp_copy3(point, p);
    }
    return result;
}

int isoline_in_plane(const geom_record* srf, double x, int k, const double* normal,
                     const double* point, double tol) {
    if (srf == nullptr || normal == nullptr || point == nullptr || (k != 0 && k != 1) || isnan(x) ||
        !(tol >= 0.0))
        return 0;
    double un[3] = {normal[0], normal[1], normal[2]};
    if (!shp_unit3(un))
        return 0;
    double n[3], p[3];
    int circle = 0;
    const int shape = isoline_plane(srf, x, k, n, p, &circle);
    if (shape == 1) {
        if (isvecpar(n, un) == 0)
            return 0;
    } else if (shape == 2) {
        double b[3];
        if (isoline_is_line(srf, x, k, p, b) != 1)
            return 0;
        double d[3] = {b[0] - p[0], b[1] - p[1], b[2] - p[2]};
        if (isvecnor(d, un) != 1)
            return 0;
    }
    if (shape == 1 || shape == 2) {
        const double w[3] = {p[0] - point[0], p[1] - point[1], p[2] - point[2]};
        return fabs(dot(w, un)) <= tol ? 1 : 0;
    }
    // Undecided by type: every sample in the plane, running along it.
    const shp_samples s(srf, x, k);
    if (s.n < 1)
        return 0;
    for (int j = 0; j < s.n; ++j) {
        const double w[3] = {s.pts[j][0] - point[0], s.pts[j][1] - point[1],
                             s.pts[j][2] - point[2]};
        if (fabs(dot(w, un)) > tol || isvecnor(s.tans[j], un) != 1)
            return 0;
    }
    return 1;
}

int edge_is_iso_on_srf(const edge_record* edge, const geom_record* srf, double eps, double* value,
                       int* index, double* par_tol, double* deviation) {
    if (edge == nullptr || srf == nullptr)
        return 0;
    // The side of srf; edge_points reports a surface that is neither side and uses side 0.
    int32_t n = 0, side = 0;
    (void)edge_points(edge, srf, &n, &side, nullptr);
    if (side != 0 && side != 1)
        side = 0;
    const geom_record* other = edge->crv_hdr_geom_ptr[1 - side] != nullptr
                                   ? edge->crv_hdr_geom_ptr[1 - side]
                                   : edge->ref_geom[1 - side];
    const int pair_check = cur_fix_is_on(kShapeFixPairCheck);
    if (pair_check && srf_pair_iso_possible(srf, other) == 0)
        return 0;
    double x = 0.0;
    int k = -1;
    if (edge_with_const_par_on_srf(edge, srf, eps, 0, 1.0, &x, &k, par_tol, deviation) == 0)
        return 0;
    if (pair_check && other != nullptr) {
        if (other->geom_type == PLANE) {
            double pn[3], po[3];
            if (!shp_plane_of(other, pn, po) || isoline_in_plane(srf, x, k, pn, po, eps) != 1)
                return 0;
        } else if (edge_iso_consistent(edge, srf, x, k) != 1) {
            return 0;
        }
    }
    if (value != nullptr)
        *value = x;
    if (index != nullptr)
        *index = k;
    return 1;
}

int edge_is_iso_on_srf_eps(const edge_record* edge, const geom_record* srf, int new_eps,
                           double* value, int* index, double* par_tol) {
    const double eps = new_eps ? get_new_part_eps() : get_part_eps();
    return edge_is_iso_on_srf(edge, srf, eps, value, index, par_tol, nullptr);
}
