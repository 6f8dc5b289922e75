// Display names of entity type codes and the parameter-range line of the entity dump.
#include <sectools/ent_names.h>

#include <math.h>
#include <string.h>

#include <qb/tfa.h>
#include <qb/vec.h>

#include <sectools/sec_entity.h>

namespace {

struct type_name_row {
    int32_t code;
    const char* name;
};

// Searched in this order; the first row with the code wins.
constexpr type_name_row type_names[] = {
    {SEC_ENT_DUMMY, "dummy"},
    {SEC_ENT_POINT, "point"},
    {SEC_ENT_FILLED_POINT, "filled point"},
    {SEC_ENT_LINE, "line"},
    {SEC_ENT_CENTER_LINE, "center line"},
    {SEC_ENT_ARC, "arc"},
    {SEC_ENT_TRF_ARC, "trf_arc"},
    {SEC_ENT_CIRCLE, "circle"},
    {SEC_ENT_SPLINE, "spline"},
    {SEC_ENT_B_SPLINE, "b_spline"},
    {SEC_ENT_SPLINE2ND, "spline2ndDer"},
    {SEC_ENT_COORD_SYS, "coord-sys"},
    {SEC_ENT_DIMENSION, "dimension"},
    {SEC_ENT_ARC_Z, "arc_z"},
    {SEC_ENT_TEXT, "text_ "},
    {SEC_ENT_SKETCHED_TEXT, "sketched_text"},
    {SEC_ENT_PLACEHOLDER, "placeholder"},
    {SEC_ENT_ELLIPSE, "Ellipse (Conic)"},
    {SEC_ENT_PARABOLA, "Parabola (Conic)"},
    {SEC_ENT_HYPERBOLA, "Hyperbola (Conic)"},
    {SEC_ENT_POLYLINE, "polyline"},
    {SEC_ENT_MULTILINE, "multiline"},
    {SEC_ENT_AXIS_LINE, "AXIS (Line_3d)"},
    {SEC_ENT_SLINE, "SLINE (Line_3d)"},
    {SEC_ENT_COMPCRV, "composite curve"},
    {SEC_ENT_DATUM, "Datum datum_ent"},
    {SEC_ENT_AXIS, "Axis"},
    {SEC_ENT_CYL_SPLINE, "Cylindrical Spline"},
    {SEC_ENT_UV_CURVE, "UV-curve"},
    {SEC_ENT_CRV_SET, "Curve set ent"},
    {SEC_ENT_FULL_ELLIPSE, "Full Ellipse(Conic)"},
    {SEC_ENT_CRV_FR_EQN, "curve from equation"},
    {SEC_ENT_RIGID_GROUP, "sketcher rigid group"},
    {SEC_ENT_TRAIN, "sketcher train"},
    {SEC_ENT_HUGE_B_SPLINE, "huge_b_spline"},
    {SEC_ENT_HUGE_SPLINE, "huge_spline"},
};
static_assert(sizeof(type_names) / sizeof(type_names[0]) == 36);

// Codes whose display name is the bare table name.
constexpr int32_t no_suffix_codes[] = {SEC_ENT_FILLED_POINT, SEC_ENT_DIMENSION, SEC_ENT_ARC_Z,
                                       SEC_ENT_PLACEHOLDER,  SEC_ENT_COMPCRV,   SEC_ENT_DATUM,
                                       SEC_ENT_AXIS};

constexpr char unknown_name[] = "unknown";
constexpr char entity_suffix[] = " entity";

// Large enough for the longest table name and the suffix.
char type_name_buffer[64];

// Whole turns that bring an angle within this of 0 print it as 0.
constexpr double PRINT_ANGLE_ZERO_TOL = 1e-9;

} // namespace

extern "C" {

const char* get_ent_type_base_name(int32_t code) {
    for (const type_name_row& row : type_names) {
        if (row.code == code) {
            return row.name;
        }
    }
    return unknown_name;
}

const char* get_ent_type_name(int32_t code) {
    const char* base = get_ent_type_base_name(code);
    bool suffix = true;
    for (int32_t c : no_suffix_codes) {
        if (c == code) {
            suffix = false;
        }
    }
    strcpy(type_name_buffer, base);
    if (suffix) {
        strcat(type_name_buffer, entity_suffix);
    }
    return type_name_buffer;
}

void print_param_range(tal_file* file, double t0, double t1, int32_t is_not_angle) {
    if (!is_not_angle) {
        double a = t0;
        adjust_angle(0.0, &a);
        if (fabs(a) < PRINT_ANGLE_ZERO_TOL) {
            t1 += a - t0;
            t0 = a;
        }
    }
    tfa_fprintf(file, " t0 = %g\n t1 = %g\n", t0, t1);
}

} // extern "C"
