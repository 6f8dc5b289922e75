"""Reading and checking the interface tables (*.kdef).

A table is a line-based file: one statement per line, `#` starts a comment, indented lines
belong to the `class`, `enum` or `list` above them. The format is described in
api/tables/README.md. Every error names the file and line it comes from; all errors of a run are
collected so that one run shows them all.
"""

import re
from dataclasses import dataclass, field
from pathlib import Path

# Types passed by value exactly as written, with their C++ spelling.
VALUE_TYPES = {
    "int": "int32_t",
    "bool": "bool",
    "double": "double",
    "uchar": "unsigned char",
    "const char*": "const char*",
    "xstring": "xstring",
    "xany": "xany",
    "void*": "void*",
    "uchar*": "unsigned char*",
    "void": "void",
}

# Aliases accepted in `attr` lines, where the record names of the basic types read naturally.
ATTR_ALIASES = {"real": "double", "string": "xstring"}

# The base library's value sequences: handled like classes (passed in handles).
SEQUENCES = {"xintsequence", "xrealsequence", "xstringsequence"}

# Classes of the object system that tables may name as bases without declaring them.
# They have no type record of their own that a generated record could name as a parent.
BUILTIN_BASES = {"xobject": [], "xthrowable": ["xobject"]}

KINDS = {"interface", "client", "value", "exception", "root"}
LIBRARIES = {"base", "quarnel"}


class TableError(Exception):
    """Raised once at the end of a run, carrying every error found."""

    def __init__(self, errors):
        super().__init__("\n".join(errors))
        self.errors = errors


@dataclass
class Where:
    path: str
    line: int

    def __str__(self):
        return f"{self.path}:{self.line}"


@dataclass
class Arg:
    type: str
    name: str


@dataclass
class Member:
    """An `op`, `method`, `static` or `impl` line."""

    what: str
    name: str
    args: list
    result: str
    where: Where
    default: str = ""  # the inline body's value of an `impl`


@dataclass
class Attr:
    name: str
    type: str
    getter: str
    flag: int
    where: Where


@dataclass
class Data:
    type: str
    name: str
    where: Where


@dataclass
class Decl:
    """What every declared name shares."""

    name: str
    library: str
    namespace: str
    where: Where
    registered: str = ""

    @property
    def file_stem(self):
        return Path(self.where.path).stem


@dataclass
class EnumDecl(Decl):
    enumerators: list = field(default_factory=list)
    has_record: bool = True  # `rtti none`: the enumeration has no type record
    journal: bool = False  # `journal`: the journal writes its values as Name(number)


@dataclass
class ListDecl(Decl):
    element: str = ""


@dataclass
class ClassDecl(Decl):
    bases: list = field(default_factory=list)
    kind: str = "interface"
    ops_expected: int = -1
    ops_where: Where = None
    dtor_protected: bool = False
    rtti_parents: bool = True
    members: list = field(default_factory=list)
    attrs: list = field(default_factory=list)
    data: list = field(default_factory=list)

    @property
    def operations(self):
        """The virtual operations of the class's own, in slot order (`op` and `impl`)."""
        return [m for m in self.members if m.what in ("op", "impl")]


