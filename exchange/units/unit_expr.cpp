// Unit expressions ("N/m^2", "1e3 Pa", "lbm/(in sec^2)") and the conversion factors of units.
//
// An expression is read in four steps: tokens, correction (implicit "*", a leading "/" divides
// 1, a leading "-" becomes the factor -1, exponents become integers), postfix order, and
// execution on a stack of unit values. A unit value carries a power vector over the six basic
// quantities, the unit that carries each power, and a scale relative to the product of those
// units. Standard factors map a unit to the basic-set unit of its quantity (inch, lbm, cvt,
// sec, F, rad).
#include <units/unit_db.h>

#include <kernel/status.h>
#include <qb/format.h>
#include <qb/msg.h>
#include <qb/report.h>
#include <qb/text.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum token_type {
    T_NAME = 0,
    T_UMINUS = 1,
    T_MUL = 2,
    T_DIV = 3,
    T_POW = 4,
    T_NUMBER = 5,
    T_INTEGER = 6,
    T_LPAR = 7,
    T_RPAR = 8,
    T_END = 9,
    T_START = -1 // the "previous token" before the first one
};

constexpr int32_t token_text_max = 33;
constexpr size_t tokens_max = 260;
constexpr size_t stack_max = 81;
// Derived units name other derived units; a chain deeper than this is a cycle.
constexpr int32_t nesting_max = 16;
// Below this an offset is taken as zero and a scale as not positive.
constexpr double coeff_eps = 1e-9;

struct token {
    int32_t type;
    char16_t text[token_text_max + 1];
    double number;
    int32_t integer;
};

// Message texts for the user (keys of the message catalogue, which are their own texts).
constexpr const char* msg_invalid_token = "Invalid character or token in unit expression: %0s";
constexpr const char* msg_bad_number = "Cannot read a number in unit expression: %0s";
constexpr const char* msg_parentheses = "Unbalanced parentheses in unit expression";
constexpr const char* msg_eval_failed = "Cannot evaluate unit expression";
constexpr const char* msg_unknown_unit = "Unknown unit name: %0s";
constexpr const char* msg_no_quantity = "Unit expression matches no quantity type";

void put_message(char16_t* message, const char* key, const char16_t* text = nullptr) {
    if (message == nullptr)
        return;
    char narrow[4 * (UM_EXPR_MAX + 1)];
    wstostr(text, narrow, sizeof narrow);
    smsg_put_buffer(message, UM_MESSAGE_MAX, key, narrow);
}

bool is_letter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool is_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool is_space(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}
bool is_name_char(char16_t c) {
    return is_letter(c) || is_digit(c) || c == u'_' || c == u'-';
}

token make_token(int32_t type, const char16_t* text) {
    token t{};
    t.type = type;
    int32_t n = 0;
    for (; text != nullptr && text[n] != 0 && n < token_text_max; ++n)
        t.text[n] = text[n];
    t.text[n] = 0;
    return t;
}

