// Unit records, their builders and the library-wide default units.
#include <units/units.h>

#include <kernel/status.h>
#include <qb/report.h>
#include <qb/text.h>

#include <cstring>

namespace {

struct rec_row {
    int32_t type;
    const char16_t* name;
    double factor;
};

// Metric lengths are exact through 25.4 mm to the inch; the micrometer is computed as 1/25400,
// which is one bit away from 0.001/25.4.
constexpr rec_row length_rows[] = {
    {UNIT_INCH, u"INCH", 1.0},     {UNIT_FOOT, u"FOOT", 12.0},
    {UNIT_MM, u"MM", 1.0 / 25.4},  {UNIT_CM, u"CM", 10.0 / 25.4},
    {UNIT_M, u"M", 1000.0 / 25.4}, {UNIT_MICROMETER, u"MICROMETER", 1.0 / 25400.0},
};

// The record's metric masses use 0.45359 kg to the pound, not the exact 0.45359237: stored
// models carry these factors, so they stay as they are.
constexpr rec_row mass_rows[] = {
    {UNIT_OUNCE, u"OUNCE", 0.0625},
    {UNIT_POUND, u"POUND", 1.0},
    {UNIT_TON, u"TON", 2000.0},
    {UNIT_GRAM, u"GRAM", 0.001 / 0.45359},
    {UNIT_KILOGRAM, u"KILOGRAM", 1.0 / 0.45359},
    {UNIT_TONNE, u"TONNE", 1000.0 / 0.45359},
};

constexpr rec_row time_rows[] = {
    {UNIT_WEEKS, u"WEEKS", 168.0},      {UNIT_DAYS, u"DAYS", 24.0},
    {UNIT_HOURS, u"HOURS", 1.0},        {UNIT_MINS, u"MINS", 1.0 / 60.0},
    {UNIT_SECS, u"SECS", 1.0 / 3600.0},
};

template <size_t N>
const rec_row* find_row(const rec_row (&rows)[N], int32_t type) {
    for (const rec_row& row : rows)
        if (row.type == type)
            return &row;
    return nullptr;
}

// Copies at most UM_NAME_MAX units of `name` (null: empty) into a record's name.
void put_name(char16_t* target, const char16_t* name) {
    int32_t n = 0;
    if (name != nullptr)
        for (; n < UM_NAME_MAX && name[n] != 0; ++n)
            target[n] = name[n];
    target[n] = 0;
}

template <size_t N>
int build_from(unit_rec* rec, int32_t type, const rec_row (&rows)[N]) {
    rec->type = type;
    if (type == UNIT_TYPE_USER)
        return K_OK;
    const rec_row* row = find_row(rows, type);
    if (row == nullptr)
        return K_INVALID_INPUT;
    rec->factor = row->factor;
    put_name(rec->name, row->name);
    return K_OK;
}

template <size_t N>
int32_t type_of_name(const char16_t* name, const rec_row (&rows)[N]) {
    char narrow[4 * UM_NAME_MAX + 8];
    if (name == nullptr || wslen(name) > UM_NAME_MAX)
        return UNIT_TYPE_USER;
    wstostr(name, narrow, sizeof narrow);
    for (const rec_row& row : rows) {
        char row_name[UM_NAME_MAX + 1];
        wstostr(row.name, row_name, sizeof row_name);
        if (std::strcmp(narrow, row_name) == 0)
            return row.type;
    }
    return UNIT_TYPE_USER;
}

int32_t default_length = UNIT_INCH;
int32_t default_mass = UNIT_POUND;
int32_t units_file_mode = 0;

} // namespace

