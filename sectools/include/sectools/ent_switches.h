// Behaviour switches of the section entities that combine a switch of the library with a
// drawing-version switch of the host. Each answers non-zero for the newer behaviour; the hooks
// they ask are looked up once (hooks.h), so the answers stay fixed for the process.
#pragma once
#include <quarnel/export.h>

QUARNEL_BEGIN_C

// "stable_adjust_angle": 0 when it answers 0; else the answer of the host's
// "is_cur_dwg_version_attr_1186407" (1 when unbound).
int stable_adjust_angle(void);
// "fill_ellipse_params_fixed" combined the same way with "is_cur_dwg_version_attr_1299320".
int fill_ellipse_params_fixed(void);
// The newer outline method: "is_new_ent_outln" answers 1 or 0 for itself; on its answer -1 (the
// feature has no say) the host's "is_cur_dwg_version_attr_outl22" decides, its 0 meaning off.
int is_new_ent_outline_on(void);
// Whether section outlines leave construction circles out: the answer of the host's
// "should_sec_outline_omit_constr_circle" when it is non-zero; else 1 when its
// "is_cur_dwg_version_attr_1170520" is bound and answers 0; else 0.
int should_sec_outline_omit_constr_circle(void);

QUARNEL_END_C