int tokenize(const char16_t* expression, std::vector<token>& tokens, char16_t* message) {
    enum { NONE, NUMBER, NAME } state = NONE;
    std::u16string current;
    bool seen_dot = false, seen_e = false;
    bool failed = false;
    auto flush = [&](int32_t type) {
        if (current.size() > static_cast<size_t>(token_text_max) ||
            tokens.size() + 1 >= tokens_max) {
            put_message(message, msg_invalid_token, current.c_str());
            failed = true;
        } else {
            tokens.push_back(make_token(type, current.c_str()));
        }
        current.clear();
        state = NONE;
    };
    if (expression == nullptr)
        return K_NONE_FOUND;
    for (int32_t i = 0; expression[i] != 0 && !failed; ++i) {
        char16_t c = expression[i];
        if (state == NUMBER) {
            bool after_e = !current.empty() && (current.back() == u'e' || current.back() == u'E');
            bool fits = is_digit(c) || (c == u'.' && !seen_dot && !seen_e) ||
                        ((c == u'e' || c == u'E') && !seen_e) ||
                        ((c == u'+' || c == u'-') && after_e);
            if (fits) {
                seen_dot |= c == u'.';
                seen_e |= c == u'e' || c == u'E';
                current += c;
                continue;
            }
            flush(T_NUMBER);
            if (failed)
                break;
        }
        if (is_space(c)) {
            if (state == NAME)
                flush(T_NAME);
            continue;
        }
        const char16_t* ops = u"*/^()";
        const int32_t op_types[] = {T_MUL, T_DIV, T_POW, T_LPAR, T_RPAR};
        bool op = false;
        for (int k = 0; k < 5; ++k)
            if (c == ops[k]) {
                if (state == NAME)
                    flush(T_NAME);
                char16_t text[2] = {c, 0};
                if (!failed) {
                    current = text;
                    flush(op_types[k]);
                }
                op = true;
                break;
            }
        if (op)
            continue;
        if (state == NAME) {
            if (is_name_char(c)) {
                current += c;
                continue;
            }
        } else if (is_digit(c) || c == u'.' || c == u'-' || c == u'+') {
            state = NUMBER;
            seen_dot = c == u'.';
            seen_e = false;
            current = c;
            continue;
        } else if (is_letter(c) || c == u'_') {
            state = NAME;
            current = c;
            continue;
        }
        put_message(message, msg_invalid_token, expression + i);
        return K_NONE_FOUND;
    }
    if (!failed && state != NONE)
        flush(state == NUMBER ? T_NUMBER : T_NAME);
    if (failed)
        return K_NONE_FOUND;
    if (tokens.empty()) {
        put_message(message, msg_eval_failed);
        return K_NONE_FOUND;
    }
    for (token& t : tokens)
        if (t.type == T_NUMBER && t.text[0] == u'-' && t.text[1] == 0)
            t.type = T_UMINUS;
    tokens.push_back(make_token(T_END, u""));
    return K_OK;
}

bool one_of(int32_t type, std::initializer_list<int32_t> types) {
    for (int32_t t : types)
        if (t == type)
            return true;
    return false;
}

bool read_number(token& t) {
    char narrow[4 * (token_text_max + 1)];
    char rest[2];
    wstostr(t.text, narrow, sizeof narrow);
    if (t.type == T_NUMBER)
        return tal_sscanf(narrow, "%lf%1s", &t.number, rest) == 1;
    return tal_sscanf(narrow, "%d%1s", &t.integer, rest) == 1;
}

int correct(const std::vector<token>& in, std::vector<token>& out, char16_t* message) {
    int32_t prev = T_START;
    auto put = [&](const token& t) {
        out.push_back(t);
        prev = t.type;
    };
    auto fail = [&](const token& t) {
        put_message(message, msg_invalid_token, t.text);
        return K_NONE_FOUND;
    };
    for (const token& t : in) {
        switch (t.type) {
        case T_NAME:
        case T_LPAR:
            if (one_of(prev, {T_UMINUS, T_POW}))
                return fail(t);
            if (one_of(prev, {T_NAME, T_NUMBER, T_INTEGER, T_RPAR}))
                put(make_token(T_MUL, u"*"));
            put(t);
            break;
        case T_UMINUS:
            if (prev != T_START)
                return fail(t);
            put(make_token(T_NUMBER, u"-1"));
            break;
        case T_MUL:
            if (one_of(prev, {T_START, T_UMINUS, T_MUL, T_DIV, T_POW, T_LPAR}))
                return fail(t);
            put(t);
            break;
        case T_DIV:
            if (one_of(prev, {T_UMINUS, T_MUL, T_DIV, T_POW, T_LPAR}))
                return fail(t);
            if (prev == T_START)
                put(make_token(T_NUMBER, u"1"));
            put(t);
            break;
        case T_POW:
            if (!one_of(prev, {T_NAME, T_RPAR}))
                return fail(t);
            put(t);
            break;
        case T_NUMBER:
            if (prev == T_POW) {
                token integer = t;
                integer.type = T_INTEGER;
                put(integer);
            } else if (prev == T_START) {
                put(t);
            } else {
                return fail(t);
            }
            break;
        case T_RPAR:
            if (one_of(prev, {T_START, T_UMINUS, T_MUL, T_DIV, T_POW, T_NUMBER, T_LPAR}))
                return fail(t);
            put(t);
            break;
        default:
            put(t);
            break;
        }
    }
    for (token& t : out)
        if ((t.type == T_NUMBER || t.type == T_INTEGER) && !read_number(t)) {
            put_message(message, t.type == T_NUMBER ? msg_bad_number : msg_invalid_token, t.text);
            return K_NONE_FOUND;
        }
    return K_OK;
}

