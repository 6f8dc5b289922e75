"""The interface generator's own checks: bad tables fail with the file and line of the fault,
and the ancestor order of the generated casts follows the construction of virtual bases."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

KGEN_DIR = Path(__file__).resolve().parents[2] / "tools" / "kgen"
sys.path.insert(0, str(KGEN_DIR))

from emit import Emitter  # noqa: E402
from probes import ProbeEmitter  # noqa: E402
from proxies import ProxyEmitter  # noqa: E402
from tables import read_tables  # noqa: E402
from unbuilt import UnbuiltEmitter  # noqa: E402

HEAD = "library quarnel\nnamespace KItem\n"
ROOT = "class KCommon : xobject\n  op _CastToImpl() -> void*\n"


def check(text):
    """Runs the generator's check on one table; returns (status, errors, table path)."""
    with tempfile.TemporaryDirectory() as tmp:
        path = Path(tmp) / "t.kdef"
        path.write_text(text, encoding="utf-8")
        run = subprocess.run([sys.executable, str(KGEN_DIR / "kgen.py"), "--check", str(path)],
                             capture_output=True, text=True)
        return run.returncode, run.stderr, str(path)


class BadTables(unittest.TestCase):
    CASES = [
        # (what, table, line of the fault, words of the message)
        ("unknown type", HEAD + ROOT + "class KFace : KCommon\n  op GetBox() -> KBoxUV\n",
         6, "unknown type 'KBoxUV'"),
        ("unknown argument type", HEAD + ROOT + "class KFace : KCommon\n  op Set(Kfoo x)\n",
         6, "unknown type 'Kfoo'"),
        ("wrong ops count", HEAD + ROOT + "class KFace : KCommon\n  ops 2\n  op GetId() -> int\n",
         6, "declares ops 2 but has 1"),
        ("duplicate class", HEAD + ROOT + "class KCommon : xobject\n", 5, "declared twice"),
        ("duplicate registered name",
         HEAD + ROOT + "class KFace : KCommon\nclass KFace2 : KCommon\n  name \"KItem::Face\"\n",
         6, "registered name \"KItem::Face\" is taken"),
        ("base cycle", HEAD + "class KA : KB\nclass KB : KC\nclass KC : KA\n", 3, "base cycle"),
        ("unknown base", HEAD + "class KA : KNowhere\n", 3, "unknown base 'KNowhere'"),
        ("attribute without getter",
         HEAD + ROOT + "class KFace : KCommon\n  attr Id : int = GetId\n", 6, "no operation 'GetId'"),
        ("statement before library", "namespace KItem\n", 1, "first statement"),
        ("registrar names a record of another namespace",
         "library quarnel\nnamespace KA\nenum KE\n  KE_0\nnamespace KB\nenum KF\n  KF_0\n"
         "register KF KE\n", 8, "belongs to namespace 'KA'"),
        ("registrar leaves a record out",
         HEAD + "enum KE\n  KE_0\nenum KF\n  KF_0\nregister KE\n", 7, "does not request KF"),
        ("registrar names an unknown record", HEAD + "enum KE\n  KE_0\nregister KE KZ\n", 5,
         "'KZ', which is not declared"),
        ("attribute of an enumeration without a record",
         HEAD + ROOT + "enum KModelType\n  rtti none\n  KMT_A\n"
         "class KFace : KCommon\n  op GetType() -> KModelType\n"
         "  attr Type : KModelType = GetType\n", 10, "has no type record"),
    ]

    def test_each_fault_fails_with_file_and_line(self):
        for what, text, line, words in self.CASES:
            with self.subTest(what):
                status, errors, path = check(text)
                self.assertEqual(status, 1, errors)
                self.assertIn(f"{path}:{line}: error:", errors)
                self.assertIn(words, errors)

    def test_a_sound_table_passes(self):
        text = HEAD + ROOT + ("enum KFaceState\n  KFACE_A\n  KFACE_B\n"
                              "class KFace : KCommon\n  ops 2\n  op GetState() -> KFaceState\n"
                              "  op Mesh(bool smooth, const char* name, KFaceList) -> KFaceList\n"
                              "  attr State : KFaceState = GetState\n"
                              "list KFaceList of KFace\n")
        status, errors, _ = check(text)
        self.assertEqual(status, 0, errors)


