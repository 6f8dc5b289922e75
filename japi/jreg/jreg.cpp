// Settings registry: node and value records, the registry file reader and the appended form.
#include "jreg/jreg.h"

#include "jpg/jpg_output.h"

#include <ctype.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

const char kJregChannel[] = "jreg";
const char kJregInvalid[] = "The registry is invalid.\n";

int g_jreg_channel = 0;
// Depth of the include being read (0 for the file given to jregOpen).
int g_jreg_include_depth = 0;

bool jreg_monitor(uint32_t bit) {
    if (g_jreg_channel <= 0)
        return false;
    jpgChannel* c = jpgChannelGet(g_jreg_channel);
    if (!c || !(c->flags & bit))
        return false;
    jpgPrintStamped("%s MONITOR:%s: ", jpgOutputStateGet()->program_name, kJregChannel);
    return true;
}

// Name comparison of the registry: bytes lower-cased, compared unsigned; a null name never
// equals a non-null one.
int jreg_name_cmp(const char* a, const char* b) {
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (;; ++p, ++q) {
        unsigned char x = (unsigned char)tolower(*p), y = (unsigned char)tolower(*q);
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}

void jreg_set_root(jregNode* node, jregNode* root) {
    node->root = root;
    for (jregNode* c = node->firstChild; c; c = c->next)
        jreg_set_root(c, root);
}

void jreg_free_values(jregNode* node) {
    jregValue* v = node->firstValue;
    while (v) {
        jregValue* next = v->next;
        free(v->text);
        free(v);
        v = next;
    }
    node->firstValue = nullptr;
}

void jreg_free_tree(jregNode* node) {
    jregNode* c = node->firstChild;
    while (c) {
        jregNode* next = c->next;
        jreg_free_tree(c);
        c = next;
    }
    jreg_free_values(node);
    free(node);
}

// Lines of one open file are read into `line` (JREG_LINE_MAX + 1 bytes): false at the end.
struct JregReader {
    FILE* file;
    bool done;
};

bool jreg_read_line(JregReader* r, char* line, size_t* length) {
    if (r->done)
        return false;
    size_t n = 0;
    bool any = false;
    for (;;) {
        int c = getc(r->file);
        if (c == EOF || c == 0 || c == 26) {
            r->done = true;
            break;
        }
        any = true;
        if (c == '\n')
            break;
        if (c == '\r')
            continue;
        if (n < JREG_LINE_MAX)
            line[n++] = (char)c;
    }
    line[n] = '\0';
    *length = n;
    return any || n > 0;
}

void jreg_read_file(FILE* file, jregNode* registry) {
    char line[JREG_LINE_MAX + 1];
    JregReader reader = {file, false};
    size_t length = 0;
    int number = 0;
    while (jreg_read_line(&reader, line, &length)) {
        ++number;
        if (jreg_monitor(JREG_MON_OPEN))
            jpgPrintf("%04d: %s\n", number, line);
        if (length == 0)
            continue;
        ijregProcessLine(line, registry);
    }
}

// Expands ${NAME} into `out` (JREG_INCLUDE_NAME_MAX bytes): 0, or the error code.
int jreg_expand(const char* in, char* out) {
    size_t n = 0;
    for (const char* p = in; *p;) {
        const char* chunk = p;
        size_t chunk_len = 1;
        char name[JREG_LINE_MAX + 1];
        if (p[0] == '$' && p[1] == '{') {
            const char* close = strchr(p + 2, '}');
            if (!close)
                return JREG_ERR_INCLUDE_BRACE;
            size_t nl = (size_t)(close - (p + 2));
            memcpy(name, p + 2, nl);
            name[nl] = '\0';
            const char* value = getenv(name);
            chunk = value ? value : "";
            chunk_len = strlen(chunk);
            p = close + 1;
        } else {
            ++p;
        }
        if (n + chunk_len >= JREG_INCLUDE_NAME_MAX)
            return JREG_ERR_INCLUDE_LONG;
        memcpy(out + n, chunk, chunk_len);
        n += chunk_len;
    }
    out[n] = '\0';
    return 0;
}

void jreg_include(const char* line, jregNode* registry) {
    char name[JREG_INCLUDE_NAME_MAX];
    int err = jreg_expand(line + 9, name);
    if (err == JREG_ERR_INCLUDE_BRACE) {
        jpgErrorReport(
            err, 1, "Badly formatted registry #include file name, missing '}' in \"%s\"\n", line);
        return;
    }
    if (err == JREG_ERR_INCLUDE_LONG) {
        jpgErrorReport(err, 1, "Registry #include file name longer than %d bytes in \"%s\"\n",
                       JREG_INCLUDE_NAME_MAX - 1, line);
        return;
    }
    if (!name[0])
        return;
    if (g_jreg_include_depth >= JREG_INCLUDE_DEPTH) {
        jpgErrorReport(JREG_ERR_INCLUDE_DEPTH, 1,
                       "Registry #include of \"%s\" nested deeper than %d files\n", name,
                       JREG_INCLUDE_DEPTH);
        return;
    }
    if (jreg_monitor(JREG_MON_LINES))
        jpgPrintf("Including file \"%s\"\n", name);
    // Only regular files are included: a device or a pipe named in a file would wait for input
    // that may never come.
    FILE* f = fopen(name, "rb");
    struct stat st;
    if (f && (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) {
        fclose(f);
        f = nullptr;
    }
    if (!f) {
        jpgErrorReport(JREG_ERR_OPEN, 1, "Failed to open registry file \"%s\".\n", name);
        return;
    }
    ++g_jreg_include_depth;
    jreg_read_file(f, registry);
    --g_jreg_include_depth;
    fclose(f);
}

// Writes the marked values of a node and then of its children.
bool jreg_append_node(FILE* out, const jregNode* node) {
    bool ok = true;
    char path[JREG_PATH_MAX];
    bool have_path = false;
    for (const jregValue* v = node->firstValue; v; v = v->next) {
        if (!v->added)
            continue;
        if (!have_path) {
            if (ijregNodePath(node, path) < 0) {
                jpgErrorReport(JREG_ERR_APPEND_PATH, 1,
                               "Registry node path longer than %d bytes, values not appended\n",
                               JREG_PATH_MAX - 1);
                ok = false;
                break;
            }
            have_path = true;
        }
        char* name = ijregEscape(v->name);
        char* text = ijregEscape(v->text);
        if (path[0])
            fprintf(out, "%s/%s=%s\n", path, name, text);
        else
            fprintf(out, "%s=%s\n", name, text);
        free(name);
        free(text);
    }
    for (const jregNode* c = node->firstChild; c; c = c->next)
        ok = jreg_append_node(out, c) && ok;
    return ok;
}

} // namespace

void jregInit(void) {
    if (g_jreg_channel > 0)
        return;
    g_jreg_channel = jpgChannelRegister(kJregChannel);
    jpgChannelSetInfo(g_jreg_channel, "jregNode utility library", JPG_VERSION_TEXT, 0, 0);
}

jregNode* ijregNodeCreate(const char* name) {
    if (!name) {
        jpgErrorReport(JREG_ERR_CREATE_NODE, 1, "ijregNodeCreate: The node name is invalid.\n");
        return nullptr;
    }
    size_t n = strlen(name);
    jregNode* node = (jregNode*)jpgCalloc(1, offsetof(jregNode, name) + n + 1);
    memcpy(node->name, name, n + 1);
    return node;
}

void ijregNodeUnlink(jregNode* node) {
    if (!node || !node->parent)
        return;
    jregNode** link = &node->parent->firstChild;
    while (*link && *link != node)
        link = &(*link)->next;
    if (*link)
        *link = node->next;
    node->next = nullptr;
    node->parent = nullptr;
    jreg_set_root(node, nullptr);
}

void ijregNodeAddChild(jregNode* parent, jregNode* child) {
    if (!parent || !child) {
        jpgErrorReport(JREG_ERR_ADD_CHILD, 1, kJregInvalid);
        return;
    }
    ijregNodeUnlink(child);
    child->parent = parent;
    jreg_set_root(child, parent->root);
    jregNode** link = &parent->firstChild;
    while (*link && jreg_name_cmp((*link)->name, child->name) <= 0)
        link = &(*link)->next;
    child->next = *link;
    *link = child;
}

jregNode* ijregNodeFindChild(jregNode* node, const char* name) {
    if (!node)
        return nullptr;
    for (jregNode* c = node->firstChild; c; c = c->next) {
        int r = jreg_name_cmp(c->name, name);
        if (r == 0)
            return c;
        if (r > 0)
            break;
    }
    return nullptr;
}

jregValue* ijregValueCreate(const char* name) {
    if (!name)
        return nullptr;
    size_t n = strlen(name);
    jregValue* v = (jregValue*)jpgCalloc(1, offsetof(jregValue, name) + n + 1);
    memcpy(v->name, name, n + 1);
    return v;
}

void ijregNodeAppendValue(jregNode* node, jregValue* value) {
    if (!node || !value)
        return;
    jregValue** link = &node->firstValue;
    while (*link)
        link = &(*link)->next;
    value->owner = node;
    value->next = nullptr;
    *link = value;
}

jregValue* ijregNodeFindValue(jregNode* node, const char* name) {
    if (!node) {
        jpgErrorReport(JREG_ERR_FIND_NODE, 1, kJregInvalid);
        return nullptr;
    }
    if (!name) {
        jpgErrorReport(JREG_ERR_FIND_NAME, 1, "The value name is invalid.\n");
        return nullptr;
    }
    for (jregValue* v = node->firstValue; v; v = v->next)
        if (jreg_name_cmp(v->name, name) == 0)
            return v;
    return nullptr;
}

void ijregNodeFree(jregNode* node) {
    if (!node)
        return;
    ijregNodeUnlink(node);
    jreg_free_tree(node);
}

char** ijregSplitPath(const char* path) {
    if (!path || !*path)
        return nullptr;
    size_t n = strlen(path);
    size_t slots = n + 2; // at most one component per byte, plus the terminator
    size_t head = slots * sizeof(char*);
    char** block = (char**)jpgMalloc(head + n + 1);
    char* copy = (char*)block + head;
    memcpy(copy, path, n + 1);
    size_t count = 0;
    int depth = 0;
    bool warned = false;
    char* start = copy;
    char* p = copy;
    for (;; ++p) {
        char c = *p;
        if (c == '[')
            ++depth;
        else if (c == ']' && depth > 0)
            --depth;
        bool end = c == '\0' || (c == '=' && depth == 0);
        if (end || (c == '/' && depth == 0)) {
            *p = '\0';
            bool empty = p == start;
            if (end && empty && count > 0) {
                // A trailing '/' adds nothing.
            } else if (end && empty) {
                // Nothing at all before the end.
            } else {
                if (empty && !warned) {
                    jpgPrintLevel(1, "Zero length tag component in [%s]\n", path);
                    warned = true;
                }
                block[count++] = start;
            }
            if (end)
                break;
            start = p + 1;
        }
    }
    block[count] = nullptr;
    if (count == 0) {
        free(block);
        return nullptr;
    }
    return block;
}

jregNode* jregNodeGetCreateChildFromName(jregNode* node, const char* path, int create) {
    if (!node) {
        jpgErrorReport(JREG_ERR_NODE_INVALID, 1, kJregInvalid);
        return nullptr;
    }
    if (!path)
        return node;
    char** parts = ijregSplitPath(path);
    if (!parts) {
        jpgErrorReport(JREG_ERR_PATH_INVALID, 1,
                       "jregNodeGetCreateChildFromName: The node name [%s] is invalid.\n", path);
        return nullptr;
    }
    jregNode* at = node;
    for (char** part = parts; *part && at; ++part) {
        jregNode* child = ijregNodeFindChild(at, *part);
        if (!child && create) {
            child = ijregNodeCreate(*part);
            ijregNodeAddChild(at, child);
        }
        at = child;
    }
    free(parts);
    return at;
}

jregValue* jregNodeGetValue(jregNode* node, const char* name, const char** textOut) {
    if (!node || !name) {
        jpgErrorReport(JREG_ERR_GET_VALUE, 1, "Bad parameters passed to jregNodeGetValue.\n");
        return nullptr;
    }
    jregValue* v = ijregNodeFindValue(node, name);
    if (!v)
        return nullptr;
    if (textOut)
        *textOut = v->text;
    if (jreg_monitor(JREG_MON_VALUES))
        jpgPrintf("jregNodeGetValue (%s) %s\n", name, "Found");
    return v;
}

jregValue* jregNodeSetValue(jregNode* node, const char* name, const char* text) {
    if (!node || !name) {
        jpgErrorReport(JREG_ERR_SET_VALUE, 1, "Bad parameters passed to jregNodeSetValue.\n");
        return nullptr;
    }
    jregValue* v = ijregNodeFindValue(node, name);
    if (!v)
        return nullptr;
    char* copy = jpgStrdup(text);
    free(v->text);
    v->text = copy;
    return v;
}

jregValue* ijregNodeSetValueCreate(jregNode* node, const char* name, const char* text) {
    jregValue* v = ijregNodeFindValue(node, name);
    if (!v) {
        if (!node || !name)
            return nullptr;
        v = ijregValueCreate(name);
        ijregNodeAppendValue(node, v);
    }
    char* copy = jpgStrdup(text);
    free(v->text);
    v->text = copy;
    return v;
}

char* ijregEscape(const char* text) {
    if (!text)
        text = "";
    size_t n = 0;
    for (const char* p = text; *p; ++p)
        n += (*p == '/' || *p == '=' || *p == '\\') ? 2 : 1;
    char* out = (char*)jpgMalloc(n + 1);
    size_t o = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '/' || *p == '=' || *p == '\\')
            out[o++] = '\\';
        out[o++] = *p;
    }
    out[o] = '\0';
    return out;
}