int precedence(int32_t type) {
    return type == T_UMINUS ? 0 : type == T_POW ? 1 : 2;
}

int to_postfix(const std::vector<token>& in, size_t& i, bool nested, std::vector<token>& out,
               char16_t* message) {
    std::vector<token> stack;
    auto unbalanced = [&] {
        put_message(message, msg_parentheses);
        return K_NONE_FOUND;
    };
    while (i < in.size()) {
        const token& t = in[i++];
        switch (t.type) {
        case T_NAME:
        case T_NUMBER:
        case T_INTEGER:
            out.push_back(t);
            break;
        case T_UMINUS:
        case T_MUL:
        case T_DIV:
        case T_POW:
            while (!stack.empty() && precedence(stack.back().type) <= precedence(t.type)) {
                out.push_back(stack.back());
                stack.pop_back();
            }
            stack.push_back(t);
            break;
        case T_LPAR:
            if (to_postfix(in, i, true, out, message) != K_OK)
                return K_NONE_FOUND;
            break;
        case T_RPAR:
        case T_END:
            if ((t.type == T_RPAR) != nested)
                return unbalanced();
            while (!stack.empty()) {
                out.push_back(stack.back());
                stack.pop_back();
            }
            if (t.type == T_END)
                out.push_back(t);
            return K_OK;
        default:
            put_message(message, msg_eval_failed);
            return K_NONE_FOUND;
        }
    }
    return unbalanced();
}

void clear_value(um_cue_value& value) {
    value = um_cue_value{};
    value.quantity = -1;
    value.key = -1;
    for (int32_t& id : value.unit_ids)
        id = -1;
    value.scale = 1.0;
}

void find_quantity(um_cue_value& value) {
    value.quantity = um_get_quantity_type_from_power(value.powers);
}

int eval(unit_info* model, const char16_t* expression, um_cue_value* value, char16_t* message,
         int32_t depth);

// Pushes the value of a unit name: a basic unit as itself, a derived unit as the value of its
// expression.
int put_unit(unit_info* model, const char16_t* name, um_cue_value& value, char16_t* message,
             int32_t depth) {
    clear_value(value);
    if (Unit_def* unit = um_find_basic_unit(model, name)) {
        if (um_quantity_powers(unit->quantity, value.powers) != K_OK) {
            dbg_err_crash("um_cue_put_unit", "Unknown quantity type");
            return K_NONE_FOUND;
        }
        value.quantity = unit->quantity;
        wscpy(value.unit_names[unit->quantity], unit->name);
        value.unit_ids[unit->quantity] = unit->id;
        return K_OK;
    }
    Derived_unit_def* derived = um_find_derived_unit_in(um_std_db(), name);
    if (derived == nullptr)
        derived = um_find_derived_unit_in(um_file_db(), name);
    if (derived == nullptr)
        derived = um_find_derived_unit_in(model, name);
    if (derived == nullptr) {
        put_message(message, msg_unknown_unit, name);
        return K_NONE_FOUND;
    }
    if (depth >= nesting_max) {
        put_message(message, msg_eval_failed);
        return K_NONE_FOUND;
    }
    return eval(model, derived->expression, &value, message, depth + 1);
}

