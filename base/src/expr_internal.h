// The prepared form of an expression, shared by its parser and its evaluator.
//
// The texts compile to one postfix program over jets: a jet is a value with its first three
// derivatives by the parameter. Every statement leaves its value on the stack and a store moves it
// into the statement's variable. The stack and the variables are sized when the program is
// made, so an evaluation runs without allocation.
#pragma once
#include <qb/expr.h>

#include <stdint.h>

#include <string>
#include <vector>

struct qb_expr_poly {
    int32_t degree; // -1: the result is no polynomial
    double coef[QB_EXPR_MAX_POLY_DEGREE + 1];
};

namespace qb_expr_impl {

enum op_code : uint8_t {
    OP_CONST, // push consts[arg]
    OP_PARAM, // push the parameter
    OP_VAR,   // push variable arg
    OP_NEG,
    OP_ADD,
    OP_SUB,
    OP_MUL,
    OP_DIV,
    OP_POW,
    OP_FUNC, // replace the top by function arg of it
    OP_STORE // pop into variable arg
};

enum func_id : int32_t {
    F_SIN,
    F_COS,
    F_TAN,
    F_ASIN,
    F_ACOS,
    F_ATAN,
    F_SINH,
    F_COSH,
    F_TANH,
    F_SQRT,
    F_EXP,
    F_LN,
    F_LOG,
    F_ABS,
    F_COUNT
};

struct instr {
    op_code op;
    int32_t arg;
};

struct jet {
    double d[4]; // value, first, second and third derivative
};

// The function of that name (lower case ASCII), or -1.
int32_t find_function(const std::u16string& lower_name);

// f[0..3]: the function and its first three derivatives at x.
void function_derivatives(int32_t id, double x, double f[4]);

// a / b without a trap: an infinity signed as the quotient would be for b = 0 (NaN for 0 / 0).
double quiet_div(double a, double b);

} // namespace qb_expr_impl

struct qb_expr {
    std::vector<qb_expr_impl::instr> code;
    std::vector<double> consts;
    int32_t variable_count = 0;
    std::vector<std::u16string> result_names; // lower case
    std::vector<int32_t> result_variable;     // the variable that holds result i
    std::vector<qb_expr_poly> polys;          // one per result
    // Work space of the evaluator, and the parameter value its variables hold.
    std::vector<qb_expr_impl::jet> stack;
    std::vector<qb_expr_impl::jet> variables;
    double held_u = 0.0;
    bool held = false;
};
