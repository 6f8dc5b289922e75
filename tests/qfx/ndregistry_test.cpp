// The registry's type rule and the withdrawal of a chain.
#include <qb/xsequence.h>
#include <qfx/ndregistry.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A propagator that takes every object and counts its own deletion.
class CountingPropagator : public ndpropagator {
public:
    explicit CountingPropagator(int* deleted) : deleted_(deleted) {}
    ~CountingPropagator() override { ++*deleted_; }
    xobject* readData(std::istream&) override { return nullptr; }
    void freeData(xobject**) override {}
    bool writeData(xobject*, std::ostream&) override { return false; }
    xstring typeName() override { return xstring("counting"); }
    bool propagate(xobject*, void*) override { return true; }
    bool receive(xobject*) override { return true; }

private:
    int* deleted_;
};

bool only_below(int32_t objectType, int32_t requestedType) {
    return objectType < requestedType;
}

TEST(NdRegistry, WithoutARuleATypeAnswersItselfOnly) {
    ndregistry registry;
    EXPECT_TRUE(registry.typeMatches(7, 7));
    EXPECT_FALSE(registry.typeMatches(7, 8));
    EXPECT_FALSE(registry.typeMatches(-1, 7));
}

TEST(NdRegistry, TheRuleGivenDecides) {
    ndregistry registry(only_below);
    EXPECT_TRUE(registry.typeMatches(3, 7));
    EXPECT_FALSE(registry.typeMatches(7, 7));
}

TEST(NdRegistry, UnregisteringDeletesTheChainsOfThatKindAndVersionOnly) {
    int deleted = 0;
    ndregistry registry;
    ndpropagator* first = new CountingPropagator(&deleted);
    first->version(new CountingPropagator(&deleted));
    registry.registerPropagator(1, 1, first);
    registry.registerPropagator(1, 2, new CountingPropagator(&deleted));
    registry.registerPropagator(2, 1, new CountingPropagator(&deleted));
    ASSERT_EQ(registry.chainCount(), 3);

    registry.unregisterPropagator(1, 1);
    EXPECT_EQ(deleted, 2) << "both propagators of the chain";
    EXPECT_EQ(registry.chainCount(), 2);
    registry.unregisterPropagator(1, 1); // nothing left of that kind and version
    EXPECT_EQ(deleted, 2);
    xrchandle<xintsequence> any(xintsequence::create());
    EXPECT_TRUE(registry.propagate(any.GetPtr(), nullptr)) << "the other chains still take objects";
}

} // namespace
