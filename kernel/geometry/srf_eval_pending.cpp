// Surface workers that are built on other branches: until they arrive each reports that it is not
// built and answers K_FAILED, so that the dispatcher links. This file goes when they are merged.
#include <geometry/srf_eval_bspline.h>
#include <geometry/srf_eval_fillet.h>
#include <geometry/srf_eval_hermite.h>
#include <geometry/srf_eval_proc.h>
#include <kernel/status.h>
#include <qb/report.h>

#include "srf_splsrf_iso.h"

namespace {
int not_built(const char* routine) {
    dbg_err_crash(routine, "not built");
    return K_FAILED;
}
} // namespace

int eval_splsrf_low(const prim_splsrf*, int, const double*, double*, double*, double*, double*,
                    double*) {
    return not_built("eval_splsrf_low");
}
int eval_splsrf(const prim_splsrf*, int, const double*, double*, double*, double*, double*) {
    return not_built("eval_splsrf");
}
int eval_cyl_splsrf(const prim_cyl_splsrf*, int, const double*, double*, double*, double*,
                    double*, double*) {
    return not_built("eval_cyl_splsrf");
}
int eval_splsrf2der(const prim_splsrf2der*, int, const double*, double*, double*, double*,
                    double*, double*, double*) {
    return not_built("eval_splsrf2der");
}
int eval_splsrf2der_mixed(const prim_splsrf2der*, int, const double*, double*, double*, double*,
                          double*, double*, double*) {
    return not_built("eval_splsrf2der_mixed");
}
int splsrf_iso_spline(const geom_record*, int, double, sec_entity*) {
    return not_built("splsrf_iso_spline");
}

int eval_b_splsrf_srf(const geom_record*, const double*, int, int, double*, double*, double*,
                      double*, double*) {
    return not_built("eval_b_splsrf_srf");
}
int bsrf_der3_mixed(const prim_b_splsrf*, const double*, double*) {
    return not_built("bsrf_der3_mixed");
}

int eval_coons_srf(const geom_record*, const double*, double*, double*, double*, double*,
                   double*) {
    return not_built("eval_coons_srf");
}
int eval_coons_srf_pnt(const geom_record*, const double*, double*, double*, double*, double*) {
    return not_built("eval_coons_srf_pnt");
}
int eval_ruled_srf(const geom_record*, const double*, int, double*, double*, double*, double*,
                   double*) {
    return not_built("eval_ruled_srf");
}
int eval_srf_rev(const geom_record*, const double*, int, double*, double*, double*, double*,
                 double*) {
    return not_built("eval_srf_rev");
}
int eval_tab_cyl(const geom_record*, const double*, int, double*, double*, double*, double*,
                 double*) {
    return not_built("eval_tab_cyl");
}
int eval_ruled_srf_limit(const geom_record*, const double*, int, double*, double*, double*,
                         double*) {
    return not_built("eval_ruled_srf_limit");
}
int eval_srf_rev_limit(const geom_record*, const double*, int, double*, double*, double*,
                       double*) {
    return not_built("eval_srf_rev_limit");
}
int eval_tab_cyl_limit(const geom_record*, const double*, int, double*, double*, double*,
                       double*) {
    return not_built("eval_tab_cyl_limit");
}

int eval_fillet_srf(const geom_record*, const double*, double*, double*, double*, double*,
                    double*, double) {
    return not_built("eval_fillet_srf");
}
int eval_filsrf(const prim_fillet_srf*, double, double*, double*, double*, double*, double*,
                double*, double*, double*, double*) {
    return not_built("eval_filsrf");
}
