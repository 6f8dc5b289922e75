// The records of an assembly load: the failure's text written out by hand for each reason, the
// diagnostic's one failure list shared by every handle, and the erase failure's model.
#include <zk/KAssemLoadFailure_i.h>

#include <qb_test/kx_thrown.h>
#include <quarnel/KAssemLoadDiagnostic.h>
#include <quarnel/KAssemLoadFailure.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

xrchandle<xintsequence> path_of(std::initializer_list<int> ids) {
    xrchandle<xintsequence> path(xintsequence::create());
    for (int id : ids)
        path->Append(id);
    return path;
}

xrchandle<KAssemLoadFailure> failure(xrchandle<xintsequence> start, xrchandle<xintsequence> end,
                                     int status) {
    return xrchandle<KAssemLoadFailure>(
        new KAssemLoadFailure_i(xrchandle<KTalvexAssembly>(), start, end, status));
}

TEST(AssemLoadFailure, TextOfEachReasonForAComponentPath) {
    struct Row {
        int status;
        const char* text;
    };
    const Row rows[] = {
        {0, "AssemLoadFailure - START: top 1 2 STATUS: Model failed to load"},
        {1, "AssemLoadFailure - START: top 1 2 STATUS: Accelerator failed to load"},
        {2, "AssemLoadFailure - START: top 1 2 STATUS: Failed to load generic instead of "
            "accelerator"},
        {3, "AssemLoadFailure - START: top 1 2 STATUS: Cannot apply cut to generic"},
        {4, "AssemLoadFailure - START: top 1 2 STATUS: Cut failed"},
    };
    for (const Row& row : rows) {
        xrchandle<KAssemLoadFailure> one = failure(path_of({1, 2}), nullptr, row.status);
        EXPECT_EQ(std::string(one->AsString().c_str()), row.text) << "status " << row.status;
        EXPECT_EQ(one->GetStatus(), row.status);
        EXPECT_TRUE(one->GetEnd().IsNull());
        EXPECT_TRUE(one->GetTopAssembly().IsNull());
    }
}

TEST(AssemLoadFailure, EmptyStartAndACutEndPath) {
    EXPECT_STREQ(failure(path_of({}), nullptr, 0)->AsString().c_str(),
                 "AssemLoadFailure - START: top STATUS: Model failed to load");
    // A cut's end path is its owner's path followed by the cut's own path.
    xrchandle<KAssemLoadFailure> cut = failure(path_of({7}), path_of({7, 3, 12}), 4);
    EXPECT_STREQ(cut->AsString().c_str(),
                 "AssemLoadFailure - START: top 7 END: top 7 3 12 STATUS: Cut failed");
    ASSERT_FALSE(cut->GetEnd().IsNull());
    EXPECT_EQ(cut->GetEnd()->GetCount(), 3);
    EXPECT_EQ(cut->GetStart()->Get(0), 7);
}

TEST(AssemLoadFailure, EveryIdInFullWhateverItsLength) {
    xrchandle<xintsequence> start(xintsequence::create());
    std::string expected = "AssemLoadFailure - START: top ";
    for (int i = 0; i < 300; ++i) {
        int id = i % 2 == 0 ? 2147483647 - i : -1000000000 - i;
        start->Append(id);
        expected += std::to_string(id) + " ";
    }
    expected += "STATUS: Model failed to load";
    EXPECT_EQ(std::string(failure(start, nullptr, 0)->AsString().c_str()), expected);
}

TEST(AssemLoadFailure, AStatusWithoutTextIsRefused) {
    for (int status : {-1, 5, 1000}) {
        EXPECT_EQ(thrown_by([&] { failure(path_of({1}), nullptr, status); }),
                  kx_thrown::kernel_error(10023))
            << "status " << status;
    }
}

TEST(AssemLoadFailure, IsRegisteredUnderItsSessionName) {
    xrchandle<KAssemLoadFailure> one = failure(path_of({1}), nullptr, 0);
    EXPECT_STREQ(one->getCipTypeName(), "KSession::AssemLoadFailure");
    xrchandle<KAssemLoadDiagnostic> diagnostic(new KAssemLoadDiagnostic_i());
    EXPECT_STREQ(diagnostic->getCipTypeName(), "KSession::AssemLoadDiagnostic");
    xrchandle<KAssemEraseFailure> erase(new KAssemEraseFailure_i(nullptr));
    EXPECT_STREQ(erase->getCipTypeName(), "KSession::AssemEraseFailure");
    EXPECT_TRUE(erase->GetModel().IsNull());
}

TEST(AssemLoadDiagnostic, GetFailuresIsOneListSeenThroughEveryHandle) {
    xrchandle<KAssemLoadDiagnostic> diagnostic(new KAssemLoadDiagnostic_i());
    xrchandle<KAssemLoadFailureList> first = diagnostic->GetFailures();
    xrchandle<KAssemLoadFailureList> second = diagnostic->GetFailures();
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(first.GetPtr(), second.GetPtr());
    EXPECT_EQ(first->GetCount(), 0);
    first->Append(failure(path_of({4}), nullptr, 1));
    EXPECT_EQ(second->GetCount(), 1);
    EXPECT_EQ(diagnostic->GetFailures()->Get(0)->GetStatus(), 1);
    // Two diagnostics do not share their lists.
    xrchandle<KAssemLoadDiagnostic> other(new KAssemLoadDiagnostic_i());
    EXPECT_EQ(other->GetFailures()->GetCount(), 0);
}

} // namespace
