// The current part, the current solid part and the accuracy context.
//
// The kernel works on one part at a time, the current part, and takes its length tolerances from
// an accuracy context derived from that part's accuracy fields when the part is made current.
// Making null current keeps the previous part's tolerances in force. The setters change the
// context without touching any part record; the next part made current replaces their effect.
//
// Two scales of relative accuracy: a part stores it on the stored scale (new parts 0.0012); the
// context keeps it on the internal scale, the stored value divided by
// ACC_STORED_TO_INTERNAL. Invariants after every operation:
//   part_eps = accuracy_size * rel_accuracy, model_eps = 0.1 * part_eps,
//   size_step_factor = 0.05 / accuracy_size.
//
// Everything here is process-wide and single-threaded. Nothing reports an error but a null
// output or derivative argument, which is reported and answered safely.
#pragma once
#include <store/part.h>

// The double nearest 1.2 / 0.99996: stored relative accuracy = internal * this.
inline constexpr double ACC_STORED_TO_INTERNAL = 1.2000480019200768;
// Bounds of the stored relative accuracy that a requested accuracy is clamped to.
inline constexpr double ACC_REL_STORED_MIN = 0.0001;
inline constexpr double ACC_REL_STORED_MAX = 0.010001;

QUARNEL_BEGIN_C

// ---- Current part ---------------------------------------------------------------------------

QUARNEL_API sld_part* get_cur_part(void);

// Makes `part` current and recomputes the accuracy context from its fields. Null only clears the
// current part and keeps the context. Answers 0.
QUARNEL_API int set_cur_part(sld_part* part);

// The current top model when it is an assembly; null otherwise.
QUARNEL_API sld_part* get_cur_solid_part(void);

// Sets the current solid part; answers the same pointer.
QUARNEL_API sld_part* set_cur_solid_part(sld_part* part);

// set_cur_part(part); then the solid part becomes `solid` when given, else `part` when it is an
// assembly, else null. Answers 0.
QUARNEL_API int set_cur_part_and_solid(sld_part* part, sld_part* solid);

// ---- Accuracy reads -------------------------------------------------------------------------

QUARNEL_API double get_cur_part_size(void);    // part size: outline diagonal, or as set
QUARNEL_API double get_part_size(void);        // same as get_cur_part_size
QUARNEL_API double get_accuracy_size(void);    // reference size of the absolute accuracy
QUARNEL_API double get_cur_rel_accuracy(void); // relative accuracy, internal scale
QUARNEL_API double get_cur_part_eps(void);     // absolute part accuracy
QUARNEL_API double get_part_eps(void);         // absolute accuracy on the stored scale
QUARNEL_API double get_model_eps(void);        // model epsilon, a tenth of the part accuracy
QUARNEL_API double get_new_part_eps(void);     // the kernel's length tolerance: get_model_eps
QUARNEL_API double get_size_step_factor(void);
QUARNEL_API int is_fixed_accuracy(void);

// part_eps / part_size when the accuracy is fixed and the host check "is_check_abs_accuracy"
// passes; the relative accuracy otherwise.
QUARNEL_API double get_effective_rel_accuracy(void);
// get_effective_rel_accuracy on the stored scale.
QUARNEL_API double get_rel_part_eps_abs_acc(void);

// Model epsilons of a part of `size` at the lowest (out[0]) and highest (out[1]) stored relative
// accuracy. K_OK; K_INVALID_INPUT, reported, for a null `out`.
QUARNEL_API int get_outline_eps_pair(double size, double out[2]);

// The model epsilon `part` would have when made current; the current part and, without one, the
// context are left as they were.
QUARNEL_API double get_part_model_eps(sld_part* part);

// ---- Accuracy writes (none writes a part record) --------------------------------------------

// part_size = size when size > 0. Answers 0.
QUARNEL_API int set_cur_part_size(double size);

// Makes `size` the reference size unless the accuracy is fixed or size <= 0. Answers 0.
QUARNEL_API int set_accuracy_size(double size);

QUARNEL_API int set_fixed_accuracy(int flag);

// Makes `model_eps` the model epsilon; the part accuracy and reference size follow, the relative
// accuracy and the fixed flag stay.
QUARNEL_API void set_new_model_eps(double model_eps);

// Sets the relative accuracy (internal scale); the reference size stays. Answers 0.
QUARNEL_API int set_cur_rel_accuracy(double rel);
// The same from a stored-scale value. Answers 0.
QUARNEL_API int set_stored_rel_accuracy(double stored_rel);

// Chooses the reference size from the largest size the part has had and its outline diagonal
// (the larger of the two when `use_larger` is set; the part size when neither is positive) and
// makes it current; a positive outline also becomes the part size. Answers 0.
QUARNEL_API int update_accuracy_size(double max_size, double outline_size, int use_larger);

// Sets whether the larger of the largest size and the outline is the reference size; answers the
// previous value. Parts made current later pick it up.
QUARNEL_API int swap_accuracy_use_outline(int flag);

// With a part: update_accuracy_size(its max_part_size, size, use-larger switch). With null:
// the part size becomes `size` when positive and the reference size follows it. Answers 0.
QUARNEL_API int set_part_accuracy_size(sld_part* part, double size);

// Applies a requested accuracy: relative value `rel` (stored scale) or model epsilon `eps`,
// moving between relative and absolute mode when `switch_mode` asks for it. Answers 0.
QUARNEL_API int apply_part_accuracy(int cur_fixed, int new_fixed, double rel, double eps,
                                    int switch_mode);

QUARNEL_END_C

// ---- Step functions (kernel only) -----------------------------------------------------------
// Tessellation and tracing steps from the context's tolerances. They take the absolute branch
// (chord tolerance part_eps) when the accuracy is fixed and the host check
// "is_fixed_abs_accuracy" passes, else the relative one (part_size * rel_accuracy).

QUARNEL_BEGIN_C

// Parameter step from the chord tolerance, for first and second derivatives d1, d2; a huge step
// (ACC_NO_STEP_LIMIT) when d2 has no component along d1.
double calc_chord_step(const double d1[3], const double d2[3]);

// Angular step of an arc of radius r, at most pi/3; steps for radii small against the part are
// damped.
double get_arc_angle_step(double r);

// Angular step of an arc without damping and without the pi/3 cap.
double get_arc_angle_step_abs(double r);

// Parameter step along a curve of radius r and parametric speed s.
double calc_radius_step(double r, double s);

// Parameter step from the local curvature radius of derivatives d1, d2.
double calc_deriv_step(const double d1[3], const double d2[3]);

QUARNEL_END_C

// The step calc_chord_step answers when the chord bounds nothing: 0x1.dcd64ffffffffp+29.
inline constexpr double ACC_NO_STEP_LIMIT = 999999999.9999999;

// Makes `part` current for the life of the guard and puts the previous current part back; a null
// part, or the part already current, changes nothing.
struct cur_part_guard {
    sld_part* previous;
    bool changed = false;
    explicit cur_part_guard(sld_part* part) : previous(get_cur_part()) {
        if (part != nullptr && part != previous) {
            set_cur_part(part);
            changed = true;
        }
    }
    ~cur_part_guard() {
        if (changed)
            set_cur_part(previous);
    }
    cur_part_guard(const cur_part_guard&) = delete;
    cur_part_guard& operator=(const cur_part_guard&) = delete;
};