extern "C" {

int build_unit_rec(unit_rec* rec, int32_t type) {
    if (rec == nullptr) {
        dbg_err_crash("build_unit_rec", "NULL unit record");
        return K_INVALID_INPUT;
    }
    rec->kind = UNIT_KIND_LENGTH;
    int status = build_from(rec, type, length_rows);
    if (status != K_OK && get_run_mode() != 0)
        err_crash("build_unit_rec", "Invalid unit type.");
    return status;
}

int build_mass_units(unit_rec* rec, int32_t type) {
    if (rec == nullptr) {
        dbg_err_crash("build_mass_units", "NULL unit record");
        return K_INVALID_INPUT;
    }
    int status = build_from(rec, type, mass_rows);
    if (status != K_OK)
        dbg_err_crash("build_mass_units", "Unknown unit type %d", type);
    return status;
}

int build_time_unit_rec(unit_rec* rec, int32_t type) {
    if (rec == nullptr) {
        dbg_err_crash("build_unit_rec", "NULL unit record");
        return K_INVALID_INPUT;
    }
    int status = build_from(rec, type, time_rows);
    if (status != K_OK && get_run_mode() != 0)
        err_crash("build_unit_rec", "Invalid unit type.");
    return status;
}

int set_unit_rec_info_(unit_rec* rec, int32_t type, double factor, const char16_t* name,
                       int32_t kind) {
    if (rec == nullptr)
        return 0;
    if (type == UNIT_TYPE_USER) {
        rec->type = UNIT_TYPE_USER;
        rec->factor = factor;
        put_name(rec->name, name);
        return 1;
    }
    switch (kind) {
    case UNIT_KIND_LENGTH:
        build_unit_rec(rec, type);
        return 1;
    case UNIT_KIND_MASS:
        build_mass_units(rec, type);
        return 1;
    case UNIT_KIND_TIME:
        build_time_unit_rec(rec, type);
        return 1;
    default:
        if (get_run_mode() != 0)
            err_crash("set_unit_rec_info_", "Invalid r_unit_type.");
        return 0;
    }
}

void reset_unit_rec(unit_rec* rec) {
    if (rec == nullptr)
        return;
    rec->type = UNIT_TYPE_NONE;
    rec->factor = 1.0;
    rec->name[0] = 0;
    rec->kind = UNIT_KIND_LENGTH;
}

void copy_unit_rec(const unit_rec* from, unit_rec* to) {
    if (to == nullptr)
        return;
    if (from == nullptr)
        reset_unit_rec(to);
    else if (from != to)
        *to = *from;
}

int set_unit_rec_values(unit_rec* rec, int32_t type, double factor, const char16_t* name) {
    if (rec == nullptr)
        return 0;
    rec->type = type;
    rec->factor = factor;
    put_name(rec->name, name);
    return 1;
}

int get_unit_rec_values(const unit_rec* rec, int32_t* type, double* factor, char16_t* name) {
    return get_unit_rec_fields(rec, type, factor, name, nullptr);
}

int get_unit_rec_fields(const unit_rec* rec, int32_t* type, double* factor, char16_t* name,
                        int32_t* kind) {
    if (rec == nullptr)
        return 0;
    if (type != nullptr)
        *type = rec->type;
    if (factor != nullptr)
        *factor = rec->factor;
    if (name != nullptr)
        wscpy(name, rec->name);
    if (kind != nullptr)
        *kind = rec->kind;
    return 1;
}

int32_t unit_name_to_type(const char16_t* name) {
    return type_of_name(name, length_rows);
}
int32_t mass_unit_name_to_type(const char16_t* name) {
    return type_of_name(name, mass_rows);
}
int32_t time_unit_name_to_type(const char16_t* name) {
    return type_of_name(name, time_rows);
}

int set_user_unit_length(int32_t type) {
    default_length = type;
    return 1;
}

int set_user_unit_mass(int32_t type) {
    default_mass = type;
    return 1;
}

int32_t get_user_unit_length(void) {
    return default_length;
}
int32_t get_user_unit_mass(void) {
    return default_mass;
}

int kkSetUnitsFileMode(int32_t mode) {
    units_file_mode = mode;
    return K_OK;
}

int32_t um_get_units_file_mode(void) {
    return units_file_mode;
}

} // extern "C"
