#!/usr/bin/env python3
"""The interface generator: reads the class tables (base/tables/*.kdef and api/tables/*.kdef),
checks them, and writes the public class headers and the type-record sources of both libraries.

    kgen.py --root <source dir> --out <build dir>/generated
    kgen.py --check <table> ...      # checks tables only; used by the generator's own tests

Output (under --out):
    base/include/qb/        headers of the base library's classes, lists and enumerations
    base/src/               the base library's type records and its registrar
    api/include/quarnel/    the library's headers and the umbrella quarnel.h
    api/src/                the library's type records and its registrar
    api/unbuilt/quarnel_unbuilt/
                            the library's unbuilt implementation bases (K<Name>_unbuilt.h): every
                            operation fails with status 26 until an implementation overrides it;
                            not installed, not in quarnel.h
    tests/                  test support: a probe object of every class and the tables of
                            classes, lists and enumerations (compiled into the registry sweep);
                            tests/unbuilt/: the check that every unbuilt base makes a concrete class
    journal/include/journal/
                            the journal proxies of the library's client callback interfaces
    sources.cmake           the generated sources of each library and of the tests, for the build

A file is rewritten only when its content changes, so that a build recompiles only what a table
change touches. Errors name the table file and line and make the run fail.
"""

import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from emit import LIBRARY, QUARNEL_NAMESPACE_ORDER, Emitter  # noqa: E402
from probes import HEADER as PROBES_HEADER, ProbeEmitter  # noqa: E402
from proxies import ProxyEmitter  # noqa: E402
from tables import TableError, read_tables  # noqa: E402
from unbuilt import UnbuiltEmitter  # noqa: E402

TABLE_DIRS = [("base/tables", "base"), ("api/tables", "quarnel")]
OUT_DIRS = {"base": "base", "quarnel": "api"}
TESTS_DIR = "tests"  # test support, compiled into tests only
JOURNAL_DIR = "journal"  # the journal proxies, compiled into the library's journal


def table_files(root):
    files = []
    for folder, library in TABLE_DIRS:
        for path in sorted((root / folder).glob("*.kdef")):
            files.append((path, library, str(path.relative_to(root))))
    return files


def namespace_order(tables, library):
    """The namespaces of a library in their registration order."""
    present = tables.namespaces(library)
    if library == "base":
        return present  # the base library registers its namespaces in table order
    return [ns for ns in QUARNEL_NAMESPACE_ORDER if ns in present]


def check_namespaces(tables):
    errors = []
    for d in tables.in_library("quarnel"):
        if d.namespace not in QUARNEL_NAMESPACE_ORDER:
            errors.append(f"{d.where}: error: namespace '{d.namespace}' is not one the library "
                          "registers")
    for namespace in tables.declared.get("quarnel", []):
        if namespace not in QUARNEL_NAMESPACE_ORDER:
            errors.append(f"error: namespace '{namespace}' is not one the library registers")
    if errors:
        raise TableError(sorted(set(errors)))


def render(tables):
    """Every output file: {path relative to --out: text}."""
    em = Emitter(tables)
    files = {}
    orders = []
    for library in ("base", "quarnel"):
        lib_dir = LIBRARY[library]["dir"]
        out = OUT_DIRS[library]
        inc = f"{out}/include/{lib_dir}"
        namespaces = namespace_order(tables, library)
        orders.append((library, namespaces))
        files[f"{inc}/kfwd.h"] = em.forward_header(library)
        files[f"{inc}/kjournal_tables.h"] = em.journal_tables_text(library)
        for d in tables.in_library(library):
            if d.name in tables.classes:
                files[f"{inc}/{d.name}.h"] = em.class_header(d)
            elif d.name in tables.lists:
                files[f"{inc}/{d.name}.h"] = em.list_header(d)
        for ns in namespaces:
            enums = [e for e in tables.in_library(library)
                     if e.namespace == ns and e.name in tables.enums]
            if enums:
                files[f"{inc}/{ns}_enums.h"] = em.enum_header_text(library, ns, enums)
            files[f"{inc}/{ns}_ns.h"] = em.namespace_header_text(library, ns)
            files[f"{out}/src/{ns}_rtti.cpp"] = em.rtti_source(library, ns)
        files[f"{out}/src/rtti_support.h"] = em.support_header(library, namespaces)
        files[f"{out}/src/registrars.cpp"] = em.registrars(library, namespaces)
    files["api/include/quarnel/quarnel.h"] = em.umbrella(orders)
    probes = ProbeEmitter(tables, orders)
    files[f"{TESTS_DIR}/{PROBES_HEADER}"] = probes.header()
    files[f"{TESTS_DIR}/kgen_probes.cpp"] = probes.source()
    files.update(UnbuiltEmitter(tables).files())
    files.update(ProxyEmitter(tables).files())
    return files


