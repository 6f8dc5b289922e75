// Evaluation of an edge near a vertex: at the vertex itself, on the simplest visible surface
// around it, found by walking the fan of the builder's cylinder.
#include <geometry/edge_eval.h>

#include <store/geom_records.h>

#include <gtest/gtest.h>

#include "topo_test/solids.h"

namespace {

TEST(EvalXyzEdgeNearEnd, EvaluatesAtTheNearerVertex) {
    topo_test::cylinder_solid c(2.0, 3.0);
    // The seam u = 0 runs from (2, 0, 0) up to (2, 0, 3).
    double p[3];
    eval_xyz_edge_near_end(c.seam0, 0.9, p, nullptr, nullptr, nullptr);
    EXPECT_NEAR(p[0], 2.0, 1e-12);
    EXPECT_NEAR(p[1], 0.0, 1e-12);
    EXPECT_NEAR(p[2], 3.0, 1e-12);
    eval_xyz_edge_near_end(c.seam0, 0.2, p, nullptr, nullptr, nullptr);
    EXPECT_NEAR(p[2], 0.0, 1e-12);
    // With every surface around the vertex hidden, the edge is evaluated where asked.
    for (geom_record* g : c.faces)
        g->boundary_type = -1;
    eval_xyz_edge_near_end(c.seam0, 0.9, p, nullptr, nullptr, nullptr);
    EXPECT_NEAR(p[2], 2.7, 1e-12);
}

} // namespace
