// Settings registry: file reading line by line, includes, node order, values and the appended
// form. Expected trees and texts follow the file rules by hand.
#include "jreg/jreg.h"

#include "../japi_log_capture.h"
#include "jpg/jpg_output.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using japi_test::LogCapture;
using japi_test::read_file;
using japi_test::unique_path;
using japi_test::write_file;

// A registry file with the given bytes; removed with the object.
struct RegFile {
    std::string path;
    explicit RegFile(const std::string& bytes, const std::string& at = "") {
        path = at.empty() ? unique_path("reg") : at;
        write_file(path, bytes);
    }
    ~RegFile() { unlink(path.c_str()); }
};

jregNode* open_text(const std::string& bytes) {
    RegFile f(bytes);
    return jregOpen(nullptr, f.path.c_str());
}

std::string value_of(jregNode* node, const char* name) {
    const char* text = "<unset>";
    if (!jregNodeGetValue(node, name, &text))
        return "<missing>";
    return text ? text : "<null>";
}

std::vector<std::string> child_names(const jregNode* node) {
    std::vector<std::string> names;
    for (const jregNode* c = node->firstChild; c; c = c->next)
        names.push_back(c->name);
    return names;
}

std::vector<std::string> value_names(const jregNode* node) {
    std::vector<std::string> names;
    for (const jregValue* v = node->firstValue; v; v = v->next)
        names.push_back(v->name);
    return names;
}

TEST(Jreg, NothingIsTrimmedAroundTheEqualsSign) {
    jregNode* r = open_text("a = b\n=x\n");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(r, r->root);
    EXPECT_STREQ("", r->name);
    EXPECT_EQ((std::vector<std::string>{"a ", ""}), value_names(r));
    EXPECT_EQ(" b", value_of(r, "a "));
    EXPECT_EQ("<missing>", value_of(r, "a"));
    EXPECT_EQ("x", value_of(r, ""));
    EXPECT_EQ(0, jregClose(r));
}

TEST(Jreg, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    jregNode* r = open_text("A/B=1\na/b=2\n");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ((std::vector<std::string>{"A"}), child_names(r));
    jregNode* a = r->firstChild;
    EXPECT_EQ(nullptr, a->firstChild);
    EXPECT_EQ(r, a->parent);
    EXPECT_EQ(r, a->root);
    EXPECT_EQ((std::vector<std::string>{"B"}), value_names(a));
    EXPECT_EQ("2", value_of(a, "b"));
    EXPECT_EQ(a, jregNodeGetCreateChildFromName(r, "a", 0));
    EXPECT_EQ(a, a->firstValue->owner);
    jregClose(r);
}

TEST(Jreg, ChildrenAreSortedAndEqualNamesKeepTheirOrder) {
    jregNode* r = jregOpen(nullptr, nullptr);
    ASSERT_NE(nullptr, r);
    const char* names[] = {"b", "A", "a", "C", "_", "B"};
    std::vector<jregNode*> made;
    for (const char* n : names) {
        made.push_back(ijregNodeCreate(n));
        ijregNodeAddChild(r, made.back());
    }
    // '_' (0x5F) sorts before the lower-cased letters.
    EXPECT_EQ((std::vector<std::string>{"_", "A", "a", "b", "B", "C"}), child_names(r));
    EXPECT_EQ(made[1], ijregNodeFindChild(r, "a"));
    EXPECT_EQ(made[0], ijregNodeFindChild(r, "B"));
    EXPECT_EQ(nullptr, ijregNodeFindChild(r, "bb"));
    // Moving a node under another parent unlinks it first and gives it the tree's root.
    ijregNodeAddChild(made[3], made[0]);
    EXPECT_EQ((std::vector<std::string>{"_", "A", "a", "B", "C"}), child_names(r));
    EXPECT_EQ(made[3], made[0]->parent);
    EXPECT_EQ(r, made[0]->root);
    EXPECT_EQ(made[0], jregNodeGetCreateChildFromName(r, "c/B", 0));
    LogCapture log;
    ijregNodeAddChild(nullptr, made[0]);
    ijregNodeAddChild(r, nullptr);
    EXPECT_EQ(2, log.count("Error:3012: The registry is invalid."));
    EXPECT_EQ(nullptr, ijregNodeCreate(nullptr));
    EXPECT_EQ(1, log.count("Error:3018: ijregNodeCreate: The node name is invalid."));
    EXPECT_EQ(0, jregClose(r));
}

