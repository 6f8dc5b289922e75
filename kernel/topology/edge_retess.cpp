// Standalone pieces of edge retessellation (topology/edge_retess.h).
#include <topology/edge_retess.h>

#include <qb/report.h>
#include <qb/xar.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>

extern "C" {

int edge_type_to_ref_flag(int32_t type) {
    switch (type) {
    case NORMAL_EDGE:
    case UNINIT_EDGE:
        return 6;
    case ARTIFICIAL_EDGE:
    case SPLIT_EDGE:
    case NON_REFINABLE_EDGE:
        return 1;
    case TANGENT_EDGE:
        return 3;
    default:
        if (get_run_mode() != 0)
            iqel_printf("edge_type_to_ref_flag: wrong edge type.\n");
        return 0;
    }
}

int drop_pnts_beyond_ends(int side, int constant, double (**points)[4]) {
    constexpr double tiny = 1e-9;
    const int32_t n = xar_count(points);
    if (n < 4 || side < 0 || side > 1 || constant < 0 || constant > 1)
        return 0;
    const int k = 2 * side + (1 - constant); // the varying coordinate on that side
    double c0 = (*points)[0][k], c1 = (*points)[n - 1][k];
    if (c0 > c1) {
        const double t = c0;
        c0 = c1;
        c1 = t;
    }
    if (c1 - c0 < tiny)
        return 0;
    int removed = 0;
    for (int32_t i = n - 2; i >= 1; --i) {
        const double c = (*points)[i][k];
        if (c > c1 - tiny || c < c0 + tiny) {
            xar_remove(points, i, 1);
            ++removed;
        }
    }
    return removed;
}

} // extern "C"
