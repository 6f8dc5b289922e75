// Helpers on whole feature records: the section entities a feature owns (release, re-keying,
// the uv curves among them), the outlines of its surfaces and the types of its edges, moving its
// geometry and entities by a transform, and small array helpers of retrieval.
//
// The surface outline, the edge type, the transforms of a surface and of an entity list, the 3-D
// evaluation of an edge and the feature's own transform step belong to the geometry, topology,
// section-entity and tessellation families above the store. The store reaches them by the
// registry names below, which those families bind; unbound, the work that needs them is not
// done and the operation answers K_FAILED (reported) instead of a success.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;
struct sec_entity;
struct geom_record;
struct edge_record;

// Registry names of the services of the families above the store, with their signatures.
#define FEAT_SRV_SURFACE_OUTLINE "surface_outline"   // (geom, uv box|null, transform|null, box out)
#define FEAT_SRV_SETTLE_EDGE_TYPE "settle_edge_type" // void (edge)
#define FEAT_SRV_TRANSFORM_GEOM "transform_geom"     // int (geom, const double[4][3])
#define FEAT_SRV_TRANSFORM_ENTS "transform_3d_entity_low" // int (const double[4][3], entity list)
#define FEAT_SRV_TRANSFORM_STEP "transform_feat_step" // int (part, feature id, const double[4][3])
#define FEAT_SRV_UV_REF_BY_ID "attach_uv_curve_ref_geom_by_id" // int (const part, uv curve)
#define FEAT_SRV_UV_REF_GET "get_uv_curve_ref_geom_void"       // geom_record* (uv curve)

typedef int (*feat_srv_surface_outline_fn)(geom_record* geom, const double* uv_box,
                                           const double (*transform)[3], double box[2][3]);
typedef void (*feat_srv_settle_edge_fn)(edge_record* edge);
typedef int (*feat_srv_transform_geom_fn)(geom_record* geom, const double transform[4][3]);
typedef int (*feat_srv_transform_ents_fn)(const double transform[4][3], sec_entity* list);
typedef int (*feat_srv_transform_step_fn)(sld_part* part, int32_t feat_id,
                                          const double transform[4][3]);
typedef int (*feat_srv_uv_ref_by_id_fn)(const sld_part* part, sec_entity* curve);
typedef geom_record* (*feat_srv_uv_ref_get_fn)(const sec_entity* curve);

// Called for each uv curve; a non-zero answer ends the visit.
typedef int (*uv_curve_visit_fn)(sld_part* part, sec_entity* curve, void* data);

QUARNEL_BEGIN_C

// ---- Owned entities ---------------------------------------------------------------------------

// Releases what the entity owns of other entities: every component of a composite curve whose
// owned flag is set, and every member of a curve set's chain, each first the same way
// (recursively), then its key cleared in the part (only where the key holds that entity) and the
// entity released; the slot, or the chain, is cleared. The entity itself stays. K_OK;
// K_INVALID_INPUT for no entity.
int release_owned_subentities(sld_part* part, sec_entity* entity);
// release_owned_subentities for every entity of the feature's entity list.
int release_feat_subentities(sld_part* part, td_feature_record* feature);
// For every composite curve of the list: each component with an id of its own is filed again
// under that id (its key cleared, then put back for the component). K_OK; K_INVALID_INPUT for no
// part.
int rekey_comp_components(sld_part* part, sec_entity* list);

// Calls `callback` for every uv curve (entity type 56) of the feature's entities, also inside
// composite curves, until one answers non-zero; answers that value, 0 when all answered 0.
// K_INVALID_INPUT for no feature or no callback.
int visit_feat_uv_curves(sld_part* part, td_feature_record* feature, uv_curve_visit_fn callback,
                         void* data);
// Looks the uv curve's reference surface up again by its id in the part. With `check` and a
// positive entity id, a new reference that differs from the old one is reported ("Wrong
// reference geom."); free datum planes, which may differ, are not told apart yet. Answers 0
// (so that it serves as a visit callback); 0 and nothing done for what is not a uv curve;
// K_FAILED, reported, when the refresh is not bound.
int upd_uv_crv_geom_fr_id_cb(sld_part* part, sec_entity* entity, int check);

// ---- Geometry of a feature --------------------------------------------------------------------

// Recomputes the outline of every surface with a positive id in the feature's surface field:
// reference geometry (boundary type 6) is passed over, and a surface marked -1 (its geom_mark)
// is taken only when the feature has attribute 9. K_OK; K_NONE_FOUND (100) for a missing part,
// feature or id table; K_FAILED (reported) when a surface needed the outline service and it is not bound.
int update_feat_srf_outlines(sld_part* part, td_feature_record* feature);
// Settles the type of every edge with a positive id in the feature's edge field; statuses as
// update_feat_srf_outlines.
int settle_feat_edge_types(sld_part* part, td_feature_record* feature);

// Moves the feature's geometry and entities by the transform: transform_feat_geom with the
// feature's own entity list.
int transform_feat(const double transform[4][3], td_feature_record* feature);
// For a feature of form 932, 967 or 968 with fix 2528 in its id table, the COPY surfaces let go
// of the primitives they share with their sources first (when fix 1588 applies) and share them
// again afterwards, so that no primitive moves twice. Every surface of the feature's surface
// field of a history type other than 265 ("BACKUP SRF") that is live in the current part and is
// not reference geometry is transformed, then the entity list; the answer is the feature's own
// transform step's. K_INVALID_INPUT for no transform or feature; K_FAILED (reported) when a
// service it needs is not bound.
int transform_feat_geom(const double transform[4][3], td_feature_record* feature,
                        sec_entity* entities);

// ---- Reference ids -----------------------------------------------------------------------------

// Whether the feature keeps reference ids of its own: 0 unless it is of form 949 with misc
// choice 5; then 1 when the host's "is_own_ref_id" says so or misc choice 7 is set. The
// reference items a feature may hold are not kept by this store yet and do not count here.
int feat_has_own_ref_ids(td_feature_record* feature);

// ---- Arrays of retrieval ----------------------------------------------------------------------

// 1 when the growable array of entry pointers has entries and every entry is there with a
// non-zero first word; else 0 (also for no array).
int all_entries_set(void* const* entries);
// Frees every element of a growable array of pointers and the array; the slot is cleared.
void free_ptr_array(void*** slot);

QUARNEL_END_C
