// Shape model of the visualisation libraries: analytic curves and surfaces, the topology records
// (faces, loops, coedges, edges, bodies and body lists, datums) that readers fill and writers
// read, and the tessellation settings.
//
// Records are plain structures. Curves, surfaces and their definitions come from jpgMalloc and
// are freed with jglCurveFree / jglSurfaceRelease; topology records come from the block pools
// (classes from their sizes). Lists are singly linked through `next`, with the owner holding the
// first element and every element pointing back to its owner.
//
// All state is process-wide and unsynchronised: the visualisation libraries run on one thread.
#pragma once

#include "jnrb/jnrb.h"
#include "jpg/jpg_attr.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct jotObject;
struct jglAppearance;

// Error codes of the shape model.
#define JGL_ERR_CURVE_TYPE 9000    // a curve of a type that cannot be evaluated
#define JGL_ERR_CTESS_POINT 9014   // a tessellation point could not be evaluated
#define JGL_ERR_FACE_ADD_LOOP 9026 // a loop added to a face that uses its surface's whole range
#define JGL_ERR_LOOP_OWNED 9027    // a loop added to a face while it belongs to another face

// ---------------------------------------------------------------------------------------------
// Curves

#define JGL_CURVE_REVERSED 0x1
#define JGL_CURVE_NO_OLV4 0x2
#define JGL_CURVE_RANGE_SET 0x8
#define JGL_CURVE_FLAG_20 0x20

#define JGL_CURVE_CIRCLE 1
#define JGL_CURVE_ELLIPSE 2
#define JGL_CURVE_COMPOSITE 3
#define JGL_CURVE_DEGENERATE 4
#define JGL_CURVE_LINE 5
#define JGL_CURVE_NURB 6
#define JGL_CURVE_POLYLINE 7
#define JGL_CURVE_POINT_LIST 8

// Circle and ellipse: point + cos(t) axisX + sin(t) axisY; the axis vectors carry the radii.
typedef struct jglConicDef {
    double point[3];
    double axisX[3];
    double axisY[3];
    double axisZ[3];
} jglConicDef;

// Composite: member k covers [k, k + 1] of the composite's parameter, mapped linearly onto the
// member's own range (start to end).
typedef struct jglCompositeDef {
    int32_t count;
    struct jglCurve** members; // owned
} jglCompositeDef;

typedef struct jglDegenerateDef {
    double point[3];
} jglDegenerateDef;

// Line: point + t direction.
typedef struct jglLineDef {
    double point[3];
    double direction[3];
} jglLineDef;

// Polyline: segment i covers [i, i + 1]; point list: parameter i gives point i (rounded to the
// nearest index). Parameters outside are clamped to the first or last point.
typedef struct jglPointsDef {
    int32_t count;
    double* points; // three doubles per point, owned
} jglPointsDef;

typedef struct jglCurve {
    int32_t number;
    double start;
    double end;
    void* definition; // by type; owned
    uint32_t flags;
    uint8_t type;
} jglCurve;

// A curve of the type with a zeroed definition of that type (none for an unknown type); range
// 0 to 1.
jglCurve* jglCurveCreate(int type);
// Frees the curve with its definition (a composite with its members). Null is ignored.
void jglCurveFree(jglCurve* curve);
// Writes the curve's point at `parameter`: 0, or -1 (error "jglCurveGetPoint Bad type %d\n" for
// a type it cannot evaluate; -1 also for a null argument or a definition that cannot be
// evaluated).
int jglCurveGetPoint(const jglCurve* curve, double parameter, double point[3]);

// ---------------------------------------------------------------------------------------------
// Surfaces

#define JGL_SURF_REVERSED 0x1
#define JGL_SURF_OFFSET 0x4
#define JGL_SURF_U_RANGE 0x20
#define JGL_SURF_V_RANGE 0x80

