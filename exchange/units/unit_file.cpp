// Unit files: the built-in standard units table, the supplementary file "units.sup", the
// reader of their instruction language, and the initiation of the static databases.
#include <units/unit_db.h>

#include "unit_internal.h"

#include <kernel/status.h>
#include <qb/format.h>
#include <qb/mem.h>
#include <qb/platform.h>
#include <qb/report.h>
#include <qb/text.h>
#include <qb/tfa.h>
#include <qb/xar.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The standard units table. Order matters: ids follow it, references come before their use,
// the units file mode counts its systems, and the standard flag of a derived unit depends on
// its place. Its basic-set units make inch, lbm, cvt (the force that gives one lbm one inch per
// second squared), second, Fahrenheit and radian the base of every standard factor.
constexpr const char* std_table[] = {
    "basic_set_unit        length       in",
    "BASIC_SET_UNIT        mass         lbm",
    "basic_set_unit        FORCE        cvt",
    "BaSiC_SeT_UnIt        time         sec",
    "basic_set_unit        temperature  F",
    "basic_set_unit        angle        rad",
    "standard_unit         length       m          39.370078740157481",
    "standard_unit         length       cm         0.01      m",
    "standard_unit         length       mm         0.001     m",
    "standard_unit         length       micron     0.001     mm",
    "standard_unit         length       mil        0.001",
    "standard_unit         length       ft         12",
    "standard_unit         mass         kg         2.204622622",
    "standard_unit         mass         g          0.001     kg",
    "standard_unit         mass         mg         0.001     g",
    "standard_unit         mass         tonne      1000      kg",
    "standard_unit         mass         ounce-m    0.0625",
    "standard_unit         mass         slug       32.174048556",
    "standard_unit         mass         ton-m      2000",
    "standard_unit         force        lbf        386.088582677165",
    "standard_unit         force        N          0.224808943  lbf",
    "standard_unit         force        kN         1000      N",
    "standard_unit         force        dyne       0.00001   N",
    "standard_unit         force        kg-f       9.80665   N",
    "standard_unit         force        ounce-f    0.0625    lbf",
    "standard_unit         force        kip        1000      lbf",
    "standard_unit         force        ton        2000      lbf",
    "standard_unit         time         msec       0.001",
    "standard_unit         time         micro-sec  0.001     msec",
    "standard_unit         time         min        60",
    "standard_unit         time         hr         60        min",
    "standard_unit         time         day        24        hr",
    "standard_unit         time         week       7         day",
    "standard_unit         temperature  C          1.8       F    32",
    "standard_unit         temperature  K          1         C    -273.15",
    "standard_unit         temperature  R          1         F    -459.67",
    "std_derived_unit      stress       Pa         N/m^2",
    "std_derived_unit      stress       kPa        1e3 Pa",
    "std_derived_unit      stress       MPa        1e6 Pa",
    "std_derived_unit      stress       GPa        1e9 Pa",
    "std_derived_unit      stress       psi        lbf/in^2",
    "std_derived_unit      stress       ksi        1000 psi",
    "std_derived_unit      energy       joule      N m",
    "std_derived_unit      energy       kjoule     1000 joule",
    "std_derived_unit      energy       erg        1e-7 joule",
    "std_derived_unit      power        W          joule/sec",
    "std_derived_unit      power        kW         1000 W",
    "std_derived_unit      power        MW         1000 kW",
    "std_derived_unit      power        mW         0.001 W",
    "standard_unit_system  MLT  \"Meter Kilogram Second (MKS)\"       m   kg    N    sec  K  rad",
    "standard_unit_system  MLT  \"Centimeter Gram Second (CGS)\"      cm  g     dyne sec  C  rad",
    "standard_unit_system  FLT  \"millimeter Newton Second (mmNs)\"   mm  tonne N    sec  C  rad",
    "standard_unit_system  FLT  \"Foot Pound Second (FPS)\"           ft  slug  lbf  sec  F  rad",
    "standard_unit_system  FLT  \"Inch Pound Second (IPS)\"           in  -     lbf  sec  F  rad",
    "standard_unit_system  MLT  \"Inch lbm Second (Talvex Default)\"  in  lbm   -    sec  F  rad",
    "standard_unit_system  MLT  \"millimeter Kilogram Sec (mmKs)\"    mm  kg    -    sec  C  rad",
    "std_derived_unit      area     sq_in      in^2",
    "std_derived_unit      area     sq_m       m^2",
    "std_derived_unit      area     sq_cm      cm^2",
    "std_derived_unit      area     sq_mm      mm^2",
    "std_derived_unit      area     sq_ft      ft^2",
    "std_derived_unit      volume   cu_in      in^3",
    "std_derived_unit      volume   cu_m       m^3",
    "std_derived_unit      volume   cu_cm      cm^3",
    "std_derived_unit      volume   cu_mm      mm^3",
    "std_derived_unit      volume   cu_ft      ft^3",
    "std_derived_unit      density  IlbmS_dens_unit  lbm/in^3",
    "std_derived_unit      density  IPS_dens_unit    lbf sec^2/in^4",
    "std_derived_unit      density  MKS_dens_unit    kg/m^3",
    "std_derived_unit      density  CGS_dens_unit    g/cm^3",
    "std_derived_unit      density  mmKs_dens_unit   kg/mm^3",
    "std_derived_unit      density  mmNs_dens_unit   tonne/mm^3",
    "std_derived_unit      density  FPS_dens_unit    slug/ft^3",
    "std_derived_unit      mass_moment_of_inertia  IlbmS_mass_mom_inert_unit  in^2 lbm",
    "std_derived_unit      mass_moment_of_inertia  IPS_mass_mom_inert_unit    in lbf sec^2",
    "std_derived_unit      mass_moment_of_inertia  MKS_mass_mom_inert_unit    m^2 kg",
    "std_derived_unit      mass_moment_of_inertia  CGS_mass_mom_inert_unit    cm^2 g",
    "std_derived_unit      mass_moment_of_inertia  mmKs_mass_mom_inert_unit   mm^2 kg",
    "std_derived_unit      mass_moment_of_inertia  mmNs_mass_mom_inert_unit   mm^2 tonne",
    "std_derived_unit      mass_moment_of_inertia  FPS_mass_mom_inert_unit    ft^2 slug",
    "std_derived_unit      stress   IlbmS_stress_unit  lbm/(in sec^2)",
    "std_derived_unit      stress   CGS_stress_unit    dyne/cm^2",
    "std_derived_unit      stress   FPS_stress_unit    lbf/ft^2",
    "std_derived_unit      thermal_expansion  IlbmS_therm_exp_coeff_unit  /F",
    "std_derived_unit      thermal_expansion  MKS_therm_exp_coeff_unit    /K",
    "std_derived_unit      thermal_expansion  mmNs_therm_exp_coeff_unit   /C",
    "std_derived_unit      specific_heat  IlbmS_spec_heat_unit  in^2/(sec^2 F)",
    "std_derived_unit      specific_heat  MKS_spec_heat_unit    m^2/(sec^2 K)",
    "std_derived_unit      specific_heat  CGS_spec_heat_unit    cm^2/(sec^2 C)",
    "std_derived_unit      specific_heat  mmKs_spec_heat_unit   mm^2/(sec^2 C)",
    "std_derived_unit      specific_heat  FPS_spec_heat_unit    ft^2/(sec^2 F)",
    "std_derived_unit      conductivity  IlbmS_conductivity_unit  in lbm/(sec^3 F)",
    "std_derived_unit      conductivity  IPS_conductivity_unit    lbf /(sec F)",
    "std_derived_unit      conductivity  MKS_conductivity_unit    N /(sec K)",
    "std_derived_unit      conductivity  CGS_conductivity_unit    dyne /(sec C)",
    "std_derived_unit      conductivity  mmNs_conductivity_unit   N /(sec C)",
    "std_derived_unit      conductivity  mmKs_conductivity_unit   mm kg /(sec^3 C)",
    "std_derived_unit      mass        IPS_mass_unit            lbf sec^2 / in",
    "std_derived_unit      inv_stress  MKS_inv_stress_unit_Pa   1/Pa",
    "std_derived_unit      inv_stress  MKS_inv_stress_unit_kPa  1/kPa",
    "std_derived_unit      inv_stress  MKS_inv_stress_unit_MPa  1/MPa",
    "std_derived_unit      inv_stress  MKS_inv_stress_unit_GPa  1/GPa",
    "std_derived_unit      inv_stress  IPS_inv_stress_unit_psi  1/psi",
    "std_derived_unit      inv_stress  IPS_inv_stress_unit_ksi  1/ksi",
    "std_derived_unit      inv_stress  IlbmS_inv_stress_unit    (in sec^2)/lbm",
    "std_derived_unit      inv_stress  CGS_inv_stress_unit      cm^2/dyne",
    "std_derived_unit      inv_stress  FPS_inv_stress_unit      ft^2/lbf",
    "std_derived_unit      inv_stress  mmKs_inv_stress_unit     (mm sec^2)/kg",
    "std_derived_unit      inv_stress  mmNs_inv_stress_unit     mm^2/N",
    "#",
};
constexpr int32_t std_table_count = sizeof std_table / sizeof std_table[0] - 1;

