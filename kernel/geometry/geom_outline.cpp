// Outlines of geometry lists.
#include <geometry/geom_outline.h>

#include <qb/geom_small.h>
#include <store/geom_records.h>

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
        // The box of the mapped box: it holds the mapped surface, a plane's exact box aside.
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