@dataclass
class Tables:
    classes: dict = field(default_factory=dict)  # name -> ClassDecl
    lists: dict = field(default_factory=dict)  # name -> ListDecl
    enums: dict = field(default_factory=dict)  # name -> EnumDecl
    order: list = field(default_factory=list)  # every Decl, in table order
    # namespace -> [(name, Where)]: the order in which the namespace's registrar requests its
    # records (`register` lines); a namespace without them registers in table order.
    registers: dict = field(default_factory=dict)
    # library -> [namespace]: every `namespace` line, in first-seen order, also one that
    # declares nothing yet (its registrar then requests no record).
    declared: dict = field(default_factory=dict)

    def has_record(self, decl):
        return not isinstance(decl, EnumDecl) or decl.has_record

    def registrar_order(self, library, namespace):
        """The declarations whose records the namespace's registrar requests, in order."""
        if namespace in self.registers:
            return [self.decl(name) for name, _ in self.registers[namespace]]
        return [d for d in self.in_library(library)
                if d.namespace == namespace and self.has_record(d)]

    def decl(self, name):
        return self.classes.get(name) or self.lists.get(name) or self.enums.get(name)

    def in_library(self, library):
        return [d for d in self.order if d.library == library]

    def namespaces(self, library):
        seen = []
        for d in self.in_library(library):
            if d.namespace not in seen:
                seen.append(d.namespace)
        for namespace in self.declared.get(library, []):
            if namespace not in seen:
                seen.append(namespace)
        return seen

    def bases_of(self, name):
        if name in BUILTIN_BASES:
            return BUILTIN_BASES[name]
        c = self.classes.get(name)
        return c.bases if c else []

    def ancestors(self, name):
        """Every direct and indirect base, in the order virtual bases are constructed:
        depth first along the declared bases, each after its own bases, each once."""
        order = []

        def visit(n):
            for b in self.bases_of(n):
                visit(b)
                if b not in order:
                    order.append(b)

        visit(name)
        return order

    def is_handle_type(self, t):
        return t in self.classes or t in self.lists or t in SEQUENCES

    def cpp_type(self, t):
        if t in VALUE_TYPES:
            return VALUE_TYPES[t]
        if t in self.enums:
            return t
        return f"xrchandle<{t}>"


_IDENT = re.compile(r"[A-Za-z_]\w*$")
_SIGNATURE = re.compile(r"^([A-Za-z_]\w*)\s*\((.*)\)\s*(?:->\s*(.+?))?\s*(?:=\s*(.+))?$")


def _normalise_type(text):
    """One spelling per type: `const char *` and `const char*` are the same."""
    text = re.sub(r"\s*\*", "*", text.strip())
    return re.sub(r"\s+", " ", text)


def _split_quoted(rest):
    """`name "X::Y"` -> "X::Y"; None when the text is not of that form."""
    m = re.fullmatch(r'(?:name\s+)?"([^"]+)"', rest.strip())
    return m.group(1) if m else None