TEST(Jreg, BracketsProtectSlashesAndEmptyComponentsWarn) {
    LogCapture log;
    jregNode* r = open_text("[a/b]/c=1\na//b\nx/\n[p=q]/r\n");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ((std::vector<std::string>{"[a/b]", "a", "x"}), child_names(r));
    // The first '=' of the line splits it, brackets or not.
    EXPECT_EQ("q]/r", value_of(r, "[p"));
    jregNode* ab = jregNodeGetCreateChildFromName(r, "[a/b]", 0);
    ASSERT_NE(nullptr, ab);
    EXPECT_EQ("1", value_of(ab, "c"));
    jregNode* a = jregNodeGetCreateChildFromName(r, "a", 0);
    EXPECT_EQ((std::vector<std::string>{""}), child_names(a));
    EXPECT_EQ((std::vector<std::string>{"b"}), child_names(a->firstChild));
    EXPECT_EQ(nullptr, jregNodeGetCreateChildFromName(r, "x", 0)->firstChild);
    EXPECT_EQ(1, log.count("Warning: Zero length tag component in [a//b]"));
    EXPECT_EQ(1, log.count("Zero length"));
    jregClose(r);

    char** parts = ijregSplitPath("[x/[y]/z]/w=v/u");
    ASSERT_NE(nullptr, parts);
    EXPECT_STREQ("[x/[y]/z]", parts[0]);
    EXPECT_STREQ("w", parts[1]);
    EXPECT_EQ(nullptr, parts[2]);
    free(parts);
    EXPECT_EQ(nullptr, ijregSplitPath(""));
    EXPECT_EQ(nullptr, ijregSplitPath(nullptr));
}

TEST(Jreg, ValueTextsAreUnescaped) {
    jregNode* r = open_text("path=C:\\\\dir\nv=x\\\nw=a\\=b\\/c\r\nn/x\\y=1\n");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("C:\\dir", value_of(r, "path"));
    EXPECT_EQ("x", value_of(r, "v"));
    EXPECT_EQ("a=b/c", value_of(r, "w"));
    // Value names stand as they are written.
    jregNode* n = jregNodeGetCreateChildFromName(r, "n", 0);
    ASSERT_NE(nullptr, n);
    EXPECT_EQ("1", value_of(n, "x\\y"));
    jregClose(r);
    char* e = ijregEscape("a/b=c\\d");
    EXPECT_STREQ("a\\/b\\=c\\\\d", e);
    char* u = ijregUnescape(e);
    EXPECT_STREQ("a/b=c\\d", u);
    free(e);
    free(u);
    e = ijregEscape(nullptr);
    EXPECT_STREQ("", e);
    free(e);
}

TEST(Jreg, LinesAreCutAndTheFileEndsAtNulOrCtrlZ) {
    std::string longline = "v=" + std::string(4998, 'x') + "\nafter=1\n";
    jregNode* r = open_text(longline);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(std::string(4094, 'x'), value_of(r, "v"));
    EXPECT_EQ("1", value_of(r, "after"));
    jregClose(r);

    r = open_text(std::string("a=1\nb=2\x1a"
                              "c=3\nd=4\n"));
    EXPECT_EQ("2", value_of(r, "b"));
    EXPECT_EQ("<missing>", value_of(r, "c"));
    EXPECT_EQ("<missing>", value_of(r, "d"));
    jregClose(r);
    r = open_text(std::string("a=1\nb=2\0c=3\nd=4\n", 16));
    EXPECT_EQ("2", value_of(r, "b"));
    EXPECT_EQ("<missing>", value_of(r, "d"));
    jregClose(r);
    // No final line feed.
    r = open_text("a=1\nlast=z");
    EXPECT_EQ("z", value_of(r, "last"));
    jregClose(r);
}

