"""Test support: a probe for every class of both libraries, and a table of the records a test can
check against the registry.

A probe is the smallest concrete object of a class: it derives from the class and answers every
pure operation of the class and of its ancestors with an empty value (an empty handle, 0, false,
the zero enumerator, the null string, an unset value). Nothing calls those answers; a probe exists
so that a test can make an object of each class and ask it the type questions (its record, the
casts). The table gives per class its registered name, a function making a new probe and the
class's two casts; per list class its `create` and `cast`; per enumeration its record function.

The output is compiled into the test that sweeps the registry, never into a library.
"""

from emit import NOTE
from tables import VALUE_TYPES

HEADER = "kgen_probes.h"

# The empty answer of an operation, by its result type.
_EMPTY = {
    "void": None,
    "int": "0",
    "double": "0.0",
    "uchar": "0",
    "bool": "false",
    "const char*": "nullptr",
    "void*": "nullptr",
    "uchar*": "nullptr",
    "xstring": "xstring()",
    "xany": "xany()",
}


class ProbeEmitter:
    def __init__(self, tables, namespace_orders=()):
        self.t = tables
        # [(library, [namespace])]: the order in which each library's registrar calls them.
        self.namespace_orders = list(namespace_orders)

    def empty_value(self, result):
        if result in _EMPTY:
            return _EMPTY[result]
        if result in self.t.enums:
            return f"static_cast<{result}>(0)"
        assert result not in VALUE_TYPES
        return "{}"  # an empty handle

    def pure_operations(self, c):
        """Every pure operation of the class and its ancestors, each signature once: one
        override in the probe is the final overrider of every declaration along every path."""
        seen = set()
        ops = []
        for name in self.t.ancestors(c.name) + [c.name]:
            cls = self.t.classes.get(name)
            if cls is None:
                continue  # xobject, xthrowable
            for m in cls.members:
                if m.what != "op":
                    continue
                key = (m.name, tuple(self.t.cpp_type(a.type) for a in m.args))
                if key not in seen:
                    seen.add(key)
                    ops.append(m)
        return ops

    def header(self):
        return f"""{NOTE.format(source="every table")}
// Test support: the classes, list classes and enumerations of both libraries, with what a test
// needs to check each one's type record. Compiled into the registry sweep only.
#pragma once

class xobject;
class xrttienum;

namespace kgen_probes {{

// The class's part of an object is passed as `void*`: `cast`, `softcast` and `part` answer it
// (null for no part), `root` turns it back into the object's root.
//   cast, softcast  the class's own casts
//   part            the language's dynamic_cast, the independent answer the casts must agree with
//   root            the part seen as the root object (null for null)

// A class: a new probe object (no reference held yet) and its casts.
struct ClassProbe {{
    const char* name; // registered name
    const char* type; // C++ class name, for messages
    xobject* (*make)();
    void* (*cast)(xobject* object);
    void* (*softcast)(xobject* object);
    void* (*part)(xobject* object);
    xobject* (*root)(void* part);
}};

// A list class: its `create` (a new empty list, no reference held yet) and its `cast`.
struct ListProbe {{
    const char* name;
    const char* type;
    xobject* (*create)();
    void* (*cast)(xobject* object);
    void* (*part)(xobject* object);
    xobject* (*root)(void* part);
}};

// An enumeration with a type record: the function that answers the record.
struct EnumProbe {{
    const char* name;
    const char* type;
    xrttienum* (*record)();
}};

extern const ClassProbe classes[];
extern const int class_count;
extern const ListProbe lists[];
extern const int list_count;
extern const EnumProbe enums[];
extern const int enum_count;

// The namespaces of the class interface's library, in the order its start-up registers them.
extern const char* const quarnel_namespaces[];
extern const int quarnel_namespace_count;

}} // namespace kgen_probes
"""

    def probe_class(self, c):
        p = f"Probe_{c.name}"
        out = [f"class {p} final : public {c.name} {{", "public:"]
        for m in self.pure_operations(c):
            params = ", ".join(self.t.cpp_type(a.type) for a in m.args)
            value = self.empty_value(m.result)
            body = "{}" if value is None else f"{{ return {value}; }}"
            out.append(f"    {self.t.cpp_type(m.result)} {m.name}({params}) override {body}")
        out += ["};", "",
                f"xobject* make_{c.name}() {{",
                f"    return static_cast<xobject*>(new {p});", "}", ""]
        out += self.part_functions(c.name, ("cast", "softcast"))
        return out

    def part_functions(self, n, casts):
        """The casts, the language's cast and the root conversion of one class or list."""
        out = []
        for cast in casts:
            out += [f"void* {cast}_{n}(xobject* object) {{", f"    return {n}::{cast}(object);",
                    "}", ""]
        out += [f"void* part_{n}(xobject* object) {{",
                f"    return dynamic_cast<{n}*>(object);", "}", "",
                f"xobject* root_{n}(void* part) {{",
                f"    return part != nullptr ? static_cast<{n}*>(part) : nullptr;", "}", ""]
        return out

    def list_functions(self, lst):
        n = lst.name
        return [f"xobject* create_{n}() {{",
                f"    {n}* made = {n}::create();",
                "    return made != nullptr ? static_cast<xobject*>(made) : nullptr;", "}",
                ""] + self.part_functions(n, ("cast",))

    def source(self):
        classes = [d for d in self.t.order if d.name in self.t.classes]
        lists = [d for d in self.t.order if d.name in self.t.lists]
        enums = [d for d in self.t.order if d.name in self.t.enums and d.has_record]
        out = [NOTE.format(source="every table"),
               "// Probes of every class and the tables of classes, lists and enumerations.",
               f'#include "{HEADER}"', "", "#include <quarnel.h>", "", "namespace {", ""]
        for c in classes:
            out += self.probe_class(c)
        for lst in lists:
            out += self.list_functions(lst)
        out += ["} // namespace", "", "namespace kgen_probes {", ""]
        out += _table("ClassProbe", "classes", "class_count",
                      [f'"{c.registered}", "{c.name}", &make_{c.name}, &cast_{c.name}, '
                       f"&softcast_{c.name}, &part_{c.name}, &root_{c.name}" for c in classes])
        out += _table("ListProbe", "lists", "list_count",
                      [f'"{lst.registered}", "{lst.name}", &create_{lst.name}, &cast_{lst.name}, '
                       f"&part_{lst.name}, &root_{lst.name}" for lst in lists])
        out += _table("EnumProbe", "enums", "enum_count",
                      [f'"{e.registered}", "{e.name}", &cipGetRtti_{e.name}' for e in enums])
        quarnel = next((ns for lib, ns in self.namespace_orders if lib == "quarnel"), [])
        rows = [f'    "{ns}",' for ns in quarnel] or ["    nullptr,"]
        out += ["const char* const quarnel_namespaces[] = {"] + rows + ["};",
                f"const int quarnel_namespace_count = {len(quarnel)};", ""]
        out.append("} // namespace kgen_probes")
        return "\n".join(out) + "\n"


def _table(struct, name, count_name, entries):
    """An array of entries and its count; an empty table keeps one blank entry, since C++ has
    no empty arrays, and counts 0."""
    rows = [f"    {{{e}}}," for e in entries] or ["    {},"]
    return [f"const {struct} {name}[] = {{"] + rows + ["};",
            f"const int {count_name} = {len(entries)};", ""]
