// Character sets in a process without a root directory: no table can be looked for.
#include "../japi_log_capture.h"
#include "jpg/jpg_charset.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>

namespace {

const bool g_no_root = [] {
    unsetenv("VISTR_HOME");
    unsetenv("VISTR_<UNKNOWN PROGRAM>_HOME");
    return true;
}();

TEST(JpgCharSetNoRoot, TablesCannotLoadAndTextsReadAsLatin1) {
    japi_test::LogCapture log;
    EXPECT_EQ(-1, jpgCharSetLoadM2U(18));
    EXPECT_EQ(-1, jpgCharSetLoadU2M(18));
    EXPECT_STREQ("\xC3\xA9", jpgCharSetToUtf8(18, "\xE9", nullptr));
    EXPECT_STREQ("\xC3\xA9", jpgCharSetToUtf8(18, "\xE9", nullptr));
    EXPECT_EQ(1, log.count("Error:1030: Cannot convert EUC-KR string to UTF-8"));
    EXPECT_EQ(std::u16string(u"\u00e9"), jpgCharSetToWide(18, "\xE9", nullptr));
    EXPECT_EQ(1, log.count("Error:1032: Cannot convert EUC-KR string to a Wide string"));
    EXPECT_STREQ("\xE9", jpgCharSetConvert(18, 2, "\xC3\xA9", nullptr));
    EXPECT_EQ(1, log.count("Error:1031: Cannot convert UTF-8 string to EUC-KR string"));
}

} // namespace