#define JGL_SURF_NONE 0
#define JGL_SURF_CONE 1
#define JGL_SURF_CYLINDER 2
#define JGL_SURF_EXTRUDE 3
#define JGL_SURF_NURB 4
#define JGL_SURF_PLANE 5
#define JGL_SURF_REVOLVE 6
#define JGL_SURF_RULED 7
#define JGL_SURF_SPHERE 8
#define JGL_SURF_TORUS 9

// Plane: point + u axisX + v axisY.
// Cylinder: point + cos(u) axisX + sin(u) axisY + v axisZ (the radius carried by the axes).
// Sphere: point + cos(v) (cos(u) axisX + sin(u) axisY) + sin(v) axisZ.
typedef struct jglAxesDef {
    double point[3];
    double axisX[3];
    double axisY[3];
    double axisZ[3];
} jglAxesDef;

// Cone: point + (scale[0] + scale[1] v) (cos(u) axisX + sin(u) axisY) + v axisZ.
typedef struct jglConeDef {
    double point[3];
    double axisX[3];
    double axisY[3];
    double axisZ[3];
    double scale[2];
} jglConeDef;

// Extrusion: profile(u) + v direction.
typedef struct jglExtrudeDef {
    jglCurve* profile; // owned
    double direction[3];
} jglExtrudeDef;

// Revolution: profile(v) turned by the angle u about the axis through point (right hand).
typedef struct jglRevolveDef {
    jglCurve* profile; // owned
    double point[3];
    double axis[3];
} jglRevolveDef;

// Ruled: (1 - v) curves[0](u) + v curves[1](u).
typedef struct jglRuledDef {
    jglCurve* curves[2]; // owned
} jglRuledDef;

// Torus: point + cos(u) major[0] + sin(u) major[1]
//              + cos(v) (cos(u) minor[0] + sin(u) minor[1]) + sin(v) minor[2].
typedef struct jglTorusDef {
    double point[3];
    double major[3][3];
    double minor[3][3];
} jglTorusDef;

typedef struct jglSurface {
    int32_t number;
    double urange[2];
    double vrange[2];
    double offset;    // along the unit normal Su x Sv (negated when reversed), with JGL_SURF_OFFSET
    void* definition; // by type; owned (a NURB surface holds a jnrbSurface)
    uint32_t flags;
    uint8_t type;
    uint8_t use_count; // faces holding the surface, at most 255
} jglSurface;

// A surface of the type with a zeroed definition of that type; use count 0.
jglSurface* jglSurfaceCreate(int type);
// Adds one user (at most 255); answers the surface.
jglSurface* jglSurfaceTake(jglSurface* surface);
// Lowers the use count by 1 and frees the surface with its definition when it reaches 0 (a
// surface nobody took is freed at once); null is ignored.
void jglSurfaceRelease(jglSurface* surface);
// Writes the surface's point at (uv[0], uv[1]): 0, or -1 when the surface cannot be evaluated.
int jglSurfaceGetPoint(const jglSurface* surface, const double uv[2], double point[3]);
// The NURB form whose first derivatives the curve tessellation takes: the definition of a NURB
// surface, null for other types (their conversion belongs to the shape model's converter).
const jnrbSurface* jglSurfaceNurbForm(const jglSurface* surface);
// The parameter point of the surface nearest `point`, by Newton steps from `uvGuess` (kept
// inside the ranges the surface has set). Writes the parameters and the surface point there;
// answers 1 when the steps converged, 0 when they did not, -1 for bad arguments. The two last
// arguments are unused and may be null.
int jglSurfaceFindPoint(const jglSurface* surface, const double uvGuess[2], const double point[3],
                        double uvOut[2], double pointOut[3], void* unused1, void* unused2);

// ---------------------------------------------------------------------------------------------
// Topology

typedef struct jglEdge {
    int32_t number;
    struct jglEdge* next; // next edge of the body
    struct jglBody* owner;
    jglCurve* curve; // owned
    jpgAttrSet attributes;
    struct jotObject* polyform;
} jglEdge;

