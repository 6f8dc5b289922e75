// The fixed unit tables: quantity types with their power vectors, quantity families, the unit
// names of unit files with their type codes and record names, and the coherent combinations.
#include <units/units.h>

#include <kernel/status.h>
#include <qb/text.h>

#include <cstring>
#include <iterator>

namespace {

// Message keys of the quantities' display texts: one block of the message catalogue, one key
// per quantity code.
constexpr int32_t quantity_key_base = 3211500;

struct quantity_row {
    const char* name;
    int8_t powers[UM_BASIC_COUNT]; // length, mass, force, time, temperature, angle
};

// Indexed by quantity code.
constexpr quantity_row quantities[UM_QUANTITY_COUNT] = {
    {"length", {1, 0, 0, 0, 0, 0}},
    {"mass", {0, 1, 0, 0, 0, 0}},
    {"force", {0, 0, 1, 0, 0, 0}},
    {"time", {0, 0, 0, 1, 0, 0}},
    {"temperature", {0, 0, 0, 0, 1, 0}},
    {"angle", {0, 0, 0, 0, 0, 1}},
    {"area", {2, 0, 0, 0, 0, 0}},
    {"volume", {3, 0, 0, 0, 0, 0}},
    {"velocity", {1, 0, 0, -1, 0, 0}},
    {"acceleration", {1, 0, 0, -2, 0, 0}},
    {"rot_velocity", {0, 0, 0, -1, 0, 1}},
    {"rot_acceleration", {0, 0, 0, -2, 0, 1}},
    {"frequency", {0, 0, 0, -1, 0, 0}},
    {"density", {-3, 1, 0, 0, 0, 0}},
    {"moment", {1, 0, 1, 0, 0, 0}},
    {"force_along_curve", {-1, 0, 1, 0, 0, 0}},
    {"moment_along_curve", {0, 0, 1, 0, 0, 0}},
    {"force_over_surface", {-2, 0, 1, 0, 0, 0}},
    {"pressure", {-2, 0, 1, 0, 0, 0}},
    {"stress", {-2, 0, 1, 0, 0, 0}},
    {"young_modulus", {-2, 0, 1, 0, 0, 0}},
    {"moment_over_surface", {-1, 0, 1, 0, 0, 0}},
    {"trans_stiffness", {-1, 0, 1, 0, 0, 0}},
    {"rot_stiffness", {1, 0, 1, 0, 0, -1}},
    {"thermal_expansion", {0, 0, 0, 0, -1, 0}},
    {"momen_of_inertia", {4, 0, 0, 0, 0, 0}},
    {"mass_moment_of_inertia", {2, 1, 0, 0, 0, 0}},
    {"energy", {1, 0, 1, 0, 0, 0}},
    {"work", {1, 0, 1, 0, 0, 0}},
    {"heat", {1, 0, 1, 0, 0, 0}},
    {"power", {1, 0, 1, -1, 0, 0}},
    {"heat_transfer_rate", {1, 0, 1, -1, 0, 0}},
    {"temperature_gradient", {-1, 0, 0, 0, 1, 0}},
    {"heat_flux", {-1, 0, 1, -1, 0, 0}},
    {"heat_flux_per_length", {0, 0, 1, -1, 0, 0}},
    {"conductivity", {0, 0, 1, -1, -1, 0}},
    {"convection", {-1, 0, 1, -1, -1, 0}},
    {"specific_heat", {2, 0, 0, -2, -1, 0}},
    {"thermal_res_force", {-1, 0, 1, 0, -1, 0}},
    {"thermal_res_moment", {0, 0, 1, 0, -1, 0}},
    {"warping_coeff", {6, 0, 0, 0, 0, 0}},
    {"mass_per_length", {-1, 1, 0, 0, 0, 0}},
    {"mass_inert_per_length", {1, 1, 0, 0, 0, 0}},
    {"damping_coeff", {-1, 0, 1, 1, 0, 0}},
    {"heat_rate_per_length", {0, 0, 1, -1, 0, 0}},
    {"dimensionless", {0, 0, 0, 0, 0, 0}},
    {"mass_per_area", {-2, 1, 0, 0, 0, 0}},
    {"rot_damping_coeff", {1, 0, 1, 1, 0, -1}},
    {"volume_heat_gen", {-2, 0, 1, -1, 0, 0}},
    {"trans_stiff_per_area", {-3, 0, 1, 0, 0, 0}},
    {"curvature", {-1, 0, 0, 0, 0, 0}},
    {"gaussian_curvature", {-2, 0, 0, 0, 0, 0}},
    {"linear_momentum", {1, 1, 0, -1, 0, 0}},
    {"angular_momentum", {2, 1, 0, -1, 0, 1}},
    {"inv_stress", {2, 0, -1, 0, 0, 0}},
    {"trans_stiff_per_length", {-2, 0, 1, 0, 0, 0}},
    {"rot_stiff_per_length", {0, 0, 1, 0, 0, -1}},
    {"damping_coeff_per_length", {-2, 0, 1, 1, 0, 0}},
};

// Quantity families: each code that belongs to one, with the code that leads it. Codes
// outside every family are compatible only with themselves.
struct family_row {
    int32_t code;
    int32_t leader;
};
constexpr family_row families[] = {
    {2, 2},   {16, 2},  {15, 15}, {21, 15}, {22, 15}, {17, 17}, {18, 17},
    {19, 17}, {20, 17}, {55, 17}, {27, 27}, {28, 27}, {29, 27}, {14, 27},
    {30, 30}, {31, 30}, {34, 34}, {44, 34}, {54, 54},
};

int32_t family_of(int32_t code) {
    for (const family_row& row : families)
        if (row.code == code)
            return row.leader;
    return -1;
}

struct file_unit_row {
    int32_t type;
    const char* name;
};
constexpr file_unit_row length_units[] = {
    {UNIT_MICROMETER, "micron"}, {UNIT_MM, "mm"},  {UNIT_CM, "cm"}, {UNIT_M, "m"},
    {UNIT_INCH, "in"},           {UNIT_FOOT, "ft"}};
constexpr file_unit_row mass_units[] = {{UNIT_GRAM, "g"},      {UNIT_KILOGRAM, "kg"},
                                        {UNIT_TONNE, "tonne"}, {UNIT_OUNCE, "ounce-m"},
                                        {UNIT_POUND, "lbm"},   {UNIT_TON, "ton-m"}};
constexpr file_unit_row time_units[] = {{UNIT_SECS, "sec"},
                                        {UNIT_MINS, "min"},
                                        {UNIT_HOURS, "hr"},
                                        {UNIT_DAYS, "day"},
                                        {UNIT_WEEKS, "week"}};

struct file_unit_table {
    const file_unit_row* rows;
    size_t count;
};

bool table_of(int32_t kind, file_unit_table* table) {
    switch (kind) {
    case UNIT_KIND_LENGTH:
        *table = {length_units, std::size(length_units)};
        return true;
    case UNIT_KIND_MASS:
        *table = {mass_units, std::size(mass_units)};
        return true;
    case UNIT_KIND_TIME:
        *table = {time_units, std::size(time_units)};
        return true;
    default:
        return false;
    }
}

constexpr const char* record_names[][2] = {
    {"in", "INCH"},   {"m", "M"},           {"mm", "MM"},
    {"ft", "FOOT"},   {"cm", "CM"},         {"micron", "MICROMETER"},
    {"lbm", "POUND"}, {"kg", "KILOGRAM"},   {"tonne", "TONNE"},
    {"g", "GRAM"},    {"ounce-m", "OUNCE"}, {"ton-m", "TON"},
    {"sec", "SECS"},  {"min", "MINS"},      {"hr", "HOURS"},
    {"day", "DAYS"},  {"week", "WEEKS"},
};

// One force unit equals one mass unit times one length unit per time unit squared.
struct coherent_row {
    const char* length;
    const char* mass;
    const char* force;
    const char* time;
};
constexpr coherent_row coherent[] = {
    {"micron", "mg", "N", "micro-sec"}, {"micron", "g", "kN", "micro-sec"},
    {"micron", "kg", "N", "msec"},      {"micron", "tonne", "kN", "msec"},
    {"mm", "mg", "kN", "micro-sec"},    {"mm", "g", "N", "msec"},
    {"mm", "kg", "kN", "msec"},         {"mm", "tonne", "N", "sec"},
    {"cm", "g", "dyne", "sec"},         {"m", "mg", "N", "msec"},
    {"m", "g", "kN", "msec"},           {"m", "kg", "N", "sec"},
    {"m", "tonne", "kN", "sec"},        {"ft", "slug", "lbf", "sec"},
};

bool given(const char* text) {
    return text != nullptr && text[0] != 0;
}
bool same(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

void put_narrow(char* target, const char* source) {
    size_t n = std::strlen(source);
    if (n > UM_NAME_MAX)
        n = UM_NAME_MAX;
    std::memcpy(target, source, n);
    target[n] = 0;
}

} // namespace

extern "C" {

int32_t um_quantity_by_name(const char* name) {
    if (name == nullptr)
        return -1;
    // The dimensionless quantity leads the name table.
    if (btk_strcasecmp(name, quantities[UM_Q_DIMENSIONLESS].name) == 0)
        return UM_Q_DIMENSIONLESS;
    for (int32_t code = 0; code < UM_QUANTITY_COUNT; ++code)
        if (btk_strcasecmp(name, quantities[code].name) == 0)
            return code;
    return -1;
}

const char* um_quantity_name(int32_t quantity) {
    return quantity >= 0 && quantity < UM_QUANTITY_COUNT ? quantities[quantity].name : nullptr;
}

int um_quantity_powers(int32_t quantity, int32_t powers[UM_BASIC_COUNT]) {
    if (quantity < 0 || quantity >= UM_QUANTITY_COUNT || powers == nullptr)
        return K_INVALID_INPUT;
    for (int i = 0; i < UM_BASIC_COUNT; ++i)
        powers[i] = quantities[quantity].powers[i];
    return K_OK;
}

int32_t um_quantity_key(int32_t quantity) {
    return quantity >= 0 && quantity < UM_QUANTITY_COUNT ? quantity_key_base + quantity : -1;
}

int um_quantities_compatible(int32_t a, int32_t b) {
    if (a == b)
        return 1;
    int32_t family = family_of(a);
    return family >= 0 && family == family_of(b) ? 1 : 0;
}

int32_t um_system_type_by_name(const char* name) {
    if (name == nullptr)
        return 0;
    if (btk_strcasecmp(name, "mlt") == 0)
        return UM_SYS_MLT;
    if (btk_strcasecmp(name, "flt") == 0)
        return UM_SYS_FLT;
    return 0;
}

int32_t um_file_unit_type(int32_t kind, const char* name) {
    file_unit_table table;
    if (name == nullptr || !table_of(kind, &table))
        return -1;
    for (size_t i = 0; i < table.count; ++i)
        if (same(name, table.rows[i].name))
            return table.rows[i].type;
    return UNIT_TYPE_USER;
}

int um_file_unit_name(int32_t kind, int32_t type, char* name) {
    file_unit_table table;
    if (name == nullptr || !table_of(kind, &table))
        return K_INVALID_INPUT;
    for (size_t i = 0; i < table.count; ++i)
        if (table.rows[i].type == type) {
            put_narrow(name, table.rows[i].name);
            return K_OK;
        }
    return K_NONE_FOUND;
}

int um_file_unit_record_name(const char* name, char* record_name) {
    if (name == nullptr || record_name == nullptr)
        return K_INVALID_INPUT;
    for (const auto& row : record_names)
        if (same(name, row[0])) {
            put_narrow(record_name, row[1]);
            return K_OK;
        }
    return K_NOT_FOUND;
}

int um_coherent_units(const char* length, char* mass, char* force, const char* time) {
    bool has_mass = given(mass);
    bool has_force = given(force);
    if (has_mass == has_force || length == nullptr || time == nullptr)
        return K_NONE_FOUND;
    for (const coherent_row& row : coherent) {
        if (!same(length, row.length) || !same(time, row.time))
            continue;
        if (has_mass && same(mass, row.mass)) {
            if (force == nullptr)
                return K_INVALID_INPUT;
            put_narrow(force, row.force);
            return K_OK;
        }
        if (has_force && same(force, row.force)) {
            if (mass == nullptr)
                return K_INVALID_INPUT;
            put_narrow(mass, row.mass);
            return K_OK;
        }
    }
    return K_NOT_FOUND;
}

} // extern "C"
