// Tag parser on hand-written inputs: events, codes, texts and the errors of malformed files.
#include "japi_capture.h"
#include "jfu/jfu.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

enum { tAssembly = 1, tPart = 2, tName = 3, tId = 4 };

struct Ev {
    int event;
    int code;
    std::string text;
};

class JfuTag : public ::testing::Test {
protected:
    void SetUp() override {
        japi_test::reset_output();
        path_ = dir_.file("in.xml");
    }
    jfuFile* open(const std::string& text) {
        japi_test::write_file(path_, text);
        jfuFile* f = jfuTagOpen(path_.c_str(), nullptr, 0, tags_);
        EXPECT_NE(f, nullptr);
        return f;
    }
    // Every event up to the end or an error; codes only for tag and attribute events.
    std::vector<Ev> events(jfuFile* f) {
        std::vector<Ev> out;
        for (int i = 0; i < 100; ++i) {
            int e = jfuTagNext(f);
            Ev ev{e, 0, ""};
            if (e == JFU_TAG_START || e == JFU_TAG_END || e == JFU_TAG_ATTRIBUTE)
                ev.code = f->token_kind;
            if (e == JFU_TAG_ATTRIBUTE || e == JFU_TAG_VALUE)
                ev.text = f->text;
            out.push_back(ev);
            if (e < 0)
                break;
        }
        return out;
    }
    jfuKeyword tags_[5] = {{tAssembly, 0, "assembly"},
                           {tPart, 0, "part"},
                           {tName, 0, "name"},
                           {tId, 0, "id"},
                           {0, 0, ""}};
    japi_test::ScratchDir dir_{"jfutag"};
    std::string path_;
};

bool same(const std::vector<Ev>& a, const std::vector<Ev>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].event != b[i].event || a[i].code != b[i].code || a[i].text != b[i].text)
            return false;
    return true;
}

std::string show(const std::vector<Ev>& v) {
    std::string s;
    for (const auto& e : v)
        s += "(" + std::to_string(e.event) + "," + std::to_string(e.code) + ",'" + e.text + "')";
    return s;
}

TEST_F(JfuTag, DocumentEvents) {
    jfuFile* f = open("<?xml version=\"1.0\"?>\n<!-- note -- here -->\n<!DOCTYPE x>\n"
                      "<assembly id=\"1 &amp; 2\" name=plain>\n"
                      "  <part id='q'/>\n"
                      "  <part>  some text  </part>\n"
                      "  <other/>\n"
                      "</assembly>\n");
    std::vector<Ev> want = {
        {JFU_TAG_START, tAssembly, ""},
        {JFU_TAG_ATTRIBUTE, tId, "1 & 2"},
        {JFU_TAG_ATTRIBUTE, tName, "plain"},
        {JFU_TAG_START, tPart, ""},
        {JFU_TAG_ATTRIBUTE, tId, "'q'"}, // unquoted: the apostrophes belong to the value
        {JFU_TAG_END, tPart, ""},
        {JFU_TAG_START, tPart, ""},
        {JFU_TAG_VALUE, 0, "some text"},
        {JFU_TAG_END, tPart, ""},
        {JFU_TAG_START, 0, ""}, // "other/" is no name of the table
        {JFU_TAG_END, tAssembly, ""},
        {JFU_TAG_EOF, 0, ""},
    };
    std::vector<Ev> got = events(f);
    EXPECT_TRUE(same(got, want)) << show(got);
    EXPECT_EQ(f->line, 9);
    jfuFileClose(f);
}

TEST_F(JfuTag, SelfClosingForms) {
    // "<part/>" reads the name "part/" (unknown); "<part />" a start and an end tag.
    jfuFile* f = open("<part/><part />");
    std::vector<Ev> got = events(f);
    std::vector<Ev> want = {{JFU_TAG_START, 0, ""},
                            {JFU_TAG_START, tPart, ""},
                            {JFU_TAG_END, tPart, ""},
                            {JFU_TAG_EOF, 0, ""}};
    EXPECT_TRUE(same(got, want)) << show(got);
    jfuFileClose(f);
}

