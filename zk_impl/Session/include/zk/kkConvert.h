// Conversions between the interface's values (coordinate systems, matrices) and the kernel's
// (4 x 3 transforms, section entities, accuracy fields of a part). Plain functions without state
// of their own; they throw the base library's exceptions where the interface must fail, and
// release the handles they are given on every exit.
//
// A kernel transform is 4 x 3 doubles: for rows 0 to 2, m[i][j] is component i of axis j (the
// axes are the columns); row 3 is the origin.
#pragma once
#include <stdint.h>

#include <qb/KCsys.h>
#include <qb/KMatrix3D.h>
#include <qb/KRay.h>
#include <qb/xobject.h>
#include <qb/xsequence.h>

#include <quarnel/KCurveDef.h>
#include <quarnel/KItem.h>

struct geom_record;
struct sec_entity;
struct sld_part;

// The kernel transform of a matrix or of a coordinate system.
void kkGetModelTransform(xrchandle<KMatrix3D> matrix, double transform[4][3]);
void kkGetModelTransform(xrchandle<KCsys> csys, double transform[4][3]);

// A new matrix, the product A B of the two 4 x 4 matrices read element by element.
xrchandle<KMatrix3D> kkMatrixProduct(xrchandle<KMatrix3D> a, xrchandle<KMatrix3D> b);

// Fills a conic entity (ellipse, parabola, hyperbola): its two coefficients, its parameter range
// End0 .. End1, its sense (1 forward, -1 reversed) and its local system from the coordinate
// system; then its end points, the first where the curve starts in its own sense (so a reversed
// conic starts at its End1 end).
void kkCsysToKernel(sec_entity* conic, xrchandle<KCsys> csys, double c0, double c1, double end0,
                    double end1, int32_t sense);

// Replaces the circular entity (an arc, 3 or 15) in *slot by an equivalent arc entity (3) whose
// start angle is that of the old entity's point at parameter 0, measured in the world XY axes;
// a and b are the two directions whose opposition (a . b < 0) reverses the sweep. The old entity
// is freed. Kernel failures are thrown (ThrowSimple).
void kkCircleToArc(sec_entity** slot, const double a[3], const double b[3]);

// Fills a composite curve with copies of n entities, in order, each member's sense chosen so
// that it runs on from the end of the one before. A tolerance of 1e-9 or less means the session
// tolerance. Two consecutive entities that do not touch throw kernel error 10026; the
// composite's members are then freed.
void kkBuildCompositeCurve(sec_entity* composite, sec_entity* const* entities, int32_t n,
                           double tolerance);

// Fills a spline entity from interface data: n points (three doubles each), tangents (three
// doubles per point, or null) and parameters (n doubles, or null; count of them in nparams),
// sense -1 when reversed. Without tangents and parameters (or with an empty parameter list), the
// parameters and tangents come from the points at the session tolerance and are then rescaled to
// 0 .. 1; points closer than the tolerance release the spline and throw kernel error 10028.
// Tangents come only together with parameters.
void kkFillSpline(sec_entity* spline, const double* points, int32_t n, const double* tangents,
                  const double* params, int32_t nparams, bool reversed);

// Throws ThrowSimple(3) when the entity is shorter than the session tolerance; a failure to
// measure it is thrown with its status.
void kkCheckEntityLength(const sec_entity* entity);

// Sets the part's accuracy: absolute (the model epsilon, fixed) or relative, and the accuracy
// context with it.
void kkSetModelAccuracy(sld_part* part, int32_t absolute, double value);

// Moves the chain of surface records that starts at `first` (linked by next_geom_ptr) by the
// kernel transform of the coordinate system and answers `first`. A null coordinate system is
// invalid argument 2; a surface that cannot be moved is thrown with its status (ThrowSimple).
geom_record* kkTransformGeomsByCsys(geom_record* first, xrchandle<KCsys> csys);

// Transforms in place each entity of the chain that starts at `first` (linked by
// next_line_ptr): an arc (type 3) by the arc transform, which keeps it an arc; every other type
// by the general entity transform. A failure is thrown with its status (ThrowSimple); the
// entities before it stay moved. A null transform is invalid argument 2.
void kkTransformEntities(sec_entity* first, const double transform[4][3]);

// The parameters of the entity where it passes within `tol` of the line of the ray, in
// increasing order; an empty handle when there are none. Invalid argument 1 for a null ray or
// one without a direction, 2 for a null entity.
xrchandle<xrealsequence> kkRayCurveParameters(xrchandle<KRay> ray, const sec_entity* entity,
                                              double tol);

// Builds into *slot a new interpolating spline through n points (three doubles each), with the
// parameters (n doubles) or null, the parameter rule `kind` of the interface (0 chord length, 1
// Foley-Nielson, 2 the given parameters), the closed form when `closed`, and the start and end
// tangents (three doubles each) or null. The sense is -1 when reversed; without parameters the
// parameters are rescaled to 0 .. 1. Points or parameters closer than the session tolerance throw
// kernel error 10028; any other failure of the builder is thrown with its status; a kind
// outside 0 .. 2 is invalid argument 4. *slot is written only on success.
void kkInterpolateSpline(sec_entity** slot, const double* points, int32_t n, const double* params,
                         int32_t kind, bool closed, const double* start_tangent,
                         const double* end_tangent, bool reversed);

// kkCheckEntityLength for the kernel entity of a curve definition. A null curve is invalid
// argument 1.
void kkCheckCurveLength(xrchandle<KCurveDef> curve);

// Metres per length unit and kilograms per mass unit of a model (its unit records' factors to
// inches and to pounds, converted); the density of a model: its mass properties' density when
// set (above 0), else its material's mass density, else 1.0. A null model is invalid argument
// 1; a model without the unit record asked for throws ThrowSimple(K_FAILED).
double kkLengthUnitInMeters(sld_part* model);
double kkMassUnitInKilograms(sld_part* model);
double kkModelDensity(sld_part* model);
// The same for the model an item belongs to.
double kkLengthUnitInMeters(xrchandle<KItem> item);
double kkMassUnitInKilograms(xrchandle<KItem> item);
double kkModelDensity(xrchandle<KItem> item);