class EnumerationWithoutRecord(unittest.TestCase):
    def test_no_record_function_is_declared_defined_or_registered(self):
        text = HEAD + "enum KModelType\n  rtti none\n  KMT_A\n  KMT_B\nenum KFaceState\n  KFS_A\n"
        with tempfile.TemporaryDirectory() as tmp:
            path = Path(tmp) / "t.kdef"
            path.write_text(text, encoding="utf-8")
            tables = read_tables([(path, None, "t.kdef")])
        emitter = Emitter(tables)
        header = emitter.enum_header_text("quarnel", "KItem", list(tables.enums.values()))
        source = emitter.rtti_source("quarnel", "KItem")
        self.assertIn("KMT_B = 1,", header)
        for text in (header, source):
            self.assertNotIn("cipGetRtti_KModelType", text)
            self.assertIn("cipGetRtti_KFaceState", text)


class RegistrarOrder(unittest.TestCase):
    def test_register_lines_give_the_order_with_repeats(self):
        text = HEAD + "enum KE\n  KE_0\nenum KF\n  KF_0\nregister KF KE\nregister KF\n"
        with tempfile.TemporaryDirectory() as tmp:
            path = Path(tmp) / "t.kdef"
            path.write_text(text, encoding="utf-8")
            tables = read_tables([(path, None, "t.kdef")])
        source = Emitter(tables).rtti_source("quarnel", "KItem")
        body = source[source.index("void kreg_KItem()"):]
        calls = [line.strip() for line in body.splitlines()[1:] if "cipGetRtti_" in line]
        self.assertEqual(calls, ["cipGetRtti_KF();", "cipGetRtti_KE();", "cipGetRtti_KF();"])


