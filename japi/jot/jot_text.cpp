// Markup text of markers: parsing into text blocks, layout, and drawing with a stroke font.
#include "jot/jot_text.h"
#include "japp/japp.h"
#include "jgl/jgl_appearance.h"
#include "jpg/jpg_block.h"
#include "jpg/jpg_charset.h"
#include "jpg/jpg_init.h"
#include "jpg/jpg_output.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

// ---- Stroke font ----------------------------------------------------------------------------
//
// Characters are drawn from sixteen segments of a cell 0.1 to 0.7 wide and 0.2 (baseline) to
// 0.8 (capital height) high; each glyph is the set of its segments.

const float kTextSegments[16][4] = {
    {0.1f, 0.8f, 0.4f, 0.8f}, {0.4f, 0.8f, 0.7f, 0.8f}, // top, left and right halves
    {0.7f, 0.8f, 0.7f, 0.5f}, {0.7f, 0.5f, 0.7f, 0.2f}, // right side, upper and lower
    {0.7f, 0.2f, 0.4f, 0.2f}, {0.4f, 0.2f, 0.1f, 0.2f}, // bottom, right and left halves
    {0.1f, 0.2f, 0.1f, 0.5f}, {0.1f, 0.5f, 0.1f, 0.8f}, // left side, lower and upper
    {0.1f, 0.5f, 0.4f, 0.5f}, {0.4f, 0.5f, 0.7f, 0.5f}, // middle, left and right halves
    {0.1f, 0.8f, 0.4f, 0.5f}, {0.4f, 0.8f, 0.4f, 0.5f}, // upper diagonal left, upper stem
    {0.7f, 0.8f, 0.4f, 0.5f}, {0.1f, 0.2f, 0.4f, 0.5f}, // upper diagonal right, lower diagonal
    {0.4f, 0.2f, 0.4f, 0.5f}, {0.7f, 0.2f, 0.4f, 0.5f}, // lower stem, lower diagonal right
};

#define S(n) (1u << (n))
const uint32_t kSegO = 0xFF;

