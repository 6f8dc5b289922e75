// Fields read and written through the registry's field slots, so that generic code reaches the
// common geometric fields of any type without knowing its layout.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// `flip` when the type has the orientation word, else 1 (also for null).
int32_t get_entity_flip(const sec_entity* ent);
// Writes `flip` only when the type has the orientation word. Answers K_OK.
int set_entity_flip(sec_entity* ent, int32_t flip);

// Start and end point (slots end1, end2). K_OK; K_FAILED for null or a type without the field
// (the point is then left as it was). A composite curve's ends are its evaluation at 0 and 1
// (the evaluation's status).
int get_ent_start_pnt(const sec_entity* ent, double pnt[3]);
int get_ent_end_pnt(const sec_entity* ent, double pnt[3]);
// Centre or position (slot center) and the entity's own axis (slot z_vec); left as they were
// when the type has no such field.
void get_ent_field_vec(const sec_entity* ent, double vec[3]);
void get_ent_normal(const sec_entity* ent, double axis[3]);
// Radius, start and end angle, and end minus start angle; 0.0 for a type without the field.
double get_ent_radius(const sec_entity* ent);
double get_ent_start_angle(const sec_entity* ent);
double get_ent_end_angle(const sec_entity* ent);
double get_ent_angle_range(const sec_entity* ent);

QUARNEL_END_C
