// Refresh of the surfaces a feature created: their uv environments and outlines.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sld_part;
struct td_feature_record;

// Compatibility fix of the analytic uv envelope calculation ("Use analytical envelop calculation").
inline constexpr int32_t ANALYTIC_ENVLP_FIX = 1908;

QUARNEL_BEGIN_C

// For every surface listed in the feature's surface history field and registered in the part:
// refresh_srf_outline, except for hidden surfaces (boundary_type -1), those of boundary_type 6,
// and, when `skip_reversed` is set, reversed ones (boundary_type 5). 0; K_INVALID_INPUT for a null
// part or feature.
int refresh_feat_srf_outlines(sld_part* part, td_feature_record* feature, int skip_reversed);
// refresh_feat_srf_outlines with reversed surfaces included.
int refresh_feat_srf_outlines_all(sld_part* part, td_feature_record* feature);
// 1 when the surface's own feature has the analytic envelope fix on, else 0.
int uses_analytic_envlp(const geom_record* srf);

QUARNEL_END_C