// Segment sets of the printable ASCII characters 32 to 126.
const uint32_t kTextAscii[95] = {
    0,                                                                     // ' '
    S(11) | S(14),                                                         // '!'
    S(7) | S(11),                                                          // '"'
    S(2) | S(3) | S(6) | S(7) | S(8) | S(9),                               // '#'
    S(0) | S(1) | S(3) | S(4) | S(5) | S(7) | S(8) | S(9) | S(11) | S(14), // '$'
    S(12) | S(13) | S(7) | S(3),                                           // '%'
    S(0) | S(10) | S(8) | S(6) | S(5) | S(4) | S(15),                      // '&'
    S(11),                                                                 // '\''
    S(12) | S(15),                                                         // '('
    S(10) | S(13),                                                         // ')'
    S(8) | S(9) | S(10) | S(11) | S(12) | S(13) | S(14) | S(15),           // '*'
    S(8) | S(9) | S(11) | S(14),                                           // '+'
    S(13),                                                                 // ','
    S(8) | S(9),                                                           // '-'
    S(5),                                                                  // '.'
    S(12) | S(13),                                                         // '/'
    kSegO | S(12) | S(13),                                                 // '0'
    S(2) | S(3) | S(12),                                                   // '1'
    S(0) | S(1) | S(2) | S(9) | S(8) | S(6) | S(5) | S(4),                 // '2'
    S(0) | S(1) | S(2) | S(3) | S(4) | S(5) | S(9),                        // '3'
    S(2) | S(3) | S(7) | S(8) | S(9),                                      // '4'
    S(0) | S(1) | S(3) | S(4) | S(5) | S(7) | S(8) | S(9),                 // '5'
    S(0) | S(1) | S(3) | S(4) | S(5) | S(6) | S(7) | S(8) | S(9),          // '6'
    S(0) | S(1) | S(2) | S(3),                                             // '7'
    kSegO | S(8) | S(9),                                                   // '8'
    S(0) | S(1) | S(2) | S(3) | S(4) | S(5) | S(7) | S(8) | S(9),          // '9'
    S(11) | S(14),                                                         // ':'
    S(11) | S(13),                                                         // ';'
    S(12) | S(15),                                                         // '<'
    S(8) | S(9) | S(4) | S(5),                                             // '='
    S(10) | S(13),                                                         // '>'
    S(0) | S(1) | S(2) | S(9) | S(14),                                     // '?'
    S(0) | S(1) | S(2) | S(3) | S(4) | S(5) | S(6) | S(7) | S(9) | S(11),  // '@'
    S(0) | S(1) | S(2) | S(3) | S(6) | S(7) | S(8) | S(9),                 // 'A'
    S(0) | S(1) | S(2) | S(3) | S(4) | S(5) | S(9) | S(11) | S(14),        // 'B'
    S(0) | S(1) | S(4) | S(5) | S(6) | S(7),                               // 'C'
    S(0) | S(1) | S(2) | S(3) | S(4) | S(5) | S(11) | S(14),               // 'D'
    S(0) | S(1) | S(4) | S(5) | S(6) | S(7) | S(8),                        // 'E'
    S(0) | S(1) | S(6) | S(7) | S(8),                                      // 'F'
    S(0) | S(1) | S(3) | S(4) | S(5) | S(6) | S(7) | S(9),                 // 'G'
    S(2) | S(3) | S(6) | S(7) | S(8) | S(9),                               // 'H'
    S(0) | S(1) | S(4) | S(5) | S(11) | S(14),                             // 'I'
    S(2) | S(3) | S(4) | S(5) | S(6),                                      // 'J'
    S(6) | S(7) | S(8) | S(12) | S(15),                                    // 'K'
    S(4) | S(5) | S(6) | S(7),                                             // 'L'
    S(2) | S(3) | S(6) | S(7) | S(10) | S(12),                             // 'M'
    S(2) | S(3) | S(6) | S(7) | S(10) | S(15),                             // 'N'
    kSegO,                                                                 // 'O'
    S(0) | S(1) | S(2) | S(6) | S(7) | S(8) | S(9),                        // 'P'
    kSegO | S(15),                                                         // 'Q'
    S(0) | S(1) | S(2) | S(6) | S(7) | S(8) | S(9) | S(15),                // 'R'
    S(0) | S(1) | S(3) | S(4) | S(5) | S(7) | S(8) | S(9),                 // 'S'
    S(0) | S(1) | S(11) | S(14),                                           // 'T'
    S(2) | S(3) | S(4) | S(5) | S(6) | S(7),                               // 'U'
    S(6) | S(7) | S(13) | S(12),                                           // 'V'
    S(2) | S(3) | S(6) | S(7) | S(13) | S(15),                             // 'W'
    S(10) | S(12) | S(13) | S(15),                                         // 'X'
    S(10) | S(12) | S(14),                                                 // 'Y'
    S(0) | S(1) | S(12) | S(13) | S(4) | S(5),                             // 'Z'
    S(0) | S(5) | S(6) | S(7),                                             // '['
    S(10) | S(15),                                                         // '\\'
    S(1) | S(4) | S(2) | S(3),                                             // ']'
    S(13) | S(15), // '^' (drawn low: a caret)
    S(4) | S(5),   // '_'
    S(10),         // '`'
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0, // 'a' to 'm': the capitals' shapes (below)
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,                                // 'n' to 'z'
    S(0) | S(5) | S(6) | S(7) | S(8), // '{'
    S(11) | S(14),                    // '|'
    S(1) | S(4) | S(2) | S(3) | S(9), // '}'
    S(8) | S(12),                     // '~'
};
#undef S

// Characters 161 to 255 are drawn with the shape of the ASCII character they resemble (the
// accented letters with their base letter).
const char kTextLatin1Base[] = "!CLOY|S\"CA<--R-o+23'UP.,1O>423?AAAAAAACEEEEIIIIDNOOOOOXOUUUUYPB"
                               "AAAAAAACEEEEIIIIDNOOOOO-OUUUUYPY";
static_assert(sizeof kTextLatin1Base - 1 == 95, "one entry per character 161 to 255");

// Keys of the symbol table; each symbol is drawn with the character glyph of its key.
bool jtext_is_symbol_key(int b) {
    return (b >= ' ' && b <= '+') || b == '/' || (b >= '<' && b <= '?') || b == 'C' || b == 'D' ||
           b == 'E' || b == 'P' || (b >= 'U' && b <= 'Z') || (b >= ']' && b <= '`') ||
           (b >= 'a' && b <= 'z') || b == '|' || (b >= 176 && b <= 185);
}

