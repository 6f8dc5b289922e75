#include <qb/registry.h>

#include <gtest/gtest.h>

namespace {

int answer_one() {
    return 1;
}
int answer_two() {
    return 2;
}
int add(int a, int b) {
    return a + b;
}

template <class F>
tal_func as_entry(F* f) {
    return reinterpret_cast<tal_func>(f);
}

TEST(Registry, UnboundNameAnswersTheDefaultEntryWhichIsANoOp) {
    EXPECT_EQ(tal_is_bound("registry_test_never_bound"), 0);
    tal_func entry = tal_call("registry_test_never_bound");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry, tal_call_get_default());
    // Callers may call the default entry with their own signature; it does nothing, answers 0.
    auto as_binary = reinterpret_cast<intptr_t (*)(int, int)>(entry);
    EXPECT_EQ(as_binary(3, 4), 0);
}

TEST(Registry, BindFindAndRebindReplaces) {
    ASSERT_NE(tal_bind("registry_test_fn", as_entry(&answer_one)), 0);
    EXPECT_NE(tal_is_bound("registry_test_fn"), 0);
    EXPECT_EQ(reinterpret_cast<int (*)()>(tal_call("registry_test_fn"))(), 1);
    ASSERT_NE(tal_bind("registry_test_fn", as_entry(&answer_two)), 0);
    EXPECT_EQ(reinterpret_cast<int (*)()>(tal_call("registry_test_fn"))(), 2);
}

TEST(Registry, NamesAreExactAndCaseSensitive) {
    ASSERT_NE(tal_bind("registry_test_add_", as_entry(&add)), 0);
    EXPECT_EQ(reinterpret_cast<int (*)(int, int)>(tal_call("registry_test_add_"))(2, 5), 7);
    for (const char* near : {"registry_test_add", "Registry_test_add_", "registry_test_add__",
                             "registry_test_add_ "}) {
        EXPECT_EQ(tal_is_bound(near), 0) << near;
        EXPECT_EQ(tal_call(near), tal_call_get_default()) << near;
    }
}

TEST(Registry, RefusesNullOrEmptyNamesAndNullFunctions) {
    EXPECT_EQ(tal_bind(nullptr, as_entry(&answer_one)), 0);
    EXPECT_EQ(tal_bind("", as_entry(&answer_one)), 0);
    EXPECT_EQ(tal_bind("registry_test_null_fn", nullptr), 0);
    EXPECT_EQ(tal_is_bound("registry_test_null_fn"), 0);
    EXPECT_EQ(tal_is_bound(nullptr), 0);
    EXPECT_EQ(tal_call(nullptr), tal_call_get_default());
}

} // namespace
