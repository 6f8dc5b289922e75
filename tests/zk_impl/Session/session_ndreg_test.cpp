// The persistent-object registry that the session installs: a simplified representation offered
// to the registry the base library holds becomes pending, also when it arrives as XML; the
// registry's type rule; the plain functions bound for the base library; and the withdrawal of
// all of it, propagators included, when the session ends.
#include <zk/KWSession_i.h>
#include <zk/kkNdRegistry.h>

#include <qb/module.h>
#include <qb/ndreg.h>
#include <qfx/ND_SimpRep.h>
#include <xml/pobj.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

class SessionRegistry : public ::testing::Test {
protected:
    void TearDown() override {
        session_ = nullptr;
        KSession_i::TakePendingSimplifiedRep();
    }
    void Start() { session_ = new KWSession_i(); }

    xrchandle<KWSession_i> session_;
};

TEST_F(SessionRegistry, ARepresentationOfferedToTheBaseLibrarysRegistryBecomesPending) {
    EXPECT_EQ(talvex_get_ndreg(), nullptr);
    Start();
    ndregistry* registry = talvex_get_ndreg();
    ASSERT_EQ(registry, &kkGetNdRegistry());
    ASSERT_TRUE(KSession_i::TakePendingSimplifiedRep().IsNull());

    xrchandle<ND_SimpRep_J03> rep(new ND_SimpRep_J03());
    EXPECT_TRUE(registry->propagate(rep.GetPtr(), nullptr));
    EXPECT_EQ(rep->refCount(), 2) << "the pending representation holds a reference of its own";
    xrchandle<ND_SimpRepArray_L01> reps(new ND_SimpRepArray_L01());
    EXPECT_TRUE(registry->propagate(reps.GetPtr(), nullptr));
    EXPECT_EQ(rep->refCount(), 1) << "the array took the first one's place";

    xrchandle<xobject> pending = KSession_i::TakePendingSimplifiedRep();
    EXPECT_EQ(pending.GetPtr(), static_cast<xobject*>(reps.GetPtr()));

    // Anything else passes through untaken.
    xrchandle<xintsequence> other(xintsequence::create());
    EXPECT_FALSE(registry->propagate(other.GetPtr(), nullptr));
    EXPECT_TRUE(KSession_i::TakePendingSimplifiedRep().IsNull());
}

TEST_F(SessionRegistry, ARepresentationArrivingAsXmlBecomesPending) {
    Start();
    cipxml_serializer* serializer = cipxml_serializer::get();
    ASSERT_NE(serializer, nullptr) << "the session installs the XML serialiser";
    std::istringstream in("<ND_SimpRep_J03><item path=\"0 4\"/><item path=\"0 4 9\"/>"
                          "</ND_SimpRep_J03>");
    xrchandle<xobject> read(serializer->read(in));
    ASSERT_FALSE(read.IsNull());
    EXPECT_TRUE(talvex_get_ndreg()->propagate(read.GetPtr(), nullptr));

    xrchandle<xobject> pending = KSession_i::TakePendingSimplifiedRep();
    ND_SimpRep_J03* rep = ND_SimpRep_J03::cast(pending.GetPtr());
    ASSERT_NE(rep, nullptr);
    ASSERT_EQ(rep->GetItemCount(), 2);
    ASSERT_EQ(rep->GetItemPath(1)->GetCount(), 3);
    EXPECT_EQ(rep->GetItemPath(1)->Get(2), 9);
}

TEST_F(SessionRegistry, TheSessionBindsThePersistentObjectLayersFunctions) {
    EXPECT_EQ(ndreg_get_capi(), nullptr);
    Start();
    const ndreg_capi* bound = ndreg_get_capi();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(ndreg_get_path_fn(), &tal_search_get_path);
    // The session name lists of parts and assemblies.
    EXPECT_EQ(bound->name_list_index_of_type(2), 2);
    EXPECT_EQ(bound->name_list_index_of_type(1), 4);
    EXPECT_EQ(bound->name_list_index_of_type(3), -1);
    // An id made, copied and freed through the bound functions.
    uobj_id* id = nullptr;
    ASSERT_EQ(bound->uobj_generate(&id), 0);
    uobj_id* copy = nullptr;
    ASSERT_EQ(bound->uobj_copy(id, &copy), 0);
    EXPECT_EQ(copy->time_sec, id->time_sec);
    EXPECT_EQ(copy->time_usec, id->time_usec);
    EXPECT_EQ(copy->rand_num, id->rand_num);
    EXPECT_EQ(bound->uobj_free(copy), 0);
    EXPECT_EQ(bound->uobj_free(id), 0);
    EXPECT_EQ(bound->uobj_free(nullptr), 99);
    EXPECT_EQ(bound->ddf_uobj_id(), ddf_uobj_id());
}

TEST_F(SessionRegistry, TheSessionsEndWithdrawsWhatItInstalled) {
    for (int round = 0; round < 2; ++round) {
        Start();
        EXPECT_EQ(kkGetNdRegistry().chainCount(), 1) << "one chain per session, round " << round;
        session_ = nullptr;
        EXPECT_EQ(kkGetNdRegistry().chainCount(), 0) << "the propagators go with the session";
        EXPECT_EQ(talvex_get_ndreg(), nullptr);
        EXPECT_EQ(cipxml_serializer::get(), nullptr);
        EXPECT_EQ(ndreg_get_capi(), nullptr);
    }
    // Without a session nothing takes a representation.
    xrchandle<ND_SimpRep_J03> rep(new ND_SimpRep_J03());
    EXPECT_FALSE(kkGetNdRegistry().propagate(rep.GetPtr(), nullptr));
    EXPECT_TRUE(KSession_i::TakePendingSimplifiedRep().IsNull());
}

TEST_F(SessionRegistry, ARefusedBindingKeepsTheLibrarysFunctions) {
    Start();
    ndreg_capi partial = kkNdregCallbacks();
    partial.get_model_persistent_id = nullptr;
    EXPECT_EQ(kkBindNdregCapi(partial), NDREG_E_MISSING);
    ASSERT_NE(ndreg_get_capi(), nullptr);
    EXPECT_NE(ndreg_get_capi()->get_model_persistent_id, nullptr);
    EXPECT_NE(cipxml_serializer::get(), nullptr);
    // The rest of the registry works all the same.
    xrchandle<ND_SimpRep_J03> rep(new ND_SimpRep_J03());
    EXPECT_TRUE(talvex_get_ndreg()->propagate(rep.GetPtr(), nullptr));
}

TEST(NdregTypeRule, RequestsAreAnsweredByTheLibrarysRule) {
    struct Case {
        int32_t object;
        int32_t requested;
        bool matches;
    };
    const Case cases[] = {
        {5, -1, true},  {-9, -1, true},   {-1, -1, true},  // a request for -1 takes everything
        {-9, -9, true}, {-1, -9, false},  {5, -9, false},  // -9 takes -9 only
        {-9, 2, true},  {-9, 1, true},    {-9, 634, true}, // types with a session name list
        {-9, 3, false}, {-9, 629, false},                  // types without one
        {-1, 7, true},  {7, 7, true},     {7, 8, false},   {2, 10017, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kkNdregTypeMatch(c.object, c.requested), c.matches)
            << c.object << " for " << c.requested;
        EXPECT_EQ(kkGetNdRegistry().typeMatches(c.object, c.requested), c.matches)
            << c.object << " for " << c.requested;
    }
}

} // namespace