char* ijregUnescape(const char* text) {
    if (!text)
        return nullptr;
    char* out = (char*)jpgMalloc(strlen(text) + 1);
    size_t o = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '\\') {
            if (!p[1])
                break;
            ++p;
        }
        out[o++] = *p;
    }
    out[o] = '\0';
    return out;
}

int ijregNodePath(const jregNode* node, char* buffer) {
    buffer[0] = '\0';
    if (!node)
        return 0;
    // Length first, then fill from the end.
    size_t total = 0;
    for (const jregNode* n = node; n && n->parent; n = n->parent)
        total += strlen(n->name) + (n->parent->parent ? 1 : 0);
    if (total >= JREG_PATH_MAX)
        return -1;
    size_t end = total;
    buffer[end] = '\0';
    for (const jregNode* n = node; n && n->parent; n = n->parent) {
        size_t len = strlen(n->name);
        end -= len;
        memcpy(buffer + end, n->name, len);
        if (n->parent->parent)
            buffer[--end] = '/';
    }
    return 0;
}

void ijregProcessLine(char* line, jregNode* registry) {
    if (!line || !registry)
        return;
    if (jreg_monitor(JREG_MON_LINES))
        jpgPrintf("Processing input line [%s]\n", line);
    if (line[0] == ';') {
        if (jreg_monitor(JREG_MON_LINES))
            jpgPrintf("Ignoring line\n");
        return;
    }
    if (line[0] == '#') {
        if (strncmp(line, "#include=", 9) == 0)
            jreg_include(line, registry);
        else
            jpgErrorReport(JREG_ERR_DIRECTIVE, 1, "Unknown registry directive \"%s\"\n", line);
        return;
    }
    char* eq = strchr(line, '=');
    if (!eq) {
        jregNodeGetCreateChildFromName(registry, line, 1);
        return;
    }
    *eq = '\0';
    const char* value_text = eq + 1;
    jregNode* node = registry;
    char* name = line;
    char* slash = strrchr(line, '/');
    if (slash) {
        *slash = '\0';
        node = jregNodeGetCreateChildFromName(registry, line, 1);
        if (!node)
            return;
        name = slash + 1;
    }
    char* text = ijregUnescape(value_text);
    ijregNodeSetValueCreate(node, name, text);
    free(text);
}

