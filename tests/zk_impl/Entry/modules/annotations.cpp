// A stand-in of the optional annotation module, built twice: whole, and without
// ddf_antmodel_largetext (QB_TEST_ANNOT_PARTIAL). Each function answers its own number, so that a
// test can tell which symbol was bound under which name.
#include <qb/export.h>

QB_BEGIN_C

QB_API int ant_init_fulldata_geom_ddt(void) {
    return 1;
}
QB_API int ant_postread_aux_sections(void) {
    return 2;
}
#ifndef QB_TEST_ANNOT_PARTIAL
QB_API int ddf_antmodel_largetext(void) {
    return 3;
}
#endif
QB_API int ddi_antmodel_fulldata(void) {
    return 4;
}
QB_API int post_read_gtol(void) {
    return 5;
}
QB_API int private_getmem_for_old_dim_text(void) {
    return 6;
}

QB_END_C