TEST(Jreg, DirectivesAndComments) {
    LogCapture log;
    unsetenv("JREG_TEST_UNSET");
    jregNode* r = open_text("; a=1\n#define x\nb=2\n#include=${JREG_TEST_UNSET}/jreg_no_such.reg\n"
                            "#include=${JREG_TEST_UNSET}\n#include=${HOME\n#Include=x\nc=3\n");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("<missing>", value_of(r, "; a"));
    EXPECT_EQ("2", value_of(r, "b"));
    EXPECT_EQ("3", value_of(r, "c"));
    EXPECT_EQ(1, log.count("Error:3021: Unknown registry directive \"#define x\""));
    EXPECT_EQ(1, log.count("Error:3021: Unknown registry directive \"#Include=x\""));
    EXPECT_EQ(1, log.count("Error:3000: Failed to open registry file \"/jreg_no_such.reg\"."));
    EXPECT_EQ(1, log.count("Error:3022: Badly formatted registry #include file name, missing "
                           "'}' in \"#include=${HOME\""));
    EXPECT_EQ(4, log.count("Error:"));
    jregClose(r);
}

TEST(Jreg, IncludedFilesAreReadInPlace) {
    std::string dir = unique_path("inc");
    RegFile inner("x=inner\ny=inner\nsub/z=1\n", dir + "_inner.reg");
    setenv("JREG_TEST_DIR", dir.c_str(), 1);
    jregNode* r = open_text("x=outer\n#include=${JREG_TEST_DIR}_inner.reg\ny=outer\n");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("inner", value_of(r, "x"));
    EXPECT_EQ("outer", value_of(r, "y"));
    EXPECT_EQ("1", value_of(jregNodeGetCreateChildFromName(r, "sub", 0), "z"));
    jregClose(r);
    unsetenv("JREG_TEST_DIR");
}

TEST(Jreg, AFileThatIncludesItselfStops) {
    LogCapture log;
    std::string path = unique_path("self");
    RegFile self("#include=" + path + "\nn=1\n", path);
    jregNode* r = jregOpen(nullptr, path.c_str());
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("1", value_of(r, "n"));
    EXPECT_EQ(1, log.count("Error:3024:"));
    jregClose(r);
    // An include name that grows past its room.
    std::string big(600, 'q');
    setenv("JREG_TEST_BIG", big.c_str(), 1);
    r = open_text("#include=${JREG_TEST_BIG}${JREG_TEST_BIG}\nm=2\n");
    EXPECT_EQ("2", value_of(r, "m"));
    EXPECT_EQ(1, log.count("Error:3023:"));
    jregClose(r);
    unsetenv("JREG_TEST_BIG");
}

TEST(Jreg, OnlyRegularFilesAreIncluded) {
    LogCapture log;
    // A device that never ends and a folder: neither is read.
    jregNode* r = open_text("#include=/dev/zero\n#include=/tmp\nk=1\n");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("1", value_of(r, "k"));
    EXPECT_EQ(1, log.count("Error:3000: Failed to open registry file \"/dev/zero\"."));
    EXPECT_EQ(1, log.count("Error:3000: Failed to open registry file \"/tmp\"."));
    jregClose(r);
}

TEST(Jreg, OpeningMergesIntoAnExistingTree) {
    RegFile second("b=2\na=changed\nn/m=3\n");
    jregNode* r = open_text("a=1\nn/k=0\n");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(r, jregOpen(r, second.path.c_str()));
    EXPECT_EQ("changed", value_of(r, "a"));
    EXPECT_EQ("2", value_of(r, "b"));
    jregNode* n = jregNodeGetCreateChildFromName(r, "n", 0);
    EXPECT_EQ((std::vector<std::string>{"k", "m"}), value_names(n));
    LogCapture log;
    EXPECT_EQ(nullptr, jregOpen(n, second.path.c_str()));
    EXPECT_EQ(1, log.count("Error:3001: The registry is invalid."));
    EXPECT_EQ(nullptr, jregOpen(nullptr, "/no/such/registry.reg"));
    EXPECT_EQ(1, log.count("Error:3000: Failed to open registry file \"/no/such/registry.reg\"."));
    EXPECT_EQ(-1, jregClose(n));
    EXPECT_EQ(-1, jregClose(nullptr));
    EXPECT_EQ(2, log.count("Error:3002: The registry is invalid."));
    EXPECT_EQ(0, jregClose(r));
}