jregNode* jregOpen(jregNode* registry, const char* path) {
    if (jreg_monitor(JREG_MON_OPEN))
        jpgPrintf("jregOpen [%s]\n", path ? path : "NULL");
    if (!path) {
        if (!registry) {
            jregNode* root = ijregNodeCreate("");
            root->root = root;
            return root;
        }
        if (registry->root != registry) {
            jpgErrorReport(JREG_ERR_OPEN_INVALID, 1, kJregInvalid);
            return nullptr;
        }
        return registry;
    }
    FILE* f = fopen(path, "rb");
    if (!f) {
        jpgErrorReport(JREG_ERR_OPEN, 1, "Failed to open registry file \"%s\".\n", path);
        return nullptr;
    }
    if (registry && registry->root != registry) {
        fclose(f);
        jpgErrorReport(JREG_ERR_OPEN_INVALID, 1, kJregInvalid);
        return nullptr;
    }
    if (!registry) {
        registry = ijregNodeCreate("");
        registry->root = registry;
    }
    int saved_depth = g_jreg_include_depth;
    g_jreg_include_depth = 0;
    jreg_read_file(f, registry);
    g_jreg_include_depth = saved_depth;
    fclose(f);
    if (jreg_monitor(JREG_MON_OPEN))
        jpgPrintf("jregOpen finished [%s]\n", path);
    return registry;
}

int jregClose(jregNode* registry) {
    if (!registry || registry->root != registry)
        return jpgErrorReport(JREG_ERR_CLOSE_INVALID, 1, kJregInvalid);
    jreg_free_tree(registry);
    if (jreg_monitor(JREG_MON_OPEN))
        jpgPrintf("jregClose - finished\n");
    return 0;
}

int jregAppendAddedValues(jregNode* registry, const char* path) {
    if (!registry || registry->root != registry)
        return jpgErrorReport(JREG_ERR_APPEND_INVALID, 1, kJregInvalid);
    if (jreg_monitor(JREG_MON_APPEND))
        jpgPrintf("Appending added registry values of [%s] to file [%s]\n", registry->name,
                  path ? path : "stdout");
    FILE* out = stdout;
    if (path) {
        out = fopen(path, "ab");
        if (!out)
            return jpgErrorReport(JREG_ERR_APPEND_OPEN, 1,
                                  "Failed to open file \"%s\" for appending.\n", path);
    }
    bool ok = jreg_append_node(out, registry);
    if (path)
        fclose(out);
    else
        fflush(out);
    if (jreg_monitor(JREG_MON_APPEND))
        jpgPrintf("Done appending\n");
    return ok ? 0 : -1;
}