typedef struct jglCoedge {
    struct jglCoedge* next;
    jglEdge* edge; // not owned
    uint8_t sense;
    jglCurve* pcurve;  // primary parameter-space curve, owned
    jglCurve* pcurve2; // secondary parameter-space curve, owned
} jglCoedge;

#define JGL_LOOP_UNKNOWN 0
#define JGL_LOOP_OUTER 1
#define JGL_LOOP_INNER 2

typedef struct jglLoop {
    struct jglLoop* next;
    struct jglFace* face; // owner
    int32_t number;
    uint8_t type;
    jglCoedge* coedges; // owned
} jglLoop;

typedef struct jglFace {
    struct jglFace* next;
    struct jglBody* owner;
    const struct jglAppearance* appearance;
    jglSurface* surface;   // shared through its use count
    jglSurface* secondary; // shared through its use count
    jglLoop* loops;
    struct jotObject* tessellation; // owned
    jpgAttrSet attributes;
    uint8_t default_loop; // 1: the face uses its surface's whole range and has no loops
} jglFace;

typedef struct jglDatumPoint {
    struct jglDatumPoint* next;
    struct jglBody* owner;
    double point[3];
    const struct jglAppearance* appearance;
    jpgAttrSet attributes;
} jglDatumPoint;

typedef struct jglDatumAxis {
    struct jglDatumAxis* next;
    struct jglBody* owner;
    double point[3];
    double axis[3];
    const struct jglAppearance* appearance;
    jpgAttrSet attributes;
    uint32_t flags;
} jglDatumAxis;

typedef struct jglDatumCsys {
    struct jglDatumCsys* next;
    struct jglBody* owner;
    double origin[3];
    double axisX[3];
    double axisZ[3];
    const struct jglAppearance* appearance;
    jpgAttrSet attributes;
    uint32_t flags;
} jglDatumCsys;

// A list of edges with an appearance; the list owns its edges.
typedef struct jglEdgeList {
    struct jglEdgeList* next;
    int32_t count;
    jglEdge** edges;
    const struct jglAppearance* appearance;
    jpgAttrSet attributes;
} jglEdgeList;

// A wireframe: edges drawn as they are; it owns its edges.
typedef struct jglWireframe {
    struct jglWireframe* next;
    int32_t count;
    jglEdge** edges;
} jglWireframe;

typedef struct jglBody {
    struct jglBody* next;
    struct jglBodyList* owner;
    jglFace* faces;
    jglEdge* edges;
    jglEdgeList* edge_lists;
    jglWireframe* wireframes;
    jglDatumPoint* datum_points;
    jglDatumAxis* datum_axes;
    jglDatumCsys* datum_csys;
    int32_t key;
} jglBody;

// Whatever holds a chain of body lists embeds one of these.
typedef struct jglBodyListChain {
    struct jglBodyList* first;
} jglBodyListChain;

// Three pointers: a 24-byte block (jpgAllocNode24).
typedef struct jglBodyList {
    struct jglBodyList* next;
    jglBodyListChain* owner;
    jglBody* bodies;
} jglBodyList;

// Block pool classes of the records.
#define JGL_CLASS_OF(record) ((int)((sizeof(record) + 7) / 8))

// A zeroed coedge / loop / edge (block pool records).
jglCoedge* jglCoedgeAlloc(void);
jglLoop* jglLoopAlloc(void);
jglEdge* jglEdgeAlloc(void);
// Unlinks the edge from its body, frees its curve, clears its attributes, deletes its polyform
// and frees the block.
void jglEdgeDelete(jglEdge* edge);
// Free a list of edges or a wireframe with its edges.
void jglEdgeListFree(jglEdgeList* list);
void jglWireframeFree(jglWireframe* wireframe);

