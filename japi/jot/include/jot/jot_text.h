// Markup text of markers: the text is parsed into a tree of text blocks (characters, rows,
// superscripts and subscripts, framed boxes), laid out in the marker's plane and drawn as line
// segments with a built-in stroke font into a mesh of the store.
#pragma once

#include "jot/jot.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Block flags.
#define JOT_TEXT_PROPORTIONAL 0x1
#define JOT_TEXT_SUPERSCRIPT 0x2
#define JOT_TEXT_SUBSCRIPT 0x4
#define JOT_TEXT_BAR 0x10
#define JOT_TEXT_ROW 0x20
#define JOT_TEXT_UNDERLINE 0x40
#define JOT_TEXT_ITALIC 0x80
#define JOT_TEXT_START_ANGLE 0x100
#define JOT_TEXT_START_BRACE 0x200
#define JOT_TEXT_START_PAREN 0x400
#define JOT_TEXT_START_BRACKET 0x800
#define JOT_TEXT_END_ANGLE 0x1000
#define JOT_TEXT_END_BRACE 0x2000
#define JOT_TEXT_END_PAREN 0x4000
#define JOT_TEXT_END_BRACKET 0x8000
#define JOT_TEXT_STARTS 0x0F00
#define JOT_TEXT_ENDS 0xF000

// Error codes.
#define JOT_ERR_TEXT_END_BOX 7001
#define JOT_ERR_TEXT_END_SCRIPT 7003
#define JOT_ERR_TEXT_UNTERMINATED 7004

// Trace bit of the "jot" channel for the text blocks.
#define JOT_TRACE_TEXT 0x10

// A drawn character: strokes (x0, y0, x1, y1) in a unit cell with y upward, baseline near 0.2.
typedef struct jotGlyph {
    int32_t count;
    const float (*strokes)[4];
    float left;
    float advance;
} jotGlyph;

typedef struct jotTextBlock {
    struct jotTextBlock* next;
    struct jotTextBlock* previous;
    struct jotTextBlock* firstChild;
    struct jotTextBlock* lastChild;
    struct jotTextBlock* parent;
    const jotGlyph* glyph;
    float x, y; // top-left corner inside the parent, y downward
    float width, height;
    float italicAngle; // degrees
    float underline;   // fraction of the height above the bottom edge
    uint32_t flags;
    uint8_t placement;
} jotTextBlock;

// The glyph of a character (ISO-8859-1 byte) or of a symbol key; null for a byte without one
// (160 among the characters).
const jotGlyph* jotTextCharGlyph(int byte);
const jotGlyph* jotTextSymbolGlyph(int byte);
const jotGlyph* jotTextDefaultGlyph(void);
const jotGlyph* jotTextBarGlyph(void);

int jotMarkersToText(jotOctree* octree);
int jotMarkerTextToLines(jotOctree* octree, jotMesh* mesh, jotMarker* marker);
jotTextBlock* jotTextCreateBlock(const char* text);
void jotTextLayoutBlock(jotTextBlock* block);
void jotTextAppendBlock(jotTextBlock* parent, jotTextBlock* child);
void jotTextFreeBlocks(jotTextBlock* root);
jotMesh* jotTextMeshForMarker(jotMesh* mesh);

#ifdef __cplusplus
}
#endif
