// The expression language of the base library: texts that define named results as functions of
// one parameter (the three coordinates of a curve given by equations, for instance), prepared
// once and then evaluated, with their first three derivatives by the parameter, at any value.
//
// Grammar (UTF-16 text; blanks, tabs and carriage returns are ignored between tokens):
//
//   text       := statement { separator statement }      separator := ';' | line feed
//   statement  := name '=' expression | expression | (nothing)
//   expression := term { ('+' | '-') term }
//   term       := signed { ('*' | '/') signed }
//   signed     := ('+' | '-') signed | power
//   power      := primary [ '^' signed ]                   right-associative: 2^3^2 = 2^9
//   primary    := number | name | name '(' expression ')' | '(' expression ')'
//   number     := digits [ '.' [digits] ] [ exponent ] | '.' digits [ exponent ]
//   exponent   := ('e' | 'E') [ '+' | '-' ] digits
//   name       := letter { letter | digit | '_' }          letter: 'a'..'z', 'A'..'Z', '_'
//
// - A unary sign binds more loosely than '^': -2^2 = -4; 2^-1 = 0.5.
// - Names compare without regard to the case of ASCII letters.
// - A name in an expression is the parameter, a name assigned by an earlier statement (of the
//   same text or of an earlier text), or the constant "pi". Anything else is EXPR_UNKNOWN_NAME.
// - Functions of one argument: sin, cos, tan (argument in degrees), asin, acos, atan (answer in
//   degrees), sinh, cosh, tanh, sqrt, exp, ln (natural), log (decimal), abs.
// - A text whose only statement is a bare expression defines the result of the same index
//   (text i defines result i); a bare expression anywhere else is a syntax error. A result may
//   also be assigned by name in any text. The parameter and the names of functions and
//   constants cannot be assigned. A name assigned twice takes its last value.
// - Arithmetic follows IEEE doubles and never fails at evaluation: a division by zero gives an
//   infinity (NaN for 0/0), a function outside its domain (sqrt of a negative, ln of 0) NaN or an
//   infinity; callers test the values they get for finiteness.
// - The derivatives are exact (propagated through every operation by the chain rule), not
//   differences. abs takes the slope +1 at 0.
//
// A result that reduces to a polynomial of the parameter of degree at most
// QB_EXPR_MAX_POLY_DEGREE (sums, products, integral powers and division by non-zero constants of
// the parameter and of constants) also gets a polynomial, evaluated by eval_polynomial_low without
// the general evaluator.
//
// Malformed text is reported under "prepare_expression" with the text index and the column, and
// answers its status with no handle made. A prepared handle owns its polynomials; evaluation
// allocates nothing. A handle keeps the values of its last evaluation, so it is not to be used by
// two threads at once.
#pragma once
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

// Statuses of the expression language.
enum {
    EXPR_OK = 0,
    EXPR_UNKNOWN_NAME = 4, // a name that is no parameter, earlier result, constant or function
    EXPR_BAD_ARG = 26,     // null argument, negative count, order outside 0..3
    EXPR_SYNTAX = 92,      // malformed text: unbalanced parentheses, missing operand, bad character
    EXPR_NO_RESULT = 100   // a result name the texts do not assign, or not a result of the handle
};

// The highest degree of a polynomial result.
#define QB_EXPR_MAX_POLY_DEGREE 16
// The deepest nesting of parentheses, signs and powers a text may have.
#define QB_EXPR_MAX_DEPTH 200

typedef struct qb_expr qb_expr;
typedef struct qb_expr_poly qb_expr_poly;

// Parses `text_count` texts that define the `result_count` results named `results` as functions
// of the parameter named `parameter`. On success *handle receives the prepared expression and,
// when `slots` is not null, slots[i] the polynomial of result i or null (the polynomials belong
// to the handle). On failure *handle and the slots are null. `parser_version` is the version of
// the language the texts were written for; this parser reads every version alike.
QB_API int prepare_expression(const char16_t* const* texts, int32_t text_count,
                              const char16_t* parameter, const char16_t* const* results,
                              int32_t result_count, int32_t parser_version, qb_expr** handle,
                              const qb_expr_poly** slots);

// Evaluates the result named `result` at the parameter value u: values[0] the value, values[k]
// its k-th derivative by the parameter for k = 1 .. order (order 0 to 3). EXPR_NO_RESULT when
// `result` is not one of the handle's results.
QB_API int eval_expression_low(qb_expr* handle, const char16_t* result, double u, int32_t order,
                               double* values);

// The value and the derivatives up to `order` (0 to 3) of a polynomial result at u.
QB_API int eval_polynomial_low(const qb_expr_poly* poly, double u, int32_t order, double* values);

// The degree of a polynomial result (0 for a constant); -1 for a null one.
QB_API int32_t get_polynomial_degree(const qb_expr_poly* poly);

// Releases a prepared expression with its polynomials; null is allowed.
QB_API void close_expression(qb_expr* handle);

QB_END_C
