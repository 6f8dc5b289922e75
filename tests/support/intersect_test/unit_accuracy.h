// A fixture for numeric intersection over unit-sized geometry.
#pragma once
#include <intersect/nint_fcn.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

namespace intersect_test {

// A part size of 10 and model accuracy 1e-6 for the test; the accuracy and the numeric intersection
// record are put back afterwards. A fixture deriving from it calls this SetUp first and this
// TearDown last.
struct unit_accuracy_test : ::testing::Test {
    double size0 = 0, eps0 = 0;
    nint_fcn saved{};
    void SetUp() override {
        size0 = get_part_size();
        eps0 = get_model_eps();
        set_cur_part_size(10.0);
        set_new_model_eps(1e-6);
        saved = *get_nint_fcn();
    }
    void TearDown() override {
        *get_nint_fcn() = saved;
        set_cur_part_size(size0);
        set_new_model_eps(eps0);
    }
};

} // namespace intersect_test
