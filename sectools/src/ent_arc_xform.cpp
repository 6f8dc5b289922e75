// The arc transform over the passage of an arc through its arc_z form.
#include <sectools/ent_arc_xform.h>

#include <sectools/ent_xform.h>

#include <kernel/status.h>

int transform_arc_entity(const double transform[4][3], sec_entity* arc) {
    if (transform == nullptr || arc == nullptr || (arc->type & SEC_TYPE_CODE_MASK) != SEC_ENT_ARC)
        return K_INVALID_INPUT;
    return trf_arc_via_arc_z(arc, arc, transform);
}
