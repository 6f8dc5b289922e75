// Curves given by equations: preparing their three expressions and evaluating them in Cartesian,
// cylindrical and spherical coordinates with derivatives up to the third.
//
// Each coordinate is a jet: its value and its first three derivatives by the parameter. The
// cylindrical and spherical forms are products and compositions of those jets (polar_jet.h).
#include <sectools/crv_eqn.h>

#include <qb/expr.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/text.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>

#include "polar_jet.h"

namespace {

constexpr double k_rad_per_deg = 3.14159265358979323846 / 180.0;

const char16_t k_parameter[] = u"t";

// Result names of each coordinate-system index, in coordinate order.
const char16_t* const k_result_names[3][3] = {
    {u"x", u"y", u"z"},
    {u"r", u"theta", u"z"},
    {u"rho", u"theta", u"phi"},
};

// Replaces the non-finite coordinates of one order by +-CRV_EQN_FAR and the finite ones by 0,
// when any of the three is not finite.
void tame_order(double c[3][4], int m) {
    bool finite = std::isfinite(c[0][m]) && std::isfinite(c[1][m]) && std::isfinite(c[2][m]);
    if (finite)
        return;
    for (int i = 0; i < 3; ++i)
        c[i][m] = std::isfinite(c[i][m]) ? 0.0 : (c[i][m] < 0.0 ? -CRV_EQN_FAR : CRV_EQN_FAR);
}

// An angle jet in degrees turned into radians: the value always, the derivatives with the
// degree-derivatives switch on.
void to_radians(double a[4], int degree_derivatives) {
    double f = k_rad_per_deg;
    a[0] *= f;
    for (int m = 1; m < 4; ++m) {
        if (degree_derivatives)
            a[m] *= f;
        f *= k_rad_per_deg;
    }
}

sec_crv_fr_eqn* as_eqn(sec_entity* e) {
    return reinterpret_cast<sec_crv_fr_eqn*>(e);
}

// Frees the expression texts; the array stays, empty.
void release_texts(sec_crv_fr_eqn* c) {
    int32_t n = xar_count(&c->expression);
    for (int32_t i = 0; i < n; ++i)
        rlsmem(c->expression[i]);
    if (c->expression)
        xar_resize(&c->expression, 0);
}

void close_prepared(sec_crv_fr_eqn* c) {
    close_expression(static_cast<qb_expr*>(c->expr_handle));
    c->expr_handle = nullptr;
    for (void*& slot : c->expr_vars)
        slot = nullptr;
}

} // namespace

extern "C" {

void copy_curve_from_equation_geom(const sec_entity* source, sec_entity* target) {
    if (!source || !target || source == target)
        return;
    const auto* a = reinterpret_cast<const sec_crv_fr_eqn*>(source);
    sec_crv_fr_eqn* b = as_eqn(target);
    b->csys_type = a->csys_type;
    copy_matrix(a->local_sys, b->local_sys);
    release_texts(b);
    close_prepared(b);
    int32_t n = xar_count(&a->expression);
    for (int32_t i = 0; i < n; ++i) {
        char16_t* text = wsdup(a->expression[i]);
        if (!b->expression)
            b->expression = static_cast<char16_t**>(xar_alloc(0, sizeof(char16_t*), 3));
        xar_append(&b->expression, 1, &text);
    }
    // A curve without texts has nothing to prepare.
    if (n > 0 && prepare_crv_eqn_expression(b->expression, n, &b->expr_handle, b->expr_vars,
                                            a->csys_type, a->parser_version))
        dbg_err_crash("copy_curve_from_equation_geom", "Prepare_expression does not work.");
    b->t0 = a->t0;
    b->t1 = a->t1;
    if (b->params)
        xar_cpy(&a->params, &b->params);
    else
        xar_copy(&a->params, &b->params);
    b->periodic = a->periodic;
    b->parser_version = a->parser_version;
}

void clean_curve_from_equation(sec_entity* e) {
    if (!e)
        return;
    sec_crv_fr_eqn* c = as_eqn(e);
    release_texts(c);
    xar_free(&c->expression);
    close_prepared(c);
    xar_free(&c->params);
}

int coor_sys_type_ind(int32_t csys_type) {
    switch (csys_type) {
    case CRV_EQN_CARTESIAN:
        return 0;
    case CRV_EQN_CYLINDRICAL:
        return 1;
    case CRV_EQN_SPHERICAL:
        return 2;
    default:
        dbg_err_crash("coor_sys_type_ind", "Wrong type of coordinate system.");
        return 0;
    }
}

int prepare_crv_eqn_expression(const char16_t* const* texts, int32_t count, void** handle,
                               void* slots[3], int32_t csys_type, int32_t parser_version) {
    const char16_t* const* names = k_result_names[coor_sys_type_ind(csys_type)];
    qb_expr* prepared = nullptr;
    const qb_expr_poly* polys[3] = {nullptr, nullptr, nullptr};
    int status =
        prepare_expression(texts, count, k_parameter, names, 3, parser_version, &prepared, polys);
    if (handle)
        *handle = prepared;
    else
        close_expression(prepared);
    if (slots)
        for (int i = 0; i < 3; ++i)
            slots[i] = const_cast<qb_expr_poly*>(polys[i]);
    return status;
}

int eval_expTree(int32_t csys_type, void* handle, void* const slots[3], double u, double* pnt,
                 double* der1, double* der2, double* der3, int degree_derivatives) {
    int ind = coor_sys_type_ind(csys_type);
    bool known = csys_type == CRV_EQN_CARTESIAN || csys_type == CRV_EQN_CYLINDRICAL ||
                 csys_type == CRV_EQN_SPHERICAL;
    int order = der3 ? 3 : der2 ? 2 : der1 ? 1 : 0;
    // c[i]: coordinate i with its derivatives; the orders not asked stay 0.
    double c[3][4] = {};
    for (int i = 0; i < 3; ++i) {
        const auto* poly = slots ? static_cast<const qb_expr_poly*>(slots[i]) : nullptr;
        int status = poly ? eval_polynomial_low(poly, u, order, c[i])
                          : eval_expression_low(static_cast<qb_expr*>(handle),
                                                k_result_names[ind][i], u, order, c[i]);
        if (status)
            return status;
    }
    if (!known)
        return 0;
    for (int m = 0; m <= order; ++m)
        tame_order(c, m);
    double xyz[3][4];
    if (ind == 0) {
        for (int i = 0; i < 3; ++i)
            for (int m = 0; m < 4; ++m)
                xyz[i][m] = c[i][m];
    } else if (ind == 1) {
        to_radians(c[1], degree_derivatives);
        sectools_detail::polar_jet(c[0], c[1], xyz[0], xyz[1]);
        for (int m = 0; m < 4; ++m)
            xyz[2][m] = c[2][m];
    } else {
        // (rho cos theta, rho sin theta) first; the second is the distance from the z axis,
        // which turns by phi.
        to_radians(c[1], degree_derivatives);
        to_radians(c[2], degree_derivatives);
        double axial[4];
        sectools_detail::polar_jet(c[0], c[1], xyz[2], axial);
        sectools_detail::polar_jet(axial, c[2], xyz[0], xyz[1]);
    }
    double* out[4] = {pnt, der1, der2, der3};
    for (int m = 0; m <= order; ++m)
        if (out[m])
            for (int i = 0; i < 3; ++i)
                out[m][i] = xyz[i][m];
    return 0;
}

} // extern "C"