TEST(Jreg, ValuesAreSetOnlyWhereTheyExist) {
    jregNode* r = open_text("n/v=1\n");
    jregNode* n = jregNodeGetCreateChildFromName(r, "n", 0);
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(nullptr, jregNodeSetValue(n, "w", "2"));
    EXPECT_EQ((std::vector<std::string>{"v"}), value_names(n));
    const char* text = "kept";
    EXPECT_EQ(nullptr, jregNodeGetValue(n, "w", &text));
    EXPECT_STREQ("kept", text);
    jregValue* v = jregNodeSetValue(n, "V", "3");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ("3", value_of(n, "v"));
    EXPECT_NE(nullptr, jregNodeGetValue(n, "v", nullptr));
    jregValue* w = ijregNodeSetValueCreate(n, "w", "4");
    EXPECT_EQ((std::vector<std::string>{"v", "w"}), value_names(n));
    EXPECT_EQ(w, ijregNodeSetValueCreate(n, "W", nullptr));
    EXPECT_EQ("<null>", value_of(n, "w"));
    LogCapture log;
    EXPECT_EQ(nullptr, jregNodeGetValue(nullptr, "v", nullptr));
    EXPECT_EQ(nullptr, jregNodeGetValue(n, nullptr, nullptr));
    EXPECT_EQ(2, log.count("Error:3016: Bad parameters passed to jregNodeGetValue."));
    EXPECT_EQ(nullptr, jregNodeSetValue(nullptr, "v", "x"));
    EXPECT_EQ(1, log.count("Error:3017: Bad parameters passed to jregNodeSetValue."));
    EXPECT_EQ(nullptr, ijregNodeFindValue(nullptr, "v"));
    EXPECT_EQ(1, log.count("Error:3019: The registry is invalid."));
    EXPECT_EQ(nullptr, ijregNodeFindValue(n, nullptr));
    EXPECT_EQ(1, log.count("Error:3020: The value name is invalid."));
    EXPECT_EQ(nullptr, jregNodeGetCreateChildFromName(nullptr, "n", 1));
    EXPECT_EQ(1, log.count("Error:3013: The registry is invalid."));
    EXPECT_EQ(nullptr, jregNodeGetCreateChildFromName(r, "", 1));
    EXPECT_EQ(1, log.count("Error:3014: jregNodeGetCreateChildFromName: The node name [] is "
                           "invalid."));
    EXPECT_EQ(r, jregNodeGetCreateChildFromName(r, nullptr, 1));
    EXPECT_EQ(nullptr, jregNodeGetCreateChildFromName(r, "n/missing", 0));
    // A key whose node path is empty is dropped.
    jregNode* r2 = open_text("/x=1\n");
    EXPECT_EQ(nullptr, r2->firstChild);
    EXPECT_EQ(nullptr, r2->firstValue);
    EXPECT_EQ(2, log.count("Error:3014:"));
    jregClose(r2);
    jregClose(r);
}

