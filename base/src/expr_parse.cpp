// Preparing expressions: the lexer, the recursive-descent parser that writes the postfix program,
// and the pass that recognises results which are polynomials of the parameter.
#include <qb/expr.h>
#include <qb/report.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "expr_internal.h"

using namespace qb_expr_impl;

namespace {

const char* const k_routine = "prepare_expression";

char16_t lower_ascii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string lower_name(const char16_t* text) {
    std::u16string s;
    for (; text && *text; ++text)
        s.push_back(lower_ascii(*text));
    return s;
}

bool is_letter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}
bool parse_is_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

enum token_kind { T_END, T_SEP, T_NUMBER, T_NAME, T_OP, T_LPAREN, T_RPAREN, T_ASSIGN, T_BAD };

struct token {
    token_kind kind = T_END;
    char16_t op = 0;
    double number = 0.0;
    std::u16string name; // lower case
    int32_t column = 0;  // 1-based
};

class lexer {
public:
    explicit lexer(const char16_t* text) : text_(text ? text : u"") {}

    // The next token; a T_BAD token carries its message in `bad_`.
    token next() {
        while (text_[pos_] == u' ' || text_[pos_] == u'\t' || text_[pos_] == u'\r')
            ++pos_;
        token t;
        t.column = static_cast<int32_t>(pos_) + 1;
        char16_t c = text_[pos_];
        if (c == 0) {
            t.kind = T_END;
        } else if (c == u';' || c == u'\n') {
            t.kind = T_SEP;
            ++pos_;
        } else if (parse_is_digit(c) || (c == u'.' && parse_is_digit(text_[pos_ + 1]))) {
            read_number(t);
        } else if (is_letter(c)) {
            t.kind = T_NAME;
            while (is_letter(text_[pos_]) || parse_is_digit(text_[pos_]))
                t.name.push_back(lower_ascii(text_[pos_++]));
        } else if (c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'^') {
            t.kind = T_OP;
            t.op = c;
            ++pos_;
        } else if (c == u'(' || c == u')') {
            t.kind = c == u'(' ? T_LPAREN : T_RPAREN;
            ++pos_;
        } else if (c == u'=') {
            t.kind = T_ASSIGN;
            ++pos_;
        } else {
            t.kind = T_BAD;
            bad_ = "unexpected character";
        }
        return t;
    }

    size_t position() const { return pos_; }
    void rewind(size_t pos) { pos_ = pos; }
    const char* bad() const { return bad_; }

private:
    void read_number(token& t) {
        std::string digits;
        auto take = [&] { digits.push_back(static_cast<char>(text_[pos_++])); };
        while (parse_is_digit(text_[pos_]))
            take();
        if (text_[pos_] == u'.') {
            take();
            while (parse_is_digit(text_[pos_]))
                take();
        }
        if (text_[pos_] == u'e' || text_[pos_] == u'E') {
            size_t back = pos_;
            std::string::size_type keep = digits.size();
            take();
            if (text_[pos_] == u'+' || text_[pos_] == u'-')
                take();
            if (!parse_is_digit(text_[pos_])) {
                // "2e" or "2ex": the letter starts a name and the parser will refuse the pair.
                pos_ = back;
                digits.resize(keep);
            }
            while (parse_is_digit(text_[pos_]))
                take();
        }
        double v = 0.0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (r.ec != std::errc() || !std::isfinite(v)) {
            t.kind = T_BAD;
            bad_ = "number out of range";
            return;
        }
        t.kind = T_NUMBER;
        t.number = v;
    }

    const char16_t* text_;
    size_t pos_ = 0;
    const char* bad_ = "";
};

// One parse of all texts into one program.
class parser {
public:
    parser(qb_expr& e, const std::u16string& parameter) : e_(e), parameter_(parameter) {}

    // Parses text `index`; 0 or a status, reported.
    int text(const char16_t* source, int32_t index) {
        lexer lx(source);
        lex_ = &lx;
        index_ = index;
        advance();
        int statements = 0, bare = 0;
        while (tok_.kind != T_END) {
            if (tok_.kind == T_SEP) {
                advance();
                continue;
            }
            bool is_bare = false;
            int status = statement(is_bare);
            if (status)
                return status;
            ++statements;
            bare += is_bare ? 1 : 0;
            if (tok_.kind != T_SEP && tok_.kind != T_END)
                return fail(EXPR_SYNTAX,
                            tok_.kind == T_RPAREN ? "unbalanced ')'" : "operator expected");
        }
        if (bare && (statements > 1 || index >= static_cast<int32_t>(e_.result_names.size())))
            return fail(EXPR_SYNTAX, "an expression without a name must stand alone in its text");
        return EXPR_OK;
    }

