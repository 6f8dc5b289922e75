// Building blocks of curve tessellation: points on a curve, the test of the turn between two
// successive chords and the chord-height test against the shape model's settings
// ("MaxEdgeAngle", "MaxChordHeight"), and the unit surface tangent of a parameter-space
// direction. The splitting driver that uses them belongs to the shape model's tessellator.
#pragma once

#include "jgl/jgl.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// What a curve tessellation works on.
typedef struct jglCTessContext {
    const jglCurve* curve;
    uint8_t on_surface; // the curve is a parameter-space curve of `surface`
    const jglSurface* surface;
} jglCTessContext;

// A point of the tessellation: a 72-byte block of class 9, not zeroed.
typedef struct jglCTessPoint {
    struct jglCTessPoint* next;
    double parameter;
    double curve_point[3];   // for a parameter-space curve its u, v in the first two
    double surface_point[3]; // the surface at that u, v (parameter-space curves only)
    uint8_t mark;            // 0 at creation; the driver's
} jglCTessPoint;

#define JGL_CTESS_POINT_CLASS 9

// Creates the point at `parameter`, linked after `after` (or alone); null after error 9014
// (severity 2) when the curve or surface cannot be evaluated there.
jglCTessPoint* jglCTessPointCreate(const jglCTessContext* context, jglCTessPoint* after,
                                   double parameter);
// Start a, end b and new middle m of a span: -1 both halves degenerate, -3 the first, -2 the
// second (or negligible against the other); else 1 when the chords turn by more than the
// maximum edge angle, 0 when not.
int jglCTessChordTest(const double a[3], const double b[3], const double m[3]);
// 1 when |(q - p) x direction|^2 reaches the squared maximum chord height (surface points for a
// parameter-space curve, else curve points), else 0.
int jglCTessHeightTest(const jglCTessPoint* p, const jglCTessPoint* q, const double direction[3],
                       const jglCTessContext* context);
// The unit tangent of the surface along the parameter direction (a, b) at (u, v): 0, or -1 when
// both components are 0, the surface has no NURB form to differentiate, or a Su + b Sv has no
// length.
int jglCTessSurfaceTangent(double u, double v, double a, double b, double tangent[3],
                           const jglSurface* surface);

#ifdef __cplusplus
}
#endif