const float kTextDefaultStrokes[6][4] = {
    {0.0f, 0.55f, 0.0f, 1.0f},   {0.0f, 1.0f, 0.45f, 0.55f},  {0.45f, 0.55f, 0.45f, 1.0f},
    {0.55f, 0.0f, 0.55f, 0.45f}, {0.55f, 0.45f, 1.0f, 0.25f}, {1.0f, 0.25f, 0.55f, 0.0f},
};
const float kTextBarStrokes[1][4] = {{0.5f, 0.0f, 0.5f, 1.0f}};

const jotGlyph kTextDefaultGlyph = {6, kTextDefaultStrokes, 0.0f, 1.0f};
const jotGlyph kTextBarGlyph = {1, kTextBarStrokes, 0.0f, 1.0f};

struct TextFont {
    float strokes[95][16][4];
    jotGlyph ascii[95];
    jotGlyph tab;
    bool ready = false;
};

TextFont g_text_font;

void jtext_font_init() {
    if (g_text_font.ready)
        return;
    for (int i = 0; i < 95; ++i) {
        int c = 32 + i;
        uint32_t mask = kTextAscii[i];
        if (c >= 'a' && c <= 'z')
            mask = kTextAscii[c - 'a' + 'A' - 32];
        int n = 0;
        for (int s = 0; s < 16; ++s)
            if (mask & (1u << s))
                memcpy(g_text_font.strokes[i][n++], kTextSegments[s], sizeof kTextSegments[s]);
        g_text_font.ascii[i] = {n, g_text_font.strokes[i], 0.05f, c == ' ' ? 0.5f : 0.8f};
    }
    g_text_font.tab = {0, nullptr, 0.0f, 1.0f};
    g_text_font.ready = true;
}

// ---- Blocks ---------------------------------------------------------------------------------

jotTextBlock* jtext_block(uint8_t placement, uint32_t flags) {
    jotTextBlock* b = (jotTextBlock*)jpgBlockAlloc(JOT_CLASS(jotTextBlock), 1);
    b->placement = placement;
    b->flags = flags;
    return b;
}

bool jtext_is_char(const jotTextBlock* b) {
    return b && b->glyph;
}

float jtext_tan(float degrees) {
    return (float)tan(degrees * M_PI / 180.0);
}

float jtext_italic(const jotTextBlock* b) {
    return (b->flags & JOT_TEXT_ITALIC) ? b->italicAngle : 0.0f;
}

// Parser state of one text.
struct TextState {
    float size = 1.0f;
    float scale = 1.0f;
    uint8_t justify = 5;
    uint32_t flags = 0;
    float italic = 0.0f;
    float underline = 0.0f;
    jotTextBlock* root = nullptr;
    jotTextBlock* current = nullptr;
    const char* text = nullptr; // for the messages
};

void jtext_add_char(TextState& st, const jotGlyph* glyph, uint32_t extra) {
    if (!glyph)
        return;
    jotTextBlock* last = st.current->lastChild;
    jotTextBlock* b = jtext_block(jtext_is_char(last) ? 9 : 1, st.flags | extra);
    b->glyph = glyph;
    b->width = (st.flags & JOT_TEXT_PROPORTIONAL) ? glyph->advance * st.size : st.size;
    b->height = st.size;
    b->italicAngle = st.italic;
    b->underline = st.underline;
    jotTextAppendBlock(st.current, b);
}

void jtext_layout_row(jotTextBlock* row) {
    if (!row->firstChild) {
        row->width = 0.0f;
        row->height = 1.0f;
        return;
    }
    jotTextLayoutBlock(row);
}

void jtext_new_row(TextState& st, uint32_t row_flags) {
    jotTextBlock* row = st.current;
    if (!(row->flags & JOT_TEXT_ROW)) {
        // The children so far become the first row of the current block.
        jotTextBlock* first = jtext_block(row->placement, JOT_TEXT_ROW);
        first->firstChild = row->firstChild;
        first->lastChild = row->lastChild;
        for (jotTextBlock* c = first->firstChild; c; c = c->next)
            c->parent = first;
        row->firstChild = row->lastChild = nullptr;
        jotTextAppendBlock(row, first);
        row = first;
    }
    jtext_layout_row(row);
    jotTextBlock* next = jtext_block(st.justify, row_flags);
    jotTextAppendBlock(row->parent, next);
    st.current = next;
}

