// Scope guards of the interface layer around kernel calls.
#include <zk/kkGuard.h>

#include <store/part.h>
#include <store/part_accuracy.h>

kkCurPartGuard::kkCurPartGuard(sld_part* part) : saved_(get_cur_part()), active_(1) {
    set_cur_part(part);
    set_cur_solid_part(part != nullptr && part->type == MODEL_TYPE_ASSEMBLY ? part : nullptr);
}

void kkCurPartGuard::Restore() {
    if (active_ != 0)
        set_cur_part(saved_);
}

kkFirstGeomGuard::kkFirstGeomGuard(sld_part* part, geom_record* geometry)
    : saved_first_(get_first_geom(part)), part_(part), active_(0) {
    if (geometry == saved_first_)
        return;
    active_ = 1;
    set_first_geom(part, geometry);
}

kkFirstGeomGuard::~kkFirstGeomGuard() {
    if (active_ != 0)
        set_first_geom(part_, saved_first_);
}