// The first derived units of the standard table carry a clear standard flag; the rest a set one.
constexpr int32_t std_flag_from = 13;
constexpr const char* std_table_name = "std units table";
constexpr const char* sup_file_name = "units.sup";

// The basic-set unit of a basic quantity: the standard unit of that quantity that is its own
// reference. Null before the table sets it.
const Unit_def* basic_set_unit_of(int32_t quantity) {
    unit_info* db = um_std_db();
    for (int32_t i = 0; i < xar_count(&db->units); ++i) {
        const Unit_def* unit = db->units[i];
        if (unit->quantity == quantity && wscmp(unit->ref_name, unit->name) == 0)
            return unit;
    }
    return nullptr;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits the next field off `rest`: blanks separate fields, a field that begins with a double
// quote runs to the next one (or to the end of the line when none closes it).
bool next_field(const char*& rest, std::string& field) {
    while (is_blank(*rest))
        ++rest;
    if (*rest == 0)
        return false;
    field.clear();
    if (*rest == '"') {
        ++rest;
        while (*rest != 0 && *rest != '"')
            field += *rest++;
        if (*rest == '"')
            ++rest;
        return true;
    }
    while (*rest != 0 && !is_blank(*rest))
        field += *rest++;
    return true;
}

// One line's context: the database it fills and the message of its failure.
struct line_ctx {
    unit_info* db; // the standard or the file database
    bool sup;      // a "units.sup" line (file database)
    std::string message;

    int fail(const std::string& text) {
        message = text;
        return K_NONE_FOUND;
    }
};

bool to_wide(const std::string& text, char16_t* wide) {
    char16_t buffer[4 * UM_EXPR_MAX];
    strtows(text.c_str(), buffer, sizeof buffer / sizeof buffer[0]);
    if (wslen(buffer) > UM_NAME_MAX)
        return false;
    wscpy(wide, buffer);
    return true;
}

// A name used by a standard basic or derived unit, or (for "units.sup") by a unit of the file.
bool unit_name_used(const line_ctx& ctx, const char16_t* name) {
    unit_info* std_db = um_std_db();
    if (um_find_basic_unit_in(std_db, name) || um_find_derived_unit_in(std_db, name))
        return true;
    return ctx.sup &&
           (um_find_basic_unit_in(ctx.db, name) || um_find_derived_unit_in(ctx.db, name));
}

bool in_standard(const char16_t* name) {
    unit_info* std_db = um_std_db();
    return um_find_basic_unit_in(std_db, name) || um_find_derived_unit_in(std_db, name);
}

// A basic unit defined before: in the standard database, for "units.sup" also in the file's.
Unit_def* defined_basic(const line_ctx& ctx, const char16_t* name) {
    Unit_def* unit = um_find_basic_unit_in(um_std_db(), name);
    if (unit == nullptr && ctx.sup)
        unit = um_find_basic_unit_in(ctx.db, name);
    return unit;
}

template <typename T>
void append(T*** list, T* object) {
    if (*list == nullptr)
        *list = static_cast<T**>(xar_alloc(0, sizeof(T*), 16));
    xar_append(list, 1, &object);
}

Unit_def* add_unit(line_ctx& ctx, int32_t quantity, const char16_t* name, double scale,
                   double offset, const char16_t* ref_name) {
    auto* unit = static_cast<Unit_def*>(getmem(sizeof(Unit_def)));
    unit->kind = UM_OBJ_UNIT;
    wscpy(unit->name, name);
    unit->quantity = quantity;
    unit->scale = scale;
    unit->offset = offset;
    wscpy(unit->ref_name, ref_name);
    unit->ref_id = -1;
    unit->std_factor = {-1.0, 0.0};
    umdb_add_object(nullptr, !ctx.sup, reinterpret_cast<um_object*>(unit));
    append(&ctx.db->units, unit);
    return unit;
}

bool read_real(const std::string& text, double* value) {
    char rest[2];
    return tal_sscanf(text.c_str(), "%lf%1s", value, rest) == 1;
}

// basic_set_unit quantity name
int basic_set_unit(line_ctx& ctx, const char* rest) {
    if (ctx.sup)
        return K_OK; // only the standard table sets the basis
    std::string field;
    if (!next_field(rest, field))
        return ctx.fail("Unit type is missing");
    int32_t quantity = um_quantity_by_name(field.c_str());
    if (quantity < 0 || quantity >= UM_BASIC_COUNT)
        return ctx.fail("Unit type must be basic");
    if (basic_set_unit_of(quantity) != nullptr)
        return ctx.fail("Basic set component of the same type has been already defined");
    char16_t name[UM_NAME_MAX + 1];
    if (!next_field(rest, field))
        return ctx.fail("Unit name is missing");
    if (!to_wide(field, name))
        return ctx.fail("name too long.");
    if (unit_name_used(ctx, name))
        return ctx.fail("Unit name already exists");
    if (next_field(rest, field))
        return ctx.fail("extra field");
    add_unit(ctx, quantity, name, 1.0, 0.0, name);
    return K_OK;
}

// standard_unit quantity name scale [reference] [offset]
int standard_unit(line_ctx& ctx, const char* rest) {
    std::string field;
    if (!next_field(rest, field))
        return ctx.fail("Unit type is missing");
    int32_t quantity = um_quantity_by_name(field.c_str());
    if (quantity < 0 || quantity >= UM_BASIC_COUNT)
        return ctx.fail("Unit type must be basic");
    const Unit_def* basis = basic_set_unit_of(quantity);
    if (basis == nullptr)
        return ctx.fail("No basic set component of this type has been defined");
    char16_t name[UM_NAME_MAX + 1];
    if (!next_field(rest, field))
        return ctx.fail("Unit name is missing");
    if (!to_wide(field, name))
        return ctx.fail("name too long.");
    if (ctx.sup && in_standard(name))
        return K_OK; // "units.sup" does not redefine standard units
    if (unit_name_used(ctx, name))
        return ctx.fail("Unit name already exists");
    if (!next_field(rest, field))
        return ctx.fail("Unit scale is missing");
    double scale = 0.0;
    if (!read_real(field, &scale))
        return ctx.fail("Cannot read '" + field + "' as scale");
    const char16_t* ref_name = basis->name;
    char16_t ref_buffer[UM_NAME_MAX + 1];
    double offset = 0.0;
    if (next_field(rest, field)) {
        Unit_def* ref = to_wide(field, ref_buffer) ? defined_basic(ctx, ref_buffer) : nullptr;
        if (ref == nullptr)
            return ctx.fail("Reference unit '" + field + "' is not previously defined");
        if (ref->quantity != quantity)
            return ctx.fail("Reference unit '" + field + "' has different type");
        ref_name = ref_buffer;
        if (next_field(rest, field)) {
            if (quantity != UM_TEMPERATURE)
                return ctx.fail("extra field");
            if (!read_real(field, &offset))
                return ctx.fail("Cannot read '" + field + "' as offset");
            if (next_field(rest, field))
                return ctx.fail("extra field");
        }
    }
    add_unit(ctx, quantity, name, scale, offset, ref_name);
    return K_OK;
}

// std_derived_unit quantity name expression...
int std_derived_unit(line_ctx& ctx, const char* rest) {
    std::string field;
    if (!next_field(rest, field))
        return ctx.fail("Unit type is missing");
    int32_t quantity = um_quantity_by_name(field.c_str());
    if (quantity < 0)
        return ctx.fail("Unit type is illegal");
    char16_t name[UM_NAME_MAX + 1];
    if (!next_field(rest, field))
        return ctx.fail("Unit name is missing");
    if (!to_wide(field, name))
        return ctx.fail("name too long.");
    if (ctx.sup && in_standard(name))
        return K_OK;
    if (unit_name_used(ctx, name))
        return ctx.fail("Unit name already exists");
    while (is_blank(*rest))
        ++rest;
    if (*rest == 0)
        return ctx.fail("Unit expression is missing");
    auto* unit = static_cast<Derived_unit_def*>(getmem(sizeof(Derived_unit_def)));
    unit->kind = UM_OBJ_DERIVED;
    wscpy(unit->name, name);
    unit->quantity = quantity;
    strtows(rest, unit->expression, UM_EXPR_MAX + 1);
    for (int32_t& id : unit->basic_ids)
        id = -1;
    unit->std_factor = {-1.0, 0.0};
    if (!ctx.sup && xar_count(&ctx.db->derived_units) >= std_flag_from)
        unit->flags = UM_FLAG_STANDARD;
    umdb_add_object(nullptr, !ctx.sup, reinterpret_cast<um_object*>(unit));
    append(&ctx.db->derived_units, unit);
    return K_OK;
}

// standard_unit_system type name length mass force time temperature angle
int standard_unit_system(line_ctx& ctx, const char* rest) {
    std::string field;
    if (!next_field(rest, field))
        return ctx.fail("System type is missing");
    int32_t type = um_system_type_by_name(field.c_str());
    if (type == 0)
        return ctx.fail("System type is illegal");
    if (!next_field(rest, field))
        return ctx.fail("System name is missing");
    char16_t name[UM_NAME_MAX + 1];
    if (!to_wide(field, name))
        return ctx.fail("name too long.");
    if (ctx.sup && um_find_sys_unit_in(um_std_db(), name, nullptr) != nullptr)
        return K_OK;
    if (um_find_sys_unit_in(um_std_db(), name, nullptr) != nullptr ||
        (ctx.sup && um_find_sys_unit_in(ctx.db, name, nullptr) != nullptr))
        return ctx.fail("System name already exists");
    char16_t units[UM_BASIC_COUNT][UM_NAME_MAX + 1] = {};
    for (int32_t q = 0; q < UM_BASIC_COUNT; ++q) {
        if (!next_field(rest, field))
            return ctx.fail("Missing reference unit");
        bool may_be_absent =
            (type == UM_SYS_MLT && q == UM_FORCE) || (type == UM_SYS_FLT && q == UM_MASS);
        if (may_be_absent && field == "-")
            continue;
        Unit_def* unit = to_wide(field, units[q]) ? defined_basic(ctx, units[q]) : nullptr;
        if (unit == nullptr)
            return ctx.fail("Reference unit '" + field + "' is not previously defined");
        if (unit->quantity != q)
            return ctx.fail("Reference unit '" + field + "' has different type");
    }
    Sys_unit_def* system = um_alloc_sys_unit(name, type);
    for (int32_t q = 0; q < UM_BASIC_COUNT; ++q)
        wscpy(system->unit_names[q], units[q]);
    umdb_add_object(nullptr, !ctx.sup, reinterpret_cast<um_object*>(system));
    append(&ctx.db->systems, system);
    return K_OK;
}

struct instruction {
    const char* name;
    int (*handler)(line_ctx&, const char*);
    int32_t file_kind; // the kind of file that may use it
};
constexpr instruction instructions[] = {
    {"basic_set_unit", basic_set_unit, 1},
    {"standard_unit", standard_unit, 1},
    {"std_derived_unit", std_derived_unit, 1},
    {"standard_unit_system", standard_unit_system, 1},
};

int read_table(int with_messages) {
    for (int32_t i = 0; i < std_table_count; ++i) {
        int status = um_read_unit_line(1, 1, std_table_name, i + 1, std_table[i], with_messages);
        if (status != K_OK)
            return status;
    }
    return K_OK;
}

// The folder of the library's text files, where "units.sup" lives.
bool text_folder(char* folder, size_t capacity) {
    char16_t wide[TFA_PATH_MAX + 1];
    if (system_dir("%text", wide, TFA_PATH_MAX + 1) != QB_PLATFORM_OK)
        return false;
    // A folder name that does not fit whole would name another folder.
    std::string narrow(static_cast<size_t>(wslen(wide)) * 3 + 1, '\0');
    wstostr(wide, narrow.data(), narrow.size());
    if (std::strlen(narrow.c_str()) + 1 > capacity)
        return false;
    std::strcpy(folder, narrow.c_str());
    return true;
}

} // namespace

