// Outlines of geometry lists.
#include <geometry/geom_outline.h>

#include <geometry/srf_prim.h>
#include <qb/geom_small.h>
#include <qb/registry.h>
#include <store/geom_records.h>

namespace {

// The outline of one surface under a transform belongs to the domain family above this one,
// which the kernel library binds under this name: (surface, uv box or null for its envlp,
// transform or null, box out).
typedef int (*list_surface_outline_fn)(const geom_record* srf, const double* uv_box,
                                       const double (*transform)[3], double box[2][3]);

// A plane's box under a transform comes from its corners, which is exact; the box of a mapped box
// only holds it. Without the outline service the mapped stored box stands.
bool plane_box_under(const geom_record* geom, const double (*transform)[3], double out[2][3]) {
    if (transform == nullptr || geom->geom_type != PLANE || geom->srf_prim_ptr == nullptr)
        return false;
    const tal_func fn = tal_call("surface_outline");
    if (fn == tal_call_get_default())
        return false;
    reinterpret_cast<list_surface_outline_fn>(fn)(geom, nullptr, transform, out);
    return true;
}

} // namespace

int geom_list_outline_low(const geom_record* first, const double (*transform)[3], int first_flag,
                          double box[2][3]) {
    if (!box)
        return first_flag;
    int init = first_flag;
    bool merged = false;
    for (const geom_record* geom = first; geom; geom = geom->next_geom_ptr) {
        if (geom->boundary_type == GEOM_BOUNDARY_INVISIBLE)
            continue;
        double mapped[2][3];
        if (!plane_box_under(geom, transform, mapped))
            transform_outline(transform, &geom->outline[0][0], &mapped[0][0]);
        update_outline(&box[0][0], &mapped[0][0], init);
        init = 0;
        merged = true;
    }
    return merged ? 0 : first_flag;
}

int geom_list_outline(const geom_record* first, const double (*transform)[3], double box[2][3]) {
    return geom_list_outline_low(first, transform, 1, box);
}
