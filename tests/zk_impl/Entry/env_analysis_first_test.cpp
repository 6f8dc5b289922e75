// KGetAnalysis as the first root call of the process: it makes the environment (telling the base
// library) and an analysis object, and does not start the kernel; the first KGetSession does.
#include <zk/KSession_i.h>
#include <zk/kkEnvironment.h>

#include <quarnel.h>
#include <units/unit_db.h>
#include <units/units.h>

#include <qb/kjournal.h>

#include <gtest/gtest.h>

namespace {

TEST(AnalysisFirst, TheKernelStartsAtTheFirstSessionRequestOnly) {
    xrchandle<KAnalysis> analysis = KGetAnalysis();
    ASSERT_FALSE(analysis.IsNull());
    EXPECT_NE(kkGetEnvironment(), nullptr);
    // Nothing of the start-up has run.
    EXPECT_EQ(kkGetSession_i(), nullptr);
    EXPECT_EQ(um_std_initiated(), 0);
    EXPECT_NE(get_user_unit_mass(), 12);

    xrchandle<KSession> session = KGetSession();
    ASSERT_FALSE(session.IsNull());
    EXPECT_EQ(dynamic_cast<KSession_i*>(session.GetPtr()), kkGetSession_i());
    EXPECT_EQ(um_std_initiated(), 1);
    EXPECT_EQ(get_user_unit_mass(), 12);

    // The environment told the base library once, at the first call: this notice is the second.
    EXPECT_EQ(NotifySessionCreated(), 2);
}

} // namespace
