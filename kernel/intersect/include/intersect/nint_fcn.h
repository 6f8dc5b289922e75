// The numeric intersection of two surfaces: one process-wide record (`nint_fcn`) that describes
// the current surface pair (surfaces, tolerance, equation kind, 3D box of interest, a scratch
// frame refreshed by each evaluation, the singular iso-lines of both surfaces and four option
// words), its set-up and reset, and the evaluation function that the marching and refinement
// code calls with a type code.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

// Most singular iso-lines kept per surface.
inline constexpr int32_t NINT_MAX_SING = 4;

// Values of `status` (the equation kind of the current point), as the callers set them.
enum nint_status_kind : uint32_t {
    NINT_STATUS_TRANSVERSAL = 0,   // ordinary transversal intersection
    NINT_STATUS_SMOOTH_EDGE = 1,   // the surfaces meet smoothly along the edge being refined
    NINT_STATUS_TANGENT_SRFS = 2,  // the edge's surfaces were found tangent by their normals
    NINT_STATUS_TANGENT_EDGE = 3,  // the edge is a TANGENT_EDGE
    NINT_STATUS_MARCH = 6,         // a marching step along a given direction
    NINT_STATUS_EDGE_PAIR = 7,     // from the types of two edges of a surface/surface intersection
    NINT_STATUS_EDGE_PAIR_TAN = 8, // the same for tangent edges
};

// Type codes of `nint_fcn_eval`.
enum nint_eval_type : int32_t {
    NINT_EVAL_NEAR_PART_EPS = -1, // last points closer than the current part accuracy?
    NINT_EVAL_DIR = 0,            // direction of the intersection curve
    NINT_EVAL_NEAR_EPS = 1,       // last points closer than `eps`?
    NINT_EVAL_TANGENT_DIR_1 = 2,  // second-order direction, kind 1
    NINT_EVAL_TANGENT_DIR_2 = 3,  // second-order direction, kind 2
    NINT_EVAL_SCALE = 4,          // parameter steps to 3D lengths
    NINT_EVAL_DIR_ISOLATED = 5,   // as 0, telling isolated tangent points apart
};

// Results of `nint_fcn_eval` besides 0 and -1.
inline constexpr int NINT_NO_DIRECTION = 3;       // no usable direction
inline constexpr int NINT_ISOLATED_TANGENT = 134; // type 5: isolated tangent point
inline constexpr int NINT_TANGENT_CONTACT = 153;  // direction found by second-order analysis

// Special-point codes recorded by the evaluation (`nint_mark_special`).
inline constexpr int NINT_SPECIAL_TANGENT = 1;
inline constexpr int NINT_SPECIAL_TANGENT_FLAG = 303;

// The current surface pair. Fields lie in this order.
struct nint_fcn {
    geom_record* srf1;
    geom_record* srf2;
    double eps;        // distance tolerance of the current intersection
    uint32_t status;   // nint_status_kind; written by the callers, never by set_nint_fcn
    double box_min[3]; // 3D box of interest: points outside are rejected
    double box_max[3];
    // Scratch frame, overwritten by each evaluation of the pair.
    double dir[3];  // unit direction of the intersection curve; normal of a marching step's plane
    double pnt1[3]; // point of srf1 (before a refinement: the caller's start point)
    double pnt2[3]; // point of srf2
    double tan1u[3], tan1v[3]; // unit first derivatives of srf1
    double tan2u[3], tan2v[3]; // unit first derivatives of srf2
    double norm1[3], norm2[3]; // unit normals times the surfaces' orientations
    // Singular iso-lines: count per surface, direction (0: Su vanishes along the line, 1: Sv),
    // and the open band (low, high) of the other parameter around the line.
    int32_t n_sing[2];
    int32_t sing_dir[2][NINT_MAX_SING];
    double sing_band[2][NINT_MAX_SING][2];
    double step_factor;     // read by the contour tracing
    int32_t cntr_mode;      // the contour tracing's marching mode
    int32_t proj_mode;      // how a refined quadruple is projected back onto the pair
    int32_t relax_tangency; // non-zero: the tangent point search uses the looser cosine
};