    // The variable assigned under that name, or -1.
    int32_t variable_of(const std::u16string& name) const {
        for (size_t i = 0; i < variable_names_.size(); ++i)
            if (variable_names_[i] == name && assigned_[i])
                return static_cast<int32_t>(i);
        return -1;
    }

    // The variable slot of a name, made on first use.
    int32_t slot_of(const std::u16string& name) {
        for (size_t i = 0; i < variable_names_.size(); ++i)
            if (variable_names_[i] == name)
                return static_cast<int32_t>(i);
        variable_names_.push_back(name);
        assigned_.push_back(false);
        return static_cast<int32_t>(variable_names_.size() - 1);
    }

    bool assigned(int32_t slot) const { return assigned_[static_cast<size_t>(slot)]; }
    int32_t variable_count() const { return static_cast<int32_t>(variable_names_.size()); }

private:
    void advance() { tok_ = lex_->next(); }

    int fail(int status, const char* message) {
        if (tok_.kind == T_BAD)
            message = lex_->bad();
        dbg_err_crash(k_routine, "%s (text %d, column %d).", message, static_cast<int>(index_),
                      static_cast<int>(tok_.column));
        return status;
    }

    void emit(op_code op, int32_t arg = 0) { e_.code.push_back(instr{op, arg}); }

    int statement(bool& is_bare) {
        is_bare = false;
        if (tok_.kind == T_NAME) {
            size_t back = lex_->position();
            token name = tok_;
            advance();
            if (tok_.kind == T_ASSIGN) {
                if (name.name == parameter_ || name.name == u"pi" || find_function(name.name) >= 0)
                    return fail(EXPR_SYNTAX, "this name cannot be assigned");
                advance();
                int status = expression(0);
                if (status)
                    return status;
                int32_t slot = slot_of(name.name);
                // Assigned only now: the statement's own expression cannot read it.
                assigned_[static_cast<size_t>(slot)] = true;
                emit(OP_STORE, slot);
                return EXPR_OK;
            }
            lex_->rewind(back);
            tok_ = name;
        }
        is_bare = true;
        int status = expression(0);
        if (status)
            return status;
        if (tok_.kind == T_ASSIGN)
            return fail(EXPR_SYNTAX, "only a name can be assigned");
        if (index_ < static_cast<int32_t>(e_.result_names.size())) {
            int32_t slot = slot_of(e_.result_names[static_cast<size_t>(index_)]);
            assigned_[static_cast<size_t>(slot)] = true;
            emit(OP_STORE, slot);
        }
        return EXPR_OK;
    }

    int deeper(int depth) {
        return depth >= QB_EXPR_MAX_DEPTH ? fail(EXPR_SYNTAX, "nesting too deep") : EXPR_OK;
    }

    int expression(int depth) {
        if (int status = deeper(depth))
            return status;
        int status = term(depth + 1);
        while (!status && tok_.kind == T_OP && (tok_.op == u'+' || tok_.op == u'-')) {
            op_code op = tok_.op == u'+' ? OP_ADD : OP_SUB;
            advance();
            status = term(depth + 1);
            if (!status)
                emit(op);
        }
        return status;
    }

    int term(int depth) {
        int status = signed_factor(depth);
        while (!status && tok_.kind == T_OP && (tok_.op == u'*' || tok_.op == u'/')) {
            op_code op = tok_.op == u'*' ? OP_MUL : OP_DIV;
            advance();
            status = signed_factor(depth);
            if (!status)
                emit(op);
        }
        return status;
    }

    int signed_factor(int depth) {
        if (int status = deeper(depth))
            return status;
        if (tok_.kind == T_OP && (tok_.op == u'+' || tok_.op == u'-')) {
            bool negate = tok_.op == u'-';
            advance();
            int status = signed_factor(depth + 1);
            if (!status && negate)
                emit(OP_NEG);
            return status;
        }
        int status = primary(depth + 1);
        if (!status && tok_.kind == T_OP && tok_.op == u'^') {
            advance();
            status = signed_factor(depth + 1);
            if (!status)
                emit(OP_POW);
        }
        return status;
    }

