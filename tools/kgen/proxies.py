"""Journal proxies: for a class of the tables, the class that a client holds while the process
journals. Every operation of a proxy is one journaled call (journal/include/journal/
kkJournaledCall.h), which writes the call into the journal, converts the arguments and the object
between the client's form and the implementation's, and runs the implementation's operation:

    bool Apply(xrchandle<KFace> face) override {
        return kkJournaledCall<KCFaceAction>(this, "Apply", &KCFaceAction::Apply, face);
    }

So a proxy is nothing but its bases, its type answers and one such line per operation, and the
tables say all of it. Generated so far: the proxies of the client callback interfaces of the
library (the classes derived from the base library's KCCommon), which record the library's calls
back into a client's object. The proxy derives from its interface and from the base library's
wrapper of the nearest client root (KCAction_j for actions, KCStream_j for streams, KCCommon_j
otherwise), which holds the client's object and answers the wrapper's implementation part; it
defines the operations that the classes of the library in its ancestry declare (the wrapper gives
those of the base library's roots).

Output: journal/include/journal/K<Name>_j.h for each proxy, and journal/include/journal/
kkClientProxies.h, which includes them all and tells the client-object conversions which proxy
class belongs to which interface (kkClientProxyOf).
"""

from emit import LIBRARY, NOTE

LIBRARY_NAME = "quarnel"
FOLDER = "journal/include/journal"  # relative to the generator's output
INCLUDE_DIR = "journal"
INDEX = "kkClientProxies.h"

# The base library's wrapper classes of the client roots, nearest root first.
CLIENT_WRAPPERS = [("KCAction", "KCAction_j"), ("KCStream", "KCStream_j"),
                   ("KCCommon", "KCCommon_j")]


def proxy_name(name):
    return f"{name}_j"


class ProxyEmitter:
    def __init__(self, tables):
        self.t = tables

    def client_classes(self):
        """The library's client callback interfaces: derived from KCCommon, with operations of
        their own or in their ancestry within the library."""
        out = []
        for d in self.t.in_library(LIBRARY_NAME):
            c = self.t.classes.get(d.name)
            if c is None or "KCCommon" not in self.t.ancestors(c.name):
                continue
            if self.operations(c):
                out.append(c)
        return out

    def wrapper(self, c):
        ancestors = self.t.ancestors(c.name)
        for root, wrapper in CLIENT_WRAPPERS:
            if root in ancestors:
                return root, wrapper
        raise AssertionError(f"{c.name} has no client root")

    def operations(self, c):
        """(declaring class, op) for every op of the class and of its ancestors in the library,
        in the order the interface's slots are laid out."""
        ops = []
        for name in self.t.ancestors(c.name) + [c.name]:
            d = self.t.classes.get(name)
            if d is None or d.library != LIBRARY_NAME:
                continue
            ops += [(name, m) for m in d.members if m.what == "op"]
        return ops

    def files(self):
        classes = self.client_classes()
        out = {f"{FOLDER}/{proxy_name(c.name)}.h": self.header(c) for c in classes}
        out[f"{FOLDER}/{INDEX}"] = self.index(classes)
        return out

    def includes(self, c):
        own = f"{LIBRARY[c.library]['dir']}/{c.name}.h"
        headers = {own}
        for _, m in self.operations(c):
            for t in [m.result] + [a.type for a in m.args]:
                if self.t.is_handle_type(t):
                    if t in self.t.classes or t in self.t.lists:
                        headers.add(f"{LIBRARY[self.t.decl(t).library]['dir']}/{t}.h")
                    else:
                        headers.add("qb/xsequence.h")
                elif t in self.t.enums:
                    e = self.t.enums[t]
                    headers.add(f"{LIBRARY[e.library]['dir']}/{e.namespace}_enums.h")
        return sorted(headers)

    def header(self, c):
        n, p = c.name, proxy_name(c.name)
        root, wrapper = self.wrapper(c)
        out = [NOTE.format(source=c.where.path), "#pragma once", "",
               "#include <journal/kkJournaledCall.h>", "#include <qb/kjournal.h>"]
        out += [f"#include <{h}>" for h in self.includes(c)]
        out += ["",
                f"// The journal proxy of a client's {n}: each call the library makes into the",
                "// client's object is written into the journal, then forwarded to the object.",
                f"class {p} : public virtual {n}, public {wrapper} {{", "public:",
                f"    explicit {p}(const xrcunihandle<xobject>& client) : {wrapper}(client) {{}}",
                f"    ~{p}() override {{}}", "",
                f"    // The proxy is of the kind of its interface; the wrapper's views come next.",
                f"    xrttiobject* giveRtti() override {{ return {n}::giveRtti(); }}",
                "    void* dyndowncast(const xrttiobject* requested) override {",
                f"        if (void* found = {n}::dyndowncast(requested))",
                "            return found;",
                f"        return {wrapper}::dyndowncast(requested);",
                "    }", ""]
        for declarer, m in self.operations(c):
            params = ", ".join(f"{self.t.cpp_type(a.type)} {a.name}" for a in m.args)
            names = "".join(f", {a.name}" for a in m.args)
            result = self.t.cpp_type(m.result)
            ret = "" if m.result == "void" else "return "
            out.append(f"    {result} {m.name}({params}) override {{")
            out.append(f"        {ret}kkJournaledCall<{declarer}>(this, \"{m.name}\", "
                       f"&{declarer}::{m.name}{names});")
            out.append("    }")
        out.append("};")
        out += ["", "template <>", f"struct kkClientProxyOf<{n}> {{", f"    using type = {p};",
                "};"]
        return "\n".join(out) + "\n"

    def index(self, classes):
        out = [NOTE.format(source="every table of the library"),
               "// Every journal proxy of a client callback interface of the library.",
               "#pragma once", ""]
        out += [f"#include <{INCLUDE_DIR}/{proxy_name(c.name)}.h>" for c in classes]
        return "\n".join(out) + "\n"
