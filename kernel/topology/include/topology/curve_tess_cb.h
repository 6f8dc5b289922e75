// The callbacks of the adaptive tessellation of curves on surfaces, and the chord sag of an
// edge's point spacing.
//
// The tessellation keeps its samples in a work record reached from the curve through
// cntr_crv_get_spl. One sample is 23 doubles:
//     u, v | x, y, z | arc length from the first sample | curve parameter |
//     Su (3) | Sv (3) | Suu (3) | Suv (3) | Svv (3) | evaluated flag (> 0 evaluated)
// and the callbacks evaluate samples, measure arc length, map arc length back to the curve
// parameter and propose a step per sample (negative where the polyline turns by more than 30
// degrees there).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/spline.h>

struct cntr_crv;
struct edge_record;
struct geom_record;
struct sec_entity;

// Layout of a sample.
enum tess_sample_field : int32_t {
    TESS_S_UV = 0,
    TESS_S_PNT = 2,
    TESS_S_LEN = 5,
    TESS_S_PARAM = 6,
    TESS_S_SU = 7,
    TESS_S_SV = 10,
    TESS_S_SUU = 13,
    TESS_S_SUV = 16,
    TESS_S_SVV = 19,
    TESS_S_FLAG = 22,
    TESS_SAMPLE_SIZE = 23,
};

// A curve in the uv space of a surface: uv, uv' and uv'' at parameter t (any output may be null).
// Nonzero on failure.
typedef int (*tess_uv_eval_fn)(double t, void* data, double uv[2], double d1[2], double d2[2]);

// The work record of one curve. Its first member is the spline record the curve points to, so
// that cntr_crv_get_spl reaches it: dim 23, pnts the samples, params the sample parameters.
struct tess_curve_work {
    spl_data spl;
    double* params2; // growable array: the second parameter array (copy_tess_params)
    const geom_record* srf;
    double* lengths; // growable array: cumulative 3D length at each sample
    tess_uv_eval_fn eval;
    void* eval_data;
    int32_t store_param; // keep the parameter in the samples' length slot instead of the length
};

// The options of the step proposal on a surface curve.
struct tess_curve_opts {
    tess_uv_eval_fn eval;
    void* eval_data;
    double step_factor;
};

// The curve data of tess_edge_side_eval: one side of an edge.
struct tess_edge_side {
    const edge_record* edge;
    int side;
};

// The curve data of uv_entity_ratio_eval: a uv entity and an optional boundary map (six
// doubles, see xform_bnd_pnt).
struct tess_uv_entity {
    const sec_entity* entity;
    const double* bnd_xform;
};

QUARNEL_BEGIN_C

// The work record of a curve (null, reported, for a null curve or one without spline).
QUARNEL_API tess_curve_work* tess_work_of(const cntr_crv* curve);
QUARNEL_API int32_t tess_sample_count(const tess_curve_work* work);

// New samples: 26 unless size is 23; else count samples zeroed, each with arc length 1.
QUARNEL_API int init_tess_samples(int32_t size, int32_t count, double* buffer);
// The second parameter array becomes a copy of the first.
QUARNEL_API int copy_tess_params(cntr_crv* curve);
// Evaluates the samples not yet evaluated and accumulates their 3D arc lengths. 0; the eval
// callback's status when it fails; 26 for a step shorter than 1e-9 (but see the two-sample
// curve, measured through its uv midpoint under fix 3921).
QUARNEL_API int tess_arc_lengths(tess_curve_work* work, void* curve_data);
QUARNEL_API int tess_arc_lengths_cb(cntr_crv* curve, void* curve_data);
typedef int (*tess_lengths_fn)(cntr_crv* curve, void* curve_data);
// 1 when the sample size is 23, the callback is tess_arc_lengths_cb and fix 2962 is on.
QUARNEL_API int is_arc_length_tess(int32_t count, tess_lengths_fn callback);
// The curve parameter at arc length s, by linear interpolation between the samples, and the
// span's parameter length over its arc length. 26 when s lies 1e-9 or more beyond the samples
// (nearer, it is clamped) or there are none.
QUARNEL_API int tess_param_at_length(const tess_curve_work* work, double s, double* param,
                                     double* ratio);
// The sample's parameter from its arc length; the sample is marked for re-evaluation.
QUARNEL_API int tess_reparam_sample(cntr_crv* curve, double* sample, void* unused, void* data);
// 1 when |p - q|^2 > m and the chord p - q leaves the tangent r by more than 30 degrees.
QUARNEL_API int tess_turns(const double p[3], const double q[3], const double r[3], double m);
// One step per sample for a section entity sampled at the samples' parameters.
QUARNEL_API int tess_entity_steps(cntr_crv* curve, const sec_entity* entity, double* steps);
// One step per sample for the surface curve of the options.
QUARNEL_API int tess_srf_curve_steps(cntr_crv* curve, const tess_curve_opts* opts, double* steps);
// Checks the midpoint of each span against its chord and limits the steps where it strays.
QUARNEL_API int tess_check_midpoints(cntr_crv* curve, const tess_curve_opts* opts, double* steps);
// Curve evaluators for the tessellation: one side of an edge, a uv entity.
QUARNEL_API int tess_edge_side_eval(double t, void* data, double uv[2], double d1[2], double d2[2]);
QUARNEL_API int uv_entity_ratio_eval(double t, void* data, double* pnt, double* d1, double* d2);

// The chord sag estimate of the edge's point spacing: the curvature at the middle times the
// square of one point step, over 8.
QUARNEL_API double edge_mid_sag(const edge_record* edge);

QUARNEL_END_C