TEST(Jreg, AppendedFormHoldsTheMarkedValuesDepthFirst) {
    jregNode* r = open_text("top=t\nb/x=1\na/c/y=2\na/z=3\na/q=4\nb/n=\n");
    ASSERT_NE(nullptr, r);
    std::string out = unique_path("append");
    // Nothing marked: nothing written, but the file is made.
    EXPECT_EQ(0, jregAppendAddedValues(r, out.c_str()));
    EXPECT_EQ(0, access(out.c_str(), F_OK));
    EXPECT_EQ("", read_file(out));
    jregNode* a = jregNodeGetCreateChildFromName(r, "a", 0);
    jregNodeGetValue(r, "top", nullptr)->added = 1;
    jregNodeGetValue(jregNodeGetCreateChildFromName(r, "b", 0), "x", nullptr)->added = 1;
    jregNodeGetValue(jregNodeGetCreateChildFromName(r, "a/c", 0), "y", nullptr)->added = 1;
    jregNodeGetValue(a, "q", nullptr)->added = 1;
    jregNodeGetValue(a, "z", nullptr)->added = 1;
    jregValue* odd = ijregNodeSetValueCreate(a, "s/t=u", "v\\w=x/y");
    odd->added = 1;
    jregValue* none = ijregValueCreate("e");
    ijregNodeAppendValue(a, none);
    none->added = 1;
    EXPECT_EQ(0, jregAppendAddedValues(r, out.c_str()));
    EXPECT_EQ("top=t\n"
              "a/z=3\n"
              "a/q=4\n"
              "a/s\\/t\\=u=v\\\\w\\=x\\/y\n"
              "a/e=\n"
              "a/c/y=2\n"
              "b/x=1\n",
              read_file(out));
    // Appending again adds to the end.
    EXPECT_EQ(0, jregAppendAddedValues(r, out.c_str()));
    EXPECT_EQ(14u, [&] {
        std::string t = read_file(out);
        size_t n = 0;
        for (char c : t)
            n += c == '\n';
        return n;
    }());
    unlink(out.c_str());
    LogCapture log;
    EXPECT_EQ(-1, jregAppendAddedValues(nullptr, out.c_str()));
    EXPECT_EQ(1, log.count("Error:3007: The registry is invalid."));
    EXPECT_EQ(-1, jregAppendAddedValues(r, "/no/such/folder/out.reg"));
    EXPECT_EQ(1, log.count("Error:3008: Failed to open file \"/no/such/folder/out.reg\" for "
                           "appending."));
    char buf[JREG_PATH_MAX];
    EXPECT_EQ(0, ijregNodePath(jregNodeGetCreateChildFromName(r, "a/c", 0), buf));
    EXPECT_STREQ("a/c", buf);
    EXPECT_EQ(0, ijregNodePath(r, buf));
    EXPECT_STREQ("", buf);
    jregClose(r);
}

TEST(Jreg, MonitorLinesFollowTheChannelBits) {
    jregInit();
    jregInit();
    int count = jpgChannelCount();
    int index = jpgChannelRegister("jreg");
    EXPECT_EQ(count, jpgChannelCount());
    EXPECT_STREQ("jregNode utility library", jpgChannelGet(index)->title);
    japi_test::MonitorOn mon("jreg", JREG_MON_OPEN | JREG_MON_LINES | JREG_MON_VALUES);
    LogCapture log;
    RegFile f("a=1\n\n;c\n");
    jregNode* r = jregOpen(nullptr, f.path.c_str());
    jregNodeGetValue(r, "a", nullptr);
    jregClose(r);
    std::string t = log.text();
    EXPECT_NE(std::string::npos, t.find("MONITOR:jreg: jregOpen [" + f.path + "]\n"));
    EXPECT_NE(std::string::npos, t.find("MONITOR:jreg: 0001: a=1\n"));
    EXPECT_NE(std::string::npos, t.find("MONITOR:jreg: 0002: \n"));
    EXPECT_NE(std::string::npos, t.find("MONITOR:jreg: 0003: ;c\n"));
    EXPECT_NE(std::string::npos, t.find("MONITOR:jreg: Processing input line [;c]\n"));
    EXPECT_NE(std::string::npos, t.find("MONITOR:jreg: Ignoring line\n"));
    EXPECT_NE(std::string::npos, t.find("MONITOR:jreg: jregOpen finished [" + f.path + "]\n"));
    EXPECT_NE(std::string::npos, t.find("MONITOR:jreg: jregNodeGetValue (a) Found\n"));
    EXPECT_NE(std::string::npos, t.find("MONITOR:jreg: jregClose - finished\n"));
    EXPECT_EQ(2, log.count("Processing input line"));
}

} // namespace
