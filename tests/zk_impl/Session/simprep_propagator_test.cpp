// The simplified-representation propagators: each takes only objects of its own type and hands
// them to the callback; the registered chain routes a representation and an array each to its
// own propagator; reading and writing go through the installed serialiser and fail without one.
#include <zk/KSession_i.h>
#include <zk/kkSimpRepPropagator.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// What the callbacks received, with a reference held as the session's pending representation
// holds one.
xrchandle<xobject> g_pending;
int g_received = 0;

bool keep_pending(xobject* object) {
    g_pending = object;
    ++g_received;
    return true;
}

class SimpRepPropagator : public ::testing::Test {
protected:
    void SetUp() override {
        g_pending = nullptr;
        g_received = 0;
    }
    void TearDown() override {
        g_pending = nullptr;
        cipxml_serializer::set(nullptr);
    }
};

TEST_F(SimpRepPropagator, AnEmptyNameReportsTheExchangeClassName) {
    kkSimpRepPropagator<ND_SimpRep_J03> single(keep_pending);
    kkSimpRepPropagator<ND_SimpRepArray_L01> array(keep_pending);
    kkSimpRepPropagator<ND_SimpRep_J03> named(keep_pending, xstring("host rep"));
    EXPECT_STREQ(single.typeName().c_str(), "ND_SimpRep_J03");
    EXPECT_STREQ(array.typeName().c_str(), "ND_SimpRepArray_L01");
    EXPECT_STREQ(named.typeName().c_str(), "host rep");
}

TEST_F(SimpRepPropagator, AnObjectOfTheOtherTypeIsRefusedAndLeavesThePendingOne) {
    kkSimpRepPropagator<ND_SimpRep_J03> single(keep_pending);
    kkSimpRepPropagator<ND_SimpRepArray_L01> array(keep_pending);
    xrchandle<ND_SimpRepArray_L01> reps(new ND_SimpRepArray_L01());
    xrchandle<ND_SimpRep_J03> rep(new ND_SimpRep_J03());

    EXPECT_FALSE(single.propagate(reps.GetPtr(), nullptr));
    EXPECT_TRUE(g_pending.IsNull());
    EXPECT_EQ(g_received, 0);
    EXPECT_FALSE(single.propagate(nullptr, nullptr));

    EXPECT_TRUE(array.propagate(reps.GetPtr(), nullptr));
    EXPECT_EQ(g_pending.GetPtr(), static_cast<xobject*>(reps.GetPtr()));
    EXPECT_EQ(reps->refCount(), 2) << "the pending representation holds its own reference";

    // A second representation replaces the first.
    EXPECT_TRUE(single.propagate(rep.GetPtr(), nullptr));
    EXPECT_EQ(g_pending.GetPtr(), static_cast<xobject*>(rep.GetPtr()));
    EXPECT_EQ(reps->refCount(), 1);
    EXPECT_EQ(g_received, 2);
}

TEST_F(SimpRepPropagator, TheRegisteredChainRoutesEachTypeToItsPropagator) {
    ndregistry registry;
    kkRegisterSimpRepPropagators(registry, keep_pending);
    EXPECT_EQ(registry.chainCount(), 1);

    xrchandle<ND_SimpRepArray_L01> reps(new ND_SimpRepArray_L01());
    EXPECT_TRUE(registry.propagate(reps.GetPtr(), nullptr));
    EXPECT_EQ(g_pending.GetPtr(), static_cast<xobject*>(reps.GetPtr()));

    xrchandle<ND_SimpRep_J03> rep(new ND_SimpRep_J03());
    EXPECT_TRUE(registry.propagate(rep.GetPtr(), nullptr));
    EXPECT_EQ(g_pending.GetPtr(), static_cast<xobject*>(rep.GetPtr()));

    // An object of neither type passes through the chain untaken.
    xrchandle<xintsequence> other(xintsequence::create());
    EXPECT_FALSE(registry.propagate(other.GetPtr(), nullptr));
    EXPECT_EQ(g_pending.GetPtr(), static_cast<xobject*>(rep.GetPtr()));
    EXPECT_EQ(g_received, 2);
}

// A serialiser that writes a representation as its item paths, one line each, and reads that
// back.
class PathLinesSerializer : public cipxml_serializer {
public:
    xobject* read(std::istream& input) override {
        auto* rep = new ND_SimpRep_J03();
        std::string line;
        while (std::getline(input, line)) {
            xrchandle<xintsequence> path(xintsequence::create());
            std::istringstream ids(line);
            int id;
            while (ids >> id)
                path->Append(id);
            rep->AppendItem(path);
        }
        return rep;
    }
    bool write(xobject* object, std::ostream& output) override {
        ND_SimpRep_J03* rep = ND_SimpRep_J03::cast(object);
        if (rep == nullptr)
            return false;
        for (int i = 0; i < rep->GetItemCount(); ++i) {
            xrchandle<xintsequence> path = rep->GetItemPath(i);
            for (int j = 0; j < path->GetCount(); ++j)
                output << (j ? " " : "") << path->Get(j);
            output << '\n';
        }
        return true;
    }
};

TEST_F(SimpRepPropagator, ReadAndWriteGoThroughTheInstalledSerialiser) {
    kkSimpRepPropagator<ND_SimpRep_J03> single(keep_pending);
    xrchandle<ND_SimpRep_J03> rep(new ND_SimpRep_J03());
    xrchandle<xintsequence> path(xintsequence::create());
    path->Append(1);
    path->Append(20);
    rep->AppendItem(path);

    std::ostringstream none;
    EXPECT_FALSE(single.writeData(rep.GetPtr(), none));
    std::istringstream nothing("1 20\n");
    EXPECT_EQ(single.readData(nothing), nullptr);

    PathLinesSerializer serializer;
    EXPECT_EQ(cipxml_serializer::set(&serializer), nullptr);
    std::ostringstream out;
    EXPECT_TRUE(single.writeData(rep.GetPtr(), out));
    EXPECT_EQ(out.str(), "1 20\n");
    EXPECT_FALSE(single.writeData(nullptr, out));

    std::istringstream in("1 20\n1 30 4\n");
    xobject* read = single.readData(in);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->refCount(), 1) << "readData hands out one reference";
    ND_SimpRep_J03* back = ND_SimpRep_J03::cast(read);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetItemCount(), 2);
    EXPECT_EQ(back->GetItemPath(1)->GetCount(), 3);
    EXPECT_EQ(back->GetItemPath(1)->Get(2), 4);
    single.freeData(&read);
    EXPECT_EQ(read, nullptr);
    single.freeData(&read); // an empty slot is left alone
    single.freeData(nullptr);
}

TEST_F(SimpRepPropagator, TheSessionCallbackMakesTheObjectPendingUntilALoadTakesIt) {
    ndregistry registry;
    kkRegisterSimpRepPropagators(registry, kkKeepPendingSimpRep);
    xrchandle<ND_SimpRepArray_L01> reps(new ND_SimpRepArray_L01());
    EXPECT_TRUE(registry.propagate(reps.GetPtr(), nullptr));
    EXPECT_EQ(reps->refCount(), 2);
    xrchandle<xobject> taken = KSession_i::TakePendingSimplifiedRep();
    EXPECT_EQ(taken.GetPtr(), static_cast<xobject*>(reps.GetPtr()));
    EXPECT_TRUE(KSession_i::TakePendingSimplifiedRep().IsNull()) << "taken once";
}

} // namespace