// Removes the loop from its face's loop list and deletes it with its coedges (and their
// parameter-space curves). Null is ignored.
void jglLoopDelete(jglLoop* loop);
// Frees and clears the secondary parameter-space curves of the loop's coedges.
void jglLoopDropSecondary(jglLoop* loop);
// Exchanges the primary and secondary parameter-space curves of every coedge: 0, or -1 with
// nothing changed when the loop is null or a coedge has no secondary curve.
int jglLoopSwapCurves(jglLoop* loop);
// Takes the loop out of its face's loop list (its face cleared). Null or a loop without face is
// ignored.
void jglFaceRemoveLoop(jglLoop* loop);
// Appends the loop at the end of the face's loop list: 0, or -1 after an error: 9026 when the
// face uses its surface's whole range (default loop), 9027 when the loop belongs to a face.
// Null arguments answer -1.
int jglFaceAddLoop(jglFace* face, jglLoop* loop);

// A zeroed body (block pool record).
jglBody* jglBodyAlloc(void);
// Unlinks the body from its list and deletes its faces, edges, edge lists, wireframes and datum
// points, axes and coordinate systems (a progress tick between the kinds), then frees it. The
// faces and datums go through their own deleters (jglFaceDelete, jglDatumPointDelete,
// jglDatumAxisDelete, jglDatumCsysDelete) and polyforms through jotObjectDelete.
void jglBodyDelete(jglBody* body);
// Removes the body from its list's chain and clears its next and owner.
void jglBodyUnlink(jglBody* body);
// Removes the list from its owner's chain and clears its next and owner.
void jglBodyListUnlink(jglBodyList* list);

// The loops of a trimmed face as its tessellation reads them: per loop its points (pairs of
// doubles u, v, the last equal to the first), its bounding box (u minimum, v minimum, u maximum,
// v maximum) and optionally a kind byte; the face's loop records stand in the same order. All
// arrays belong to the set and are (re)allocated with jpgMalloc / jpgRealloc.
typedef struct jglTrimLoops {
    const jglSurface* surface;
    jglFace* face;
    int32_t count;
    int32_t* point_counts;
    double** points;
    double (*boxes)[4];
    uint8_t* kinds; // optional
    double tol_u;
    double tol_v;
} jglTrimLoops;

// Frees the arrays of a loop set (not the surface or the face).
void jglTrimLoopsClear(jglTrimLoops* loops);

// ---------------------------------------------------------------------------------------------
// Directions

#define JGL_DIR_NORMALISE 0x2 // make the direction a unit vector
#define JGL_DIR_LENGTH 0x4    // then scale it to `length` when `length` is positive

// The direction `given`, or, when it is null, second x third; scaled as the flags ask. Answers
// 0, or -1 (with the zero vector) when the direction has no length and must be normalised, or
// for a null output or null vectors to cross.
int jglDirection(double direction[3], const double* given, double length, const double* second,
                 const double* third, int flags);

// ---------------------------------------------------------------------------------------------
// Tessellation settings

// Largest finite single-precision value: the "unset" tolerance and chord height.
#define JGL_UNSET 3.4028234663852886e38
#define JGL_DEFAULT_EDGE_ANGLE 1.309

// Tolerance: a value not greater than 0 means none; a positive value is stored times 0.001.
void jglSetTolerance(double value);
double jglGetTolerance(void);
// "MaxChordHeight": a value not greater than 0 means unlimited.
void jglSetMaxChordHeight(double value);
double jglGetMaxChordHeight(void);
// "MaxEdgeLength": a value not greater than 0 means none (-1).
void jglSetMaxEdgeLength(double value);
double jglGetMaxEdgeLength(void);
// "MaxEdgeAngle" in radians: a value not greater than 0 gives 1.309.
void jglSetMaxEdgeAngle(double radians);
double jglGetMaxEdgeAngle(void);
// What the chord tests compare with: the cosine of the edge angle and the square of the chord
// height (the unset value itself when no height is set).
double jglChordCosineMin(void);
double jglChordHeightSquaredMax(void);

// Registers the "jgl" channel once, after the general library.
void jglInit(void);
int jglChannelIndex(void);

#ifdef __cplusplus
}
#endif
