// Shared by the tests of the library's own colour, name, parameter and layer store: a model made
// by the store and released whole, with what the store keeps in its neutral-part record.
#pragma once
#include <hooks/neutral_defaults.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <store/part.h>
#include <store/part_model.h>
#include <units/unit_db.h>

#include <gtest/gtest.h>

#include <vector>

// The neutral-assembly record as far as the store reads it: the assembly's neutral part first.
struct test_neut_assem {
    Neutral_part* assem_top;
    void* members;
};

// A part (or an assembly whose neutral part lies in its neutral-assembly record), released at
// the end of the test.
class NeutralModel : public ::testing::Test {
protected:
    // A new model takes its units from the standard units table.
    static void SetUpTestSuite() { ASSERT_EQ(um_initiate_std(0), K_OK); }

    sld_part* make_model(int32_t type = MODEL_TYPE_PART) {
        sld_part* model = alloc_part_model();
        model->type = type;
        models_.push_back(model);
        return model;
    }
    sld_part* make_assembly_with_record() {
        sld_part* model = make_model(MODEL_TYPE_ASSEMBLY);
        auto* assem = static_cast<test_neut_assem*>(getmem(sizeof(test_neut_assem)));
        assem->assem_top = nullptr;
        assem->members = nullptr;
        model->neut_assem = assem;
        return model;
    }
    void TearDown() override {
        for (sld_part* model : models_) {
            // The neutral file's release is not there: what the store keeps goes here.
            release_neutral_defaults(model);
            if (model->neut_assem != nullptr) {
                auto* assem = static_cast<test_neut_assem*>(model->neut_assem);
                if (assem->assem_top)
                    rlsmem(assem->assem_top);
                rlsmem(assem);
                model->neut_assem = nullptr;
            }
            if (model->neut_part != nullptr)
                rlsmem(model->neut_part);
            model->neut_part = nullptr;
            model->type = MODEL_TYPE_PART;
            free_g_model(model);
        }
    }

private:
    std::vector<sld_part*> models_;
};
