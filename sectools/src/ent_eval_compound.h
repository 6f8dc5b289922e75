// Evaluation of the entities made of other entities (composite curves, trains), shared by the
// evaluators of ent_eval.cpp. Parameters are already flipped by the caller; der3, when asked, is
// zero on entry.
#pragma once
#include <sectools/sec_entity.h>

// A composite curve (41) at t with a side (+1 above, -1 below, 0 none) at a break between
// components.
int eval_compcrv(const sec_entity* ent, double t, int side, double* pnt, double* der1, double* der2,
                 double* der3);
// A train (65) at t.
int eval_train(const sec_entity* ent, double t, double* pnt, double* der1, double* der2,
               double* der3);
