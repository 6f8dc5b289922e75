#include <qb/msg.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The same four arguments for every key of a table: an int, a narrow text, a wide text and
// another int, in that order.
std::u16string format4(const char* key, int* status) {
    char16_t out[128];
    *status = smsg_put_buffer(out, 128, key, 42, "txt", u"w\u03A9", -7);
    return out;
}

TEST(Message, PlaceholdersTakeArgumentsByNumberInAnyOrder) {
    struct Case {
        const char* key;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"plain text", u"plain text"},
        {"%0d", u"42"},
        {"%0d%% done", u"42% done"},
        {"%1s|%0d|%3d|%2w", u"txt|42|-7|w\u03A9"},
        {"[%2w][%1s][%0d]", u"[w\u03A9][txt][42]"}, // reordered, argument 3 not shown
        {"%0d%1s%2w%3d", u"42txtw\u03A9-7"},
    };
    for (const Case& c : cases) {
        int status = -1;
        EXPECT_EQ(format4(c.key, &status), c.expected) << c.key;
        EXPECT_EQ(status, QB_MSG_OK) << c.key;
    }
}

TEST(Message, CallersKeysFormatAsTheyRead) {
    char16_t out[128];
    ASSERT_EQ(smsg_put_buffer(out, 128,
                              "Mass properties calculation of part '%0s' is %1d%2s complete.",
                              "BRACKET", 75, "%"),
              QB_MSG_OK);
    EXPECT_EQ(std::u16string(out),
              u"Mass properties calculation of part 'BRACKET' is 75% complete.");

    ASSERT_EQ(smsg_put_buffer(out, 128, "IGES output for %0w %1w, into file %2w", u"PRT",
                              u"B\u00FCgel", u"/tmp/b.igs"),
              QB_MSG_OK);
    EXPECT_EQ(std::u16string(out), u"IGES output for PRT B\u00FCgel, into file /tmp/b.igs");

    // A key that numbers two placeholders alike takes its arguments in order of appearance.
    ASSERT_EQ(
        smsg_put_buffer(out, 128, "Step %0d out of %0d. Approximately %1d%2s done.", 1, 2, 50, "%"),
        QB_MSG_OK);
    EXPECT_EQ(std::u16string(out), u"Step 1 out of 2. Approximately 50% done.");
}

TEST(Message, WideTextKeepsEveryCharacter) {
    // Latin, Greek, CJK and a character outside the basic plane (a surrogate pair).
    const char16_t* name = u"Gr\u00F6\u00DFe \u03B1\u4E2D \U0001D11E";
    char16_t out[64];
    ASSERT_EQ(smsg_put(out, "Reading %0w data.", name), QB_MSG_OK);
    EXPECT_EQ(std::u16string(out), std::u16string(u"Reading ") + name + u" data.");
    ASSERT_EQ(smsg_put(out, "%0s and %1w", "na\xC3\xAFve", u"na\u00EFve"), QB_MSG_OK);
    EXPECT_EQ(std::u16string(out), u"na\u00EFve and na\u00EFve");
    ASSERT_EQ(smsg_put(out, "[%0s][%1w]", static_cast<const char*>(nullptr),
                       static_cast<const char16_t*>(nullptr)),
              QB_MSG_OK);
    EXPECT_EQ(std::u16string(out), u"[][]");
}

TEST(Message, MalformedKeysAreRefusedWithAnEmptyText) {
    for (const char* key : {"%", "100%", "%x", "%0x", "%0", "%1d", "%0d %2d", "%-1d", "%0D"}) {
        char16_t out[32] = {u'?', 0};
        EXPECT_EQ(smsg_put_buffer(out, 32, key, 1, 2, 3), QB_MSG_BAD_KEY) << key;
        EXPECT_EQ(out[0], 0) << key;
    }
    char16_t out[32];
    EXPECT_EQ(smsg_put_buffer(out, 32, nullptr), QB_MSG_BAD_INPUT);
    EXPECT_EQ(smsg_put_buffer(nullptr, 32, "x"), QB_MSG_BAD_INPUT);
    EXPECT_EQ(smsg_put_buffer(out, 0, "x"), QB_MSG_BAD_INPUT);
    EXPECT_EQ(smsg_put(nullptr, "x"), QB_MSG_BAD_INPUT);
}

