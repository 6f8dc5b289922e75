"""Unbuilt implementation bases: for the library's classes, a class that gives every operation a
body failing with the kernel's generic failure (status 26).

An implementation class derives from the root implementation base it needs (`KCommon_i`,
`KObj_i`, `KCCommon_i` ...) and from the `_unbuilt` class of its interface, and overrides only
what is built; every other operation of the whole ancestry fails cleanly instead of leaving the
class abstract:

    class KWSession_i : public KCommon_i, public KWSession_unbuilt { ... };

`K<Name>_unbuilt` derives virtually from `K<Name>` and from the `_unbuilt` class of each direct
base that has one, and defines exactly the class's own operations: each operation is defined
once, in the `_unbuilt` of the class that declares it, so a diamond reaches one definition along
every path.

Which classes get one: a class of the library (not the base library) when it or one of its
ancestors in the library declares an operation. A class without own operations then gets an
empty link class, so that its descendants' bases mirror the interface's bases and its own
implementation needs one base only. The base library's classes get none: the hand-written
implementation bases give the roots' operations, and an implementation of a base-library client
interface (a stream) gives its operations itself.

The headers live in their own folder, outside the installed ones and outside quarnel.h; they are
compiled only where an implementation includes them.
"""

from emit import LIBRARY, NOTE

LIBRARY_NAME = "quarnel"
FOLDER = "api/unbuilt/quarnel_unbuilt"  # relative to the generator's output
INCLUDE_DIR = "quarnel_unbuilt"  # how the headers are reached: <quarnel_unbuilt/...>
HELPER = "kgen_unbuilt.h"
CHECK = "tests/unbuilt/kgen_unbuilt_check.cpp"  # test support, relative to the output

# The hand-written implementation base that gives a root's operations, nearest root first.
ROOT_IMPLEMENTATIONS = [("KObj", "KObj_i"), ("KCommon", "KCommon_i"), ("KCCommon", "KCCommon_i"),
                        ("KXException", "KXException_i")]


def unbuilt_name(name):
    return f"{name}_unbuilt"


class UnbuiltEmitter:
    def __init__(self, tables):
        self.t = tables
        self._has = {}

    def own_ops(self, c):
        return [m for m in c.members if m.what == "op"]

    def has_unbuilt(self, name):
        """Whether the class gets an `_unbuilt`: a class of the library that declares an
        operation, or one of whose ancestors does."""
        if name not in self._has:
            c = self.t.classes.get(name)
            self._has[name] = (c is not None and c.library == LIBRARY_NAME
                               and (bool(self.own_ops(c))
                                    or any(self.has_unbuilt(b) for b in c.bases)))
        return self._has[name]

    def classes(self):
        return [d for d in self.t.in_library(LIBRARY_NAME)
                if d.name in self.t.classes and self.has_unbuilt(d.name)]

    def files(self):
        """{path relative to the output folder: text}"""
        out = {f"{FOLDER}/{HELPER}": self.helper()}
        for c in self.classes():
            out[f"{FOLDER}/{unbuilt_name(c.name)}.h"] = self.header(c)
        out[CHECK] = self.check_source()
        return out

    def root_implementation(self, c):
        """The implementation base a class's implementation takes for its roots' operations
        (None when it has no root), or False when an ancestor of the base library that is no
        root declares operations that only a hand-written implementation gives (a stream)."""
        ancestors = self.t.ancestors(c.name)
        for a in ancestors:
            d = self.t.classes.get(a)
            if (d is not None and d.library != LIBRARY_NAME and d.kind != "root"
                    and d.name not in dict(ROOT_IMPLEMENTATIONS)
                    and any(m.what == "op" for m in d.members)):
                return False
        for root, implementation in ROOT_IMPLEMENTATIONS:
            if root in ancestors:
                return implementation
        return None

    def check_source(self):
        """Test support: for every `_unbuilt`, the class an implementation would be (its root
        implementation base and the `_unbuilt`) must be concrete, which holds only when every
        operation of the ancestry has exactly one final definition."""
        out = [NOTE.format(source="every table of the library"),
               "// Every unbuilt implementation base, with the root implementation base it needs,",
               "// makes a concrete class. Compiled into the unbuilt bases' test only.",
               "#include <type_traits>", "", "#include <qb/kimpl.h>"]
        classes = self.classes()
        out += [f"#include <{INCLUDE_DIR}/{unbuilt_name(c.name)}.h>" for c in classes]
        out += ["", "namespace {", ""]
        for c in classes:
            implementation = self.root_implementation(c)
            if implementation is False:
                out.append(f"// {c.name}: a base-library ancestor's operations are given by hand.")
                continue
            bases = ([implementation] if implementation else []) + [unbuilt_name(c.name)]
            out.append(f"struct Check_{c.name} final : {', '.join(f'public {b}' for b in bases)} {{}};")
            out.append(f"static_assert(!std::is_abstract_v<Check_{c.name}>);")
        out += ["", "} // namespace"]
        return "\n".join(out) + "\n"

    def helper(self):
        return f"""{NOTE.format(source="tools/kgen/unbuilt.py")}
// The one body of every operation that is not built yet.
#pragma once
#include <kernel/status.h>
#include <qb/kexceptions.h>

// Fails as the kernel's generic failure (KXKernelError, status 26) and reports nothing: the
// caller decides what the failure means. The operation's name is not used; it is there so that a
// debugger stopped here shows which operation was reached.
[[noreturn]] inline void kgen_unbuilt([[maybe_unused]] const char* operation) {{
    ThrowKernelError(K_FAILED);
}}
"""

    def signature_includes(self, c):
        """Headers of the classes and lists the own operations pass or answer: a body that
        takes or gives a handle by value needs the handle's class complete."""
        own_header = f"{LIBRARY[c.library]['dir']}/{c.name}.h"
        headers = []
        for m in self.own_ops(c):
            for t in [m.result] + [a.type for a in m.args]:
                if self.t.is_handle_type(t):
                    header = self._header_of(t)
                    if header != own_header:
                        headers.append(header)
        return sorted(set(headers))

    def _header_of(self, name):
        if name in self.t.classes or name in self.t.lists:
            return f"{LIBRARY[self.t.decl(name).library]['dir']}/{name}.h"
        return "qb/xsequence.h"

    def header(self, c):
        n = c.name
        bases = [unbuilt_name(b) for b in c.bases if self.has_unbuilt(b)]
        out = [NOTE.format(source=c.where.path), "#pragma once", ""]
        out.append(f"#include <{LIBRARY[c.library]['dir']}/{n}.h>")
        out += [f"#include <{h}>" for h in self.signature_includes(c)]
        ops = self.own_ops(c)
        if ops:
            out.append(f"#include <{INCLUDE_DIR}/{HELPER}>")
        out += [f"#include <{INCLUDE_DIR}/{b}.h>" for b in bases]
        out.append("")
        base_list = ", ".join(f"public virtual {b}" for b in [n] + bases)
        if not ops:
            out.append(f"// {n} declares no operation: this links its bases' defaults.")
            out.append(f"class {unbuilt_name(n)} : {base_list} {{}};")
            return "\n".join(out) + "\n"
        out.append(f"// {n}'s own operations, not built yet: each fails with status 26.")
        out += [f"class {unbuilt_name(n)} : {base_list} {{", "public:"]
        for m in ops:
            params = ", ".join(self.t.cpp_type(a.type) for a in m.args)
            out.append(f"    {self.t.cpp_type(m.result)} {m.name}({params}) override "
                       f"{{ kgen_unbuilt(\"{n}::{m.name}\"); }}")
        out.append("};")
        return "\n".join(out) + "\n"
