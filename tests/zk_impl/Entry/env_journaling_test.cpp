// The journaling environment, chosen because the host switched journaling on before the first root
// call: every root call is a journal record under its own name, and the session is still the one
// session. The choice is fixed for the process, so this mode is an executable of its own.
#include <zk/KWSession_i.h>
#include <zk/kkEnvironment.h>

#include <quarnel.h>

#include <qb/env.h>
#include <qb/kjournal.h>
#include <qb_test/text_stream.h>

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

class JournalingMode : public ::testing::Test {
protected:
    void SetUp() override {
        btk_putenv("DISABLE_TALKERNEL_JOURNAL", nullptr);
        KSetQuarnelJournaling(1);
    }
    void TearDown() override { kkJournal::Stop(); }
};

TEST_F(JournalingMode, TheJournalingEnvironmentHandsOutTheOneSession) {
    xrchandle<KSession> first = KGetSession();
    EXPECT_EQ(typeid(*kkGetEnvironment()), typeid(kkJournalEnvironment));
    xrchandle<KSession> second = KGetSession();
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(first.GetPtr(), second.GetPtr());
    EXPECT_EQ(dynamic_cast<KSession_i*>(first.GetPtr()), kkGetSession_i());
    // The temporary environments each call makes keep nothing: only the process-wide one does.
    EXPECT_EQ(first->refCount(), 3);

    xrchandle<KAnalysis> a = KGetAnalysis();
    xrchandle<KAnalysis> b = KGetAnalysis();
    ASSERT_FALSE(a.IsNull());
    EXPECT_NE(a.GetPtr(), b.GetPtr());
    EXPECT_EQ(a->refCount(), 1);
}

TEST_F(JournalingMode, EachRootCallIsRecordedUnderItsNameWithItsResult) {
    xrchandle<qb_test::TextStream> journal(new qb_test::TextStream());
    ASSERT_TRUE(kkJournal::Start(journal));
    KGetSession();
    KGetAnalysis();
    KGetHlrRenderer();
    KGetTriangulator();
    KGetTranslator();
    kkJournal::Stop();
    // No arguments; the result is written by its registered type name and its number in this
    // journal, counted from 1 in the order of first appearance.
    EXPECT_EQ(journal->text, "KGetSession() -> KWSession::WSession#1\n"
                             "KGetAnalysis() -> KAnalysis::Analysis#2\n"
                             "KGetHlrRenderer() -> KHlrRenderer::HlrRenderer#3\n"
                             "KGetTriangulator() -> KTriangulator::Triangulator#4\n"
                             "KGetTranslator() -> KTranslator::Translator#5\n");
}

} // namespace
