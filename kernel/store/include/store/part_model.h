// Creation and release of whole part models.
#pragma once
#include <store/part.h>

// The relative accuracy a new part is given, on the stored scale.
inline constexpr double NEW_PART_REL_EPS = 0.0012;
// The notification a new model sends to the host.
inline constexpr int32_t MTRACK_EVENT_MODEL_ALLOC = 5086;

QUARNEL_BEGIN_C

// A new model record initialised as a part (model type 2; callers that need another type
// overwrite it): id -1, an empty key table of kind 'H', its unit array with length and mass from
// the library-wide defaults and its unit database, relative accuracy 0.0012, model epsilon 0 and
// not fixed, a revision block
// (-9999, 0, 0, 0). The host is told with MTrackNotifyExtended (5086, model). The caller owns the
// model and releases it with free_g_model.
sld_part* alloc_part_model(void);

// Releases a feature record and what it owns of the records built so far: its id table, its local
// data arrays and coordinate system, its type block (with the key text and the parameter
// choices), its section name. Null is allowed.
void release_feat_record(td_feature_record* feature);

// Releases a part model whole: the features of its main and footer chains and those its layer
// lists name outside the chains (placeholders, features set aside), its layer lists and
// footer, its key table, its units and unit database, attribute bits, application-info items,
// revision block and the record. When the model is the current part, no
// part is current afterwards. Null is allowed.
void free_g_model(sld_part* model);

QUARNEL_END_C