int combine(unit_info* model, um_cue_value& left, const um_cue_value& right, bool divide) {
    left.scale = divide ? left.scale / right.scale : left.scale * right.scale;
    for (int q = 0; q < UM_BASIC_COUNT; ++q) {
        int32_t d = divide ? -right.powers[q] : right.powers[q];
        if (d == 0)
            continue;
        if (left.powers[q] == 0) {
            wscpy(left.unit_names[q], right.unit_names[q]);
            left.unit_ids[q] = right.unit_ids[q];
            left.powers[q] = d;
            continue;
        }
        if (left.unit_ids[q] != right.unit_ids[q]) {
            um_pair c;
            if (um_get_conv_coeff(model, q, right.unit_ids[q], left.unit_ids[q], &c) != K_OK) {
                dbg_err_crash("um_cue_multiply", "Cannot calculate conversion coefficient");
                return K_NONE_FOUND;
            }
            left.scale *= std::pow(c.scale, d);
        }
        left.powers[q] += d;
    }
    find_quantity(left);
    return K_OK;
}

int execute(unit_info* model, const std::vector<token>& postfix, um_cue_value* result,
            char16_t* message, int32_t depth) {
    std::vector<um_cue_value> stack;
    bool has_exponent = false;
    int32_t exponent = 0;
    auto failed = [&] {
        put_message(message, msg_eval_failed);
        return K_NONE_FOUND;
    };
    for (const token& t : postfix) {
        switch (t.type) {
        case T_NAME: {
            if (stack.size() >= stack_max)
                return failed();
            um_cue_value value;
            if (put_unit(model, t.text, value, message, depth) != K_OK)
                return K_NONE_FOUND;
            stack.push_back(value);
            break;
        }
        case T_NUMBER: {
            if (stack.size() >= stack_max)
                return failed();
            um_cue_value value;
            clear_value(value);
            value.quantity = UM_Q_DIMENSIONLESS;
            value.scale = t.number;
            stack.push_back(value);
            break;
        }
        case T_INTEGER:
            has_exponent = true;
            exponent = t.integer;
            break;
        case T_POW: {
            if (stack.empty() || !has_exponent)
                return failed();
            um_cue_value& top = stack.back();
            for (int32_t& p : top.powers)
                p *= exponent;
            top.scale = std::pow(top.scale, exponent);
            find_quantity(top);
            has_exponent = false;
            break;
        }
        case T_MUL:
        case T_DIV: {
            if (stack.size() < 2)
                return failed();
            um_cue_value right = stack.back();
            stack.pop_back();
            if (combine(model, stack.back(), right, t.type == T_DIV) != K_OK)
                return failed();
            break;
        }
        case T_END: {
            if (stack.size() != 1 || has_exponent)
                return failed();
            um_cue_value& top = stack.back();
            if (top.quantity < 0) {
                put_message(message, msg_no_quantity);
                return K_NONE_FOUND;
            }
            top.key = um_quantity_key(top.quantity);
            *result = top;
            return K_OK;
        }
        default:
            dbg_err_crash("um_cue_executer", "Invalid token type");
            return failed();
        }
    }
    return failed();
}

int eval(unit_info* model, const char16_t* expression, um_cue_value* value, char16_t* message,
         int32_t depth) {
    std::vector<token> tokens, corrected, postfix;
    if (tokenize(expression, tokens, message) != K_OK ||
        correct(tokens, corrected, message) != K_OK)
        return K_NONE_FOUND;
    if (corrected.size() > tokens_max) {
        put_message(message, msg_eval_failed);
        return K_NONE_FOUND;
    }
    size_t i = 0;
    if (to_postfix(corrected, i, false, postfix, message) != K_OK)
        return K_NONE_FOUND;
    return execute(model, postfix, value, message, depth);
}

// The database that holds the objects of an id's layer.
unit_info* db_of(unit_info* model, int32_t id) {
    return id >= UM_MODEL_ID_BASE ? model : id >= UM_FILE_ID_BASE ? um_file_db() : um_std_db();
}

int basic_std_factor(unit_info* model, Unit_def* unit, um_pair* factor, int32_t depth) {
    if (unit->std_factor.scale != -1.0) {
        *factor = unit->std_factor;
        return K_OK;
    }
    if (unit->ref_id == -1 && umdb_set_ref_unit_id(model, db_of(model, unit->id), unit) != K_OK)
        return K_NONE_FOUND;
    um_pair own = {unit->scale, unit->offset};
    um_pair result;
    if (unit->ref_id == unit->id) {
        result = own;
    } else {
        Unit_def* ref = umdb_get_basic_unit(model, unit->ref_id);
        um_pair ref_factor;
        if (ref == nullptr || depth >= nesting_max ||
            basic_std_factor(model, ref, &ref_factor, depth + 1) != K_OK ||
            um_calc_coeff_trf(&own, &ref_factor, unit->quantity, &result) != K_OK)
            return K_NONE_FOUND;
    }
    unit->std_factor = result;
    *factor = result;
    return K_OK;
}