// '%', optional decimal digits n, a command byte, then n bytes of argument.
void jtext_parse(TextState& st, const char* s, int len) {
    for (int i = 0; i < len;) {
        unsigned char c = (unsigned char)s[i];
        if (c == '\n') {
            jtext_new_row(st, JOT_TEXT_ROW);
            ++i;
            continue;
        }
        if (c != '%') {
            jtext_add_char(st, jotTextCharGlyph(c), 0);
            ++i;
            continue;
        }
        ++i;
        int n = 0;
        while (i < len && s[i] >= '0' && s[i] <= '9' && n < 100000)
            n = n * 10 + (s[i++] - '0');
        if (i >= len)
            break;
        char cmd = s[i++];
        int value = n; // the numeric commands' value
        if (n > len - i)
            n = len - i;
        const char* arg = s + i;
        switch (cmd) {
        case '%':
            jtext_add_char(st, jotTextCharGlyph('%'), 0);
            break;
        case 'n':
            jtext_new_row(st, JOT_TEXT_ROW);
            break;
        case '_':
            jtext_new_row(st, JOT_TEXT_ROW | JOT_TEXT_UNDERLINE);
            break;
        case 'j':
            if (n > 0) {
                char j = arg[0];
                if (j == 'l')
                    st.justify = 5;
                else if (j == 'c')
                    st.justify = 4;
                else if (j == 'r')
                    st.justify = 3;
                else if (j == 'b') {
                    jpgPrintLevel(2, "Justify BOTH is not currently supported\n");
                    st.justify = 5;
                }
            }
            break;
        case 'C':
            // The numeric commands take their value from the digits ("%3C" triples the size)
            // and have no argument bytes.
            if (value > 0) {
                st.size = st.size / st.scale * (float)value;
                st.scale = (float)value;
            }
            n = 0;
            break;
        case 'c':
            st.size = st.size / st.scale;
            st.scale = 1.0f;
            break;
        case 'F':
            if ((n == 1 && arg[0] == 'p') || (n == 12 && strncmp(arg, "proportional", 12) == 0))
                st.flags |= JOT_TEXT_PROPORTIONAL;
            else if ((n == 1 && arg[0] == 'f') || (n == 5 && strncmp(arg, "fixed", 5) == 0))
                st.flags &= ~(uint32_t)JOT_TEXT_PROPORTIONAL;
            break;
        case 'I':
            st.flags |= JOT_TEXT_ITALIC;
            st.italic = value > 0 ? (float)value : 20.0f;
            n = 0;
            break;
        case 'i':
            st.flags &= ~(uint32_t)JOT_TEXT_ITALIC;
            st.italic = 0.0f;
            break;
        case 'U':
            st.flags |= JOT_TEXT_UNDERLINE;
            st.underline =
                value > 0 ? (float)value / 100.0f : 0.1f; // digits: hundredths of the height
            n = 0;
            break;
        case 'u':
            st.flags &= ~(uint32_t)JOT_TEXT_UNDERLINE;
            st.underline = 0.0f;
            break;
        case 'S':
            if (i < len) {
                jtext_add_char(st, jotTextSymbolGlyph((unsigned char)s[i]), 0);
                if (n == 0)
                    ++i; // the symbol's byte
            }
            break;
        case '|':
            jtext_add_char(st, &kTextBarGlyph, JOT_TEXT_BAR);
            break;
        case '<':
        case '{':
        case '(':
        case '[': {
            uint32_t bit = cmd == '<'   ? JOT_TEXT_START_ANGLE
                           : cmd == '{' ? JOT_TEXT_START_BRACE
                           : cmd == '(' ? JOT_TEXT_START_PAREN
                                        : JOT_TEXT_START_BRACKET;
            jotTextBlock* box = jtext_block(1, st.flags | bit);
            box->width = box->height = st.size;
            jotTextAppendBlock(st.current, box);
            st.current = box;
            break;
        }
        case '>':
        case '}':
        case ')':
        case ']': {
            uint32_t bit = cmd == '>'   ? JOT_TEXT_END_ANGLE
                           : cmd == '}' ? JOT_TEXT_END_BRACE
                           : cmd == ')' ? JOT_TEXT_END_PAREN
                                        : JOT_TEXT_END_BRACKET;
            if ((st.current->flags & JOT_TEXT_ROW) && st.current->parent) {
                jtext_layout_row(st.current);
                st.current = st.current->parent;
            }
            if (st.current->flags & JOT_TEXT_STARTS && st.current->parent) {
                st.current->flags |= bit;
                jotTextLayoutBlock(st.current);
                st.current = st.current->parent;
            } else {
                jpgErrorReport(JOT_ERR_TEXT_END_BOX, 1,
                               "Found end box without a matching start box [%s]\n", st.text);
            }
            break;
        }
        case '+': {
            jotTextBlock* b = jtext_block(6, JOT_TEXT_SUPERSCRIPT);
            jotTextAppendBlock(st.current, b);
            st.current = b;
            st.size /= 2;
            break;
        }
        case '-': {
            if ((st.current->flags & JOT_TEXT_SUPERSCRIPT) && st.current->parent) {
                jotTextLayoutBlock(st.current);
                jotTextBlock* b = jtext_block(8, JOT_TEXT_SUBSCRIPT);
                jotTextAppendBlock(st.current->parent, b);
                st.current = b;
            } else {
                jotTextBlock* b = jtext_block(7, JOT_TEXT_SUBSCRIPT);
                jotTextAppendBlock(st.current, b);
                st.current = b;
                st.size /= 2;
            }
            break;
        }
        case '#':
            if ((st.current->flags & (JOT_TEXT_SUPERSCRIPT | JOT_TEXT_SUBSCRIPT)) &&
                st.current->parent) {
                jotTextLayoutBlock(st.current);
                st.current = st.current->parent;
                st.size *= 2;
            } else {
                jpgErrorReport(JOT_ERR_TEXT_END_SCRIPT, 1,
                               "Termination of subscript when not in this mode [%s]\n", st.text);
            }
            break;
        default:
            break;
        }
        i += n;
    }
    while ((st.current->flags & JOT_TEXT_ROW) && st.current->parent) {
        jtext_layout_row(st.current);
        st.current = st.current->parent;
    }
    if (st.current != st.root) {
        jpgErrorReport(JOT_ERR_TEXT_UNTERMINATED, 1, "Block termination missing [%s]\n", st.text);
        while (st.current != st.root) {
            jotTextLayoutBlock(st.current);
            st.current = st.current->parent;
        }
    }
    jotTextLayoutBlock(st.root);
}

