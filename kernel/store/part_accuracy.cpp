// The current part, the current solid part and the accuracy context derived from the current
// part's accuracy fields.
#include <store/part_accuracy.h>

#include <cmath>
#include <numbers>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/report.h>

namespace {

// A tenth of the part accuracy is the model epsilon.
constexpr double MODEL_EPS_FACTOR = 0.1;
// Numerator of the size step factor: 0.05 / accuracy_size.
constexpr double STEP_FACTOR_NUMERATOR = 0.05;
// Reference size a relative accuracy is measured against when a part switches out of absolute
// mode.
constexpr double DEFAULT_ACCURACY_SIZE = 1000.0;
// Internal relative accuracy of a part switching into absolute mode.
constexpr double DEFAULT_REL_ACCURACY = 0.001;
// Largest arc angle step; also the step of arcs too small against the part to measure.
constexpr double MAX_ARC_STEP = std::numbers::pi / 3.0;
// An arc whose radius is below part_size / this is a point for stepping.
constexpr double SMALL_RADIUS_RATIO = 1e8;
// Below this (relative to |d1|) the second derivative has no component along the first.
constexpr double CHORD_PARALLEL_FLOOR = 1e-9;
// Floors of speed and curvature so that steps stay finite.
constexpr double SPEED_FLOOR = 1e-10;

struct accuracy_inputs {
    double rel_part_eps;
    double model_eps;
    int32_t fixed_model_eps;
    double outline[2][3];
    double max_part_size;
    int use_larger_size;
};

struct accuracy_context {
    double part_size;
    double accuracy_size;
    double rel_accuracy;
    double part_eps;
    double model_eps;
    double size_step_factor;
    int fixed_accuracy;
    int use_larger_size;
    int stale;
    int recomputing;
    accuracy_inputs cached; // copied from the part made current
};

sld_part* g_cur_part = nullptr;
sld_part* g_cur_solid_part = nullptr;

accuracy_context g_acc = {
    .part_size = 1000.0,
    .accuracy_size = 1000.0,
    .rel_accuracy = 0.001,
    .part_eps = 1.0,
    .model_eps = 0.1,
    .size_step_factor = 5e-05,
    .fixed_accuracy = 0,
    .use_larger_size = 1,
    .stale = 0,
    .recomputing = 0,
    .cached = {},
};

void recalc_part_accuracy();

// Every read and write first brings a context made stale by set_cur_part up to date; inside the
// recomputation the setters it calls must not start it again.
void refresh() {
    if (g_acc.stale && !g_acc.recomputing)
        recalc_part_accuracy();
}

void recalc_part_accuracy() {
    g_acc.recomputing = 1;
    // Cleared so that the size setters below take effect.
    g_acc.fixed_accuracy = 0;
    const accuracy_inputs& in = g_acc.cached;
    g_acc.rel_accuracy = in.rel_part_eps / ACC_STORED_TO_INTERNAL;
    g_acc.part_eps = g_acc.rel_accuracy * g_acc.accuracy_size;
    g_acc.model_eps = MODEL_EPS_FACTOR * g_acc.part_eps;
    const double dx = in.outline[1][0] - in.outline[0][0];
    const double dy = in.outline[1][1] - in.outline[0][1];
    const double dz = in.outline[1][2] - in.outline[0][2];
    const double diag = std::sqrt(dx * dx + dy * dy + dz * dz);
    update_accuracy_size(in.max_part_size, diag, in.use_larger_size);
    if (in.fixed_model_eps)
        set_new_model_eps(in.model_eps);
    g_acc.fixed_accuracy = in.fixed_model_eps;
    g_acc.stale = 0;
    g_acc.recomputing = 0;
}

// Chord tolerance and relative tolerance of the step functions. The relative branch scales by
// the part size (the outline diagonal), not by the reference size.
struct step_tolerances {
    double chord;
    double rel;
};

step_tolerances step_tols() {
    refresh();
    if (g_acc.fixed_accuracy && is_fixed_abs_accuracy() != 0)
        return {g_acc.part_eps, g_acc.part_eps / g_acc.part_size};
    return {g_acc.part_size * g_acc.rel_accuracy, g_acc.rel_accuracy};
}

const double ZERO_VEC[3] = {0.0, 0.0, 0.0};

// A missing derivative is a caller's fault; it is reported and stepped over as a zero vector.
const double* vec_or_zero(const double* v, const char* routine) {
    if (v)
        return v;
    dbg_err_crash(routine, "NULL derivative");
    return ZERO_VEC;
}

} // namespace

// ---- Current part ---------------------------------------------------------------------------

sld_part* get_cur_part(void) {
    return g_cur_part;
}