class NamespaceWithoutDeclarations(unittest.TestCase):
    # KFXMetaData declares nothing; it still keeps its place between KFXItem and KWFXModelExt.
    TABLE = ("library quarnel\nnamespace KFXItem\nenum KE\n  KE_0\nnamespace KFXMetaData\n"
             "namespace KWFXModelExt\nenum KF\n  KF_0\n")

    def tables(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = Path(tmp) / "t.kdef"
            path.write_text(self.TABLE, encoding="utf-8")
            return read_tables([(path, None, "t.kdef")])

    def test_it_registers_in_its_place_and_requests_nothing(self):
        from kgen import namespace_order, render  # noqa: E402
        tables = self.tables()
        self.assertEqual(namespace_order(tables, "quarnel"),
                         ["KFXItem", "KFXMetaData", "KWFXModelExt"])
        files = render(tables)
        registrars = files["api/src/registrars.cpp"]
        calls = [line.strip() for line in registrars.splitlines() if line.strip().startswith("kreg_")]
        self.assertEqual(calls, ["kreg_KFXItem();", "kreg_KFXMetaData();", "kreg_KWFXModelExt();"])
        source = files["api/src/KFXMetaData_rtti.cpp"]
        body = source[source.index("void kreg_KFXMetaData()"):]
        self.assertNotIn("getClassRtti", body)
        self.assertNotIn("cipGetRtti_", body)
        probes = files["tests/kgen_probes.cpp"]
        self.assertIn('"KFXItem",\n    "KFXMetaData",\n    "KWFXModelExt",\n};', probes)
        self.assertIn("const int quarnel_namespace_count = 3;", probes)

    def test_a_namespace_the_library_does_not_register_is_refused(self):
        from kgen import check_namespaces  # noqa: E402
        from tables import TableError  # noqa: E402
        self.TABLE = "library quarnel\nnamespace KNowhere\n"
        with self.assertRaises(TableError) as raised:
            check_namespaces(self.tables())
        self.assertIn("namespace 'KNowhere' is not one the library registers",
                      "\n".join(raised.exception.errors))


class AncestorOrder(unittest.TestCase):
    def test_diamond_tests_each_ancestor_once_after_its_own_bases(self):
        # KArc's shape: KCurveDef derives from KCommon and KCurveEvaluator, which derives from
        # KMeasurable; KCommon is reached twice.
        text = HEAD + ROOT + (
            "class KMeasurable : xobject\nclass KCurveEvaluator : KMeasurable, KCommon\n"
            "class KCurveDef : KCommon, KCurveEvaluator\nclass KArc : KCurveDef\n")
        with tempfile.TemporaryDirectory() as tmp:
            path = Path(tmp) / "t.kdef"
            path.write_text(text, encoding="utf-8")
            tables = read_tables([(path, None, "t.kdef")])
        source = Emitter(tables).rtti_source("quarnel", "KItem")
        body = source[source.index("void* KArc::dyndowncast"):]
        body = body[:body.index("\n}\n")]
        asked = [line.split("isSameType(")[1].split(":")[0].split("(")[0].strip() for line in body.splitlines()
                 if "isSameType(" in line]
        self.assertEqual(asked, ["KCommon", "KMeasurable", "KCurveEvaluator", "KCurveDef",
                                 "getClassRtti", "cipGetRtti_object"])


def read_text_table(text):
    with tempfile.TemporaryDirectory() as tmp:
        path = Path(tmp) / "t.kdef"
        path.write_text(text, encoding="utf-8")
        return read_tables([(path, None, "t.kdef")])


class Probes(unittest.TestCase):
    # KArc reaches KCommon's pure operation along two paths and redeclares KCurveDef's; the
    # client root's operation has an inline default.
    TABLE = HEAD + ROOT + (
        "enum KCurveType\n  KCRV_LINE\n  KCRV_ARC\nenum KModelType\n  rtti none\n  KMT_A\n"
        "class KMeasurable : xobject\n  op GetLength() -> double\n"
        "class KCurveDef : KCommon, KMeasurable\n"
        "  op GetType() -> KCurveType\n  op GetName() -> xstring\n  op Eval(double t) -> KArc\n"
        "class KArc : KCurveDef, KCommon\n  op GetType() -> KCurveType\n"
        "  op SetRadius(double r, bool keep)\n  op GetModelType() -> KModelType\n"
        "class KCCommon : xobject\n  impl _CastToImpl() -> void* = nullptr\n"
        "list KArcList of KArc\n")

    def probe_of(self, source, name):
        body = source[source.index(f"class Probe_{name} final : public {name} {{"):]
        return body[:body.index("\n};\n")]

    def test_each_pure_operation_of_every_ancestor_is_answered_once(self):
        source = ProbeEmitter(read_text_table(self.TABLE)).source()
        arc = self.probe_of(source, "KArc")
        overrides = [line.strip() for line in arc.splitlines() if "override" in line]
        self.assertEqual(overrides, [
            "void* _CastToImpl() override { return nullptr; }",
            "double GetLength() override { return 0.0; }",
            "KCurveType GetType() override { return static_cast<KCurveType>(0); }",
            "xstring GetName() override { return xstring(); }",
            "xrchandle<KArc> Eval(double) override { return {}; }",
            "void SetRadius(double, bool) override {}",
            "KModelType GetModelType() override { return static_cast<KModelType>(0); }",
        ])
        # An operation with an inline default needs no answer.
        self.assertNotIn("override", self.probe_of(source, "KCCommon"))

    def test_tables_name_every_class_list_and_recorded_enumeration(self):
        source = ProbeEmitter(read_text_table(self.TABLE)).source()
        self.assertIn('{"KItem::Arc", "KArc", &make_KArc, &cast_KArc, &softcast_KArc, '
                      "&part_KArc, &root_KArc},", source)
        self.assertIn("const int class_count = 5;", source)
        self.assertIn('{"KItem::ArcList", "KArcList", &create_KArcList, &cast_KArcList, '
                      "&part_KArcList, &root_KArcList},", source)
        self.assertIn('{"KItem::CurveType", "KCurveType", &cipGetRtti_KCurveType},', source)
        self.assertIn("const int enum_count = 1;", source)
        self.assertNotIn("cipGetRtti_KModelType", source)

    def test_an_empty_table_keeps_a_blank_entry_and_counts_none(self):
        source = ProbeEmitter(read_text_table(HEAD + ROOT)).source()
        lists = source[source.index("const ListProbe lists[] = {"):]
        self.assertTrue(lists.startswith("const ListProbe lists[] = {\n    {},\n};"), lists[:80])
        self.assertIn("const int list_count = 0;", source)


class Unbuilt(unittest.TestCase):
    # KBottom reaches KTop along two paths; KMid declares nothing but sits between KTop and
    # KLeaf; KPlain declares nothing and has nothing of the library above it; KPlugStream is a
    # client of the base library's stream, whose operations only a hand-written stream gives.
    TABLE = (
        "library base\nnamespace KItem\n" + ROOT
        + "class KCCommon : xobject\n  kind root\n  impl _CastToImpl() -> void* = nullptr\n"
        "class KCStream : KCCommon\n  kind client\n  op GetPos() -> int\n"
        "library quarnel\nnamespace KItem\n"
        "class KTop : KCommon\n  op GetId() -> int\n  op SetName(const char* name, KTop)\n"
        "class KLeft : KTop\n  op GetLeft() -> double\n"
        "class KRight : KTop\n  op GetRight() -> KTop\n"
        "class KBottom : KLeft, KRight\n  op GetBottom() -> xstring\n"
        "class KMid : KTop\nclass KLeaf : KMid\n  op GetLeaf() -> bool\n"
        "class KPlain : KCommon\n"
        "class KCAction2 : KCCommon\n  kind client\n  op Act(KTop item) -> bool\n"
        "class KPlugStream : KCStream\n  op GetName() -> xstring\n")

    def files(self):
        with tempfile.TemporaryDirectory() as tmp:
            base, api = Path(tmp) / "b.kdef", Path(tmp) / "a.kdef"
            cut = self.TABLE.index("library quarnel")
            base.write_text(self.TABLE[:cut], encoding="utf-8")
            api.write_text(self.TABLE[cut:], encoding="utf-8")
            tables = read_tables([(base, "base", "b.kdef"), (api, "quarnel", "a.kdef")])
        return UnbuiltEmitter(tables).files()

    @staticmethod
    def header(files, name):
        return files[f"api/unbuilt/quarnel_unbuilt/{name}_unbuilt.h"]

    def test_each_operation_is_defined_once_in_the_class_that_declares_it(self):
        files = self.files()
        definitions = [line.strip() for text in files.values() for line in text.splitlines()
                       if "override" in line]
        self.assertEqual(sum("GetId()" in d for d in definitions), 1)
        self.assertIn('int32_t GetId() override { kgen_unbuilt("KTop::GetId"); }',
                      self.header(files, "KTop"))
        self.assertIn("void SetName(const char*, xrchandle<KTop>) override "
                      '{ kgen_unbuilt("KTop::SetName"); }', self.header(files, "KTop"))
        bottom = self.header(files, "KBottom")
        self.assertIn("class KBottom_unbuilt : public virtual KBottom, public virtual "
                      "KLeft_unbuilt, public virtual KRight_unbuilt {", bottom)
        self.assertEqual([d for d in definitions if "KBottom::" in d],
                         ['xstring GetBottom() override { kgen_unbuilt("KBottom::GetBottom"); }'])
        # A body that takes or gives a handle by value has the handle's class complete.
        self.assertIn("#include <quarnel/KTop.h>", self.header(files, "KRight"))

    def test_which_classes_get_one(self):
        files = self.files()
        made = sorted(Path(rel).name for rel in files
                      if rel.endswith("_unbuilt.h") and "kgen_unbuilt" not in rel)
        # The link class of KMid lets KLeaf's bases mirror the interface's; client classes of
        # the library get one; KPlain (nothing above it declares anything of the library) and
        # the base library's classes get none.
        self.assertEqual(made, ["KBottom_unbuilt.h", "KCAction2_unbuilt.h", "KLeaf_unbuilt.h",
                                "KLeft_unbuilt.h", "KMid_unbuilt.h", "KPlugStream_unbuilt.h",
                                "KRight_unbuilt.h", "KTop_unbuilt.h"])
        self.assertIn("class KMid_unbuilt : public virtual KMid, public virtual KTop_unbuilt {};",
                      self.header(files, "KMid"))
        self.assertIn("public virtual KMid_unbuilt", self.header(files, "KLeaf"))
        self.assertNotIn("KCStream_unbuilt", self.header(files, "KPlugStream"))

    def test_the_check_pairs_each_with_its_root_implementation(self):
        check = self.files()["tests/unbuilt/kgen_unbuilt_check.cpp"]
        self.assertIn("struct Check_KBottom final : public KCommon_i, public KBottom_unbuilt {};",
                      check)
        self.assertIn("struct Check_KCAction2 final : public KCCommon_i, public "
                      "KCAction2_unbuilt {};", check)
        # The stream's own operations are not the generator's to give.
        self.assertNotIn("Check_KPlugStream", check)


class JournalProxies(unittest.TestCase):
    # Client interfaces of the library under each client root of the base library; KCSub
    # inherits KCSink's operation; KTop is an interface class and KCUser a client class without
    # operations: neither gets a proxy (yet).
    TABLE = (
        "library base\nnamespace KItem\n" + ROOT
        + "class KCCommon : xobject\n  kind root\n  impl _CastToImpl() -> void* = nullptr\n"
        "class KCAction : KCCommon\n  kind root\n"
        "class KCStream : KCCommon\n  kind client\n  op GetPos() -> int\n"
        "library quarnel\nnamespace KItem\n"
        "class KTop : KCommon\n  op GetId() -> int\n"
        "class KCFaceAction2 : KCAction\n  kind client\n  op Apply(KTop item) -> bool\n"
        "class KCSink : KCCommon\n  kind client\n  op Draw(KTop, double)\n"
        "class KCSub : KCSink\n  kind client\n  op More() -> KTop\n"
        "class KPlugStream : KCStream\n  op GetName() -> xstring\n"
        "class KCUser : xobject\n  kind client\n")

    def files(self):
        with tempfile.TemporaryDirectory() as tmp:
            base, api = Path(tmp) / "b.kdef", Path(tmp) / "a.kdef"
            cut = self.TABLE.index("library quarnel")
            base.write_text(self.TABLE[:cut], encoding="utf-8")
            api.write_text(self.TABLE[cut:], encoding="utf-8")
            tables = read_tables([(base, "base", "b.kdef"), (api, "quarnel", "a.kdef")])
        return ProxyEmitter(tables).files()

    @staticmethod
    def header(files, name):
        return files[f"journal/include/journal/{name}_j.h"]

    def test_which_classes_get_one_and_on_which_wrapper(self):
        files = self.files()
        made = sorted(Path(rel).name for rel in files if rel.endswith("_j.h"))
        self.assertEqual(made, ["KCFaceAction2_j.h", "KCSink_j.h", "KCSub_j.h", "KPlugStream_j.h"])
        self.assertIn("class KCFaceAction2_j : public virtual KCFaceAction2, public KCAction_j {",
                      self.header(files, "KCFaceAction2"))
        self.assertIn("class KCSink_j : public virtual KCSink, public KCCommon_j {",
                      self.header(files, "KCSink"))
        self.assertIn("class KPlugStream_j : public virtual KPlugStream, public KCStream_j {",
                      self.header(files, "KPlugStream"))
        index = files["journal/include/journal/kkClientProxies.h"]
        for name in made:
            self.assertIn(f"#include <journal/{name}>", index)

    def test_each_operation_is_one_journaled_call_of_the_class_that_declares_it(self):
        files = self.files()
        self.assertIn('return kkJournaledCall<KCFaceAction2>(this, "Apply", &KCFaceAction2::Apply, '
                      'item);', self.header(files, "KCFaceAction2"))
        sub = self.header(files, "KCSub")
        self.assertIn('kkJournaledCall<KCSink>(this, "Draw", &KCSink::Draw, a1, a2);', sub)
        self.assertNotIn("return kkJournaledCall<KCSink>", sub, "no result, no return")
        self.assertIn('return kkJournaledCall<KCSub>(this, "More", &KCSub::More);', sub)
        self.assertIn("struct kkClientProxyOf<KCSub> {\n    using type = KCSub_j;", sub)
        # The stream's own operations are its wrapper's.
        stream = self.header(files, "KPlugStream")
        self.assertNotIn("GetPos", stream)
        self.assertIn('"GetName"', stream)


class Umbrella(unittest.TestCase):
    def test_the_umbrella_ends_with_the_root_functions(self):
        tables = read_text_table(HEAD + ROOT)
        text = Emitter(tables).umbrella([("quarnel", ["KItem"])])
        includes = [line for line in text.splitlines() if line.startswith("#include")]
        self.assertIn("#include <quarnel/KItem_ns.h>", includes)
        self.assertEqual(includes[-1], "#include <quarnel/entry.h>")
        self.assertEqual(includes.count("#include <quarnel/entry.h>"), 1)


if __name__ == "__main__":
    unittest.main()