extern "C" {

int32_t um_std_table_count(void) {
    return std_table_count;
}

const char* um_std_table_line(int32_t index) {
    return index >= 0 && index < std_table_count ? std_table[index] : nullptr;
}

int um_read_unit_line(int32_t file_kind, int standard, const char* file_name, int32_t line_no,
                      const char* line, int with_messages) {
    if (line == nullptr)
        return K_NONE_FOUND;
    std::string text(line, strnlen(line, UM_EXPR_MAX));
    while (!text.empty() && is_blank(text.back()))
        text.pop_back();
    if (text.empty() || text[0] == '!')
        return K_OK;
    const char* rest = text.c_str();
    std::string word;
    next_field(rest, word);
    line_ctx ctx{standard ? um_std_db() : um_file_db(), !standard, {}};
    const instruction* found = nullptr;
    for (const instruction& row : instructions)
        if (btk_strcasecmp(word.c_str(), row.name) == 0)
            found = &row;
    const char* name = file_name != nullptr ? file_name : "";
    if (found == nullptr) {
        if (with_messages)
            tal_printf("ERROR - %s, line %-2d:  Invalid instruction\n", name, line_no);
        return K_NONE_FOUND;
    }
    if (found->file_kind != file_kind) {
        if (with_messages)
            tal_printf(file_kind == 0
                           ? "ERROR - %s, line %-2d:  Invalid instruction for user unit file\n"
                           : "ERROR - %s, line %-2d:  Invalid instruction for sup. unit file\n",
                       name, line_no);
        return K_NONE_FOUND;
    }
    int status = found->handler(ctx, rest);
    if (status != K_OK && with_messages)
        tal_printf("ERROR - %s, line %-2d:  %s\n", name, line_no, ctx.message.c_str());
    return status;
}

int um_read_sup_file(const char* path, int with_messages) {
    tal_file* file = tfa_alloc_tal_file();
    if (path == nullptr || tfa_parse_to_tal_file(file, path) != TFA_OK ||
        tfa_fopen(file, 0, "r") != TFA_OK) {
        tfa_dispose(file);
        return K_NOT_FOUND;
    }
    int status = K_OK;
    char line[TFA_LINE_MAX + 2];
    for (int32_t line_no = 1; status == K_OK; ++line_no) {
        int read = tfa_fgets(file, line, sizeof line);
        if (read == TFA_EOF)
            break;
        if (read != TFA_OK)
            status = K_NONE_FOUND;
        else
            status = um_read_unit_line(1, 0, sup_file_name, line_no, line, with_messages);
    }
    tfa_dispose(file);
    return status == K_OK ? K_OK : K_NONE_FOUND;
}

int um_postprocess_db(unit_info* db) {
    if (db == nullptr)
        return K_INVALID_INPUT;
    for (int32_t i = 0; i < xar_count(&db->units); ++i)
        if (umdb_set_ref_unit_id(nullptr, db, db->units[i]) != K_OK)
            return K_NONE_FOUND;
    for (int32_t i = 0; i < xar_count(&db->systems); ++i)
        um_set_su_unit_ids(nullptr, db->systems[i]);
    for (int32_t i = 0; i < xar_count(&db->units); ++i) {
        um_pair factor;
        db->units[i]->std_factor = {-1.0, 0.0};
        if (um_get_unit_std_factor(nullptr, db->units[i]->id, &factor) != K_OK)
            return K_NONE_FOUND;
    }
    for (int32_t i = 0; i < xar_count(&db->derived_units); ++i) {
        Derived_unit_def* unit = db->derived_units[i];
        um_cue_value value;
        um_pair factor;
        if (um_eval_unit_expr(nullptr, unit->expression, &value, nullptr) != K_OK)
            return K_NONE_FOUND;
        for (int q = 0; q < UM_BASIC_COUNT; ++q)
            unit->basic_ids[q] = value.unit_ids[q];
        unit->std_factor = {-1.0, 0.0};
        if (um_get_unit_std_factor(nullptr, unit->id, &factor) != K_OK)
            return K_NONE_FOUND;
    }
    return K_OK;
}

int um_initiate_std(int read_sup) {
    if (um_std_initiated())
        return K_OK; // the table is read once per process
    int status = read_table(0);
    if (status != K_OK) {
        um_release_static_dbs();
        dbg_err_syserr("um_initiate_std", "Cannot read std units definition table");
        return status;
    }
    if (read_sup) {
        char folder[TFA_PATH_MAX + 1];
        char path[TFA_PATH_MAX + 1];
        if (!text_folder(folder, sizeof folder) ||
            make_filepath(folder, sup_file_name, path, sizeof path) != TFA_OK ||
            um_read_sup_file(path, 1) != K_OK)
            dbg_err_syserr("um_initiate_std", "Cannot read 'units.sup'");
    }
    um_set_std_initiated(true);
    const char* failure = nullptr;
    if (um_postprocess_db(um_std_db()) != K_OK)
        failure = "Cannot postprocess std units";
    else if (um_postprocess_db(um_file_db()) != K_OK)
        failure = "Cannot postprocess file units";
    if (failure != nullptr) {
        um_release_static_dbs();
        dbg_err_syserr("um_initiate_std", failure);
        return K_NONE_FOUND;
    }
    return K_OK;
}

} // extern "C"
