// The journal record's parts, separators and list framing, with journaling never asked for in
// this process.
#include <qb/kjournal.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The journal writers' access to the record's private members.
struct kkJournalWriter {
    static void AddInput(kkJournal& j, const char* t) { j.AddInput(t); }
    static void AddOutput(kkJournal& j, const char* t) { j.AddOutput(t); }
    static void AddRetval(kkJournal& j, const char* t) { j.AddRetval(t); }
    static void AddComment(kkJournal& j, const char* t) { j.AddComment(t); }
    static void SetSeparators(kkJournal& j, int32_t n) { j.separators_ = n; }
};

namespace {

std::string stderr_of(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

TEST(KJournalOff, NothingIsRecordedUntilJournalingIsAskedFor) {
    EXPECT_EQ(KGetQuarnelJournaling(), 0);
    EXPECT_FALSE(kkJournal::IsRecording());
    EXPECT_FALSE(kkJournal::Start(xrchandle<KCStream>())) << "a null stream asks for nothing";
    EXPECT_EQ(KGetQuarnelJournaling(), 0);
    EXPECT_FALSE(kkJournal::Stop());
}

TEST(KJournalRecord, ValuesAreSeparatedByCommasWithinEachPart) {
    kkJournal j("KGetSession");
    EXPECT_EQ(j.GetArgType(), kkJournal::ARG_NONE);
    j.In() << 3 << 2.5 << static_cast<unsigned char>(1) << "a\"b\\c" << xstring() << xstring("")
           << static_cast<const char*>(nullptr);
    EXPECT_EQ(j.GetArgType(), kkJournal::ARG_INPUT);
    EXPECT_EQ(j.InputText(), R"(3,2.5,1,"a\"b\\c",null,"",null)");
    j.Return() << 0.1 << -7;
    EXPECT_EQ(j.GetArgType(), kkJournal::ARG_RETURN);
    EXPECT_EQ(j.ReturnText(), "0.1,-7") << "shortest round-trip reals; the part starts afresh";
    EXPECT_EQ(j.InputText(), R"(3,2.5,1,"a\"b\\c",null,"",null)");
}

TEST(KJournalRecord, TaggedValuesWriteTheirReservedStatesByName) {
    kkJournal j("f");
    j.In() << xany() << xany(INT32_MIN) << xany(int32_t{12}) << xany(1e126)
           << xany(static_cast<unsigned char>(1)) << xany(xstring("t")) << xany::fromInt2(-4);
    EXPECT_EQ(j.InputText(), R"(unset,null,12,null,true,"t",-4)");
}

TEST(KJournalRecord, ListsAreFramedAndSeparatedAsValues) {
    kkJournal j("f");
    j.In() << 1;
    j.StartSequence("KFaceList", "KFace");
    j << 2 << 3;
    j.EndSequence();
    j << 4;
    j.StartSequence("xintsequence", nullptr);
    j.EndSequence();
    j.StartSequence("KEdgeList", nullptr);
    j.StartSequence("xrealsequence", nullptr);
    j << 0.5;
    j.EndSequence();
    j.StartSequence("xrealsequence", nullptr);
    j.EndSequence();
    j.EndSequence();
    EXPECT_EQ(j.InputText(), "1,sequence<KFaceList,KFace>(2,3),4,sequence<xintsequence>(),"
                             "sequence<KEdgeList>(sequence<xrealsequence>(0.5),"
                             "sequence<xrealsequence>())");
    // A list as the first value of the result part.
    j.Return();
    j.StartSequence("KFaceList", "KFace");
    j.EndSequence();
    EXPECT_EQ(j.ReturnText(), "sequence<KFaceList,KFace>()");
}

TEST(KJournalRecord, EndSequenceLowersTheCounterToTheEvenLevelBelow) {
    struct Case {
        int32_t before, after;
    };
    for (const Case& c : {Case{2, 0}, Case{3, 2}, Case{1, 0}, Case{0, -1}, Case{5, 4}}) {
        kkJournal j("f");
        j.In();
        kkJournalWriter::SetSeparators(j, c.before);
        j.EndSequence();
        EXPECT_EQ(j.GetSeparatorCount(), c.after) << c.before;
        EXPECT_EQ(j.InputText(), ")");
    }
}

TEST(KJournalRecord, OutputAndCommentNeverTakeACommaInputAndResultAlways) {
    kkJournal j("f");
    j.In() << 1;
    kkJournalWriter::AddInput(j, "0x10");
    kkJournalWriter::AddOutput(j, "a");
    kkJournalWriter::AddOutput(j, "b");
    kkJournalWriter::AddComment(j, "c");
    kkJournalWriter::AddComment(j, "d");
    EXPECT_EQ(j.InputText(), "1,0x10");
    EXPECT_EQ(j.OutputText(), "ab");
    EXPECT_EQ(j.CommentText(), "cd");
    j.Return();
    kkJournalWriter::AddRetval(j, "0x20");
    kkJournalWriter::AddRetval(j, "0x30");
    EXPECT_EQ(j.ReturnText(), "0x20,0x30");
}

TEST(KJournalRecord, SeparatorsOutsideArgumentsOrResultAbortAndWriteNothing) {
    kkJournal j("f");
    std::string report = stderr_of([&] { j.StartSequence("KFaceList", "KFace"); });
    EXPECT_NE(report.find("kkJournal line 175"), std::string::npos) << report;
    EXPECT_TRUE(j.InputText().empty());
    j.Exception() << "KBase::XKernelError";
    EXPECT_EQ(j.ExceptionText(), R"("KBase::XKernelError")");
    report = stderr_of([&] { j.EndSequence(); });
    EXPECT_NE(report.find("kkJournal line 175"), std::string::npos) << report;
    EXPECT_EQ(j.ExceptionText(), R"("KBase::XKernelError")");
}

TEST(KJournalAbort, ReportsMessageFileAndLineAndReturns) {
    std::string report = stderr_of([] { _btkAbort("Can not convert xany to xint.", "xany", 170); });
    EXPECT_NE(report.find("Can not convert xany to xint."), std::string::npos) << report;
    EXPECT_NE(report.find("xany line 170"), std::string::npos) << report;
    report = stderr_of([] { _btkAbort(nullptr, nullptr, 0); });
    EXPECT_NE(report.find("_btkAbort"), std::string::npos) << report;
}

} // namespace
