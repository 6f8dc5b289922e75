// Every test executable of the section entities works on the entity type table, built once
// before its first test as the kernel library's initialisation builds it.
#pragma once
#include <sectools/ent_type.h>

#include <gtest/gtest.h>

namespace sectools_test {

class registry_built : public testing::Environment {
public:
    void SetUp() override {
        register_all_ent_types();
        build_ent_type_table();
    }
};

inline testing::Environment* const registry_env =
    testing::AddGlobalTestEnvironment(new registry_built);

} // namespace sectools_test
