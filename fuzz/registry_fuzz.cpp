// The settings registry reader: the input is the bytes of a registry file. Whatever reads is
// walked, every value looked up and marked, appended to a file, merged with a second reading of
// the same file and closed.
#include "jpg/jpg_output.h"
#include "jreg/jreg.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string temp_name(const char* stem) {
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_registry_" + stem + "_" +
           std::to_string(getpid());
}

void visit(jregNode* node) {
    for (jregValue* v = node->firstValue; v; v = v->next) {
        const char* text = nullptr;
        if (jregNodeGetValue(node, v->name, &text) != nullptr && text)
            jregNodeSetValue(node, v->name, text);
        v->added = 1;
    }
    for (jregNode* c = node->firstChild; c; c = c->next) {
        if (jregNodeGetCreateChildFromName(node, c->name, 0) == nullptr && c->name[0])
            abort(); // every child is found again by its own name, unless it is unnamed
        visit(c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = temp_name("in");
    static const std::string output = temp_name("out");
    static const bool ready = [] {
        jpgSetConsole(0); // messages are expected; keep the run quiet
        jregInit();
        return true;
    }();
    (void)ready;
    FILE* f = fopen(input.c_str(), "wb");
    if (!f)
        return 0;
    if (size > 0)
        fwrite(data, 1, size, f);
    fclose(f);
    jregNode* registry = jregOpen(nullptr, input.c_str());
    if (registry) {
        visit(registry);
        jregAppendAddedValues(registry, output.c_str());
        jregOpen(registry, input.c_str());
        jregClose(registry);
    }
    unlink(output.c_str());
    unlink(input.c_str());
    return 0;
}