// The evaluation function's calling form (as the contour tracing and start-point search hold it).
typedef int (*nint_eval_fn)(const double uv[4], double* par_dir, void* unused1, void* unused2,
                            double* pnt, double* dir, int type);

// The second-order direction of the intersection curve where the surfaces touch: given the pair
// and a quadruple, the four parameter derivatives (e1, e2, e3, e4) of the curve, or a non-zero
// status (2: try kind 3). The evaluation reaches it under these names; unbound, the tangential
// method answers K_FAILED.
#define NINT_SRV_TANGENT_DIR_SEL "srf_pair_tangent_dir_sel"
#define NINT_SRV_TANGENT_DIR_K3 "srf_srf_tangent_dir_k3"
typedef int (*nint_tangent_dir_sel_fn)(const geom_record* srf1, const geom_record* srf2,
                                       const double uv[4], double* out4, int kind);
typedef int (*nint_tangent_dir_k3_fn)(const geom_record* srf1, const geom_record* srf2,
                                      const double uv[4], double* out4, int* flag);

QUARNEL_BEGIN_C

// Installs the pair: keeps proj_mode and relax_tangency, reads the singular iso-lines of a
// surface that is new in its slot (at most 4; more are reported in run mode and dropped), stores
// eps, the surfaces, step_factor and cntr_mode, recomputes an outline that has collapsed (the
// surface's cached outline is refreshed) and forms the box of interest from both outlines widened
// by 100 part sizes. Returns 0.
QUARNEL_API int set_nint_fcn(const geom_record* srf1, const geom_record* srf2, double eps,
                             double step_factor, int cntr_mode, int proj_mode, int relax_tangency);
// set_nint_fcn(srf1, srf2, eps, 1.0, 6, 0, 0).
QUARNEL_API int set_nint_fcn_std(const geom_record* srf1, const geom_record* srf2, double eps);
// set_nint_fcn(srf1, srf2, eps, step_factor, cntr_mode, proj_mode, 0): the form the edge refitting
// reaches by the name "set_nint_fcn" (it passes no seventh argument).
QUARNEL_API int set_nint_fcn_refit(const geom_record* srf1, const geom_record* srf2, double eps,
                                   double step_factor, int cntr_mode, int proj_mode);
// The address of the process-wide record.
QUARNEL_API nint_fcn* get_nint_fcn(void);
// Empties the surface slots and clears proj_mode and relax_tangency (geometry was released).
QUARNEL_API void nint_fcn_reset(void);
// Copies the 3D vector into `dir`; returns 0 (a null vector: 26, `dir` unchanged).
QUARNEL_API int nint_set_dir(const double vec[3]);
// nint_set_dir without an answer: the form reached by the name "nint_set_tangent_dir".
QUARNEL_API void nint_set_tangent_dir(const double vec[3]);
// The numeric intersection function (see nint_eval_type for the type codes). Results: 0, -1 (a
// point left the box, or the direction could not be expressed on a surface), 3 (no usable
// direction), 134, 153, or a non-zero status of the second-order direction solver.
QUARNEL_API int nint_fcn_eval(const double uv[4], double* par_dir, void* unused1, void* unused2,
                              double* pnt, double* dir, int type);
// 1 when parameter k (0: u, 1: v) of surface `side` (0 or 1) of the record lies on a singular
// band: some kept line of that surface with direction k has the other parameter of `uv` (the
// surface's pair) strictly inside its band.
QUARNEL_API int nint_param_degenerate(const nint_fcn* rec, int side, int k, const double uv[2]);

// The special-point word of the current marching: `nint_mark_special` records a code (1, or 303
// for a flagged tangent point), `nint_special_code` reads it back, `nint_special_clear` sets 0.
QUARNEL_API void nint_mark_special(int code);
QUARNEL_API int nint_special_code(void);
QUARNEL_API void nint_special_clear(void);

QUARNEL_END_C
