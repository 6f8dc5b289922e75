// The point status machine of the numeric intersection: moving a parameter quadruple
// (u1, v1, u2, v2) of the current surface pair (nint_fcn.h) onto the intersection of the two
// surfaces. The status code of a point says which fourth equation closes the three coincidence
// equations (P1 = P2):
//   0   free refinement: the plane through the midpoint of the two points, normal to the
//       intersection direction found at the first iteration;
//   1   plain coincidence refinement: the midpoint projected onto both surfaces, or (mode 1) the
//       four-equation common-normal Newton;
//   2   marching step: the plane through the midpoint normal to the direction the caller's uv
//       directions give (tangency cosine 0.99864);
//   3   marching step near a tangential contact (tangency cosine 0.9966000000000008);
//   6   marching step with an optional direction (cosine 0.99966; without a direction: 0);
//   -2  a step that may land on a registered tangency point: 1 there, else 2.
// The pair must have been set up with set_nint_fcn or set_nint_fcn_std before any call here.
// Everything is process-wide and single-threaded: two solves may not interleave.
#pragma once
#include <stdint.h>

#include <qb/newton.h>
#include <quarnel/export.h>

struct geom_record;
struct nint_fcn;

// nint_pnt_status_step's answer when mode 1 is asked for a status other than 0 or 6.
inline constexpr int NINT_STATUS_BAD_MODE = 26;
// The check phase's answer for a step beyond a parameter's hard limit.
inline constexpr int NINT_STEP_PAST_LIMIT = 33;
// The flag the boundary refinement raises in the context.
inline constexpr int32_t NINT_BOUNDARY_FLAG = 73;
// The status code that the status machine turns into 1 or 2.
inline constexpr int NINT_STATUS_MAY_TOUCH = -2;

// Modes of the Newton context.
inline constexpr int32_t NINT_MODE_STATUS = 1;     // the status refinements of this machine
inline constexpr int32_t NINT_MODE_BOUNDARY = -1;  // the refinement onto a parameter boundary
inline constexpr int32_t NINT_MODE_NO_FOURTH = -2; // no fourth equation

// Compatibility fixes read by the machine: opposite uv directions subtract (3829); the check of
// a flagged parameter in boundary mode uses w itself (1337); a common-normal answer at its
// iteration limit is judged by the strict tests (3714).
inline constexpr int32_t FIX_MARCH_DIR_OPPOSITE = 3829;
inline constexpr int32_t FIX_BOUNDARY_SING_DIR = 1337;
inline constexpr int32_t FIX_PAIR_NEWTON_STRICT = 3714;

// The context handed to the quadratic Newton solver, four words in this order.
struct nint_newton_ctx {
    nint_fcn* rec;
    int32_t* mode;          // NINT_MODE_*; other wrappers may pass other values
    double* scales;         // null, or four doubles: the parameter scale factors of the last
                            // evaluation
    int32_t* boundary_flag; // null, or the flag the boundary refinement sets to 73
};

// The registered near-tangency test of the tweak code, reached by this name: (x, srf1, srf2,
// which (0 or 1), ratio out or null) -> 1 near a registered point, else 0. Unbound: never near.
#define NINT_SRV_NEAR_KNOWN_TANGENCY "pnt_near_known_tangency"
typedef int (*nint_near_known_tangency_fn)(const double x[4], const geom_record* srf1,
                                           const geom_record* srf2, int which, double* ratio);

QUARNEL_BEGIN_C

// Moves x (in place on success) onto the intersection of the current pair. uvdirs: null or
// (a1, b1, a2, b2), the uv direction of the intersection curve on each surface; status: null
// (status 0) or the caller's status code. mode 1 takes status 0 or 6 only and refines with the
// common-normal Newton (status 1). Answers 0, NINT_STATUS_BAD_MODE (x unchanged), or the failing
// solver's code.
QUARNEL_API int nint_pnt_status_step(int mode, double x[4], const double* uvdirs, int* status);

// Writes `status` into the record and refines x in place: status 1 by nint_refine_pnt_newton,
// any other by the quadratic Newton solver over nint_status_fcn (its answer 10, the iteration
// limit, counts as 0). spare1 and spare2 are not read. 0, or the failing solver's code with x
// unchanged.
QUARNEL_API int nint_set_status(int status, int spare1, double x[4], void* spare2);

// The Newton callback of the quadratic solver (qb_newt_quad_fn). Evaluation (phase != 0): -1
// failure, 1 the points already coincide within 1e-9 part size, 0. Check (phase 0, vec the
// proposed step): 0 go on, 1 converged, -1 failed, NINT_STEP_PAST_LIMIT.
QUARNEL_API int nint_status_fcn(const double* x, void* context, int iteration, double* vec,
                                double* jac, qb_newt_info* info, double* quad, int phase,
                                const double* prev, int reserved);

// The record's `dir` from the uv directions at x: w_i = a_i Su_i + b_i Sv_i normalised, w the
// normalised w1 + w2 (w1 - w2 under fix 3829 when w1 . w2 < -0.99). 0; K_INVALID_INPUT for null
// arguments, K_FAILED when a surface cannot be evaluated or w vanishes (dir unchanged).
QUARNEL_API int nint_set_march_dir(geom_record* const geoms[2], const double uvdirs[4],
                                   const double x[4]);

// Status 1 of mode 1: the common-normal Newton of the pair from x, with `limits` (null or the
// largest move of each parameter) in force. 0 when x was refined to a valid intersection point
// (written back), 1 otherwise (x unchanged). `scratch` is not read.
QUARNEL_API int nint_refine_pnt_newton(double x[4], const double* limits, void* scratch);

// The common-normal Newton (at most 10 iterations) of the point given as two uv pairs; the pairs
// are written back on 0, and on 10 (the iteration limit, answered as 10) only when neither
// surface has a collapsed side. Other answers leave them unchanged.
QUARNEL_API int nint_pair_newton_n(const geom_record* srf1, const geom_record* srf2, double uv1[2],
                                   double uv2[2]);

// 0 when x refines (common-normal refinement, `limits` in force) to a point of both surfaces of
// the current pair within 0.1 eps at which the tangent direction selector (kind 0) answers 0;
// else 1. x is not changed.
QUARNEL_API int nint_pnt_valid_check(const double x[4], const double* limits);

// The refinement of an edge's uv pair (u1, v1, u2, v2) onto the surfaces a and b: the pair is set
// up (set_nint_fcn_std with tol, or 1e-9 part size when tol is 0) and a copy is refined by
// nint_pnt_status_step (mode 0, status `mode`: 0 ordinary, 1 smooth or not refinable, 2 near
// tangent, 3 tangent edge) along `dir` (null or the uv derivative); written back on success.
// 26 without two surfaces or a uv pair; else the step's answer.
QUARNEL_API int refine_uv_on_srf_pair(double uv[4], const geom_record* a, const geom_record* b,
                                      double tol, int mode, const double* dir);

QUARNEL_END_C