TEST(Message, LongTextsAreCutAtAWholeCharacter) {
    char16_t out[8];
    EXPECT_EQ(smsg_put_buffer(out, 5, "abcdefgh"), QB_MSG_CUT);
    EXPECT_EQ(std::u16string(out), u"abcd");
    // "ab" and a surrogate pair need five units with the terminator: the pair is left out whole.
    EXPECT_EQ(smsg_put_buffer(out, 4, "ab%0w", u"\U0001D11E"), QB_MSG_CUT);
    EXPECT_EQ(std::u16string(out), u"ab");
    EXPECT_EQ(smsg_put_buffer(out, 5, "ab%0w", u"\U0001D11E"), QB_MSG_OK);
    EXPECT_EQ(std::u16string(out), u"ab\U0001D11E");

    std::string longer(SMSG_PUT_CAPACITY + 100, 'x');
    std::u16string big(SMSG_PUT_CAPACITY, u'?');
    EXPECT_EQ(smsg_put(big.data(), longer.c_str()), QB_MSG_CUT);
    EXPECT_EQ(std::u16string(big.c_str()), std::u16string(SMSG_PUT_CAPACITY - 1, u'x'));
}

TEST(MessageOutput, PutWritesOneUtf8LineAndCanBeSwitchedOff) {
    CaptureStdout();
    EXPECT_EQ(msg_put("Reading %0w data.", u"Gr\u00F6\u00DFe"), QB_MSG_OK);
    EXPECT_EQ(msg_put("Already ends its line\n"), QB_MSG_OK);
    disable_msg_put();
    EXPECT_EQ(msg_put("Not shown %0d", 1), QB_MSG_OK);
    enable_msg_put();
    EXPECT_EQ(msg_put("Approximately %0d%1s done.", 33, "%"), QB_MSG_OK);
    EXPECT_EQ(msg_put("bad %q"), QB_MSG_BAD_KEY);
    EXPECT_EQ(GetCapturedStdout(), "Reading Gr\xC3\xB6\xC3\x9F"
                                   "e data.\n"
                                   "Already ends its line\n"
                                   "Approximately 33% done.\n");
    EXPECT_EQ(msg_put(nullptr), QB_MSG_BAD_INPUT);
}

TEST(MessageCatalogue, NumberedMessagesUseRegisteredTexts) {
    const int32_t id = 0x44C043;
    char16_t out[SMSG_PUT_CAPACITY];
    EXPECT_EQ(msgID_sput(out, id), QB_MSG_UNKNOWN_ID);
    EXPECT_EQ(out[0], 0);

    ASSERT_EQ(msgID_register(id, "%1w #%0d"), QB_MSG_OK);
    ASSERT_EQ(msgID_sput(out, id, 5, u"\u00C9dge"), QB_MSG_OK);
    EXPECT_EQ(std::u16string(out), u"\u00C9dge #5");

    char16_t small[8];
    EXPECT_EQ(msgID_sput_buffer(small, 8, id, 12345, u"curve"), QB_MSG_CUT);
    EXPECT_EQ(std::u16string(small), u"curve #");

    CaptureStdout();
    EXPECT_EQ(msgID_put(id, 7, u"face"), QB_MSG_OK);
    EXPECT_EQ(GetCapturedStdout(), "face #7\n");

    ASSERT_EQ(msgID_register(id, "Replaced"), QB_MSG_OK);
    ASSERT_EQ(msgID_sput_buffer(small, 8, id), QB_MSG_CUT);
    EXPECT_EQ(std::u16string(small), u"Replace");
    ASSERT_EQ(msgID_register(id, nullptr), QB_MSG_OK);
    EXPECT_EQ(msgID_sput_buffer(small, 8, id), QB_MSG_UNKNOWN_ID);
    EXPECT_EQ(msgID_put(id), QB_MSG_UNKNOWN_ID);
    EXPECT_EQ(msgID_sput(nullptr, id), QB_MSG_BAD_INPUT);
}

} // namespace