    int primary(int depth) {
        switch (tok_.kind) {
        case T_NUMBER:
            e_.consts.push_back(tok_.number);
            emit(OP_CONST, static_cast<int32_t>(e_.consts.size() - 1));
            advance();
            return EXPR_OK;
        case T_LPAREN: {
            advance();
            int status = expression(depth + 1);
            if (status)
                return status;
            if (tok_.kind != T_RPAREN)
                return fail(EXPR_SYNTAX, "unbalanced '('");
            advance();
            return EXPR_OK;
        }
        case T_NAME: {
            token name = tok_;
            advance();
            if (tok_.kind == T_LPAREN) {
                int32_t f = find_function(name.name);
                if (f < 0) {
                    tok_ = name;
                    return fail(EXPR_UNKNOWN_NAME, "unknown function");
                }
                advance();
                int status = expression(depth + 1);
                if (status)
                    return status;
                if (tok_.kind != T_RPAREN)
                    return fail(EXPR_SYNTAX, "unbalanced '('");
                advance();
                emit(OP_FUNC, f);
                return EXPR_OK;
            }
            if (name.name == parameter_) {
                emit(OP_PARAM);
            } else if (int32_t v = variable_of(name.name); v >= 0) {
                emit(OP_VAR, v);
            } else if (name.name == u"pi") {
                e_.consts.push_back(3.14159265358979323846);
                emit(OP_CONST, static_cast<int32_t>(e_.consts.size() - 1));
            } else {
                tok_ = name;
                return fail(EXPR_UNKNOWN_NAME, "unknown name");
            }
            return EXPR_OK;
        }
        case T_RPAREN:
            return fail(EXPR_SYNTAX, "unbalanced ')'");
        case T_END:
        case T_SEP:
            return fail(EXPR_SYNTAX, "operand missing at the end");
        default:
            return fail(EXPR_SYNTAX, "operand expected");
        }
    }

    qb_expr& e_;
    const std::u16string& parameter_;
    lexer* lex_ = nullptr;
    int32_t index_ = 0;
    token tok_;
    std::vector<std::u16string> variable_names_;
    std::vector<bool> assigned_;
};

// ---- Polynomial results ----

qb_expr_poly no_poly() {
    qb_expr_poly p{};
    p.degree = -1;
    return p;
}

qb_expr_poly constant_poly(double c) {
    if (!std::isfinite(c))
        return no_poly();
    qb_expr_poly p{};
    p.coef[0] = c;
    return p;
}

bool poly_is_constant(const qb_expr_poly& p) {
    return p.degree == 0;
}

qb_expr_poly add(const qb_expr_poly& a, const qb_expr_poly& b, double sign) {
    if (a.degree < 0 || b.degree < 0)
        return no_poly();
    qb_expr_poly r{};
    r.degree = a.degree > b.degree ? a.degree : b.degree;
    for (int i = 0; i <= r.degree; ++i)
        r.coef[i] = (i <= a.degree ? a.coef[i] : 0.0) + sign * (i <= b.degree ? b.coef[i] : 0.0);
    return r;
}

qb_expr_poly poly_multiply(const qb_expr_poly& a, const qb_expr_poly& b) {
    if (a.degree < 0 || b.degree < 0 || a.degree + b.degree > QB_EXPR_MAX_POLY_DEGREE)
        return no_poly();
    qb_expr_poly r{};
    r.degree = a.degree + b.degree;
    for (int i = 0; i <= a.degree; ++i)
        for (int j = 0; j <= b.degree; ++j)
            r.coef[i + j] += a.coef[i] * b.coef[j];
    return r;
}

qb_expr_poly scale(const qb_expr_poly& a, double s) {
    if (a.degree < 0 || !std::isfinite(s))
        return no_poly();
    qb_expr_poly r = a;
    for (int i = 0; i <= r.degree; ++i)
        r.coef[i] *= s;
    return r;
}

qb_expr_poly poly_power(const qb_expr_poly& base, const qb_expr_poly& exponent) {
    if (base.degree < 0 || !poly_is_constant(exponent))
        return no_poly();
    double n = exponent.coef[0];
    if (poly_is_constant(base))
        return constant_poly(std::pow(base.coef[0], n));
    if (n < 0 || n != std::floor(n) || n * base.degree > QB_EXPR_MAX_POLY_DEGREE)
        return no_poly();
    qb_expr_poly r = constant_poly(1.0);
    for (int k = 0; k < static_cast<int>(n); ++k)
        r = poly_multiply(r, base);
    return r;
}