// ---- Drawing --------------------------------------------------------------------------------

struct TextPen {
    jotOctree* octree;
    jotMesh* mesh;
    float origin[3];
    float X[3];
    float Y[3];
};

void jtext_world(const TextPen& pen, float px, float py, float out[3]) {
    for (int k = 0; k < 3; ++k)
        out[k] = pen.origin[k] + px * pen.X[k] - py * pen.Y[k];
}

void jtext_line(const TextPen& pen, const float a[3], const float b[3]) {
    jotVertex* va = jotVertexInsert(pen.octree, 0, a, nullptr, nullptr, nullptr);
    jotVertex* vb = jotVertexInsert(pen.octree, 0, b, nullptr, nullptr, nullptr);
    jotLineAdd(pen.octree, pen.mesh, va, vb); // a segment on one point is refused
}

void jtext_line_local(const TextPen& pen, float x0, float y0, float x1, float y1) {
    float a[3], b[3];
    jtext_world(pen, x0, y0, a);
    jtext_world(pen, x1, y1, b);
    jtext_line(pen, a, b);
}

float jtext_len(const float v[3]) {
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

bool jtext_drawn_box(const jotTextBlock* b) {
    return (b->flags & (JOT_TEXT_STARTS | JOT_TEXT_ENDS) &
            ~(uint32_t)(JOT_TEXT_START_BRACE | JOT_TEXT_END_BRACE)) != 0;
}

void jtext_draw_char(const TextPen& pen, const jotTextBlock* b, float sx, float sy) {
    float ys[3];
    memcpy(ys, pen.Y, sizeof ys);
    bool italic = (b->flags & JOT_TEXT_ITALIC) && b->italicAngle != 0;
    if (italic) {
        float lx = jtext_len(pen.X);
        float f = lx > 0 ? jtext_tan(b->italicAngle) * (jtext_len(pen.Y) / lx) : 0.0f;
        for (int k = 0; k < 3; ++k)
            ys[k] += f * pen.X[k];
    }
    float corner[3], base[3];
    jtext_world(pen, sx, sy, corner);
    for (int k = 0; k < 3; ++k)
        base[k] = corner[k] - b->height * ys[k];
    float left = (b->flags & JOT_TEXT_PROPORTIONAL) ? b->glyph->left : 0.0f;
    float w = b->width, h = b->height;
    for (int i = 0; i < b->glyph->count; ++i) {
        const float* s = b->glyph->strokes[i];
        float p[3], q[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = base[k] + (s[0] - left) * w * pen.X[k] + s[1] * h * ys[k];
            q[k] = base[k] + (s[2] - left) * w * pen.X[k] + s[3] * h * ys[k];
        }
        jtext_line(pen, p, q);
    }
    if ((b->flags & JOT_TEXT_UNDERLINE) && !(b->flags & JOT_TEXT_BAR)) {
        const float* up = (italic && b->previous) ? pen.Y : ys;
        float p[3], q[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = base[k] + b->underline * h * up[k];
            q[k] = p[k] + w * pen.X[k];
        }
        jtext_line(pen, p, q);
    }
}

void jtext_draw_box(const TextPen& pen, const jotTextBlock* b, float x, float y) {
    float w = b->width, h = b->height;
    float L = (b->flags & JOT_TEXT_START_ANGLE)   ? 0.5f * h
              : (b->flags & JOT_TEXT_START_PAREN) ? 0.3f * h
                                                  : 0.0f;
    float R = (b->flags & JOT_TEXT_END_ANGLE)   ? 0.5f * h
              : (b->flags & JOT_TEXT_END_PAREN) ? 0.3f * h
                                                : 0.0f;
    jtext_line_local(pen, x + L, y, x + w - R, y);
    jtext_line_local(pen, x + L, y + h, x + w - R, y + h);
    static const float kParen[6] = {-0.55f, -0.3f, -0.15f, 0.15f, 0.3f, 0.55f};
    if (b->flags & JOT_TEXT_START_BRACKET) {
        jtext_line_local(pen, x, y, x, y + h);
    } else if (b->flags & JOT_TEXT_START_ANGLE) {
        jtext_line_local(pen, x + L, y, x, y + h / 2);
        jtext_line_local(pen, x, y + h / 2, x + L, y + h);
    } else if (b->flags & JOT_TEXT_START_PAREN) {
        float px = x + L, py = y;
        for (float d : kParen) {
            jtext_line_local(pen, px, py, px + d * L, py + h / 6);
            px += d * L;
            py += h / 6;
        }
    }
    if (b->flags & JOT_TEXT_END_BRACKET) {
        jtext_line_local(pen, x + w, y, x + w, y + h);
    } else if (b->flags & JOT_TEXT_END_ANGLE) {
        jtext_line_local(pen, x + w - R, y, x + w, y + h / 2);
        jtext_line_local(pen, x + w, y + h / 2, x + w - R, y + h);
    } else if (b->flags & JOT_TEXT_END_PAREN) {
        float px = x + w - R, py = y;
        for (float d : kParen) {
            jtext_line_local(pen, px, py, px - d * R, py + h / 6);
            px -= d * R;
            py += h / 6;
        }
    }
}

void jtext_draw(const TextPen& pen, const jotTextBlock* b, float px, float py) {
    float sx = px + b->x, sy = py + b->y;
    if (jtext_is_char(b)) {
        jtext_draw_char(pen, b, sx, sy);
        return;
    }
    if ((b->flags & JOT_TEXT_ROW) && (b->flags & JOT_TEXT_UNDERLINE) && b->parent) {
        const jotTextBlock* p = b->parent;
        bool boxed = jtext_drawn_box(p);
        float left = boxed ? px : sx;
        float right = left + p->width;
        if (!(p->flags & JOT_TEXT_STARTS) && p->previous && (p->previous->flags & JOT_TEXT_BAR))
            left -= p->previous->width / 2;
        if (!(p->flags & JOT_TEXT_ENDS) && p->next && (p->next->flags & JOT_TEXT_BAR))
            right += p->next->width / 2;
        jtext_line_local(pen, left, sy, right, sy);
    }
    if (jtext_drawn_box(b))
        jtext_draw_box(pen, b, sx, sy);
    for (const jotTextBlock* c = b->firstChild; c; c = c->next)
        jtext_draw(pen, c, sx, sy);
}

int jtext_channel() {
    for (int i = 0; i < jpgChannelCount(); ++i) {
        jpgChannel* c = jpgChannelGet(i);
        if (c && c->name && strcmp(c->name, "jot") == 0)
            return i;
    }
    return 0;
}

void jtext_dump(const jotTextBlock* b, int depth) {
    jpgPrintf("%*cBlock: %x %x %g %g %g %g %g %x\n", 2 * depth, ' ', (unsigned)b->placement,
              (unsigned)b->flags, (double)b->x, (double)b->y, b->parent ? 0.0 : 1.0,
              (double)b->width, (double)b->height, (unsigned)(uintptr_t)b->glyph);
    for (const jotTextBlock* c = b->firstChild; c; c = c->next)
        jtext_dump(c, depth + 1);
}

} // namespace