int derived_std_factor(unit_info* model, Derived_unit_def* unit, um_pair* factor) {
    if (unit->std_factor.scale != -1.0) {
        *factor = unit->std_factor;
        return K_OK;
    }
    um_cue_value value;
    um_pair result;
    if (um_eval_unit_expr(model, unit->expression, &value, nullptr) != K_OK ||
        um_get_unit_res_factor(model, &value, &result) != K_OK)
        return K_NONE_FOUND;
    if (!um_check_coeff(&result, unit->quantity)) {
        dbg_err_crash("um_get_unit_std_factor", "Zero or negative coefficient");
        return K_NONE_FOUND;
    }
    unit->std_factor = result;
    *factor = result;
    return K_OK;
}

} // namespace

extern "C" {

int um_eval_unit_expr(unit_info* model, const char16_t* expression, um_cue_value* value,
                      char16_t* message) {
    if (message != nullptr)
        message[0] = 0;
    if (value == nullptr)
        return K_INVALID_INPUT;
    return eval(model, expression, value, message, 0);
}

int um_expr_uses_name(const char16_t* name, const char16_t* expression) {
    std::vector<token> tokens;
    if (name == nullptr || tokenize(expression, tokens, nullptr) != K_OK)
        return 0;
    for (const token& t : tokens)
        if (t.type == T_NAME && wscmp(t.text, name) == 0)
            return 1;
    return 0;
}

void um_convert_power(const int32_t powers[UM_BASIC_COUNT], int32_t system_type,
                      int32_t result[UM_BASIC_COUNT]) {
    for (int q = 0; q < UM_BASIC_COUNT; ++q)
        result[q] = powers[q];
    if (system_type == UM_SYS_MLT) {
        int32_t f = powers[UM_FORCE];
        result[UM_LENGTH] += f;
        result[UM_MASS] += f;
        result[UM_FORCE] = 0;
        result[UM_TIME] -= 2 * f;
    } else if (system_type == UM_SYS_FLT) {
        int32_t m = powers[UM_MASS];
        result[UM_LENGTH] -= m;
        result[UM_MASS] = 0;
        result[UM_FORCE] += m;
        result[UM_TIME] += 2 * m;
    } else {
        dbg_err_crash("um_convert_power", "Unknown unit system type");
    }
}

int32_t um_get_quantity_type_from_power(const int32_t powers[UM_BASIC_COUNT]) {
    if (powers == nullptr)
        return -1;
    for (int32_t code = 0; code < UM_QUANTITY_COUNT; ++code) {
        int32_t table[UM_BASIC_COUNT], mlt[UM_BASIC_COUNT], flt[UM_BASIC_COUNT];
        um_quantity_powers(code, table);
        um_convert_power(table, UM_SYS_MLT, mlt);
        um_convert_power(table, UM_SYS_FLT, flt);
        if (std::memcmp(powers, table, sizeof table) == 0 ||
            std::memcmp(powers, mlt, sizeof mlt) == 0 || std::memcmp(powers, flt, sizeof flt) == 0)
            return code;
    }
    return -1;
}

int um_check_coeff(const um_pair* pair, int32_t quantity) {
    if (pair == nullptr)
        return 0;
    if (quantity != -1 && pair->scale < coeff_eps)
        return 0;
    if (quantity == UM_TEMPERATURE || quantity == -1)
        return 1;
    return std::fabs(pair->offset) > coeff_eps ? 0 : 1;
}

int um_calc_coeff_trf(const um_pair* a, const um_pair* b, int32_t quantity, um_pair* result) {
    if (result == nullptr || !um_check_coeff(a, quantity) || !um_check_coeff(b, quantity)) {
        dbg_err_crash("um_calc_coeff_trf", "Zero or negative coefficient");
        return K_NONE_FOUND;
    }
    double offset = a->offset * b->scale + b->offset;
    *result = {a->scale * b->scale, std::fabs(offset) < coeff_eps ? 0.0 : offset};
    return K_OK;
}

int um_calc_conv_coeff(const um_pair* a, const um_pair* b, int32_t quantity, um_pair* result) {
    if (result == nullptr || !um_check_coeff(a, quantity) || !um_check_coeff(b, quantity)) {
        dbg_err_crash("um_calc_conv_coeff", "Zero or negative coefficient");
        return K_NONE_FOUND;
    }
    *result = {a->scale / b->scale, (a->offset - b->offset) / b->scale};
    return K_OK;
}

int um_get_unit_std_factor(unit_info* model, int32_t id, um_pair* factor) {
    if (factor == nullptr || id < 0 || (id >= UM_MODEL_ID_BASE && model == nullptr))
        return K_INVALID_INPUT;
    um_object* object = umdb_key_get(model, id);
    if (object == nullptr || object->kind == UM_OBJ_SYSTEM)
        return K_INVALID_INPUT;
    if (object->kind == UM_OBJ_UNIT)
        return basic_std_factor(model, reinterpret_cast<Unit_def*>(object), factor, 0);
    return derived_std_factor(model, reinterpret_cast<Derived_unit_def*>(object), factor);
}

int um_get_unit_std_factor_by_name(unit_info* model, const char16_t* name, um_pair* factor) {
    Unit_def* unit = um_find_basic_unit(model, name);
    if (unit == nullptr || factor == nullptr)
        return K_INVALID_INPUT;
    return basic_std_factor(model, unit, factor, 0);
}

int um_get_conv_coeff(unit_info* model, int32_t quantity, int32_t from_id, int32_t to_id,
                      um_pair* coeff) {
    um_pair from, to;
    if (um_get_unit_std_factor(model, from_id, &from) != K_OK ||
        um_get_unit_std_factor(model, to_id, &to) != K_OK)
        return K_INVALID_INPUT;
    return um_calc_conv_coeff(&from, &to, quantity, coeff);
}

int um_get_unit_res_factor(unit_info* model, const um_cue_value* value, um_pair* factor) {
    if (value == nullptr || factor == nullptr)
        return K_INVALID_INPUT;
    um_pair own = {value->scale, value->offset};
    if (value->quantity == UM_TEMPERATURE) {
        um_pair unit;
        if (um_get_unit_std_factor_by_name(model, value->unit_names[UM_TEMPERATURE], &unit) != K_OK)
            return K_NONE_FOUND;
        return um_calc_coeff_trf(&own, &unit, UM_TEMPERATURE, factor);
    }
    for (int q = 0; q < UM_BASIC_COUNT; ++q) {
        if (value->powers[q] == 0)
            continue;
        um_pair unit;
        if (um_get_unit_std_factor_by_name(model, value->unit_names[q], &unit) != K_OK)
            return K_NONE_FOUND;
        if (!um_check_coeff(&unit, q)) {
            dbg_err_crash("um_get_unit_res_factor", "Zero or negative coefficient");
            return K_NONE_FOUND;
        }
        own.scale *= std::pow(unit.scale, value->powers[q]);
    }
    *factor = own;
    return K_OK;
}

int um_get_sys_quantity_factor(unit_info* model, Sys_unit_def* system, int32_t quantity,
                               um_pair* factor) {
    if (factor == nullptr || quantity < 0 || quantity >= UM_QUANTITY_COUNT)
        return K_INVALID_INPUT;
    if (system == nullptr && model != nullptr)
        system = umdb_get_unit_sys(model, -1);
    if (system == nullptr)
        return K_NOT_FOUND;
    if (system->factor_cache != nullptr && system->factor_cache[quantity].scale != -1.0) {
        *factor = system->factor_cache[quantity];
        return K_OK;
    }
    um_pair result = {1.0, 0.0};
    if (quantity == UM_TEMPERATURE) {
        if (system->unit_names[UM_TEMPERATURE][0] == 0)
            return K_INVALID_INPUT;
        if (um_get_unit_std_factor_by_name(model, system->unit_names[UM_TEMPERATURE], &result) !=
            K_OK)
            return K_NONE_FOUND;
    } else {
        int32_t powers[UM_BASIC_COUNT], rewritten[UM_BASIC_COUNT];
        um_quantity_powers(quantity, powers);
        if (system->type == UM_SYS_MLT && system->unit_names[UM_FORCE][0] == 0)
            um_convert_power(powers, UM_SYS_MLT, rewritten);
        else if (system->type == UM_SYS_FLT && system->unit_names[UM_MASS][0] == 0)
            um_convert_power(powers, UM_SYS_FLT, rewritten);
        else
            std::memcpy(rewritten, powers, sizeof powers);
        for (int q = 0; q < UM_BASIC_COUNT; ++q) {
            if (rewritten[q] == 0)
                continue;
            if (system->unit_names[q][0] == 0)
                return K_INVALID_INPUT;
            um_pair unit;
            if (um_get_unit_std_factor_by_name(model, system->unit_names[q], &unit) != K_OK)
                return K_NONE_FOUND;
            result.scale *= std::pow(unit.scale, rewritten[q]);
        }
    }
    if (system->factor_cache != nullptr)
        system->factor_cache[quantity] = result;
    *factor = result;
    return K_OK;
}

int um_expr_names(const char16_t* expression, int (*visit)(const char16_t* name, void* data),
                  void* data) {
    std::vector<token> tokens;
    if (visit == nullptr || tokenize(expression, tokens, nullptr) != K_OK)
        return K_NONE_FOUND;
    for (const token& t : tokens)
        if (t.type == T_NAME)
            if (int status = visit(t.text, data); status != K_OK)
                return status;
    return K_OK;
}

int um_quantity_unit_text(int with_one, int32_t quantity,
                          const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1],
                          char16_t* display_name, char16_t* text) {
    if (display_name != nullptr) {
        display_name[0] = 0;
        const int32_t key = um_quantity_key(quantity);
        if (key >= 0)
            msgID_sput_buffer(display_name, UM_TEXT_MAX + 1, key);
    }
    if (text == nullptr)
        return K_OK;
    text[0] = 0;
    int32_t powers[UM_BASIC_COUNT];
    if (unit_names == nullptr || quantity == UM_Q_DIMENSIONLESS ||
        um_quantity_powers(quantity, powers) != K_OK)
        return K_OK;
    int32_t used[UM_BASIC_COUNT];
    const bool has_mass = unit_names[UM_MASS][0] != 0;
    const bool has_force = unit_names[UM_FORCE][0] != 0;
    if (has_mass && !has_force)
        um_convert_power(powers, UM_SYS_MLT, used);
    else if (!has_mass)
        um_convert_power(powers, UM_SYS_FLT, used);
    else
        std::memcpy(used, powers, sizeof used);
    std::u16string numerator, denominator;
    int32_t negatives = 0;
    for (int q = 0; q < UM_BASIC_COUNT; ++q) {
        const int32_t power = used[q] < 0 ? -used[q] : used[q];
        if (power == 0)
            continue;
        std::u16string part = unit_names[q];
        if (power == 1) {
            part += u" ";
        } else {
            part += u"^";
            part += static_cast<char16_t>(u'0' + (power > 9 ? 9 : power));
            part += u" ";
        }
        if (used[q] > 0) {
            numerator += part;
        } else {
            denominator += part;
            ++negatives;
        }
    }
    if (!denominator.empty())
        denominator.pop_back();
    if (with_one && numerator.empty())
        numerator = u"1 ";
    std::u16string result = numerator;
    if (negatives == 1)
        result += u"/ " + denominator;
    else if (negatives > 1)
        result += u"/ (" + denominator + u")";
    if (!with_one && !result.empty() && result.back() == u' ')
        result.pop_back();
    if (result.size() > UM_TEXT_MAX)
        result.resize(UM_TEXT_MAX);
    wscpy(text, result.c_str());
    return K_OK;
}

} // extern "C"
