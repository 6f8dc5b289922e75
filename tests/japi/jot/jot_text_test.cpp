// Markup text blocks: layouts worked out by hand from the placement rules, frames counted line
// by line, and the errors of unbalanced markup.
#include "japi_capture.h"
#include "jot/jot_text.h"
#include "jot_test_store.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string>
#include <vector>

namespace {

std::vector<jotTextBlock*> children(const jotTextBlock* b) {
    std::vector<jotTextBlock*> out;
    for (jotTextBlock* c = b->firstChild; c; c = c->next)
        out.push_back(c);
    return out;
}

class JotText : public ::testing::Test {
protected:
    void SetUp() override {
        japi_test::reset_output();
        jotInit();
    }
};

TEST_F(JotText, PlainTextIsOneRowOfCharacters) {
    jotTextBlock* root = jotTextCreateBlock("AB");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->placement, 5);
    std::vector<jotTextBlock*> c = children(root);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0]->placement, 1);
    EXPECT_EQ(c[1]->placement, 9);
    EXPECT_EQ(c[0]->glyph, jotTextCharGlyph('A'));
    // Fixed spacing: each box as wide as the size 1; the second on the first's baseline.
    EXPECT_FLOAT_EQ(c[1]->x, 1.0f);
    EXPECT_FLOAT_EQ(c[1]->y, 0.0f);
    EXPECT_FLOAT_EQ(root->width, 2.0f);
    EXPECT_FLOAT_EQ(root->height, 1.0f);
    jotTextFreeBlocks(root);
}

TEST_F(JotText, SuperscriptAndStackedSubscript) {
    jotTextBlock* root = jotTextCreateBlock("x%+2%#");
    std::vector<jotTextBlock*> c = children(root);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1]->flags & JOT_TEXT_SUPERSCRIPT, (uint32_t)JOT_TEXT_SUPERSCRIPT);
    // A half-size '2' whose bottom (y + height) is at the middle height 0.5 of the 'x'.
    EXPECT_FLOAT_EQ(c[1]->height, 0.5f);
    EXPECT_FLOAT_EQ(c[1]->x, 1.0f);
    EXPECT_FLOAT_EQ(c[1]->y + c[1]->height, 0.5f);
    jotTextFreeBlocks(root);

    root = jotTextCreateBlock("x%+2%-1%#");
    c = children(root);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[2]->placement, 8);
    EXPECT_FLOAT_EQ(c[2]->height, 0.5f); // the size stays halved
    // '1' directly under '2'.
    EXPECT_FLOAT_EQ(c[2]->x, c[1]->x);
    EXPECT_FLOAT_EQ(c[2]->y, c[1]->y + c[1]->height);
    jotTextFreeBlocks(root);
}

TEST_F(JotText, SizeScaleAndRestore) {
    jotTextBlock* root = jotTextCreateBlock("a%3Cb%cc");
    std::vector<jotTextBlock*> c = children(root);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_FLOAT_EQ(c[0]->height, 1.0f);
    EXPECT_FLOAT_EQ(c[1]->height, 3.0f);
    EXPECT_FLOAT_EQ(c[1]->width, 3.0f);
    EXPECT_FLOAT_EQ(c[2]->height, 1.0f);
    jotTextFreeBlocks(root);
}

TEST_F(JotText, EmptyRowIsOneHigh) {
    jotTextBlock* root = jotTextCreateBlock("a\n\nb");
    std::vector<jotTextBlock*> rows = children(root);
    ASSERT_EQ(rows.size(), 3u);
    for (jotTextBlock* r : rows)
        EXPECT_TRUE(r->flags & JOT_TEXT_ROW);
    EXPECT_FLOAT_EQ(rows[1]->width, 0.0f);
    EXPECT_FLOAT_EQ(rows[1]->height, 1.0f);
    // Rows placed below each other, left-justified.
    EXPECT_FLOAT_EQ(rows[1]->y, 1.0f);
    EXPECT_FLOAT_EQ(rows[2]->y, 2.0f);
    EXPECT_FLOAT_EQ(rows[2]->x, 0.0f);
    EXPECT_FLOAT_EQ(root->height, 3.0f);
    jotTextFreeBlocks(root);
}

