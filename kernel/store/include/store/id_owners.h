// The id table of the feature that owns an id or a geometry record. Records name their owning
// feature by id; these turn that id into the feature's id table.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct fid_tab;

QUARNEL_BEGIN_C

// The id table of the feature-like record registered under `feat_id` in `part` (null: the
// current part), as get_fid_table gives it. K_OK, or K_FAILED (nothing written but a null) when
// there is no part, no output, or no record under the id.
int get_fid_table_by_id(sld_part* part, int32_t feat_id, fid_tab** idtab);

// The id table of the feature that owns a surface or edge record. K_FAILED unless the record has
// an id of 0 or more, is a surface or an edge, has a part and is the record registered under its
// id there; then get_fid_table_by_id for its part and its feature id.
int get_geom_fid_table(const void* geom, fid_tab** idtab);

QUARNEL_END_C
