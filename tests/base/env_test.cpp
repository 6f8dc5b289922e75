#include <qb/env.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kVar = "QB_ENV_TEST_VARIABLE";

class Env : public ::testing::Test {
protected:
    void SetUp() override { unsetenv(kVar); }
    void TearDown() override { unsetenv(kVar); }
};

TEST_F(Env, EmptyValueIsSetAndDiffersFromUnset) {
    EXPECT_EQ(btk_getenv(kVar), nullptr);

    ASSERT_EQ(setenv(kVar, "", 1), 0);
    const char* value = btk_getenv(kVar);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "");

    ASSERT_EQ(unsetenv(kVar), 0);
    EXPECT_EQ(btk_getenv(kVar), nullptr);
}

TEST_F(Env, NameValueSetterKeepsEmptyApartFromRemoval) {
    ASSERT_EQ(btk_putenv(kVar, "x y"), QB_ENV_OK);
    EXPECT_STREQ(std::getenv(kVar), "x y");
    ASSERT_EQ(btk_putenv(kVar, ""), QB_ENV_OK);
    ASSERT_NE(std::getenv(kVar), nullptr);
    EXPECT_STREQ(std::getenv(kVar), "");
    ASSERT_EQ(btk_putenv(kVar, nullptr), QB_ENV_OK);
    EXPECT_EQ(std::getenv(kVar), nullptr);
}

TEST_F(Env, AssignmentFormSplitsAtTheFirstEqualsSign) {
    struct Case {
        const char* assignment;
        const char* expected;
    };
    const Case cases[] = {
        {"QB_ENV_TEST_VARIABLE=/usr/bin:/bin", "/usr/bin:/bin"},
        {"QB_ENV_TEST_VARIABLE=a=b", "a=b"},
        {"QB_ENV_TEST_VARIABLE=", ""}, // empty value, still set
    };
    for (const Case& c : cases) {
        ASSERT_EQ(tal_putenv(c.assignment), QB_ENV_OK) << c.assignment;
        const char* value = btk_getenv(kVar);
        ASSERT_NE(value, nullptr) << c.assignment;
        EXPECT_STREQ(value, c.expected) << c.assignment;
    }
}

TEST_F(Env, AssignmentIsCopiedSoTheCallerMayReuseItsBuffer) {
    char buffer[64];
    std::strcpy(buffer, "QB_ENV_TEST_VARIABLE=first");
    ASSERT_EQ(tal_putenv(buffer), QB_ENV_OK);
    std::strcpy(buffer, "QB_ENV_TEST_VARIABLE=other");
    EXPECT_STREQ(btk_getenv(kVar), "first");
}

TEST_F(Env, BadInputIsRefusedAndChangesNothing) {
    ASSERT_EQ(btk_putenv(kVar, "kept"), QB_ENV_OK);
    for (const char* assignment :
         {static_cast<const char*>(nullptr), "", "=value", "QB_ENV_TEST_VARIABLE"})
        EXPECT_EQ(tal_putenv(assignment), QB_ENV_BAD_INPUT) << (assignment ? assignment : "null");
    for (const char* name : {static_cast<const char*>(nullptr), "", "A=B"})
        EXPECT_EQ(btk_putenv(name, "v"), QB_ENV_BAD_INPUT) << (name ? name : "null");
    EXPECT_STREQ(btk_getenv(kVar), "kept");
    EXPECT_EQ(btk_getenv(nullptr), nullptr);
    EXPECT_EQ(btk_getenv(""), nullptr);
}

} // namespace