TEST_F(JotText, JustifyBothWarnsAndJustifiesLeft) {
    jpgOutputStateGet()->warning_level = 2;
    japi_test::FdCapture err(2);
    jotTextBlock* root = jotTextCreateBlock("aa%1jb\nb");
    std::string text = err.text();
    EXPECT_NE(text.find("Justify BOTH is not currently supported"), std::string::npos) << text;
    std::vector<jotTextBlock*> rows = children(root);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->placement, 5);
    EXPECT_FLOAT_EQ(rows[1]->x, 0.0f);
    jotTextFreeBlocks(root);
    // Centred: the one-wide row under a two-wide row starts at 0.5.
    root = jotTextCreateBlock("aa%1jc\nb");
    rows = children(root);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->placement, 4);
    EXPECT_FLOAT_EQ(rows[1]->x, 0.5f);
    jotTextFreeBlocks(root);
}

TEST_F(JotText, BoxMargins) {
    struct Case {
        const char* text;
        float width;
        float child_x;
    };
    // One 'x' of size 1: '[' and ']' add half the size; '(' and ')' half the size plus 0.3 of
    // the height 1; '<' and '>' plus 0.5; '{' and '}' nothing.
    const Case cases[] = {{"%[x%]", 2.0f, 0.5f},
                          {"%(x%)", 1.0f + 2 * 0.8f, 0.8f},
                          {"%<x%>", 1.0f + 2 * 1.0f, 1.0f},
                          {"%{x%}", 1.0f, 0.0f}};
    for (const Case& c : cases) {
        jotTextBlock* root = jotTextCreateBlock(c.text);
        ASSERT_NE(root->firstChild, nullptr) << c.text;
        jotTextBlock* box = root->firstChild;
        EXPECT_TRUE(box->flags & JOT_TEXT_STARTS) << c.text;
        EXPECT_TRUE(box->flags & JOT_TEXT_ENDS) << c.text;
        EXPECT_FLOAT_EQ(box->width, c.width) << c.text;
        EXPECT_FLOAT_EQ(box->firstChild->x, c.child_x) << c.text;
        jotTextFreeBlocks(root);
    }
}

int line_count(const jotMesh* m) {
    int n = 0;
    for (const jotLine* l = m->lines; l; l = l->next)
        ++n;
    return n;
}

bool has_line(const jotMesh* m, float ax, float ay, float bx, float by) {
    for (const jotLine* l = m->lines; l; l = l->next) {
        const float* p = l->v[0]->point->xyz;
        const float* q = l->v[1]->point->xyz;
        auto near = [](const float* v, float x, float y) {
            return fabsf(v[0] - x) < 1e-5f && fabsf(v[1] - y) < 1e-5f && fabsf(v[2]) < 1e-5f;
        };
        if ((near(p, ax, ay) && near(q, bx, by)) || (near(p, bx, by) && near(q, ax, ay)))
            return true;
    }
    return false;
}

// Draws `text` at the origin with X = (1, 0, 0) and Y = (0, 1, 0): y downward in the layout
// is -y in the world.
int draw(jot_test::Store& s, const char* text) {
    float o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    jotVertex* v = jotVertexInsert(s.octree, 0, o, nullptr, nullptr, nullptr);
    jotMarkerAdd(s.octree, s.mesh, v, x, y, text);
    EXPECT_EQ(jotMarkersToText(s.octree), 0);
    EXPECT_EQ(s.mesh->markers, nullptr);
    return line_count(s.mesh);
}

TEST_F(JotText, FramesDrawnLineByLine) {
    // The glyph of 'x' has four strokes.
    ASSERT_EQ(jotTextCharGlyph('x')->count, 4);
    {
        jot_test::Store s;
        EXPECT_EQ(draw(s, "%[x%]"), 4 + 4);
        EXPECT_TRUE(has_line(s.mesh, 0, 0, 2, 0));   // top
        EXPECT_TRUE(has_line(s.mesh, 0, -1, 2, -1)); // bottom
        EXPECT_TRUE(has_line(s.mesh, 0, 0, 0, -1));  // left
        EXPECT_TRUE(has_line(s.mesh, 2, 0, 2, -1));  // right
    }
    {
        jot_test::Store s;
        EXPECT_EQ(draw(s, "%(x%)"), 4 + 2 + 6 + 6); // six-segment arcs
        // Top from x + L to x + w - R with L = R = 0.3.
        EXPECT_TRUE(has_line(s.mesh, 0.3f, 0, 2.6f - 0.3f, 0));
        // The first arc segment goes down 1/6 and out by 0.55 L.
        EXPECT_TRUE(has_line(s.mesh, 0.3f, 0, 0.3f - 0.55f * 0.3f, -1.0f / 6));
    }
    {
        jot_test::Store s;
        EXPECT_EQ(draw(s, "%{x%}"), 4); // no frame
    }
    {
        jot_test::Store s;
        EXPECT_EQ(draw(s, "%<x%>"), 4 + 2 + 2 + 2);
        EXPECT_TRUE(has_line(s.mesh, 0.5f, 0, 0, -0.5f));
    }
}

