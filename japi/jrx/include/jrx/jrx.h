// Regular expressions of the visualisation libraries, used to match file names against the
// patterns of recipe rules.
//
// Syntax: groups, alternation and intervals take a backslash ('\(' '\)', '\|', '\{n,m\}'),
// while '*', '+', '?', '.', '[...]', '^' and '$' are plain. Escapes: '\1' to '\9' back
// references; '\a' '\A' letters, '\d' '\D' digits, '\h' '\H' hexadecimal digits, '\l' '\L'
// lower case, '\m' '\M' letters and digits, '\s' '\S' white space, '\u' '\U' upper case, '\w'
// '\W' word bytes (upper case: the complement); '\`' and '\'' the start and end of the buffer;
// '\<' '\>' the start and end of a word, '\b' '\B' a word boundary and its absence; '\e' '\f'
// '\g' '\n' '\r' '\t' '\v' and '\xHH' bytes. Classes follow the C locale.
//
// A search finds the leftmost starting position where the pattern matches and, there, the
// longest match; a back reference matches the bytes its group matched (ignoring case when the
// pattern does) and fails while the group has matched nothing.
//
// Limits of our own: one search spends at most JRX_STEP_BUDGET matching steps and keeps at most
// JRX_STACK_MAX pending choices; a pattern whose backtracking would need more (nested
// repetitions over a long text, for example) stops there and the search answers no match, with
// a warning. Repeat counts of an interval are at most JRX_REPEAT_MAX (larger is error 9, as is an
// interval whose maximum is below its minimum). In a bracket set, '[:' that does not begin a
// known class name is the byte '[' followed by ':'. A pattern that does not compile draws a
// warning and its code.
//
// A pattern object is owned by its user, starts all zero and is reused by each compile; free
// its memory with jrxPatternFree. Not thread-safe.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Compile flag.
#define JRX_IGNORE_CASE 1

// Search flags.
#define JRX_BACKWARD 1  // try the positions from `end` down to `start`
#define JRX_BUF_START 2 // position 0 of the text is the start of the buffer
#define JRX_BUF_END 4   // the end of the text is the end of the buffer
#define JRX_ANCHORED 8  // only position 0, and the match must reach the end of the text

// Pattern flags.
#define JRX_F_IGNORE_CASE 0x1
#define JRX_F_COMPILED 0x2
#define JRX_F_NOT_CONCLUSIVE 0x4 // the pattern can match without a listed first byte
#define JRX_F_ANCHORED 0x8

// Compile results.
#define JRX_OK 0
#define JRX_ERR_ARGUMENT 1    // a null pattern object or text
#define JRX_ERR_BACKSLASH 2   // the pattern ends right after a backslash
#define JRX_ERR_BRACKET 3     // a bracket set without ']'
#define JRX_ERR_GROUP_OPEN 4  // a group without '\)'
#define JRX_ERR_RANGE 5       // a range whose end is below its start
#define JRX_ERR_HEX 7         // '\x' without two hexadecimal digits
#define JRX_ERR_GROUP_CLOSE 8 // '\)' without an open group
#define JRX_ERR_INTERVAL 9    // a malformed interval
#define JRX_ERR_BACKREF 10    // a back reference above the groups opened so far
#define JRX_ERR_MEMORY 12     // no memory, or groups nested deeper than JRX_DEPTH_MAX

#define JRX_DEPTH_MAX 19
#define JRX_REPEAT_MAX 32767
#define JRX_STEP_BUDGET 1000000
#define JRX_STACK_MAX (1 << 18)

typedef struct jrxNode {
    struct jrxNode* next;    // next node of its sequence
    struct jrxNode* alt;     // a group's first alternative
    struct jrxNode* nextAlt; // next alternative of a group or of the top level
    int32_t min;             // repeat counts; max -1 is unbounded
    int32_t max;
    int32_t group; // group number of a group or a back reference
    uint8_t kind;  // JRX_K_*
    uint8_t byte[2];
    uint32_t set[8]; // a bracket set
} jrxNode;

// Node kinds.
enum {
    JRX_K_EMPTY = 0,
    JRX_K_GROUP = 1,
    JRX_K_BACKREF = 2,
    JRX_K_BYTE = 3,
    JRX_K_BYTE_FOLD = 4,
    JRX_K_SET = 5,
    JRX_K_ANY = 6,
    JRX_K_ALPHA = 7, // 7 to 22: classes and their complements, in pairs
    JRX_K_NOT_WORD = 22,
    JRX_K_BUF_START = 23,
    JRX_K_BUF_END = 24,
    JRX_K_LINE_START = 25,
    JRX_K_LINE_END = 26,
    JRX_K_WORD_START = 27,
    JRX_K_WORD_END = 28,
    JRX_K_BOUNDARY = 29,
    JRX_K_NOT_BOUNDARY = 30,
};

typedef struct jrxPattern {
    char* text; // copy of the last compiled text
    int32_t textCapacity;
    uint32_t flags; // JRX_F_*
    jrxNode** pool; // nodes kept for the next compile
    int32_t poolCount;
    int32_t poolCapacity;
    int32_t poolUsed;
    jrxNode* root; // first top-level alternative
    int32_t groupCount;
    int32_t openDepth;
    uint8_t* groupClosed; // per group number
    int32_t groupClosedCapacity;
    uint32_t firstChars[8];
    int32_t searchFlags;
    // (start, end) pairs: the whole match, absolute; then each group relative to the match
    // start, or -1, -1.
    int32_t* results;
    int32_t resultCapacity; // pairs
    // Matching stacks, grown by 128 entries.
    void* stack;
    int32_t stackCapacity;
    void* trail;
    int32_t trailCapacity;
    void* frames;
    int32_t frameCapacity;
    int32_t* spans; // working spans of the groups during an attempt
    int32_t* bestSpans;
    int32_t spanCapacity;
} jrxPattern;

int jrxCompile(jrxPattern* pattern, const char* text, int flags);
int jrxSearch(jrxPattern* pattern, const char* text, int length, int start, int end, int flags);
void jrxPatternFree(jrxPattern* pattern);

#ifdef __cplusplus
}
#endif