extern "C" {

const jotGlyph* jotTextCharGlyph(int byte) {
    jtext_font_init();
    if (byte == 9)
        return &g_text_font.tab;
    if (byte >= 32 && byte <= 126)
        return &g_text_font.ascii[byte - 32];
    if (byte >= 161 && byte <= 255)
        return &g_text_font.ascii[(unsigned char)kTextLatin1Base[byte - 161] - 32];
    if (byte == 160)
        return nullptr;
    return &kTextDefaultGlyph;
}

const jotGlyph* jotTextSymbolGlyph(int byte) {
    if (byte >= 0 && byte <= 255 && jtext_is_symbol_key(byte) && byte != 160)
        return jotTextCharGlyph(byte);
    return &kTextDefaultGlyph;
}

const jotGlyph* jotTextDefaultGlyph(void) {
    return &kTextDefaultGlyph;
}

const jotGlyph* jotTextBarGlyph(void) {
    return &kTextBarGlyph;
}

void jotTextAppendBlock(jotTextBlock* parent, jotTextBlock* child) {
    if (!parent || !child)
        return;
    child->parent = parent;
    child->next = nullptr;
    child->previous = parent->lastChild;
    if (parent->lastChild)
        parent->lastChild->next = child;
    else
        parent->firstChild = child;
    parent->lastChild = child;
}

void jotTextFreeBlocks(jotTextBlock* root) {
    if (!root)
        return;
    jotTextBlock* c = root->firstChild;
    while (c) {
        jotTextBlock* next = c->next;
        jotTextFreeBlocks(c);
        c = next;
    }
    jpgBlockFree(root, JOT_CLASS(jotTextBlock));
}

void jotTextLayoutBlock(jotTextBlock* block) {
    if (!block || !block->firstChild)
        return;
    jotTextBlock* first = block->firstChild;
    first->x = first->y = 0.0f;
    float l = 0.0f, t = 0.0f, r = first->width, b = first->height;
    if ((first->flags & JOT_TEXT_ITALIC) && !(first->flags & JOT_TEXT_BAR) &&
        first->italicAngle > 0)
        l = -0.8f * jtext_tan(first->italicAngle) * first->width;
    jotTextBlock* second = first->next;
    if (second && second->placement == 1) {
        if (first->placement == 6)
            second->placement = 0;
        else if (first->placement == 7)
            second->placement = 2;
    }
    for (jotTextBlock* c = second; c; c = c->next) {
        const jotTextBlock* p = c->previous;
        float w = c->width, h = c->height, m = (t + b) / 2;
        switch (c->placement) {
        case 0:
            c->x = r;
            c->y = t;
            break;
        case 1:
            c->x = r;
            c->y = m - h / 2;
            break;
        case 2:
            c->x = r;
            c->y = b - h;
            break;
        case 3:
            c->x = r - w;
            c->y = b;
            break;
        case 4:
            c->x = (l + r - w) / 2;
            c->y = b;
            break;
        case 5:
            c->x = l;
            c->y = b;
            break;
        case 6:
            c->x = r;
            c->y = m - h;
            break;
        case 7:
            c->x = r;
            c->y = m;
            break;
        case 8:
            c->x = p->x;
            c->y = p->y + p->height;
            break;
        default:
            c->x = p->x + p->width;
            c->y = p->y + 0.8f * p->height - 0.8f * h;
            break;
        }
        float e = jtext_italic(p), f = jtext_italic(c);
        if (e != 0 && c->y != p->y)
            c->x -= jtext_tan(e) * (c->y - p->y);
        if (e < f)
            c->x += (jtext_tan(f) - jtext_tan(e)) * 0.8f * c->height;
        l = fminf(l, c->x);
        t = fminf(t, c->y);
        r = fmaxf(r, c->x + w);
        b = fmaxf(b, c->y + h);
    }
    float H = b - t;
    if (block->flags & JOT_TEXT_STARTS) {
        // A box keeps its size as its least height (and width) until it is laid out.
        float size = block->height;
        if (H < size) {
            t -= (size - H) / 2;
            b += (size - H) / 2;
            H = size;
        }
        if (block->flags & JOT_TEXT_START_ANGLE)
            l -= size / 2 + 0.5f * H;
        else if (block->flags & JOT_TEXT_START_PAREN)
            l -= size / 2 + 0.3f * H;
        else if (block->flags & JOT_TEXT_START_BRACKET)
            l -= size / 2;
        if (block->flags & JOT_TEXT_END_ANGLE)
            r += size / 2 + 0.5f * H;
        else if (block->flags & JOT_TEXT_END_PAREN)
            r += size / 2 + 0.3f * H;
        else if (block->flags & JOT_TEXT_END_BRACKET)
            r += size / 2;
    }
    for (jotTextBlock* c = first; c; c = c->next) {
        if (c->flags & JOT_TEXT_BAR) {
            c->y = t;
            c->height = H;
        }
        c->x -= l;
        c->y -= t;
    }
    block->width = r - l;
    block->height = b - t;
}

jotTextBlock* jotTextCreateBlock(const char* text) {
    if (!text)
        return nullptr;
    int len = 0;
    char* converted = jpgCharSetConvertDup(JPG_CHARSET_ISO8859_1, jpgApiCharSet, text, &len);
    const char* s = converted ? converted : text;
    if (!converted)
        len = (int)strlen(text);
    if (jpgMonitorBegin(jtext_channel(), JOT_TRACE_TEXT))
        jpgPrintf("Create Text block for [%s] : [%s]\n", text, s);
    TextState st;
    st.text = text;
    st.root = jtext_block(5, 0);
    st.current = st.root;
    jtext_parse(st, s, len);
    free(converted);
    return st.root;
}

jotMesh* jotTextMeshForMarker(jotMesh* mesh) {
    if (!mesh)
        return nullptr;
    jglAppearance* app = (jglAppearance*)mesh->appearance;
    jotMesh* out = mesh;
    if ((mesh->attr_flags != 0 || (app && app->line_style)) && mesh->group) {
        if (!app) {
            out = jotMeshFind(mesh->group, nullptr, 0);
        } else if (app->library) {
            jglAppearance* plain = jglAppearanceCreate(nullptr, app->material);
            jappAppearanceSetCodeName(plain);
            jglAppearance* used = jappFileAddAppearance(app->library, plain);
            if (used != plain)
                jglAppearanceFree(plain);
            if (used)
                out = jotMeshFind(mesh->group, used, 0);
        }
    }
    if (out->list_valid & 2)
        jotMeshClearLists(out, 2);
    return out;
}

int jotMarkerTextToLines(jotOctree* octree, jotMesh* mesh, jotMarker* marker) {
    if (!octree || !mesh || !marker || !marker->text || !marker->vertex)
        return 0;
    jotTextBlock* root = jotTextCreateBlock(marker->text);
    if (!root)
        return 0;
    if (jpgMonitorBegin(jtext_channel(), JOT_TRACE_TEXT)) {
        jpgPrintf("jotTextCreateBlock returned:\n");
        jtext_dump(root, 1);
    }
    TextPen pen;
    pen.octree = octree;
    pen.mesh = jotTextMeshForMarker(mesh);
    memcpy(pen.origin, marker->vertex->point->xyz, sizeof pen.origin);
    memcpy(pen.X, marker->vec1, sizeof pen.X);
    memcpy(pen.Y, marker->vec2, sizeof pen.Y);
    jtext_draw(pen, root, 0.0f, 0.0f);
    jotTextFreeBlocks(root);
    return 0;
}

int jotMarkersToText(jotOctree* octree) {
    if (!octree)
        return 0;
    for (jotObject* o = octree->objects; o; o = o->older)
        for (jotGroup* g = o->groups; g; g = g->next)
            for (jotMesh* m = g->meshes; m; m = m->next) {
                jotMarker* k = m->markers;
                while (k) {
                    jotMarker* next = k->next;
                    if (k->text)
                        jotMarkerTextToLines(octree, m, k);
                    jotMarkerDelete(k);
                    k = next;
                }
            }
    return 0;
}

} // extern "C"
