// Evaluators of the section entity kinds whose curves come from the geometry: the edge curve
// (type 54, a piece of an edge), the uv curve (type 56, eval_uv_curve in geometry/edge_eval.h) and
// the curve set (type 57, a chain of member entities). The section entities register these
// kinds without an evaluator; the kernel library installs them at start-up.
//
// Each evaluates at x in [0, 1] (the entity's flip is applied by eval_section_entity before) into
// caller-owned point and derivatives, any of which may be null, and answers 0.
#pragma once

#include <quarnel/export.h>

struct sec_entity;

QUARNEL_BEGIN_C

// The edge's piece [t0, t1] at t = t0 + (t1 - t0) x, evaluated by eval_xyz_edge and placed by
// the entity's local_sys; derivatives with respect to x. An entity without an edge gives zero
// outputs (reported, K_INVALID_INPUT).
int eval_edge_piece(const sec_entity* edge_curve, double x, double pnt[3], double d1[3],
                    double d2[3]);
// A chain of k members (first_ent to last_ent along next_line_ptr): member i = floor(k x), capped
// to 0 .. k - 1, at its own parameter k x - i; derivatives with respect to x (the member's times
// k and k^2). A chain without members gives zero outputs.
int eval_chain_entity(const sec_entity* chain, double x, double pnt[3], double d1[3], double d2[3]);
// Installs the three evaluators in the entity type table (after the table is built). 0, or the
// first failing status of the table.
int install_geometry_ent_evaluators(void);

QUARNEL_END_C