def clang_format(files, root, program):
    """Formats the texts with the project's style; returns them unchanged without clang-format."""
    if program is None:
        return files
    style = root / ".clang-format"
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for rel, text in files.items():
            if rel.endswith((".h", ".cpp")):
                p = Path(tmp) / rel
                p.parent.mkdir(parents=True, exist_ok=True)
                p.write_text(text, encoding="utf-8")
                paths.append((rel, p))
        subprocess.run([program, "-i", f"--style=file:{style}"] + [str(p) for _, p in paths],
                       check=True)
        formatted = dict(files)
        for rel, p in paths:
            formatted[rel] = p.read_text(encoding="utf-8")
    return formatted


def sources_cmake(files, out):
    lines = ["# Generated by tools/kgen/kgen.py: the generated sources of each library."]
    groups = (("KGEN_BASE_SOURCES", "base/src/"), ("KGEN_API_SOURCES", "api/src/"),
              ("KGEN_TEST_SOURCES", f"{TESTS_DIR}/kgen_probes"),
              ("KGEN_UNBUILT_CHECK_SOURCES", f"{TESTS_DIR}/unbuilt/"))
    for var, prefix in groups:
        srcs = sorted(f"{out}/{rel}" for rel in files if rel.startswith(prefix)
                      and rel.endswith(".cpp"))
        lines.append(f"set({var}")
        lines += [f"    {s}" for s in srcs]
        lines.append(")")
    return "\n".join(lines) + "\n"


def write_outputs(files, out):
    """Writes what changed and removes generated files that no table produces any more."""
    out.mkdir(parents=True, exist_ok=True)
    written = 0
    for rel, text in files.items():
        path = out / rel
        if path.exists() and path.read_text(encoding="utf-8") == text:
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
        written += 1
    for top in list(OUT_DIRS.values()) + [TESTS_DIR, JOURNAL_DIR]:
        for path in sorted((out / top).rglob("*")) if (out / top).exists() else []:
            if path.is_file() and str(path.relative_to(out)) not in files:
                path.unlink()
    return written


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, help="the project's source folder")
    parser.add_argument("--out", type=Path, help="the folder to generate into")
    parser.add_argument("--clang-format", help="clang-format program (default: from PATH)")
    parser.add_argument("--check", nargs="+", type=Path, metavar="TABLE",
                        help="only read and check these tables")
    args = parser.parse_args(argv)
    try:
        if args.check:
            read_tables([(p, None, str(p)) for p in args.check])
            return 0
        if args.root is None or args.out is None:
            parser.error("--root and --out are needed to generate")
        root = args.root.resolve()
        tables = read_tables(table_files(root))
        check_namespaces(tables)
    except TableError as e:
        for line in e.errors:
            print(line, file=sys.stderr)
        print(f"kgen: {len(e.errors)} error(s) in the tables", file=sys.stderr)
        return 1
    files = render(tables)
    program = args.clang_format or shutil.which("clang-format")
    files = clang_format(files, root, program)
    out = args.out.resolve()
    files["sources.cmake"] = sources_cmake(files, out)
    written = write_outputs(files, out)
    print(f"kgen: {len(files)} files, {written} rewritten")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