int set_cur_part(sld_part* part) {
    g_cur_part = part;
    if (!part)
        return K_OK;
    accuracy_inputs& in = g_acc.cached;
    in.rel_part_eps = part->rel_part_eps;
    in.model_eps = part->model_eps;
    in.fixed_model_eps = part->fixed_model_eps;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            in.outline[i][j] = part->outline[i][j];
    in.max_part_size = part->max_part_size;
    in.use_larger_size = g_acc.use_larger_size;
    g_acc.stale = 1;
    refresh();
    return K_OK;
}

sld_part* get_cur_solid_part(void) {
    return g_cur_solid_part;
}

sld_part* set_cur_solid_part(sld_part* part) {
    g_cur_solid_part = part;
    return part;
}

int set_cur_part_and_solid(sld_part* part, sld_part* solid) {
    set_cur_part(part);
    if (solid)
        g_cur_solid_part = solid;
    else if (part && part->type == MODEL_TYPE_ASSEMBLY)
        g_cur_solid_part = part;
    else
        g_cur_solid_part = nullptr;
    return K_OK;
}

// ---- Accuracy reads -------------------------------------------------------------------------

double get_cur_part_size(void) {
    refresh();
    return g_acc.part_size;
}

double get_part_size(void) {
    return get_cur_part_size();
}

double get_accuracy_size(void) {
    refresh();
    return g_acc.accuracy_size;
}

double get_cur_rel_accuracy(void) {
    refresh();
    return g_acc.rel_accuracy;
}

double get_cur_part_eps(void) {
    refresh();
    return g_acc.part_eps;
}

double get_part_eps(void) {
    refresh();
    return g_acc.part_eps * ACC_STORED_TO_INTERNAL;
}

double get_model_eps(void) {
    refresh();
    return g_acc.model_eps;
}

double get_new_part_eps(void) {
    return get_model_eps();
}

double get_size_step_factor(void) {
    refresh();
    return g_acc.size_step_factor;
}

int is_fixed_accuracy(void) {
    refresh();
    return g_acc.fixed_accuracy;
}

double get_effective_rel_accuracy(void) {
    refresh();
    if (g_acc.fixed_accuracy && is_check_abs_accuracy() != 0)
        return g_acc.part_eps / g_acc.part_size;
    return g_acc.rel_accuracy;
}

double get_rel_part_eps_abs_acc(void) {
    return get_effective_rel_accuracy() * ACC_STORED_TO_INTERNAL;
}

int get_outline_eps_pair(double size, double out[2]) {
    if (!out) {
        dbg_err_crash("get_outline_eps_pair", "NULL output");
        return K_INVALID_INPUT;
    }
    out[0] = ACC_REL_STORED_MIN / ACC_STORED_TO_INTERNAL * size * MODEL_EPS_FACTOR;
    out[1] = ACC_REL_STORED_MAX / ACC_STORED_TO_INTERNAL * size * MODEL_EPS_FACTOR;
    return K_OK;
}

double get_part_model_eps(sld_part* part) {
    // The whole context is put back, not only the sizes and the relative accuracy: a fixed part
    // passed in would otherwise leave its fixed mode and reference size behind when no part is
    // current, and setter effects on the current part's context would be lost.
    sld_part* const saved_part = g_cur_part;
    refresh();
    const accuracy_context saved = g_acc;
    set_cur_part(part);
    const double eps = get_model_eps();
    g_cur_part = saved_part;
    g_acc = saved;
    return eps;
}

// ---- Accuracy writes ------------------------------------------------------------------------

int set_cur_part_size(double size) {
    refresh();
    if (size > 0.0)
        g_acc.part_size = size;
    return K_OK;
}

int set_accuracy_size(double size) {
    refresh();
    if (g_acc.fixed_accuracy || !(size > 0.0))
        return K_OK;
    g_acc.accuracy_size = size;
    g_acc.part_eps = size * g_acc.rel_accuracy;
    g_acc.model_eps = MODEL_EPS_FACTOR * g_acc.part_eps;
    g_acc.size_step_factor = STEP_FACTOR_NUMERATOR / size;
    return K_OK;
}

int set_fixed_accuracy(int flag) {
    refresh();
    g_acc.fixed_accuracy = flag;
    return K_OK;
}

void set_new_model_eps(double model_eps) {
    refresh();
    g_acc.model_eps = model_eps;
    g_acc.part_eps = model_eps / MODEL_EPS_FACTOR;
    g_acc.accuracy_size = g_acc.part_eps / g_acc.rel_accuracy;
    g_acc.size_step_factor = STEP_FACTOR_NUMERATOR / g_acc.accuracy_size;
}