TEST_F(JfuTag, EntitiesOnlyInQuotedValues) {
    jfuFile* f = open("<part name=\"&lt;a&gt; &quot;&#65;&#66 &x;\" id=&amp;>&amp; text</part>");
    std::vector<Ev> got = events(f);
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[1].text, "<a> \"AB &x;");
    EXPECT_EQ(got[2].text, "&amp;");
    EXPECT_EQ(got[3].event, JFU_TAG_VALUE);
    EXPECT_EQ(got[3].text, "&amp; text");
    jfuFileClose(f);
}

TEST_F(JfuTag, NamesAndErrorText) {
    jfuFile* f = open("<assembly>\n<part>");
    EXPECT_EQ(jfuTagNext(f), JFU_TAG_START);
    EXPECT_STREQ(jfuTagName(f), "assembly");
    EXPECT_EQ(jfuTagNext(f), JFU_TAG_START);
    japi_test::FdCapture err(2);
    EXPECT_EQ(jfuTagError(f, JFU_TAG_END, tAssembly), -1);
    std::string text = err.text();
    EXPECT_NE(text.find("Unexpected token <part> in file " + path_ +
                        " on line 2 - expected token </assembly>\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(f->token_kind, tPart); // left unchanged
    EXPECT_EQ(jfuTagNext(f), JFU_TAG_EOF);
    japi_test::FdCapture err2(2);
    jfuTagError(f, JFU_TAG_VALUE, 0);
    EXPECT_NE(
        err2.text().find("Unexpected [EOF] in file " + path_ + " on line 2 - expected a value\n"),
        std::string::npos);
    jfuFileClose(f);
}

struct Bad {
    const char* input;
    int code;
    const char* message;
};

TEST_F(JfuTag, MalformedInputsGiveTheirErrors) {
    const Bad cases[] = {
        {"<part <", 2020, "Unexpected '<' in file"},
        {"<!-- never closed", 2021, "Unexpected <EOF> in file"},
        {"<!DOCTYPE", 2022, "Unexpected <EOF> in file"},
        {"<?xml", 2022, "Unexpected <EOF> in file"},
        {"</part x>", 2023, "expected '>' in file"},
        {"<part", 2024, "Unexpected <EOF> in file"},
        {"a > b", 2025, "Unexpected '>' in file"}, // the value "a" comes first
        {"> b", 2025, "Unexpected '>' in file"},
        {"<part /x>", 2026, "Expected '>' in file"},
        {"<part id>", 2027, "Expected '=' in file"},
        {"<part id=\"open", 2028, "Unexpected <EOF> in file"},
        {"<part id=open", 2028, "Unexpected <EOF> in file"},
        {"<part>text at the end", 2029, "Unexpected <EOF> in file"},
    };
    for (const Bad& c : cases) {
        jfuFile* f = open(c.input);
        japi_test::FdCapture err(2);
        int e = 0;
        for (int i = 0; i < 10; ++i) {
            e = jfuTagNext(f);
            if (e < 0)
                break;
        }
        std::string text = err.text();
        EXPECT_EQ(e, JFU_TAG_ERROR) << c.input;
        EXPECT_EQ(f->last_event, JFU_TAG_ERROR) << c.input;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.input << ": " << text;
        EXPECT_NE(text.find(path_ + " on line 1"), std::string::npos) << c.input << ": " << text;
        jfuFileClose(f);
    }
    // A '<' at the very end gives an error without a message.
    jfuFile* f = open("<");
    japi_test::FdCapture err(2);
    EXPECT_EQ(jfuTagNext(f), JFU_TAG_ERROR);
    EXPECT_EQ(err.text(), "");
    jfuFileClose(f);
}

TEST_F(JfuTag, OpenRefusals) {
    japi_test::write_file(path_, "<a/>");
    EXPECT_EQ(jfuTagOpen(path_.c_str(), nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(jfuTagOpen(dir_.file("missing.xml").c_str(), nullptr, 0, tags_), nullptr);
    EXPECT_EQ(jfuTagInit(nullptr, 0, tags_), -1);
    EXPECT_EQ(jfuTagNext(nullptr), JFU_TAG_ERROR);
    EXPECT_STREQ(jfuTagName(nullptr), "<UNKNOWN>");
}

} // namespace
