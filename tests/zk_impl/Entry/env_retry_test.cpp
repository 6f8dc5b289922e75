// A start-up whose session cannot be made: the error reaches the caller of KGetSession, the
// environment keeps no session, and the next KGetSession starts the kernel again. Run with the
// journaling environment, which records the failed call. The first session request of the
// process is the point, so this is an executable of its own.
#include <zk/KWSession_i.h>
#include <zk/kkEnvironment.h>

#include <quarnel.h>

#include <qb/env.h>
#include <qb/kjournal.h>
#include <qb_test/kx_thrown.h>
#include <qb_test/text_stream.h>

#include <gtest/gtest.h>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

TEST(StartUpRetry, AFailedStartUpLeavesNoSessionAndTheNextRequestStartsAgain) {
    btk_putenv("DISABLE_TALKERNEL_JOURNAL", nullptr);
    KSetQuarnelJournaling(1);
    xrchandle<qb_test::TextStream> journal(new qb_test::TextStream());
    ASSERT_TRUE(kkJournal::Start(journal));
    {
        // A session made outside the start-up takes the process's one place.
        xrchandle<KWSession_i> outside(new KWSession_i());
        EXPECT_EQ(thrown_by([] { KGetSession(); }), kx_thrown::kernel_error(10003));
        EXPECT_EQ(kkGetSession_i(), outside.GetPtr());
    }
    ASSERT_EQ(kkGetSession_i(), nullptr);

    xrchandle<KSession> session = KGetSession();
    ASSERT_FALSE(session.IsNull());
    EXPECT_EQ(dynamic_cast<KSession_i*>(session.GetPtr()), kkGetSession_i());
    EXPECT_EQ(KGetSession().GetPtr(), session.GetPtr());
    kkJournal::Stop();
    // The one session keeps its number from one call to the next.
    EXPECT_EQ(journal->text, "KGetSession() ! KBase::XKernelError#1\n"
                             "KGetSession() -> KWSession::WSession#2\n"
                             "KGetSession() -> KWSession::WSession#2\n");
}

} // namespace
