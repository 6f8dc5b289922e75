// Regular expressions: a parser into a node tree, the first-byte set, and a backtracking matcher
// over explicit stacks that keeps the longest match from each start.
#include "jrx/jrx.h"

#include "jpg/jpg_output.h"

#include <ctype.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

namespace {

// ---- Byte sets and classes -------------------------------------------------------------------

void jrx_set_add(uint32_t* set, int b) {
    set[b >> 5] |= 1u << (b & 31);
}

bool jrx_set_has(const uint32_t* set, int b) {
    return (set[b >> 5] >> (b & 31)) & 1u;
}

bool jrx_word(int b) {
    return b != 0 && (isalnum(b) || b == '_');
}

// Class of the kinds 7 to 22, by pairs: letter, digit, hexadecimal digit, lower case, letter or
// digit, white space, upper case, word byte; the odd kind of a pair is the complement.
bool jrx_class(int kind, int b) {
    if (b == 0)
        return false;
    bool in;
    switch ((kind - JRX_K_ALPHA) / 2) {
    case 0:
        in = isalpha(b);
        break;
    case 1:
        in = isdigit(b);
        break;
    case 2:
        in = isxdigit(b);
        break;
    case 3:
        in = islower(b);
        break;
    case 4:
        in = isalnum(b);
        break;
    case 5:
        in = isspace(b);
        break;
    case 6:
        in = isupper(b);
        break;
    default:
        in = jrx_word(b);
        break;
    }
    return ((kind - JRX_K_ALPHA) % 2) ? !in : in;
}

// Whether a node of the kinds 3 to 22 takes byte b.
bool jrx_takes(const jrxNode* n, int b) {
    if (b == 0)
        return false;
    switch (n->kind) {
    case JRX_K_BYTE:
        return b == n->byte[0];
    case JRX_K_BYTE_FOLD:
        return b == n->byte[0] || b == n->byte[1];
    case JRX_K_SET:
        return jrx_set_has(n->set, b);
    case JRX_K_ANY:
        return b != '\n';
    default:
        return jrx_class(n->kind, b);
    }
}

bool jrx_consumes(int kind) {
    return kind >= JRX_K_BYTE && kind <= JRX_K_NOT_WORD;
}

int jrx_hex(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Kind of a class escape letter, or 0.
int jrx_class_kind(int e) {
    static const char letters[] = "aAdDhHlLmMsSuUwW";
    const char* at = e ? strchr(letters, e) : nullptr;
    return at ? JRX_K_ALPHA + (int)(at - letters) : 0;
}

// Byte of a plain byte escape ('\e' ... '\v'), or -1.
int jrx_byte_escape(int e) {
    switch (e) {
    case 'e':
        return 27;
    case 'f':
        return 12;
    case 'g':
        return 7;
    case 'n':
        return 10;
    case 'r':
        return 13;
    case 't':
        return 9;
    case 'v':
        return 11;
    default:
        return -1;
    }
}

// ---- Parser ----------------------------------------------------------------------------------

struct JrxParser {
    jrxPattern* p;
    const unsigned char* s;
    size_t len;
    size_t pos;
    bool fold;
    int err;
};

jrxNode* jrx_node_new(jrxPattern* p, int kind) {
    if (p->poolUsed == p->poolCount) {
        if (p->poolCount == p->poolCapacity) {
            p->poolCapacity += 64;
            p->pool = (jrxNode**)jpgRealloc(p->pool, sizeof(jrxNode*) * (size_t)p->poolCapacity);
        }
        p->pool[p->poolCount++] = (jrxNode*)jpgMalloc(sizeof(jrxNode));
    }
    jrxNode* n = p->pool[p->poolUsed++];
    memset(n, 0, sizeof *n);
    n->min = 1;
    n->max = 1;
    n->kind = (uint8_t)kind;
    return n;
}

jrxNode* jrx_literal(JrxParser* P, int c) {
    jrxNode* n;
    if (P->fold && isalpha(c)) {
        n = jrx_node_new(P->p, JRX_K_BYTE_FOLD);
        n->byte[0] = (uint8_t)tolower(c);
        n->byte[1] = (uint8_t)toupper(c);
    } else {
        n = jrx_node_new(P->p, JRX_K_BYTE);
        n->byte[0] = (uint8_t)c;
    }
    return n;
}

int jrx_peek(const JrxParser* P, size_t ahead) {
    return P->pos + ahead < P->len ? P->s[P->pos + ahead] : -1;
}

// A decimal number of the interval, or -1 when there are no digits; -2 when too large.
long jrx_number(JrxParser* P) {
    long v = -1;
    while (P->pos < P->len && isdigit(P->s[P->pos])) {
        v = (v < 0 ? 0 : v) * 10 + (P->s[P->pos] - '0');
        if (v > JRX_REPEAT_MAX)
            v = JRX_REPEAT_MAX + 1; // keep reading the digits, remember the overflow
        ++P->pos;
    }
    return v;
}

// Parses "\{...\}" (the position is at the backslash) into the counts of n.
void jrx_interval(JrxParser* P, jrxNode* n) {
    P->pos += 2;
    long lo = jrx_number(P);
    bool comma = jrx_peek(P, 0) == ',';
    long hi = lo;
    if (comma) {
        ++P->pos;
        hi = jrx_number(P);
    }
    if (lo < 0 && !comma) {
        P->err = JRX_ERR_INTERVAL;
        return;
    }
    if (jrx_peek(P, 0) != '\\' || jrx_peek(P, 1) != '}') {
        P->err = JRX_ERR_INTERVAL;
        return;
    }
    P->pos += 2;
    long mn = lo < 0 ? 0 : lo;
    long mx = comma ? hi : lo; // hi < 0 after a comma: unbounded
    if (mn > JRX_REPEAT_MAX || mx > JRX_REPEAT_MAX || (mx >= 0 && mx < mn)) {
        P->err = JRX_ERR_INTERVAL;
        return;
    }
    n->min = (int32_t)mn;
    n->max = (int32_t)mx;
}

struct JrxNamedClass {
    const char* name;
    int (*test)(int);
};

const JrxNamedClass kJrxNamed[] = {
    {"space", isspace}, {"blank", isspace}, {"digit", isdigit}, {"xdigit", isxdigit},
    {"upper", isupper}, {"lower", islower}, {"alpha", isalpha}, {"alnum", isalnum},
    {"print", isprint}, {"punct", ispunct}, {"graph", isgraph}, {"cntrl", iscntrl},
};

// One byte value of a bracket set at the position: an escape or a plain byte; -1 with an error
// set. Class escapes are not handled here.
int jrx_set_byte(JrxParser* P) {
    int c = P->s[P->pos];
    if (c != '\\') {
        ++P->pos;
        return c;
    }
    int e = jrx_peek(P, 1);
    if (e < 0) {
        P->err = JRX_ERR_BACKSLASH;
        return -1;
    }
    if (e == 'x') {
        int h = jrx_peek(P, 2) >= 0 ? jrx_hex(jrx_peek(P, 2)) : -1;
        int l = h >= 0 && jrx_peek(P, 3) >= 0 ? jrx_hex(jrx_peek(P, 3)) : -1;
        if (h < 0 || l < 0) {
            P->err = JRX_ERR_HEX;
            return -1;
        }
        P->pos += 4;
        return h * 16 + l;
    }
    P->pos += 2;
    int b = jrx_byte_escape(e);
    return b >= 0 ? b : e;
}

jrxNode* jrx_bracket(JrxParser* P) {
    jrxNode* n = jrx_node_new(P->p, JRX_K_SET);
    ++P->pos; // '['
    bool negate = false;
    if (jrx_peek(P, 0) == '^') {
        negate = true;
        ++P->pos;
    }
    bool first = true;
    for (;;) {
        if (P->pos >= P->len) {
            P->err = JRX_ERR_BRACKET;
            return nullptr;
        }
        int c = P->s[P->pos];
        if (c == ']' && !first) {
            ++P->pos;
            break;
        }
        first = false;
        if (c == '[' && jrx_peek(P, 1) == ':') {
            bool known = false;
            for (const JrxNamedClass& k : kJrxNamed) {
                size_t nl = strlen(k.name);
                if (P->pos + 2 + nl + 2 <= P->len && memcmp(P->s + P->pos + 2, k.name, nl) == 0 &&
                    P->s[P->pos + 2 + nl] == ':' && P->s[P->pos + 3 + nl] == ']') {
                    for (int b = 1; b < 256; ++b)
                        if (k.test(b))
                            jrx_set_add(n->set, b);
                    P->pos += 4 + nl;
                    known = true;
                    break;
                }
            }
            if (known)
                continue;
        }
        if (c == '\\') {
            int kind = jrx_class_kind(jrx_peek(P, 1));
            if (kind) {
                for (int b = 1; b < 256; ++b)
                    if (jrx_class(kind, b))
                        jrx_set_add(n->set, b);
                P->pos += 2;
                continue;
            }
        }
        int lo = jrx_set_byte(P);
        if (P->err)
            return nullptr;
        if (jrx_peek(P, 0) == '-' && jrx_peek(P, 1) >= 0 && jrx_peek(P, 1) != ']') {
            ++P->pos;
            int hi = jrx_set_byte(P);
            if (P->err)
                return nullptr;
            if (hi < lo) {
                P->err = JRX_ERR_RANGE;
                return nullptr;
            }
            for (int b = lo; b <= hi; ++b)
                jrx_set_add(n->set, b);
        } else {
            jrx_set_add(n->set, lo);
        }
    }
    if (P->fold)
        for (int b = 1; b < 256; ++b)
            if (isalpha(b) && jrx_set_has(n->set, b)) {
                jrx_set_add(n->set, tolower(b));
                jrx_set_add(n->set, toupper(b));
            }
    if (negate)
        for (uint32_t& w : n->set)
            w = ~w;
    n->set[0] &= ~1u; // never NUL
    return n;
}

jrxNode* ijrxParseSequence(JrxParser* P, bool in_group);

jrxNode* ijrxParseAtom(JrxParser* P, bool at_start) {
    jrxPattern* p = P->p;
    int c = P->s[P->pos];
    if (c == '\\') {
        int e = jrx_peek(P, 1);
        if (e < 0) {
            P->err = JRX_ERR_BACKSLASH;
            return nullptr;
        }
        if (e == 'x') {
            int b = jrx_set_byte(P);
            return P->err ? nullptr : jrx_literal(P, b);
        }
        P->pos += 2;
        if (e == '(') {
            if (p->openDepth >= JRX_DEPTH_MAX) {
                P->err = JRX_ERR_MEMORY;
                return nullptr;
            }
            int number = ++p->groupCount;
            if (number >= p->groupClosedCapacity) {
                int cap = number + 16;
                p->groupClosed = (uint8_t*)jpgRealloc(p->groupClosed, (size_t)cap);
                memset(p->groupClosed + p->groupClosedCapacity, 0,
                       (size_t)(cap - p->groupClosedCapacity));
                p->groupClosedCapacity = cap;
            }
            jrxNode* g = jrx_node_new(p, JRX_K_GROUP);
            g->group = number;
            ++p->openDepth;
            g->alt = ijrxParseSequence(P, true);
            --p->openDepth;
            if (P->err)
                return nullptr;
            p->groupClosed[number] = 1;
            return g;
        }
        if (e >= '1' && e <= '9') {
            int number = e - '0';
            if (number > p->groupCount) {
                P->err = JRX_ERR_BACKREF;
                return nullptr;
            }
            if (!p->groupClosed[number])
                return jrx_literal(P, e);
            jrxNode* r = jrx_node_new(p, JRX_K_BACKREF);
            r->group = number;
            return r;
        }
        int kind = jrx_class_kind(e);
        if (kind)
            return jrx_node_new(p, kind);
        switch (e) {
        case '`':
            return jrx_node_new(p, JRX_K_BUF_START);
        case '\'':
            return jrx_node_new(p, JRX_K_BUF_END);
        case '<':
            return jrx_node_new(p, JRX_K_WORD_START);
        case '>':
            return jrx_node_new(p, JRX_K_WORD_END);
        case 'b':
            return jrx_node_new(p, JRX_K_BOUNDARY);
        case 'B':
            return jrx_node_new(p, JRX_K_NOT_BOUNDARY);
        default:
            break;
        }
        int b = jrx_byte_escape(e);
        return jrx_literal(P, b >= 0 ? b : e);
    }
    if (c == '[')
        return jrx_bracket(P);
    ++P->pos;
    if (c == '.')
        return jrx_node_new(p, JRX_K_ANY);
    if (c == '^' && at_start)
        return jrx_node_new(p, JRX_K_LINE_START);
    if (c == '$')
        return jrx_node_new(p, JRX_K_LINE_END);
    return jrx_literal(P, c);
}

// Alternatives up to the end of the pattern or, in a group, its '\)'. Answers the first
// alternative; the others follow through nextAlt.
jrxNode* ijrxParseSequence(JrxParser* P, bool in_group) {
    jrxNode* first = nullptr;
    jrxNode* last_alt = nullptr;
    for (;;) {
        jrxNode* head = nullptr;
        jrxNode* tail = nullptr;
        bool more = false; // another alternative follows
        for (;;) {
            if (P->pos >= P->len) {
                if (in_group) {
                    P->err = JRX_ERR_GROUP_OPEN;
                    return nullptr;
                }
                break;
            }
            int c = P->s[P->pos];
            int e = jrx_peek(P, 1);
            if (c == '\\' && e == '|') {
                P->pos += 2;
                more = true;
                break;
            }
            if (c == '\\' && e == ')') {
                if (!in_group) {
                    P->err = JRX_ERR_GROUP_CLOSE;
                    return nullptr;
                }
                P->pos += 2;
                break;
            }
            bool repeatable = tail && tail->kind <= JRX_K_NOT_WORD;
            if (repeatable && (c == '*' || c == '+' || c == '?')) {
                tail->min = c == '+' ? 1 : 0;
                tail->max = c == '?' ? 1 : -1;
                ++P->pos;
                continue;
            }
            if (repeatable && c == '\\' && e == '{') {
                jrx_interval(P, tail);
                if (P->err)
                    return nullptr;
                continue;
            }
            jrxNode* n;
            if (c == '\\' && e == '{') {
                P->pos += 2;
                n = jrx_literal(P, '{');
            } else {
                n = ijrxParseAtom(P, head == nullptr);
            }
            if (!n)
                return nullptr;
            if (tail)
                tail->next = n;
            else
                head = n;
            tail = n;
        }
        if (!head)
            head = jrx_node_new(P->p, JRX_K_EMPTY);
        if (last_alt)
            last_alt->nextAlt = head;
        else
            first = head;
        last_alt = head;
        if (!more)
            return first;
    }
}

// Adds the bytes a sequence can begin with; true when it can be passed without a byte.
bool ijrxFirstChars(const jrxNode* n, uint32_t* set) {
    for (; n; n = n->next) {
        if (n->kind == JRX_K_GROUP) {
            bool passable = n->min == 0;
            for (const jrxNode* a = n->alt; a; a = a->nextAlt)
                if (ijrxFirstChars(a, set))
                    passable = true;
            if (!passable)
                return false;
            continue;
        }
        if (!jrx_consumes(n->kind))
            continue; // zero width or a back reference
        for (int b = 1; b < 256; ++b)
            if (jrx_takes(n, b))
                jrx_set_add(set, b);
        if (n->min != 0)
            return false;
    }
    return true;
}

// ---- Matcher ---------------------------------------------------------------------------------

enum JrxChoiceType : uint8_t { kJrxResume, kJrxNextAlt, kJrxRepeat };

struct JrxChoice {
    const jrxNode* node;
    int32_t pos;
    int32_t count;
    int32_t cont;
    int32_t trail;
    int32_t frames;
    JrxChoiceType type;
};

// A group being repeated: the group, the iterations done, where this one started and the frame
// to go on with after the group. Frames are never changed once made.
struct JrxFrame {
    const jrxNode* group;
    int32_t count;
    int32_t start;
    int32_t up;
};

struct JrxTrail {
    int32_t slot;
    int32_t value;
};

struct JrxRun {
    jrxPattern* p;
    const unsigned char* text;
    int32_t length;
    int64_t steps;
    bool gave_up;
    int32_t nchoice, ntrail, nframe;
};

// Grows one of the stacks by 128 entries; false past the limit.
bool jrx_grow(void** stack, int32_t* capacity, int32_t needed, size_t entry) {
    if (needed < *capacity)
        return true;
    if (*capacity >= JRX_STACK_MAX)
        return false;
    int32_t cap = *capacity + 128;
    *stack = jpgRealloc(*stack, entry * (size_t)cap);
    *capacity = cap;
    return true;
}

bool jrx_push(JrxRun* r, JrxChoiceType type, const jrxNode* node, int32_t pos, int32_t count,
              int32_t cont) {
    jrxPattern* p = r->p;
    if (!jrx_grow(&p->stack, &p->stackCapacity, r->nchoice, sizeof(JrxChoice))) {
        r->gave_up = true;
        return false;
    }
    JrxChoice* c = (JrxChoice*)p->stack + r->nchoice++;
    *c = {node, pos, count, cont, r->ntrail, r->nframe, type};
    return true;
}

int32_t jrx_frame(JrxRun* r, const jrxNode* group, int32_t count, int32_t start, int32_t up) {
    jrxPattern* p = r->p;
    if (!jrx_grow(&p->frames, &p->frameCapacity, r->nframe, sizeof(JrxFrame))) {
        r->gave_up = true;
        return -1;
    }
    ((JrxFrame*)p->frames)[r->nframe] = {group, count, start, up};
    return r->nframe++;
}

bool jrx_set_span(JrxRun* r, int32_t slot, int32_t value) {
    jrxPattern* p = r->p;
    if (!jrx_grow(&p->trail, &p->trailCapacity, r->ntrail, sizeof(JrxTrail))) {
        r->gave_up = true;
        return false;
    }
    ((JrxTrail*)p->trail)[r->ntrail++] = {slot, p->spans[slot]};
    p->spans[slot] = value;
    return true;
}

bool jrx_zero_width(const JrxRun* r, int kind, int32_t pos) {
    const unsigned char* t = r->text;
    int32_t len = r->length;
    bool cur = pos < len && jrx_word(t[pos]);
    bool prev = pos > 0 && jrx_word(t[pos - 1]);
    switch (kind) {
    case JRX_K_EMPTY:
        return true;
    case JRX_K_BUF_START:
        return pos == 0 && (r->p->searchFlags & JRX_BUF_START);
    case JRX_K_BUF_END:
        return pos == len && (r->p->searchFlags & JRX_BUF_END);
    case JRX_K_LINE_START:
        return pos == 0 || t[pos - 1] == '\n';
    case JRX_K_LINE_END:
        return pos == len || t[pos] == '\n';
    case JRX_K_WORD_START:
        return !prev && cur;
    case JRX_K_WORD_END:
        return pos != 0 && !cur && prev;
    case JRX_K_BOUNDARY:
        return pos == 0 ? cur : prev != cur;
    case JRX_K_NOT_BOUNDARY:
        return pos == 0 ? !cur : prev == cur;
    default:
        return false;
    }
}

bool jrx_same_bytes(const unsigned char* a, const unsigned char* b, int32_t n, bool fold) {
    for (int32_t i = 0; i < n; ++i)
        if (a[i] != b[i] && !(fold && tolower(a[i]) == tolower(b[i])))
            return false;
    return true;
}

// Enters the alternatives starting at `alt`: the first now, the others on backtracking.
const jrxNode* jrx_enter(JrxRun* r, const jrxNode* alt, int32_t pos, int32_t cont) {
    if (alt->nextAlt && !jrx_push(r, kJrxNextAlt, alt->nextAlt, pos, 0, cont))
        return nullptr;
    return alt;
}

// How often node n (a byte kind or a back reference of span length `unit`) repeats at pos.
int32_t jrx_count(JrxRun* r, const jrxNode* n, int32_t pos, int32_t unit, int32_t ref) {
    int32_t k = 0;
    if (n->kind == JRX_K_BACKREF) {
        bool fold = r->p->flags & JRX_F_IGNORE_CASE;
        while ((n->max < 0 || k < n->max) && pos + (int64_t)(k + 1) * unit <= r->length &&
               jrx_same_bytes(r->text + pos + (int64_t)k * unit, r->text + ref, unit, fold))
            ++k;
        r->steps += (int64_t)k * unit;
    } else {
        while ((n->max < 0 || k < n->max) && pos + k < r->length && jrx_takes(n, r->text[pos + k]))
            ++k;
        r->steps += k;
    }
    return k;
}

// One anchored attempt from `start`, keeping the longest match: 1 match, 0 none, -1 the budget
// or the stacks ran out.
int ijrxMatch(JrxRun* r, int32_t start, bool must_end) {
    jrxPattern* p = r->p;
    int32_t nspan = 2 * (p->groupCount + 1);
    for (int32_t i = 0; i < nspan; ++i)
        p->spans[i] = -1;
    r->nchoice = r->ntrail = r->nframe = 0;
    int32_t best = -1;
    int32_t pos = start;
    int32_t cont = -1;
    const jrxNode* n = jrx_enter(r, p->root, pos, cont);
    for (;;) {
        if (r->gave_up || ++r->steps > JRX_STEP_BUDGET) {
            r->gave_up = true;
            return -1;
        }
        bool fail = false;
        if (!n && cont < 0) {
            if ((!must_end || pos == r->length) && pos > best) {
                best = pos;
                memcpy(p->bestSpans, p->spans, sizeof(int32_t) * (size_t)nspan);
                if (pos == r->length)
                    break; // nothing can be longer
            }
            fail = true;
        } else if (!n) {
            JrxFrame f = ((JrxFrame*)p->frames)[cont];
            const jrxNode* g = f.group;
            int32_t done = f.count + 1;
            jrx_set_span(r, 2 * g->group, f.start);
            jrx_set_span(r, 2 * g->group + 1, pos);
            bool empty = pos == f.start;
            bool can_exit = done >= g->min;
            bool can_loop = (g->max < 0 || done < g->max) && !(empty && can_exit);
            if (can_loop) {
                if (can_exit)
                    jrx_push(r, kJrxResume, g->next, pos, 0, f.up);
                cont = jrx_frame(r, g, done, pos, f.up);
                n = cont >= 0 ? jrx_enter(r, g->alt, pos, cont) : nullptr;
                if (r->gave_up)
                    continue;
            } else if (can_exit) {
                n = g->next;
                cont = f.up;
            } else {
                fail = true;
            }
        } else if (n->kind == JRX_K_GROUP) {
            if (n->max == 0) {
                n = n->next;
                continue;
            }
            if (n->min == 0)
                jrx_push(r, kJrxResume, n->next, pos, 0, cont);
            cont = jrx_frame(r, n, 0, pos, cont);
            n = cont >= 0 ? jrx_enter(r, n->alt, pos, cont) : nullptr;
            if (r->gave_up)
                continue;
        } else if (n->kind == JRX_K_BACKREF || jrx_consumes(n->kind)) {
            int32_t unit = 1, ref = 0;
            if (n->kind == JRX_K_BACKREF) {
                ref = p->spans[2 * n->group];
                if (ref < 0) {
                    fail = true;
                } else {
                    unit = p->spans[2 * n->group + 1] - ref;
                    if (unit == 0) {
                        n = n->next;
                        continue;
                    }
                }
            }
            if (!fail) {
                int32_t k = jrx_count(r, n, pos, unit, ref);
                if (k < n->min) {
                    fail = true;
                } else {
                    if (k > n->min)
                        jrx_push(r, kJrxRepeat, n, pos, k - 1, cont);
                    pos += k * unit;
                    n = n->next;
                }
            }
        } else if (jrx_zero_width(r, n->kind, pos)) {
            n = n->next;
        } else {
            fail = true;
        }
        if (!fail)
            continue;
        // Back to the latest choice.
        if (r->nchoice == 0)
            break;
        JrxChoice c = ((JrxChoice*)p->stack)[--r->nchoice];
        JrxTrail* trail = (JrxTrail*)p->trail;
        while (r->ntrail > c.trail) {
            --r->ntrail;
            p->spans[trail[r->ntrail].slot] = trail[r->ntrail].value;
        }
        r->nframe = c.frames;
        cont = c.cont;
        switch (c.type) {
        case kJrxResume:
            n = c.node;
            pos = c.pos;
            break;
        case kJrxNextAlt:
            n = jrx_enter(r, c.node, c.pos, cont);
            pos = c.pos;
            break;
        case kJrxRepeat: {
            const jrxNode* rep = c.node;
            if (c.count > rep->min)
                jrx_push(r, kJrxRepeat, rep, c.pos, c.count - 1, cont);
            int32_t unit = 1;
            if (rep->kind == JRX_K_BACKREF)
                unit = p->spans[2 * rep->group + 1] - p->spans[2 * rep->group];
            pos = c.pos + c.count * unit;
            n = rep->next;
            break;
        }
        }
    }
    if (best < 0)
        return 0;
    int32_t* res = p->results;
    res[0] = start;
    res[1] = best;
    for (int32_t g = 1; g <= p->groupCount; ++g) {
        int32_t s = p->bestSpans[2 * g], e = p->bestSpans[2 * g + 1];
        res[2 * g] = s >= 0 ? s - start : -1;
        res[2 * g + 1] = s >= 0 ? e - start : -1;
    }
    return 1;
}

} // namespace

int jrxCompile(jrxPattern* pattern, const char* text, int flags) {
    if (!pattern || !text) {
        jpgPrintLevel(1, "Regular expression missing, nothing compiled\n");
        return JRX_ERR_ARGUMENT;
    }
    uint32_t fold = (flags & JRX_IGNORE_CASE) ? JRX_F_IGNORE_CASE : 0;
    if ((pattern->flags & JRX_F_COMPILED) && (pattern->flags & JRX_F_IGNORE_CASE) == fold &&
        pattern->text && strcmp(pattern->text, text) == 0)
        return JRX_OK;
    size_t len = strlen(text);
    if ((size_t)pattern->textCapacity < len + 1) {
        pattern->text = (char*)jpgRealloc(pattern->text, len + 1);
        pattern->textCapacity = (int32_t)(len + 1);
    }
    memcpy(pattern->text, text, len + 1);
    pattern->flags = fold;
    pattern->poolUsed = 0;
    pattern->root = nullptr;
    pattern->groupCount = 0;
    pattern->openDepth = 0;
    if (pattern->groupClosed)
        memset(pattern->groupClosed, 0, (size_t)pattern->groupClosedCapacity);
    memset(pattern->firstChars, 0, sizeof pattern->firstChars);

    JrxParser P = {pattern, (const unsigned char*)pattern->text, len, 0, fold != 0, 0};
    jrxNode* root = ijrxParseSequence(&P, false);
    if (P.err || !root) {
        int err = P.err ? P.err : JRX_ERR_MEMORY;
        jpgPrintLevel(1, "Regular expression [%s] does not compile: error %d at byte %d\n", text,
                      err, (int)P.pos);
        pattern->flags = fold;
        return err;
    }
    pattern->root = root;
    bool anchored = true;
    bool conclusive = true;
    for (const jrxNode* a = root; a; a = a->nextAlt) {
        if (a->kind != JRX_K_LINE_START && a->kind != JRX_K_BUF_START)
            anchored = false;
        if (ijrxFirstChars(a, pattern->firstChars))
            conclusive = false;
    }
    int32_t pairs = pattern->groupCount + 1;
    if (pattern->resultCapacity < pairs) {
        pattern->results = (int32_t*)jpgRealloc(pattern->results, sizeof(int32_t) * 2 * pairs);
        pattern->resultCapacity = pairs;
    }
    if (pattern->spanCapacity < pairs) {
        pattern->spans = (int32_t*)jpgRealloc(pattern->spans, sizeof(int32_t) * 2 * pairs);
        pattern->bestSpans = (int32_t*)jpgRealloc(pattern->bestSpans, sizeof(int32_t) * 2 * pairs);
        pattern->spanCapacity = pairs;
    }
    if (!pattern->stack)
        jrx_grow(&pattern->stack, &pattern->stackCapacity, 0, sizeof(JrxChoice));
    pattern->flags = fold | JRX_F_COMPILED | (conclusive ? 0 : JRX_F_NOT_CONCLUSIVE) |
                     (anchored ? JRX_F_ANCHORED : 0);
    return JRX_OK;
}

int jrxSearch(jrxPattern* pattern, const char* text, int length, int start, int end, int flags) {
    if (!pattern || !(pattern->flags & JRX_F_COMPILED) || !text || length < 0 || start < 0 ||
        end > length || start > end)
        return 0;
    pattern->searchFlags = flags;
    bool anchored = (pattern->flags & JRX_F_ANCHORED) || (flags & JRX_ANCHORED);
    if (anchored && start != 0)
        return 0;
    bool conclusive = !(pattern->flags & JRX_F_NOT_CONCLUSIVE);
    JrxRun run = {pattern, (const unsigned char*)text, length, 0, false, 0, 0, 0};
    int first = anchored ? 0 : ((flags & JRX_BACKWARD) ? end : start);
    int last = anchored ? 0 : ((flags & JRX_BACKWARD) ? start : end);
    int step = (flags & JRX_BACKWARD) ? -1 : 1;
    for (int pos = first;; pos += step) {
        bool candidate = !conclusive || (pos < length && jrx_set_has(pattern->firstChars,
                                                                     (unsigned char)text[pos]));
        if (candidate) {
            int r = ijrxMatch(&run, pos, (flags & JRX_ANCHORED) != 0);
            if (r > 0)
                return 1;
            if (r < 0) {
                jpgPrintLevel(1,
                              "Regular expression [%s] gave up after %lld steps on a text of %d "
                              "bytes; taken as no match\n",
                              pattern->text, (long long)run.steps, length);
                return 0;
            }
        }
        if (pos == last)
            break;
    }
    return 0;
}

void jrxPatternFree(jrxPattern* pattern) {
    if (!pattern)
        return;
    for (int32_t i = 0; i < pattern->poolCount; ++i)
        free(pattern->pool[i]);
    free(pattern->pool);
    free(pattern->text);
    free(pattern->groupClosed);
    free(pattern->results);
    free(pattern->stack);
    free(pattern->trail);
    free(pattern->frames);
    free(pattern->spans);
    free(pattern->bestSpans);
    memset(pattern, 0, sizeof *pattern);
}
