// B-spline curve derivatives from a knot span, the two span evaluators of B-spline entities, and
// one polynomial segment (`bezier_seg`) set up once and evaluated many times.
//
// Rational control points are homogeneous: each stored xyz triple is the weight times the
// Cartesian point, the weight itself kept apart. Outputs of the span routines are four xyz
// points (point, first, second, third derivative), zeroed first; orders above p stay zero.
#pragma once
#include <stdint.h>

struct sec_entity;

// Point and derivatives up to `nder` (at most 3) of a non-rational curve at u in knot span
// `span` (p <= 15). `c_pnts` holds xyz triples.
// Status: 0, or 25 when the span's knots are degenerate (outputs then zero).
int CurveDerivs(int nder, int span, int p, const double* knots, const double* c_pnts, double u,
                double out[4][3]);

// The same for a rational curve with homogeneous `c_pnts` and `weights`. `w_out` (may be null)
// receives the weight w(u), also when it is too small. Unlike a polynomial, a rational curve has
// derivatives above its degree: all `nder` are computed.
// Status: 0; 25 as CurveDerivs; 1 when w(u) < 1e-12 (reported; outputs zero).
int RatCurveDerivs(int nder, int span, int p, const double* knots, const double* c_pnts,
                   const double* weights, double u, double out[4][3], double* w_out);

// A non-periodic, non-rational B-spline entity (code 19) at knot value u: point and derivatives
// with respect to the knot value; any output (an xyz triple) may be null. `side` >= 0 takes the
// span right of a knot, < 0 the span left of it; u outside the knots evaluates the end span.
// Status: that of CurveDerivs.
int eval_b_spline_window(const sec_entity* entity, double u, int side, double* pnt, double* der1,
                         double* der2, double* der3);

// Any B-spline entity of code 19 at knot value u on a copied one-segment window: periodic curves
// (`periodic` non-zero; nknots = control points + 1) take their knots and control points
// cyclically, rational ones (`rational` non-zero) run the quotient rule and give w(u) into `w_out`
// (may be null). Status: that of CurveDerivs or RatCurveDerivs.
int eval_b_spline_wrapped(const sec_entity* entity, double u, int side, double* pnt, double* der1,
                          double* der2, double* der3, int periodic, int rational, int nknots,
                          double* w_out);

// One polynomial segment of `dim` doubles per control value (3 for a curve, 4 for homogeneous
// coordinates): `knots` a growable array of 2p+2 knots (or more, then the segment holding u is
// taken), `values` a growable array of dim x (p+1) control values.
struct bezier_seg {
    int32_t dim;
    int32_t degree;
    double* knots;
    double* values;
};

// The inline form of the same segment, for callers that keep it on the stack (degree <= 15,
// dim <= 4).
constexpr int BEZIER_SEG_INLINE_KNOTS = 32;
constexpr int BEZIER_SEG_INLINE_VALUES = 16 * 4;
struct bezier_seg_inline {
    int32_t nknots;
    int32_t dim;
    int32_t degree;
    double knots[BEZIER_SEG_INLINE_KNOTS];
    double values[BEZIER_SEG_INLINE_VALUES];
};

// A new segment with 2p+2 knots and dim x (p+1) control values, zero-filled for the caller to
// fill. Null for a negative degree or a dim outside 1..4.
bezier_seg* alloc_bezier_seg(int dim, int degree);
// A segment with dim 0, degree 0, two knots and no values.
bezier_seg* alloc_empty_bezier_seg();
// Frees the arrays and the record (null allowed); answers 0.
int free_bezier_seg(bezier_seg* seg);

// Value and derivatives (each `dim` doubles, or null) of a segment at u: `seg` is a bezier_seg
// when `allocated_form` is non-zero, else a bezier_seg_inline. Exact for the segment's
// polynomial at any u; derivative orders above the degree are zeros. Any degree (a heap table
// above 15). Answers 0.
int eval_bezier_seg(const void* seg, double u, int allocated_form, double* value, double* der1,
                    double* der2, double* der3);
int eval_bezier_seg_2der(const void* seg, double u, int allocated_form, double* value, double* der1,
                         double* der2);
