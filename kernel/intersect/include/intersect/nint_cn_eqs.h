// Where two surfaces touch or nearly touch, the ordinary intersection equations are singular.
// Two Newton systems in (u1, v1, u2, v2) take over there:
// - the common-normal equations: the two normals are parallel and the vector between the two
//   points lies along them (a closest or touching pair of points);
// - the tangent point equations: the normals are parallel across the direction of the touching
//   curve, the points coincide in the tangent plane, and a fourth condition holds one parameter
//   or a plane through the start point.
// Both are solved by the base library's Newton solvers through the callbacks below. Jacobians are
// stored row-major, J[i * 4 + j] = dF_i / dx_j, and a solver's next iterate is x - step.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct edge_record;
struct nint_fcn;

// The one failure answer of the callbacks (out of domain, drift, step limits, too many
// iterations, no tangential direction).
inline constexpr int NINT_EQS_FAILED = 33;
// Answer of tangent_pnt_dir when the direction is shorter than 1e-9.
inline constexpr int NINT_EQS_NO_DIR = 3;
// Iteration after which the common-normal step control of newton_mn gives up.
inline constexpr int CN_MAX_ITERATIONS = 30;
// Iteration after which the tangent point equations give up.
inline constexpr int TP_MAX_ITERATIONS = 20;

// Context of the common-normal equations, owned by the caller.
struct cn_ctx {
    const geom_record* srf1;
    const geom_record* srf2;
    int32_t count;        // iteration counter, advanced by common_normal_n_fcn
    double der1[2][3];    // Su, Sv of surface 1 at the last evaluation
    double der2[2][3];    // Su, Sv of surface 2
    double dist_limit;    // part size, set at iteration 0
    double step_tol;      // (1e-9 part size)^2, set at iteration 0
    double midpoint[3];   // midpoint of the two start points
    double start[4];      // the start parameters
    int32_t plane_choice; // 1: distance rows in the tangent plane of surface 1; 0: of surface 2
};

// Context of the tangent point equations.
struct tp_ctx {
    nint_fcn* rec;       // the current pair; its frame fields receive the evaluations
    int32_t fixed_param; // 0 to 3: that parameter held at its start; -1: the plane condition
    double part_size;    // set at iteration 0
    double midpoint[3];
    double start[4];
    int32_t plane_choice; // 0: coincidence rows along surface 1's derivatives; 2: surface 2's
    int32_t srf_types[2]; // geom_type of each surface, set at iteration 0
};

// The second-order direction solver of the intersection of two surfaces at a tangential point,
// looked up under this name. der1 = (S1u, S1v, S2u, S2v), der2 = (S1uu, S1uv, S1vv, S2uu, S2uv,
// S2vv), normals = (N1, N2) (unit, each with its surface's orientation). kind 1 to 3. dir
// receives the uv direction (du1, dv1, du2, dv2); status2 (may be null) a second status word
// (-2: kind 3 at an isolated contact). Answers 0 with a direction, 2 from kinds 1 and 2 where
// kind 3 is to be tried, else a failure status (intersect/nint_tangent_dir.h says what the kinds
// mean).
#define NINT_SOLVE_TANGENT_DIR_NAME "solve_tangent_dir"
typedef int (*solve_tangent_dir_fn)(int kind, const double der1[12], const double der2[18],
                                    const double normals[6], double dir[4], int32_t* status2);
// The older branch-direction method of a tangential contact, looked up under this name: the same
// inputs with the two surface type codes; uv_dir (4) and dir3 (3) out, flag (may be null) out
// (1 where kind 3 meets an isolated contact). Answers 0, or non-zero when the derivatives are
// degenerate or there is no direction (topology/tangent_contact_branch.h).
#define NINT_TANGENT_CONTACT_BRANCH_DIR_NAME "tangent_contact_branch_dir"
typedef int (*tangent_contact_branch_dir_fn)(int kind, int32_t type1, int32_t type2,
                                             const double der1[12], const double der2[18],
                                             const double normals[6], double uv_dir[4],
                                             double dir3[3], int32_t* flag);