// The polynomial of each result, found by running the program over polynomials in place of
// numbers: an operation that leaves the polynomials (a function of the parameter, a division by
// the parameter, a degree past the limit) makes its value no polynomial.
void find_polynomials(qb_expr& e) {
    std::vector<qb_expr_poly> stack;
    std::vector<qb_expr_poly> vars(static_cast<size_t>(e.variable_count), no_poly());
    for (const instr& in : e.code) {
        if (in.op == OP_CONST) {
            stack.push_back(constant_poly(e.consts[static_cast<size_t>(in.arg)]));
        } else if (in.op == OP_PARAM) {
            qb_expr_poly p{};
            p.degree = 1;
            p.coef[1] = 1.0;
            stack.push_back(p);
        } else if (in.op == OP_VAR) {
            stack.push_back(vars[static_cast<size_t>(in.arg)]);
        } else if (in.op == OP_STORE) {
            vars[static_cast<size_t>(in.arg)] = stack.back();
            stack.pop_back();
        } else if (in.op == OP_NEG) {
            stack.back() = scale(stack.back(), -1.0);
        } else if (in.op == OP_FUNC) {
            qb_expr_poly& a = stack.back();
            if (poly_is_constant(a)) {
                double f[4];
                function_derivatives(in.arg, a.coef[0], f);
                a = constant_poly(f[0]);
            } else {
                a = no_poly();
            }
        } else {
            qb_expr_poly b = stack.back();
            stack.pop_back();
            qb_expr_poly& a = stack.back();
            switch (in.op) {
            case OP_ADD:
                a = add(a, b, 1.0);
                break;
            case OP_SUB:
                a = add(a, b, -1.0);
                break;
            case OP_MUL:
                a = poly_multiply(a, b);
                break;
            case OP_DIV:
                a = (poly_is_constant(b) && b.coef[0] != 0.0) ? scale(a, 1.0 / b.coef[0])
                                                              : no_poly();
                break;
            default:
                a = poly_power(a, b);
                break;
            }
        }
    }
    for (size_t i = 0; i < e.result_variable.size(); ++i) {
        qb_expr_poly p = vars[static_cast<size_t>(e.result_variable[i])];
        // Trailing zero coefficients (t - t) lower the degree.
        while (p.degree > 0 && p.coef[p.degree] == 0.0)
            --p.degree;
        e.polys[i] = p;
    }
}

// The deepest the evaluation stack gets.
size_t stack_depth(const std::vector<instr>& code) {
    size_t depth = 0, deepest = 0;
    for (const instr& in : code) {
        if (in.op == OP_CONST || in.op == OP_PARAM || in.op == OP_VAR)
            ++depth;
        else if (in.op == OP_STORE || (in.op >= OP_ADD && in.op <= OP_POW))
            --depth;
        if (depth > deepest)
            deepest = depth;
    }
    return deepest;
}

} // namespace

extern "C" QB_API int prepare_expression(const char16_t* const* texts, int32_t text_count,
                                         const char16_t* parameter, const char16_t* const* results,
                                         int32_t result_count, int32_t parser_version,
                                         qb_expr** handle, const qb_expr_poly** slots) {
    (void)parser_version;
    if (handle)
        *handle = nullptr;
    if (slots && result_count > 0)
        for (int32_t i = 0; i < result_count; ++i)
            slots[i] = nullptr;
    if (!handle || text_count < 0 || result_count < 0 || (text_count > 0 && !texts) ||
        (result_count > 0 && !results) || !parameter || !*parameter) {
        dbg_err_crash(k_routine, "Bad argument.");
        return EXPR_BAD_ARG;
    }
    auto* e = new qb_expr;
    std::u16string param = lower_name(parameter);
    for (int32_t i = 0; i < result_count; ++i) {
        std::u16string name = lower_name(results[i]);
        bool taken = name.empty() || name == param;
        for (const auto& other : e->result_names)
            taken = taken || other == name;
        if (taken) {
            dbg_err_crash(k_routine, "Bad result name %d.", static_cast<int>(i));
            delete e;
            return EXPR_BAD_ARG;
        }
        e->result_names.push_back(name);
    }
    parser p(*e, param);
    for (int32_t i = 0; i < text_count; ++i) {
        if (int status = p.text(texts[i], i)) {
            delete e;
            return status;
        }
    }
    for (int32_t i = 0; i < result_count; ++i) {
        int32_t slot = p.variable_of(e->result_names[static_cast<size_t>(i)]);
        if (slot < 0) {
            dbg_err_crash(k_routine, "Result %ws is not defined.", results[i]);
            delete e;
            return EXPR_NO_RESULT;
        }
        e->result_variable.push_back(slot);
    }
    e->variable_count = p.variable_count();
    e->polys.assign(static_cast<size_t>(result_count), no_poly());
    find_polynomials(*e);
    e->stack.resize(stack_depth(e->code) + 1);
    e->variables.resize(static_cast<size_t>(e->variable_count));
    *handle = e;
    if (slots)
        for (int32_t i = 0; i < result_count; ++i)
            slots[i] = e->polys[static_cast<size_t>(i)].degree >= 0
                           ? &e->polys[static_cast<size_t>(i)]
                           : nullptr;
    return EXPR_OK;
}

extern "C" QB_API void close_expression(qb_expr* handle) {
    delete handle;
}
