// Evaluating prepared expressions: the postfix program over jets (a value with its first three
// derivatives), the functions of the language with their derivatives, and polynomial results.
//
// Jet rules, for a value g with derivatives g1, g2, g3 and a function f with derivatives f1, f2,
// f3 at g (Faa di Bruno to the third order):
//   f(g)'   = f1 g1
//   f(g)''  = f2 g1^2 + f1 g2
//   f(g)''' = f3 g1^3 + 3 f2 g1 g2 + f1 g3
// and for products the Leibniz rule; a quotient q = a / b follows from a = q b.
#include <qb/expr.h>

#include <cmath>
#include <limits>
#include <string>

#include "expr_internal.h"

using namespace qb_expr_impl;

namespace {

constexpr double k_deg = 3.14159265358979323846 / 180.0; // radians per degree
constexpr double k_ln10 = 2.30258509299404568402;

struct function_name {
    const char16_t* name;
    func_id id;
};

constexpr function_name k_functions[] = {
    {u"sin", F_SIN},   {u"cos", F_COS},   {u"tan", F_TAN},   {u"asin", F_ASIN}, {u"acos", F_ACOS},
    {u"atan", F_ATAN}, {u"sinh", F_SINH}, {u"cosh", F_COSH}, {u"tanh", F_TANH}, {u"sqrt", F_SQRT},
    {u"exp", F_EXP},   {u"ln", F_LN},     {u"log", F_LOG},   {u"abs", F_ABS}};

jet compose(const double f[4], const jet& g) {
    double g1 = g.d[1], g2 = g.d[2], g3 = g.d[3];
    jet h;
    h.d[0] = f[0];
    h.d[1] = f[1] * g1;
    h.d[2] = f[2] * g1 * g1 + f[1] * g2;
    h.d[3] = f[3] * g1 * g1 * g1 + 3.0 * f[2] * g1 * g2 + f[1] * g3;
    return h;
}

jet multiply(const jet& a, const jet& b) {
    jet h;
    h.d[0] = a.d[0] * b.d[0];
    h.d[1] = a.d[1] * b.d[0] + a.d[0] * b.d[1];
    h.d[2] = a.d[2] * b.d[0] + 2.0 * a.d[1] * b.d[1] + a.d[0] * b.d[2];
    h.d[3] = a.d[3] * b.d[0] + 3.0 * (a.d[2] * b.d[1] + a.d[1] * b.d[2]) + a.d[0] * b.d[3];
    return h;
}

jet divide(const jet& a, const jet& b) {
    double b0 = b.d[0];
    jet q;
    q.d[0] = quiet_div(a.d[0], b0);
    q.d[1] = quiet_div(a.d[1] - q.d[0] * b.d[1], b0);
    q.d[2] = quiet_div(a.d[2] - 2.0 * q.d[1] * b.d[1] - q.d[0] * b.d[2], b0);
    q.d[3] = quiet_div(a.d[3] - 3.0 * (q.d[2] * b.d[1] + q.d[1] * b.d[2]) - q.d[0] * b.d[3], b0);
    return q;
}

bool is_constant(const jet& a) {
    return a.d[1] == 0.0 && a.d[2] == 0.0 && a.d[3] == 0.0;
}

jet power(const jet& a, const jet& b) {
    if (is_constant(b)) {
        // x^c: the k-th derivative is c (c-1) ... (c-k+1) x^(c-k); a coefficient of 0 (an
        // integral exponent below k) gives 0 even where x^(c-k) has a pole.
        double c = b.d[0], x = a.d[0], f[4], coefficient = 1.0;
        for (int k = 0; k < 4; ++k) {
            f[k] = coefficient == 0.0 ? 0.0 : coefficient * std::pow(x, c - k);
            coefficient *= c - k;
        }
        return compose(f, a);
    }
    // a^b = exp(b ln a), defined for a > 0.
    double fl[4], fe[4];
    function_derivatives(F_LN, a.d[0], fl);
    jet e = multiply(b, compose(fl, a));
    function_derivatives(F_EXP, e.d[0], fe);
    return compose(fe, e);
}

const qb_expr_poly* poly_of(const qb_expr* e, size_t i) {
    return e->polys[i].degree >= 0 ? &e->polys[i] : nullptr;
}

bool same_name(const std::u16string& lower, const char16_t* name) {
    size_t i = 0;
    for (; name[i]; ++i) {
        char16_t c = name[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (i >= lower.size() || lower[i] != c)
            return false;
    }
    return i == lower.size();
}

void run(qb_expr* e, double u) {
    // `depth` values are on the stack; the top one is stack[depth - 1].
    jet* stack = e->stack.data();
    size_t depth = 0;
    jet* vars = e->variables.data();
    for (const instr& in : e->code) {
        switch (in.op) {
        case OP_CONST:
            stack[depth++] = jet{{e->consts[static_cast<size_t>(in.arg)], 0.0, 0.0, 0.0}};
            break;
        case OP_PARAM:
            stack[depth++] = jet{{u, 1.0, 0.0, 0.0}};
            break;
        case OP_VAR:
            stack[depth++] = vars[in.arg];
            break;
        case OP_STORE:
            vars[in.arg] = stack[--depth];
            break;
        case OP_NEG:
            for (double& d : stack[depth - 1].d)
                d = -d;
            break;
        case OP_FUNC: {
            double f[4];
            function_derivatives(in.arg, stack[depth - 1].d[0], f);
            stack[depth - 1] = compose(f, stack[depth - 1]);
            break;
        }
        default: {
            const jet b = stack[--depth];
            jet& a = stack[depth - 1];
            if (in.op == OP_ADD || in.op == OP_SUB) {
                double s = in.op == OP_ADD ? 1.0 : -1.0;
                for (int k = 0; k < 4; ++k)
                    a.d[k] += s * b.d[k];
            } else if (in.op == OP_MUL) {
                a = multiply(a, b);
            } else if (in.op == OP_DIV) {
                a = divide(a, b);
            } else {
                a = power(a, b);
            }
            break;
        }
        }
    }
}

} // namespace

namespace qb_expr_impl {

int32_t find_function(const std::u16string& lower_name) {
    for (const auto& f : k_functions)
        if (lower_name == f.name)
            return f.id;
    return -1;
}

double quiet_div(double a, double b) {
    if (b != 0.0)
        return a / b;
    if (a == 0.0 || std::isnan(a))
        return std::numeric_limits<double>::quiet_NaN();
    double inf = std::numeric_limits<double>::infinity();
    return (std::signbit(a) != std::signbit(b)) ? -inf : inf;
}

void function_derivatives(int32_t id, double x, double f[4]) {
    switch (id) {
    case F_SIN:
    case F_COS: {
        double s = std::sin(k_deg * x), c = std::cos(k_deg * x), k2 = k_deg * k_deg;
        if (id == F_SIN) {
            f[0] = s, f[1] = k_deg * c, f[2] = -k2 * s, f[3] = -k2 * k_deg * c;
        } else {
            f[0] = c, f[1] = -k_deg * s, f[2] = -k2 * c, f[3] = k2 * k_deg * s;
        }
        break;
    }
    case F_TAN: {
        double t = std::tan(k_deg * x), sec2 = 1.0 + t * t;
        f[0] = t;
        f[1] = k_deg * sec2;
        f[2] = 2.0 * k_deg * k_deg * t * sec2;
        f[3] = 2.0 * k_deg * k_deg * k_deg * sec2 * (1.0 + 3.0 * t * t);
        break;
    }
    case F_ASIN:
    case F_ACOS: {
        // d/dx asin x = (1 - x^2)^(-1/2); acos has the negated derivatives. Answers in degrees.
        double w = 1.0 - x * x, r = std::sqrt(w), sign = id == F_ASIN ? 1.0 : -1.0;
        f[0] = (id == F_ASIN ? std::asin(x) : std::acos(x)) / k_deg;
        f[1] = sign * quiet_div(1.0, k_deg * r);
        f[2] = sign * quiet_div(x, k_deg * w * r);
        f[3] = sign * quiet_div(1.0 + 2.0 * x * x, k_deg * w * w * r);
        break;
    }
    case F_ATAN: {
        double w = 1.0 + x * x;
        f[0] = std::atan(x) / k_deg;
        f[1] = 1.0 / (k_deg * w);
        f[2] = -2.0 * x / (k_deg * w * w);
        f[3] = (6.0 * x * x - 2.0) / (k_deg * w * w * w);
        break;
    }
    case F_SINH:
    case F_COSH: {
        double s = std::sinh(x), c = std::cosh(x);
        if (id == F_SINH)
            f[0] = s, f[1] = c, f[2] = s, f[3] = c;
        else
            f[0] = c, f[1] = s, f[2] = c, f[3] = s;
        break;
    }
    case F_TANH: {
        double t = std::tanh(x), w = 1.0 - t * t;
        f[0] = t, f[1] = w, f[2] = -2.0 * t * w, f[3] = w * (6.0 * t * t - 2.0);
        break;
    }
    case F_SQRT: {
        // s = sqrt x: s' = 1/(2s), s'' = -1/(4 x s), s''' = 3/(8 x^2 s).
        double s = std::sqrt(x);
        f[0] = s;
        f[1] = quiet_div(0.5, s);
        f[2] = quiet_div(-0.25, x * s);
        f[3] = quiet_div(0.375, x * x * s);
        break;
    }
    case F_EXP:
        f[0] = f[1] = f[2] = f[3] = std::exp(x);
        break;
    case F_LN:
    case F_LOG: {
        double k = id == F_LN ? 1.0 : 1.0 / k_ln10;
        f[0] = x > 0.0    ? std::log(x) * k
               : x == 0.0 ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::quiet_NaN();
        f[1] = k * quiet_div(1.0, x);
        f[2] = -k * quiet_div(1.0, x * x);
        f[3] = 2.0 * k * quiet_div(1.0, x * x * x);
        break;
    }
    default: { // F_ABS
        double s = x < 0.0 ? -1.0 : 1.0;
        f[0] = std::fabs(x), f[1] = s, f[2] = 0.0, f[3] = 0.0;
        break;
    }
    }
}

} // namespace qb_expr_impl

extern "C" QB_API int eval_expression_low(qb_expr* handle, const char16_t* result, double u,
                                          int32_t order, double* values) {
    if (!handle || !result || !values || order < 0 || order > 3)
        return EXPR_BAD_ARG;
    for (size_t i = 0; i < handle->result_names.size(); ++i) {
        if (!same_name(handle->result_names[i], result))
            continue;
        if (const qb_expr_poly* p = poly_of(handle, i))
            return eval_polynomial_low(p, u, order, values);
        // The three coordinates of a point are asked one after the other at one parameter:
        // the program runs once for them.
        if (!handle->held || handle->held_u != u) {
            run(handle, u);
            handle->held_u = u;
            handle->held = true;
        }
        const jet& v = handle->variables[static_cast<size_t>(handle->result_variable[i])];
        for (int32_t k = 0; k <= order; ++k)
            values[k] = v.d[k];
        return EXPR_OK;
    }
    return EXPR_NO_RESULT;
}

extern "C" QB_API int32_t get_polynomial_degree(const qb_expr_poly* poly) {
    return poly != nullptr ? poly->degree : -1;
}

extern "C" QB_API int eval_polynomial_low(const qb_expr_poly* poly, double u, int32_t order,
                                          double* values) {
    if (!poly || !values || order < 0 || order > 3 || poly->degree < 0)
        return EXPR_BAD_ARG;
    // Horner's scheme carried to the third derivative: p[k] ends as the k-th derivative / k!.
    double p[4] = {poly->coef[poly->degree], 0.0, 0.0, 0.0};
    for (int i = poly->degree - 1; i >= 0; --i) {
        p[3] = p[3] * u + p[2];
        p[2] = p[2] * u + p[1];
        p[1] = p[1] * u + p[0];
        p[0] = p[0] * u + poly->coef[i];
    }
    const double factorial[4] = {1.0, 1.0, 2.0, 6.0};
    for (int32_t k = 0; k <= order; ++k)
        values[k] = p[k] * factorial[k];
    return EXPR_OK;
}