QUARNEL_BEGIN_C

// Process-wide, normally null: while a caller sets it (right before a solve, cleared right after)
// no parameter of the common-normal equations may move farther than limit i from its start.
QUARNEL_API extern const double* cn_step_limits;

// The common-normal equations. Evaluation (evaluate != 0): residual f and Jacobian jac at x.
// Step control: damps `step` (in place) and answers 1 when it is below the step tolerance.
// 0 go on, 1 converged, NINT_EQS_FAILED.
QUARNEL_API int common_normal_eqs(double step[4], const double x[4], int evaluate, int iteration,
                                  double f[4], double jac[16], cn_ctx* ctx);
// newton_mn callback over a cn_ctx; step control after CN_MAX_ITERATIONS fails.
QUARNEL_API int common_normal_mn_fcn(const double* x, void* data, int mode, int iteration,
                                     double* step, double* f, double* jac);
// Newton_n callback over a cn_ctx: its count is the iteration, advanced after each step control.
QUARNEL_API int common_normal_n_fcn(const double* x, double* f, double* jac, int mode, void* data);
// The closest (or touching) pair of points of the two surfaces from uv1, uv2 (updated in
// place). 0, or the solver's answer with the inputs unchanged.
QUARNEL_API int refine_common_normal_pnt(const geom_record* srf1, const geom_record* srf2,
                                         double uv1[2], double uv2[2]);
// The process-wide common-normal context that common_normal_init sets up.
QUARNEL_API cn_ctx* common_normal_ctx(void);
// For the edge's two surfaces at x: sets up the process-wide context as iteration 0 of the
// equations and returns their residual and Jacobian. 0 (nothing computed) when x is absurdly far
// outside a surface or cannot be evaluated, else 1.
QUARNEL_API int common_normal_init(const edge_record* edge, const double x[4], double f[4],
                                   double jac[16]);

// newton_mn callback of the tangent point equations over a tp_ctx. 0, 1, NINT_EQS_FAILED.
QUARNEL_API int tangent_pnt_eqs(const double* x, void* data, int mode, int iteration, double* step,
                                double* f, double* jac);
// Evaluates both surfaces at uv4 and asks the second-order direction solver (kind 1 to 3); out4
// may be null. The solver's status; flag (may be null, starts 0) becomes 1 when the status is 0,
// the kind 3 and the solver's second status -2.
QUARNEL_API int srf_srf_tangent_dir(const geom_record* srf1, const geom_record* srf2,
                                    const double uv4[4], double* out4, int kind, int32_t* flag);
// The kind-3 direction at uv4 into out4 (zero when the solver finds none). NINT_EQS_NO_DIR when
// it is shorter than 1e-9, else 0.
QUARNEL_API int tangent_pnt_dir(const geom_record* srf1, const geom_record* srf2,
                                const double uv4[4], double out4[4]);

// 0 when a side of the surface's uv envelope collapses in 3D, else 4.
QUARNEL_API int srf_side_collapsed_test(const geom_record* srf);
// 1 when moving from x to y moves a point of either surface farther than sqrt(tol2) along a
// single parameter (|S_k|^2 (y_k - x_k)^2 > tol2, derivatives at x), else 0.
QUARNEL_API int uv4_step_too_long(const geom_record* srf1, const geom_record* srf2,
                                  const double x[4], const double y[4], double tol2);
// Square of the point tolerance: get_new_part_eps x 0.1 (fix 4307) or x 0.01.
QUARNEL_API double nint_pnt_tol_sq(void);
// 1 when |v|^2 t^2 is below nint_pnt_tol_sq().
QUARNEL_API int vec_below_pnt_tol(const double v[3], double t);

QUARNEL_END_C