class _Reader:
    def __init__(self):
        self.tables = Tables()
        self.errors = []
        self.pending_types = []  # (type, where, allow_void) checked once every table is read

    def error(self, where, text):
        self.errors.append(f"{where}: error: {text}")

    # -- file level ----------------------------------------------------------------------

    def read(self, path, expected_library, display=None):
        display = display or str(path)
        library = None
        namespace = None
        current = None
        for number, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
            where = Where(display, number)
            text = raw.split("#", 1)[0].rstrip()
            if not text.strip():
                continue
            indented = text[0] in " \t"
            text = text.strip()
            word, _, rest = text.partition(" ")
            rest = rest.strip()
            if indented:
                if current is None:
                    self.error(where, "indented line belongs to no class, enum or list")
                else:
                    self.member_line(current, word, rest, where)
                continue
            current = None
            if library is None and word != "library":
                self.error(where, "the first statement must be `library base` or `library quarnel`")
                library = expected_library
            if word == "library":
                if rest not in LIBRARIES:
                    self.error(where, f"unknown library '{rest}'")
                elif expected_library is not None and rest != expected_library:
                    self.error(where, f"tables of this folder belong to library '{expected_library}'")
                library = rest
            elif word == "namespace":
                if not _IDENT.match(rest):
                    self.error(where, f"bad namespace name '{rest}'")
                namespace = rest
                if library is not None:
                    known = self.tables.declared.setdefault(library, [])
                    if namespace not in known:
                        known.append(namespace)
            elif word == "register":
                if namespace is None:
                    self.error(where, "`register` before any `namespace` line")
                else:
                    self.register_line(namespace, rest, where)
            elif word in ("class", "enum", "list"):
                if namespace is None:
                    self.error(where, f"`{word}` before any `namespace` line")
                    namespace = "KUnknown"
                current = getattr(self, "start_" + word)(rest, library, namespace, where)
            else:
                self.error(where, f"unknown statement '{word}'")

    def register_line(self, namespace, rest, where):
        names = rest.split()
        if not names:
            self.error(where, "`register` names the records to request, in order")
            return
        entries = self.tables.registers.setdefault(namespace, [])
        if entries and entries[0][1].path != where.path:
            self.error(where, f"the registrar order of '{namespace}' is already given in "
                       f"{entries[0][1].path}; keep it in one file")
            return
        entries.extend((name, where) for name in names)

    def add(self, decl, table):
        t = self.tables
        if t.decl(decl.name) is not None or decl.name in BUILTIN_BASES or decl.name in SEQUENCES:
            first = t.decl(decl.name)
            also = f" (first declared at {first.where})" if first else ""
            self.error(decl.where, f"'{decl.name}' is declared twice{also}")
            return decl
        table[decl.name] = decl
        t.order.append(decl)
        return decl

    # -- top-level statements ------------------------------------------------------------

    def start_class(self, rest, library, namespace, where):
        name, _, bases = rest.partition(":")
        name = name.strip()
        if not _IDENT.match(name):
            self.error(where, f"bad class name '{name}'")
        decl = ClassDecl(name=name, library=library, namespace=namespace, where=where)
        if bases.strip():
            decl.bases = [b.strip() for b in bases.split(",")]
            for b in decl.bases:
                if not _IDENT.match(b):
                    self.error(where, f"bad base name '{b}'")
            if len(set(decl.bases)) != len(decl.bases):
                self.error(where, f"'{name}' names a base twice")
        return self.add(decl, self.tables.classes)

    def start_enum(self, rest, library, namespace, where):
        name, _, tail = rest.partition(" ")
        decl = EnumDecl(name=name, library=library, namespace=namespace, where=where)
        if not _IDENT.match(name):
            self.error(where, f"bad enumeration name '{name}'")
        if tail.strip():
            decl.registered = self.quoted_name(tail, where)
        return self.add(decl, self.tables.enums)

    def start_list(self, rest, library, namespace, where):
        m = re.fullmatch(r"([A-Za-z_]\w*)\s+of\s+([A-Za-z_]\w*)(.*)", rest)
        if not m:
            self.error(where, "a list reads `list KFaceList of KFace`")
            return None
        decl = ListDecl(name=m.group(1), library=library, namespace=namespace, where=where,
                        element=m.group(2))
        if m.group(3).strip():
            decl.registered = self.quoted_name(m.group(3), where)
        return self.add(decl, self.tables.lists)

    def quoted_name(self, text, where):
        value = _split_quoted(text)
        if value is None:
            self.error(where, f'expected `name "Namespace::Name"`, found \'{text.strip()}\'')
            return ""
        return value

    # -- indented lines ------------------------------------------------------------------

    def member_line(self, decl, word, rest, where):
        if isinstance(decl, EnumDecl):
            if word == "name":
                decl.registered = self.quoted_name(rest, where)
            elif word == "journal" and not rest.strip():
                decl.journal = True
            elif word == "rtti":
                if rest.strip() != "none":
                    self.error(where, "`rtti` takes only `none`")
                decl.has_record = False
            elif rest or not _IDENT.match(word):
                self.error(where, f"bad enumerator '{word} {rest}'".rstrip("' ") + "'")
            elif word in decl.enumerators:
                self.error(where, f"enumerator '{word}' appears twice")
            else:
                decl.enumerators.append(word)
            return
        if isinstance(decl, ListDecl):
            if word == "name":
                decl.registered = self.quoted_name(rest, where)
            else:
                self.error(where, f"a list takes only a `name` line, not '{word}'")
            return
        handler = getattr(self, "class_" + word.replace("-", "_"), None)
        if handler is None:
            self.error(where, f"unknown class line '{word}'")
        else:
            handler(decl, rest, where)

    def class_ops(self, decl, rest, where):
        if not rest.isdigit():
            self.error(where, f"`ops` takes a number, not '{rest}'")
            return
        decl.ops_expected = int(rest)
        decl.ops_where = where

    def class_name(self, decl, rest, where):
        decl.registered = self.quoted_name(rest, where)

    def class_kind(self, decl, rest, where):
        if rest not in KINDS:
            self.error(where, f"unknown kind '{rest}' (one of {', '.join(sorted(KINDS))})")
        else:
            decl.kind = rest

    def class_dtor(self, decl, rest, where):
        if rest not in ("public", "protected"):
            self.error(where, f"`dtor` is public or protected, not '{rest}'")
        decl.dtor_protected = rest == "protected"

    def class_rtti_parents(self, decl, rest, where):
        if rest != "none":
            self.error(where, "`rtti-parents` takes only `none`")
        decl.rtti_parents = False

    def class_data(self, decl, rest, where):
        m = re.fullmatch(r"(.+?)\s+([A-Za-z_]\w*)", rest)
        if not m:
            self.error(where, "a data line reads `data <type> <name>`")
            return
        d = Data(type=_normalise_type(m.group(1)), name=m.group(2), where=where)
        decl.data.append(d)
        self.pending_types.append((d.type, where, False))

    def class_attr(self, decl, rest, where):
        m = re.fullmatch(r"([A-Za-z_]\w*)\s*:\s*(.+?)\s*=\s*([A-Za-z_]\w*)(?:\s+flag\s+(\d+))?", rest)
        if not m:
            self.error(where, "an attribute reads `attr <Name> : <type> = <Getter> [flag N]`")
            return
        flag = int(m.group(4) or 0)
        if flag > 255:
            self.error(where, "an attribute's flag is one byte")
        attr_type = _normalise_type(m.group(2))
        attr_type = ATTR_ALIASES.get(attr_type, attr_type)
        if any(a.name == m.group(1) for a in decl.attrs):
            self.error(where, f"attribute '{m.group(1)}' appears twice")
        decl.attrs.append(Attr(m.group(1), attr_type, m.group(3), flag, where))

    def class_op(self, decl, rest, where):
        self.signature(decl, "op", rest, where)

    def class_method(self, decl, rest, where):
        self.signature(decl, "method", rest, where)

    def class_static(self, decl, rest, where):
        self.signature(decl, "static", rest, where)

    def class_impl(self, decl, rest, where):
        self.signature(decl, "impl", rest, where)

    def signature(self, decl, what, rest, where):
        m = _SIGNATURE.match(rest)
        if not m:
            self.error(where, f"bad signature '{rest}'")
            return
        name, args_text, result, default = m.groups()
        if default is not None and what not in ("impl", "method"):
            self.error(where, "only `impl` and `method` lines have an inline body (`= ...`)")
        if what == "impl" and default is None:
            self.error(where, "an `impl` line needs its inline value (`= ...`)")
        result = _normalise_type(result) if result else "void"
        args = []
        for i, text in enumerate([a for a in args_text.split(",")] if args_text.strip() else [], 1):
            text = _normalise_type(text)
            m2 = re.fullmatch(r"(.+?)\s+([A-Za-z_]\w*)", text)
            if m2 and m2.group(1) not in ("const",):
                arg = Arg(m2.group(1), m2.group(2))
            else:
                arg = Arg(text, f"a{i}")
            if not arg.type:
                self.error(where, f"argument {i} has no type")
            args.append(arg)
            self.pending_types.append((arg.type, where, False))
        self.pending_types.append((result, where, True))
        decl.members.append(Member(what, name, args, result, where, (default or "").strip()))

    # -- checks once everything is read --------------------------------------------------

    def check(self):
        t = self.tables
        for type_name, where, allow_void in self.pending_types:
            self.check_type(type_name, where, allow_void)
        before = len(self.errors)
        self.check_cycles()
        has_cycle = len(self.errors) > before
        for c in t.classes.values():
            self.check_class(c, has_cycle)
        for lst in t.lists.values():
            if lst.element not in t.classes:
                self.error(lst.where, f"list element '{lst.element}' is not a declared class")
        for e in t.enums.values():
            if not e.enumerators:
                self.error(e.where, f"enumeration '{e.name}' has no enumerators")
        self.check_registered_names()
        self.check_registrars()

    def check_registrars(self):
        # A registrar requests every record of its namespace (some twice) and nothing else.
        t = self.tables
        for namespace, entries in t.registers.items():
            listed = set()
            for name, where in entries:
                d = t.decl(name)
                if d is None:
                    self.error(where, f"`register` names '{name}', which is not declared")
                elif d.namespace != namespace:
                    self.error(where, f"'{name}' belongs to namespace '{d.namespace}', "
                               f"not '{namespace}'")
                elif not t.has_record(d):
                    self.error(where, f"'{name}' has no type record to request")
                listed.add(name)
            missing = [d.name for d in t.order
                       if d.namespace == namespace and t.has_record(d) and d.name not in listed]
            if missing:
                self.error(entries[0][1], f"the registrar of '{namespace}' does not request "
                           + ", ".join(missing))

    def check_type(self, type_name, where, allow_void):
        t = self.tables
        if type_name == "void" and not allow_void:
            self.error(where, "`void` is not an argument type")
        elif type_name not in VALUE_TYPES and not t.is_handle_type(type_name) \
                and type_name not in t.enums:
            self.error(where, f"unknown type '{type_name}'")

    def check_class(self, c, has_cycle):
        t = self.tables
        for b in c.bases:
            if b not in t.classes and b not in BUILTIN_BASES:
                self.error(c.where, f"unknown base '{b}' of '{c.name}'")
        if c.ops_expected >= 0 and len(c.operations) != c.ops_expected:
            self.error(c.ops_where, f"'{c.name}' declares ops {c.ops_expected} but has "
                       f"{len(c.operations)} operations")
        if c.kind == "value":
            if any(b != "xobject" for b in c.bases):
                self.error(c.where, f"value class '{c.name}' derives from xobject only")
            if any(m.what == "op" for m in c.members):
                self.error(c.where, f"value class '{c.name}' has no pure operations")
        elif c.data:
            self.error(c.data[0].where, f"only value classes hold data ('{c.name}' is {c.kind})")
        if has_cycle:
            return  # what follows walks the ancestors
        if c.kind == "exception" and c.name != "KXException" \
                and "KXException" not in t.ancestors(c.name):
            self.error(c.where, f"exception class '{c.name}' does not derive from KXException")
        for a in c.attrs:
            self.check_attr(c, a)

    def check_attr(self, c, a):
        t = self.tables
        if a.type == "void" or a.type in ("void*", "const char*") or (
                a.type not in VALUE_TYPES and not t.is_handle_type(a.type)
                and a.type not in t.enums) or (
                a.type in t.enums and not t.enums[a.type].has_record):
            self.error(a.where, f"attribute type '{a.type}' has no type record")
            return
        getter = self.find_operation(c.name, a.getter)
        if getter is None:
            self.error(a.where, f"'{c.name}' has no operation '{a.getter}' for attribute '{a.name}'")
        elif getter.args:
            self.error(a.where, f"the getter '{a.getter}' of attribute '{a.name}' takes arguments")
        elif getter.result != a.type and {a.type, getter.result} != {"bool", "uchar"}:
            self.error(a.where, f"attribute '{a.name}' is {a.type} but '{a.getter}' returns "
                       f"{getter.result}")

    def find_operation(self, class_name, op_name):
        t = self.tables
        for n in [class_name] + list(reversed(t.ancestors(class_name))):
            c = t.classes.get(n)
            if c is None:
                continue
            for m in c.members:
                if m.name == op_name and m.what in ("op", "impl", "method"):
                    return m
        return None

    def check_cycles(self):
        t = self.tables
        state = {}  # name -> 1 visiting, 2 done

        def visit(name, path):
            if state.get(name) == 2:
                return
            if state.get(name) == 1:
                cycle = path[path.index(name):] + [name]
                c = t.classes[name]
                self.error(c.where, "base cycle: " + " -> ".join(cycle))
                return
            state[name] = 1
            for b in t.classes[name].bases:
                if b in t.classes:
                    visit(b, path + [name])
            state[name] = 2

        for name in t.classes:
            visit(name, [])

    def check_registered_names(self):
        seen = {}
        for d in self.tables.order:
            if not d.registered:
                d.registered = f"{d.namespace}::{d.name[1:] if d.name.startswith('K') else d.name}"
            first = seen.get(d.registered)
            if first is not None:
                self.error(d.where, f"registered name \"{d.registered}\" is taken by "
                           f"'{first.name}' ({first.where})")
            else:
                seen[d.registered] = d


def read_tables(files):
    """Reads and checks the tables; `files` is a list of (path, library, name shown in
    errors). Raises TableError."""
    reader = _Reader()
    for path, library, display in files:
        reader.read(path, library, display)
    reader.check()
    if reader.errors:
        raise TableError(reader.errors)
    return reader.tables
