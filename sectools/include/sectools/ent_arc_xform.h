// The arc transform: an arc (type 3) moved by a kernel transform and kept an arc.
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Transforms the arc in place by the 4 x 3 transform (axes as the columns of rows 0 to 2, the
// origin as row 3) through its arc_z form, so that the result is an arc again; a transform that
// tilts the arc out of planes parallel to xy cannot keep it an arc. K_OK; K_FAILED when the arc
// cannot be kept an arc (it is left as it was); ENT_XF_ZERO_RADIUS (3) when the transform leaves
// it no radius; K_INVALID_INPUT for a null transform or an entity that is not an arc (both left
// as they were).
QUARNEL_API int transform_arc_entity(const double transform[4][3], sec_entity* arc);

QUARNEL_END_C
