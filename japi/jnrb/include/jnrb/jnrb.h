// NURB curves and surfaces of the visualisation shape model: evaluation of points and first
// derivatives.
//
// Control points are stored four doubles each: x, y, z and the weight. The weight takes part only
// when the record is rational. A knot vector of a direction of order k over n control points has
// n + k knots, non-decreasing; the valid parameters run from knot k - 1 to knot n.
//
// A surface's control net has `rows` points along u and `columns` points along v, stored row by
// row: the point (i, j) starts at points[4 * (i * columns + j)].
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct jnrbKnots {
    int32_t order;
    int32_t count;
    double* knots;
} jnrbKnots;

typedef struct jnrbCurve {
    int32_t order;
    int32_t knot_count;
    double* knots;
    int32_t count;  // control points
    double* points; // four doubles per point
    uint8_t rational;
} jnrbCurve;

typedef struct jnrbSurface {
    jnrbKnots u;
    jnrbKnots v;
    int32_t rows;
    int32_t columns;
    double* points; // four doubles per point, rows * columns points
    uint8_t rational;
} jnrbSurface;

// The curve's point at parameter t (clamped into its valid range): 0, or -1 for a curve whose
// order, knots or points do not fit together, a null argument or a non-finite parameter.
int jnrbCurvePoint(const jnrbCurve* curve, double t, double point[3]);

// Fills `buffer` with the surface point at (u, v) (clamped into the valid ranges) and, for order
// 1, its first derivatives with respect to u and then v: three doubles each, so 3 doubles for
// order 0 and 9 for order 1. Answers 0, or -1 for an order other than 0 or 1, a surface whose
// orders, knots or net do not fit together, a null argument, a non-finite parameter or a zero
// weight sum.
int jnrbSurfaceDerivs(const jnrbSurface* surface, double u, double v, int order, double* buffer);

// Frees the arrays of a curve or surface record and the record itself (all from jpgMalloc).
void jnrbCurveFree(jnrbCurve* curve);
void jnrbSurfaceFree(jnrbSurface* surface);

#ifdef __cplusplus
}
#endif
