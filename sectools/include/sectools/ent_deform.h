// Deformation of section entities by three scale factors along the axes of a coordinate system
// (a non-uniform scaling of a part). Points and straight or free-form curves follow the affine
// map; circles become ellipses (or splines), ellipses change their axes, and composite,
// cosmetic and UV-curve entities deform their members. The deformed entity is always a new
// record.
//
// Statuses: 0 done; DEFORM_GAP (99) and DEFORM_NOTE (172) are warnings (the result exists);
// K_NOT_IMPLEMENTED (13) a type the handlers do not cover; DEFORM_NOT_AN_ARC (52) a wrong type
// for the arc-to-arc map; any other non-zero value comes from a called operation and is an error.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

inline constexpr int DEFORM_GAP = 99;
inline constexpr int DEFORM_NOTE = 172;
inline constexpr int DEFORM_NOT_AN_ARC = 52;

// What every handler is given: the scale factors and the system (either may be null when the
// map is given) and the map T itself.
struct deform_context {
    const double* scales;
    const double (*csys)[3];
    double trf[4][3];
};

QUARNEL_BEGIN_C

// The deformed copy of `ent` in *out. T null: computed from csys and scales. When *out holds
// `ent` itself, `ent` is released once the result is stored. On an error *out is unchanged.
// allow_conic: circular entities that cannot stay circular become ellipses (else splines).
QUARNEL_API int deform_3d_entity(const double csys[4][3], const double* scales,
                                 const double trf[4][3], sec_entity* ent, sec_entity** out,
                                 int allow_conic);
// deform_3d_entity with T computed and allow_conic 1.
QUARNEL_API int deform_3d_entity_std(const double csys[4][3], const double* scales, sec_entity* ent,
                                     sec_entity** out);
// T = L o S o L^-1: into the system, the local coordinates scaled, back. 0, or
// K_INVALID_INPUT for a null argument or a singular system.
QUARNEL_API int deform_trf_from_scales(const double csys[4][3], const double* scales,
                                       double trf[4][3]);
// Adds a handler's status to the accumulator; answers 0 or the error.
QUARNEL_API int update_ret_status(int status, int* accumulated);
// Maps an arc_z or trf_arc in place so that it stays a circular arc. 0 or DEFORM_NOT_AN_ARC.
QUARNEL_API int deform_arc_to_arc(const double trf[4][3], sec_entity* ent);
// 1 when the circular entity (arc, arc_z, trf_arc) stays circular under the scaling.
QUARNEL_API int arc_deform_is_similar(const double csys[4][3], const double* scales,
                                      const sec_entity* ent);
// Maps an ellipse in place into normal form. 0 or the status of the conversion.
QUARNEL_API int deform_ellipse_rec(const double trf[4][3], sec_entity* ellipse);

// The per-type handlers (the output cell receives a new entity, null on an error).
QUARNEL_API int deform_by_transform(const deform_context* ctx, const sec_entity* ent,
                                    sec_entity** out);
QUARNEL_API int deform_ellipse(const deform_context* ctx, const sec_entity* ent, sec_entity** out);
QUARNEL_API int deform_compcrv(const deform_context* ctx, const sec_entity* ent, sec_entity** out,
                               int allow_conic);
QUARNEL_API int deform_cosmetic_entity(const deform_context* ctx, const sec_entity* ent,
                                       sec_entity** out, int allow_conic);
QUARNEL_API int deform_circular_entity(const deform_context* ctx, const sec_entity* ent,
                                       sec_entity** out, int allow_conic);
QUARNEL_API int deform_by_spline_approx(const deform_context* ctx, const sec_entity* ent,
                                        sec_entity** out);

QUARNEL_END_C