TEST_F(JotText, ItalicAndUnderline) {
    jotTextBlock* root = jotTextCreateBlock("%Ix%30Iy%iz");
    std::vector<jotTextBlock*> c = children(root);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_TRUE(c[0]->flags & JOT_TEXT_ITALIC);
    EXPECT_FLOAT_EQ(c[0]->italicAngle, 20.0f);
    EXPECT_FLOAT_EQ(c[1]->italicAngle, 30.0f);
    EXPECT_FALSE(c[2]->flags & JOT_TEXT_ITALIC);
    // The italic first box widens the left edge by 0.8 tan(20 degrees) of its width.
    EXPECT_NEAR(c[0]->x, 0.8 * tan(20 * M_PI / 180), 1e-6);
    jotTextFreeBlocks(root);
    {
        // An underlined 'x': its four strokes and the underline 0.1 above the bottom edge.
        jot_test::Store s;
        EXPECT_EQ(draw(s, "%Ux"), 5);
        EXPECT_TRUE(has_line(s.mesh, 0, -0.9f, 1, -0.9f));
    }
}

TEST_F(JotText, MarkerWithoutTextIsRemovedWithoutOutput) {
    jot_test::Store s;
    EXPECT_EQ(draw(s, nullptr), 0);
    jot_test::Store t;
    EXPECT_EQ(draw(t, ""), 0);
}

TEST_F(JotText, UnbalancedMarkupReportsAndStillDraws) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"a%]", "Found end box without a matching start box [a%]]"},
        {"a%#", "Termination of subscript when not in this mode [a%#]"},
        {"%[a", "Block termination missing [%[a]"},
        {"%+a", "Block termination missing [%+a]"},
    };
    for (const Case& c : cases) {
        jot_test::Store s;
        japi_test::FdCapture err(2);
        int lines = draw(s, c.text);
        std::string text = err.text();
        EXPECT_NE(text.find(c.message), std::string::npos) << c.text << ": " << text;
        EXPECT_GT(lines, 0) << c.text; // the 'a' is drawn all the same
    }
}

TEST_F(JotText, GlyphTables) {
    EXPECT_EQ(jotTextCharGlyph(160), nullptr);
    EXPECT_EQ(jotTextCharGlyph(9)->count, 0);
    EXPECT_EQ(jotTextCharGlyph(9)->advance, 1.0f);
    EXPECT_EQ(jotTextCharGlyph(' ')->count, 0);
    EXPECT_EQ(jotTextCharGlyph(' ')->advance, 0.5f);
    EXPECT_EQ(jotTextCharGlyph(1), jotTextDefaultGlyph());
    EXPECT_EQ(jotTextDefaultGlyph()->count, 6);
    EXPECT_EQ(jotTextBarGlyph()->count, 1);
    EXPECT_EQ(jotTextSymbolGlyph('@'), jotTextDefaultGlyph()); // not a symbol key
    EXPECT_NE(jotTextSymbolGlyph('D'), jotTextDefaultGlyph());
    // A byte without a glyph makes no box.
    jotTextBlock* root = jotTextCreateBlock("a\xa0"
                                            "b");
    EXPECT_EQ(children(root).size(), 2u);
    jotTextFreeBlocks(root);
}

TEST_F(JotText, LinesGoToAPlainMeshWhenTheMarkerMeshHasAttributes) {
    jot_test::Store s;
    jotMesh* attributed = jotMeshFind(s.group, nullptr, 1);
    float o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, n[3] = {0, 0, 1};
    jotVertex* v = jotVertexInsert(s.octree, 1, o, n, nullptr, nullptr);
    jotMarkerAdd(s.octree, attributed, v, x, y, "x");
    EXPECT_EQ(jotTextMeshForMarker(attributed), s.mesh);
    EXPECT_EQ(jotMarkersToText(s.octree), 0);
    EXPECT_EQ(line_count(s.mesh), 4);
    EXPECT_EQ(line_count(attributed), 0);
}

} // namespace