int set_cur_rel_accuracy(double rel) {
    refresh();
    g_acc.rel_accuracy = rel;
    g_acc.part_eps = rel * g_acc.accuracy_size;
    g_acc.model_eps = MODEL_EPS_FACTOR * g_acc.part_eps;
    return K_OK;
}

int set_stored_rel_accuracy(double stored_rel) {
    return set_cur_rel_accuracy(stored_rel / ACC_STORED_TO_INTERNAL);
}

int update_accuracy_size(double max_size, double outline_size, int use_larger) {
    refresh();
    if (outline_size > 0.0)
        g_acc.part_size = outline_size;
    double e = max_size;
    if (use_larger && outline_size > max_size)
        e = outline_size;
    // A part is never made less accurate in absolute terms by shrinking below its largest size;
    // without any size it keeps the last part size.
    if (!(e > 0.0))
        e = g_acc.part_size;
    return set_accuracy_size(e);
}

int swap_accuracy_use_outline(int flag) {
    refresh();
    const int previous = g_acc.use_larger_size;
    g_acc.use_larger_size = flag;
    return previous;
}

int set_part_accuracy_size(sld_part* part, double size) {
    refresh();
    if (part)
        return update_accuracy_size(part->max_part_size, size, g_acc.use_larger_size);
    if (size > 0.0)
        g_acc.part_size = size;
    return set_accuracy_size(g_acc.part_size);
}

int apply_part_accuracy(int cur_fixed, int new_fixed, double rel, double eps, int switch_mode) {
    refresh();
    if (!cur_fixed && !new_fixed)
        return set_stored_rel_accuracy(rel);
    if (cur_fixed && new_fixed) {
        set_new_model_eps(eps);
        return K_OK;
    }
    // The modes differ: `switch_mode` 1 takes the requested mode, 0 keeps the current one with
    // the new value. m is 1 exactly when the current mode is the absolute one.
    const int m = cur_fixed ? 1 : 0;
    if (switch_mode == m) {
        set_fixed_accuracy(0);
        set_accuracy_size(DEFAULT_ACCURACY_SIZE);
        set_stored_rel_accuracy(rel);
    } else {
        set_cur_rel_accuracy(DEFAULT_REL_ACCURACY);
        set_new_model_eps(eps);
        set_fixed_accuracy(1);
    }
    return K_OK;
}

// ---- Step functions -------------------------------------------------------------------------

double calc_chord_step(const double d1[3], const double d2[3]) {
    d1 = vec_or_zero(d1, "calc_chord_step");
    d2 = vec_or_zero(d2, "calc_chord_step");
    const step_tolerances tol = step_tols();
    const double a = std::fabs(d1[0] * d2[0] + d1[1] * d2[1] + d1[2] * d2[2]);
    const double b = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
    if (a > CHORD_PARALLEL_FLOOR * b)
        return std::sqrt(4.0 * tol.chord * b / a);
    return ACC_NO_STEP_LIMIT;
}

double get_arc_angle_step(double r) {
    const step_tolerances tol = step_tols();
    const double size = g_acc.part_size;
    if (r < size / SMALL_RADIUS_RATIO)
        return MAX_ARC_STEP;
    // With a < 1 the step is the angle whose chord height on the circle is q * part_size; radii
    // small against the part (a >= 1) are damped by the square root.
    const double a = size / (2.0 * r);
    const double x = a < 1.0 ? tol.rel * a : tol.rel * std::sqrt(a);
    return std::fmin(4.0 * std::sqrt(x), MAX_ARC_STEP);
}

double get_arc_angle_step_abs(double r) {
    const step_tolerances tol = step_tols();
    const double size = g_acc.part_size;
    if (r < size / SMALL_RADIUS_RATIO)
        return MAX_ARC_STEP;
    return 4.0 * std::sqrt(tol.rel * size / (2.0 * r));
}

double calc_radius_step(double r, double s) {
    double c = r * get_arc_angle_step(r);
    if (g_acc.model_eps > c)
        c = g_acc.model_eps;
    return s < SPEED_FLOOR ? c / SPEED_FLOOR : c / s;
}

double calc_deriv_step(const double d1[3], const double d2[3]) {
    d1 = vec_or_zero(d1, "calc_deriv_step");
    d2 = vec_or_zero(d2, "calc_deriv_step");
    const double s = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]) + SPEED_FLOOR;
    const double cx = d1[1] * d2[2] - d1[2] * d2[1];
    const double cy = d1[2] * d2[0] - d1[0] * d2[2];
    const double cz = d1[0] * d2[1] - d1[1] * d2[0];
    const double w = std::fmax(std::sqrt(cx * cx + cy * cy + cz * cz), SPEED_FLOOR * s);
    // Radius of curvature |d1|^3 / |d1 x d2|.
    return calc_radius_step(s * s * s / w, s);
}
