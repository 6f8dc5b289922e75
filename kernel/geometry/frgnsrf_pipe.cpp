// The kernel's own foreign surfaces: the pipe around an edge (its evaluator) and the services
// common to the pipe and the sphere: kind tests, radius handling, distances and the derivatives
// of their unit normals.
//
// Notation along the pipe's edge E on its surface G, at the edge parameter t = v: X the edge
// point, C' and C'' its derivatives in t, N the unit normal of G (with G's orient) and N' its
// derivative in t, T = C' / |C'|, B = N x T (negated with the flip flag) and B' its derivative.
// c = cos u, s = sin u; the radial direction is D = c N + s B.
#include <geometry/frgnsrf.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/unit_norm_ders.h>
#include <intersect/sphere_frgnsrf.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>

namespace {

// Below this evaluation radius the pipe is its edge.
constexpr double ZERO_RADIUS = 1e-9;
// Floor of |C'|, so that a stationary edge point still gives a finite frame.
constexpr double MIN_SPEED = 1e-9;
// Step in t of the difference quotient that gives the pipe's Svv.
constexpr double SVV_STEP = 0.01;

// The moving frame of the pipe at one edge parameter.
struct pipe_frame {
    double x[3];  // edge point
    double c1[3]; // C'
    double c2[3]; // C''
    double n[3];  // N
    double nd[3]; // N'
    double b[3];  // B
    double bd[3]; // B'
};

const prim_frgn_srf* frgn_prim(const geom_record* srf) {
    if (srf == nullptr || srf->geom_type != FRGNSRF || srf->srf_prim_ptr == nullptr)
        return nullptr;
    return &srf->srf_prim_ptr->frgn_srf;
}

edge_pipe_data* pipe_data(const geom_record* srf) {
    const prim_frgn_srf* prim = frgn_prim(srf);
    if (prim == nullptr || prim->eval_fcn != &eval_edge_pipe_srf)
        return nullptr;
    return reinterpret_cast<edge_pipe_data*>(prim->frgn_id);
}

sphere_frgn_data* sphere_data(const geom_record* srf) {
    const prim_frgn_srf* prim = frgn_prim(srf);
    if (prim == nullptr || prim->eval_fcn != &eval_sphere_frgnsrf)
        return nullptr;
    return reinterpret_cast<sphere_frgn_data*>(prim->frgn_id);
}

const edge_record* evaluated_edge(const edge_pipe_data* pipe) {
    return pipe->cur_edge != nullptr ? pipe->cur_edge : pipe->edge;
}

void combine(double a, const double* p, double b, const double* q, double* out) {
    for (int k = 0; k < 3; ++k)
        out[k] = a * p[k] + b * q[k];
}

// The frame at t from the edge's uv curve on G and G's derivatives there.
int frame_at(const edge_pipe_data* pipe, double t, pipe_frame* f) {
    const edge_record* edge = evaluated_edge(pipe);
    const geom_record* srf = pipe->geom;
    if (edge == nullptr || srf == nullptr)
        return K_INVALID_INPUT;
    const int side = edge_side_index(edge, srf); // G is one of the edge's two surfaces
    // An edge of fewer than two points has no curve: its evaluation writes nothing.
    if (side < 0 || edge->crv_pnt_arr == nullptr || xar_count(&edge->crv_pnt_arr) < 2)
        return K_INVALID_INPUT;
    double uv[2], w1[2], w2[2]; // uv of the edge on G, and its derivatives in t
    int status = eval_uv_edge_side_ext(edge, pipe->uv_ends, t, uv, w1, w2, side);
    if (status != K_OK)
        return status;
    double der1[6], der2[9], nder[6];
    status = eval_srf(srf, uv, f->x, der1, der2, f->n);
    if (status != K_OK)
        return status;
    unit_norm_ders(der1, der2, srf->orient, nder);
    const double *su = der1, *sv = der1 + 3;
    const double *suu = der2, *suv = der2 + 3, *svv = der2 + 6;
    for (int k = 0; k < 3; ++k) {
        f->c1[k] = su[k] * w1[0] + sv[k] * w1[1];
        f->c2[k] = su[k] * w2[0] + sv[k] * w2[1] + suu[k] * w1[0] * w1[0] +
                   2.0 * suv[k] * w1[0] * w1[1] + svv[k] * w1[1] * w1[1];
        f->nd[k] = nder[k] * w1[0] + nder[3 + k] * w1[1];
    }
    const double speed = std::fmax(vector_length(f->c1), MIN_SPEED);
    // T = C' / |C'| and T' = C'' / |C'| - (C' . C'') C' / |C'|^3.
    double tan[3], tan_d[3];
    scvec(1.0 / speed, f->c1, tan);
    combine(1.0 / speed, f->c2, -dot(f->c1, f->c2) / (speed * speed * speed), f->c1, tan_d);
    double b[3];
    cross(f->n, tan, b);
    normalize_vector(b, f->b); // zero when N and C' are parallel: the frame has no B
    // B' = N x T' + N' x T
    double t1[3], t2[3];
    cross(f->n, tan_d, t1);
    cross(f->nd, tan, t2);
    vadd(t1, t2, f->bd);
    if (pipe->flip) {
        scvec(-1.0, f->b, f->b);
        scvec(-1.0, f->bd, f->bd);
    }
    return K_OK;
}

// Sv of the pipe of radius r at angle (c, s) from a frame: C' + r (c N' + s B').
void pipe_sv(const pipe_frame& f, double r, double c, double s, double sv[3]) {
    for (int k = 0; k < 3; ++k)
        sv[k] = f.c1[k] + r * (c * f.nd[k] + s * f.bd[k]);
}

// The pipe of radius 0: the edge itself, with a normal that still turns with u.
void eval_on_edge(const edge_pipe_data* pipe, const double uv[2], double point[3],
                  double der1[2][3], double der2[3][3], double normal[3]) {
    const edge_record* edge = evaluated_edge(pipe);
    if (edge_side_index(edge, pipe->geom) < 0) {
        dbg_err_syserr("eval_edge_pipe_srf", "the pipe's surface is not one of its edge's");
        return;
    }
    double p[3], c1[3], c2[3], tan[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    if (eval_xyz_edge_on_geom_low(edge, pipe->uv_ends, pipe->geom, uv[1], p, c1, c2, tan, n,
                                  nullptr) != K_OK)
        return; // reported there; the outputs stay as they were
    if (point != nullptr)
        copy_vector(p, point);
    if (der1 != nullptr) {
        for (int k = 0; k < 3; ++k)
            der1[0][k] = 0.0;
        copy_vector(c1, der1[1]);
    }
    if (der2 != nullptr) {
        for (int k = 0; k < 3; ++k)
            der2[0][k] = der2[1][k] = 0.0;
        copy_vector(c2, der2[2]);
    }
    if (normal != nullptr) {
        double b[3];
        cross(n, tan, b);
        if (pipe->flip)
            scvec(-1.0, b, b);
        const double sign = pipe->flip ? 1.0 : -1.0;
        combine(sign * std::cos(uv[0]), n, sign * std::sin(uv[0]), b, normal);
    }
}

// The surface outline belongs to the domain family above this one; the kernel library binds it
// under this name: (surface, uv box or null for its envelope, transform or null, box out).
// Unbound, the stored outline stays as it was.
typedef int (*surface_outline_fn)(geom_record* srf, const double* uv_box,
                                  const double (*transform)[3], double box[2][3]);

void refresh_outline(geom_record* srf, int refresh) {
    if (!refresh)
        return;
    const tal_func fn = tal_call("surface_outline");
    if (fn != tal_call_get_default())
        reinterpret_cast<surface_outline_fn>(fn)(srf, nullptr, nullptr, srf->outline);
}

// The signed radius and the evaluation radius of a pipe or sphere; false for other surfaces.
bool kind_radii(const geom_record* srf, double** radius, double** eval_radius) {
    if (edge_pipe_data* pipe = pipe_data(srf)) {
        *radius = &pipe->radius;
        *eval_radius = &pipe->eval_radius;
        return true;
    }
    if (sphere_frgn_data* sphere = sphere_data(srf)) {
        *radius = &sphere->radius;
        *eval_radius = &sphere->eval_radius;
        return true;
    }
    return false;
}

// A local vector of the surface mapped to the world by its placement's rotation.
void to_world(const srf_local_sys sys, const double local[3], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = sys[i][0] * local[0] + sys[i][1] * local[1] + sys[i][2] * local[2];
}

} // namespace

int eval_edge_pipe_srf(intptr_t frgn_id, const double uv[2], double point[3], double der1[2][3],
                       double der2[3][3], double normal[3]) {
    const auto* pipe = reinterpret_cast<const edge_pipe_data*>(frgn_id);
    if (pipe == nullptr || uv == nullptr || evaluated_edge(pipe) == nullptr ||
        pipe->geom == nullptr)
        return 0;
    const double r = pipe->eval_radius;
    if (std::fabs(r) < ZERO_RADIUS) {
        eval_on_edge(pipe, uv, point, der1, der2, normal);
        return 0;
    }
    pipe_frame f;
    if (frame_at(pipe, uv[1], &f) != K_OK) {
        dbg_err_syserr("eval_edge_pipe_srf", "the pipe's edge cannot be evaluated on its surface");
        return 0;
    }
    const double c = std::cos(uv[0]), s = std::sin(uv[0]);
    double d[3];
    combine(c, f.n, s, f.b, d);
    if (normal != nullptr)
        scvec(pipe->flip ? 1.0 : -1.0, d, normal);
    if (point != nullptr)
        combine(1.0, f.x, r, d, point);
    double sv[3];
    pipe_sv(f, r, c, s, sv);
    if (der1 != nullptr) {
        combine(-r * s, f.n, r * c, f.b, der1[0]);
        copy_vector(sv, der1[1]);
    }
    if (der2 != nullptr) {
        scvec(-r, d, der2[0]);
        combine(-r * s, f.nd, r * c, f.bd, der2[1]);
        // Svv as a difference quotient of Sv, stepping inwards from the ends of [0, 1].
        const double w = uv[1] > SVV_STEP ? uv[1] - SVV_STEP : uv[1] + SVV_STEP;
        pipe_frame g;
        double sv_w[3];
        if (frame_at(pipe, w, &g) == K_OK)
            pipe_sv(g, r, c, s, sv_w);
        else
            copy_vector(sv, sv_w); // cannot happen where v itself evaluated; no turning then
        for (int k = 0; k < 3; ++k)
            der2[2][k] = (sv_w[k] - sv[k]) / (w - uv[1]);
    }
    return 0;
}

int is_edge_pipe_frgnsrf(const geom_record* srf) {
    const prim_frgn_srf* prim = frgn_prim(srf);
    return prim != nullptr && prim->eval_fcn == &eval_edge_pipe_srf ? 1 : 0;
}

int is_sphere_frgnsrf(const geom_record* srf) {
    const prim_frgn_srf* prim = frgn_prim(srf);
    return prim != nullptr && prim->eval_fcn == &eval_sphere_frgnsrf ? 1 : 0;
}

int is_pipe_or_sphere_frgnsrf(const geom_record* srf) {
    return is_edge_pipe_frgnsrf(srf) || is_sphere_frgnsrf(srf) ? 1 : 0;
}

edge_record* pipe_frgnsrf_edge(const geom_record* srf) {
    const edge_pipe_data* pipe = pipe_data(srf);
    if (pipe == nullptr)
        return nullptr;
    return pipe->cur_edge != nullptr ? pipe->cur_edge : pipe->edge;
}

void set_pipe_sphere_radius(geom_record* srf, int refresh) {
    double *radius, *eval_radius;
    if (!kind_radii(srf, &radius, &eval_radius))
        return;
    *eval_radius = *radius;
    refresh_outline(srf, refresh);
}

void set_pipe_sphere_abs_radius(geom_record* srf, int refresh) {
    double *radius, *eval_radius;
    if (!kind_radii(srf, &radius, &eval_radius))
        return;
    *eval_radius = std::fabs(*radius);
    refresh_outline(srf, refresh);
}

void zero_pipe_sphere_radius(geom_record* srf, int refresh) {
    double *radius, *eval_radius;
    if (!kind_radii(srf, &radius, &eval_radius))
        return;
    *eval_radius = 0.0;
    refresh_outline(srf, refresh);
}

double pipe_sphere_pnt_dist_sqr(const geom_record* srf, const double uv_a[2],
                                const double uv_b[2]) {
    double *radius, *eval_radius;
    if (uv_a == nullptr || uv_b == nullptr || !kind_radii(srf, &radius, &eval_radius))
        return 0.0;
    const prim_frgn_srf* prim = frgn_prim(srf);
    double pa[3], na[3], pb[3], nb[3];
    prim->eval_fcn(prim->frgn_id, uv_a, pa, nullptr, nullptr, na);
    prim->eval_fcn(prim->frgn_id, uv_b, pb, nullptr, nullptr, nb);
    vadd(pa, na, pa);
    vadd(pb, nb, pb);
    return dist_sqr(pa, pb) * *radius * *radius;
}

int frgnsrf_norm_ders(const geom_record* srf, const double uv[2], double nder[2][3]) {
    if (srf == nullptr || uv == nullptr || nder == nullptr)
        return K_INVALID_INPUT;
    double local[2][3] = {{0, 0, 0}, {0, 0, 0}};
    const double c = std::cos(uv[0]), s = std::sin(uv[0]);
    if (const edge_pipe_data* pipe = pipe_data(srf)) {
        pipe_frame f;
        const int status = frame_at(pipe, uv[1], &f);
        if (status != K_OK) {
            nder[0][0] = nder[0][1] = nder[0][2] = nder[1][0] = nder[1][1] = nder[1][2] = 0.0;
            return status;
        }
        // The normal is -D (+D with the flip flag, which B already carries).
        const double sign = pipe->flip ? 1.0 : -1.0;
        combine(-sign * s, f.n, sign * c, f.b, local[0]);
        combine(sign * c, f.nd, sign * s, f.bd, local[1]);
    } else if (const sphere_frgn_data* sphere = sphere_data(srf)) {
        const double cb = std::cos(uv[1]), sb = std::sin(uv[1]);
        const double(*axes)[3] = sphere->axes;
        for (int k = 0; k < 3; ++k) {
            local[0][k] = cb * (-s * axes[0][k] + c * axes[1][k]);
            local[1][k] = -sb * (c * axes[0][k] + s * axes[1][k]) + cb * axes[2][k];
        }
    } else {
        nder[0][0] = nder[0][1] = nder[0][2] = nder[1][0] = nder[1][1] = nder[1][2] = 0.0;
        return K_NOT_APPLICABLE;
    }
    const srf_local_sys& sys = srf->srf_prim_ptr->frgn_srf.local_sys;
    // The normal, and with it its derivatives, turns with the sign of the frame's handedness as
    // well as with orient (see the evaluator).
    double x[3], y[3], z[3];
    get_vectors(sys, x, y, z, nullptr);
    const double orient = (srf->orient < 0 ? -1.0 : 1.0) * (vol(x, y, z) < 0.0 ? -1.0 : 1.0);
    for (int i = 0; i < 2; ++i) {
        scvec(orient, local[i], local[i]);
        to_world(sys, local[i], nder[i]);
    }
    return K_OK;
}
