// The read and write steps of a part's geometry records on records built in memory: pointer
// fields to ids and back around a write and after a read, keys of records read, the fix-ups of
// quilts, faceted quilts and topology references read from old files, faceted quilts' own
// indexes, shared primitives written once in full, the spline form written and the fillet range.
#include <store/dbkey.h>
#include <store/dbkey_translate.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/geom_schema.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_schema.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/ugc_file.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <sectools/sec_entity.h>
#include <tessellation/facet_records.h>

#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include "record_words.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using qb_test::stderr_of;

// Keys 0 to 63 in a part that is current for the test; the switch is on.
struct GeomSteps : ::testing::Test {
    static void SetUpTestSuite() { setup_model_schema(); }
    sld_part part{};
    cur_part_guard* guard = nullptr;
    void SetUp() override {
        part.id = 4;
        part.type = MODEL_TYPE_PART;
        part.rel_part_eps = 1e-6;
        part.outline[1][0] = 10.0;
        ASSERT_EQ(dbkey_init(&part, 64, 'X'), K_OK);
        guard = new cur_part_guard(&part);
        set_dbkey_translation(1);
    }
    void TearDown() override {
        geom_dd_read_refs_release();
        delete guard;
        dbkey_release(&part);
        set_dbkey_translation(1);
    }
    void keep(void* record, int32_t key) { ASSERT_EQ(dbkey_put(&part, record, key), K_OK); }
};

struct input_file {
    ugc_file* file;
    explicit input_file(int32_t version)
        : file(ugc_file_create(UGC_FILE_INPUT, version, -1, UGC_NO_VALUE)) {}
    ~input_file() { ugc_file_dispose(&file); }
};

using store_test::make_edge;
using store_test::make_srf;
using store_test::put_id;
using store_test::stored_id;

ugc_dd_entry* rec(const char* name) {
    return geom_dd_find_record(name);
}

} // namespace

TEST_F(GeomSteps, EveryRecordKindCarriesItsSteps) {
    struct row {
        const char* array;
        ugc_record_fn before, after_w, after_r;
    } rows[] = {
        {"srf_array", &srf_before_write, &srf_after_write, &srf_after_read},
        {"crv_array", &crv_before_write, &crv_after_write, &crv_after_read},
        {"qlt_array", &qlt_before_write, &qlt_after_write, &qlt_after_read},
        {"lo_array", &lo_before_write, &lo_after_write, &lo_after_read},
        {"faceted_qlt_array", &fct_before_write, &fct_after_write, &fct_after_read},
        {"new_faceted_qlt_array", &newfct_before_write, &newfct_after_write, &newfct_after_read},
    };
    for (int32_t instance = 0; instance < GEOM_DD_INSTANCES; ++instance) {
        const ugc_dd_entry* container = geom_dd_container(instance);
        for (const row& r : rows) {
            const ugc_dd_entry* field =
                ugc_find_dd_entry(const_cast<ugc_dd_entry*>(container), r.array);
            ASSERT_NE(field, nullptr) << r.array;
            EXPECT_EQ(field->before_write, r.before) << instance << r.array;
            EXPECT_EQ(field->after_write, r.after_w) << instance << r.array;
            EXPECT_EQ(field->after_read, r.after_r) << instance << r.array;
        }
    }
    EXPECT_EQ(rec("cntr_ptr")->before_write, &cntr_before_write);
    EXPECT_EQ(rec("cntr_ptr")->after_write, &cntr_after_write);
    EXPECT_EQ(rec("cntr_ptr")->after_read, nullptr); // ids read wait for the part
    EXPECT_EQ(rec("topol_ref_data")->after_read, &topol_ref_after_read);
    EXPECT_EQ(rec("loc_geom")->after_read, &loc_geom_after_read);
    // Shareable primitives write through the share steps; block types have none.
    for (const char* shared : {"(coons)", "(splsrf)", "(fillet_srf)", "(ruled_srf)", "(srf_rev)",
                               "(tab_cyl)", "(b_splsrf)", "(cyl_splsrf)", "(splsrf2der)"}) {
        EXPECT_EQ(rec(shared)->before_write, &srf_prim_before_write) << shared;
        EXPECT_EQ(rec(shared)->after_write, &srf_prim_after_write) << shared;
    }
    for (const char* block :
         {"(plane)", "(cylinder)", "(cone)", "(torus)", "(frgn_srf)", "(offset_cone)"})
        EXPECT_EQ(rec(block)->before_write, nullptr) << block;
    EXPECT_EQ(rec("(splsrf)")->after_read, &splsrf_after_read);
    EXPECT_EQ(rec("(splsrf2der)")->after_read, &splsrf2der_after_read);
    EXPECT_EQ(rec("(fillet_srf)")->after_read, &fillet_srf_after_read);
}

TEST_F(GeomSteps, SurfaceAndEdgeReferencesAroundAWrite) {
    geom_record a = make_srf(5), b = make_srf(6), r = make_srf(7);
    edge_record e = make_edge(20), f = make_edge(21);
    keep(&a, 5);
    keep(&b, 6);
    keep(&r, 7);
    keep(&e, 20);
    keep(&f, 21);
    a.model_ptr = &part;
    e.model_ptr = &part;
    a.next_geom_ptr = &b;
    e.crv_hdr_geom_ptr[0] = &a;
    e.crv_hdr_geom_ptr[1] = &b;
    e.next_crv_hdr_ptr[0] = &f;
    e.next_crv_hdr_ptr[1] = &e;
    e.ref_geom[1] = &r;

    EXPECT_EQ(srf_before_write(&a, nullptr, nullptr), 0);
    EXPECT_EQ(stored_id(a.next_geom_ptr), 6);
    EXPECT_EQ(crv_before_write(&e, nullptr, nullptr), 0);
    EXPECT_EQ(stored_id(e.crv_hdr_geom_ptr[0]), 5);
    EXPECT_EQ(stored_id(e.crv_hdr_geom_ptr[1]), 6);
    EXPECT_EQ(stored_id(e.next_crv_hdr_ptr[0]), 21);
    EXPECT_EQ(stored_id(e.next_crv_hdr_ptr[1]), 20);
    EXPECT_EQ(stored_id(e.ref_geom[0]), 0);
    EXPECT_EQ(stored_id(e.ref_geom[1]), 7);

    srf_after_write(&a, nullptr, nullptr);
    crv_after_write(&e, nullptr, nullptr);
    EXPECT_EQ(a.next_geom_ptr, &b);
    EXPECT_EQ(e.crv_hdr_geom_ptr[0], &a);
    EXPECT_EQ(e.crv_hdr_geom_ptr[1], &b);
    EXPECT_EQ(e.next_crv_hdr_ptr[0], &f);
    EXPECT_EQ(e.next_crv_hdr_ptr[1], &e);
    EXPECT_EQ(e.ref_geom[0], nullptr);
    EXPECT_EQ(e.ref_geom[1], &r);
}

TEST_F(GeomSteps, SwitchOffWritesThePointersAsTheyAre) {
    geom_record a = make_srf(5), b = make_srf(6);
    keep(&b, 6);
    a.next_geom_ptr = &b;
    set_dbkey_translation(0);
    srf_before_write(&a, nullptr, nullptr);
    EXPECT_EQ(a.next_geom_ptr, &b);
    srf_after_write(&a, nullptr, nullptr);
    EXPECT_EQ(a.next_geom_ptr, &b);
}

TEST_F(GeomSteps, SurfaceAndEdgeReadAreKeyedOwnedAndLinked) {
    geom_record b = make_srf(6);
    keep(&b, 6);
    // As the engine leaves them: ids in the pointer words, no owner, not keyed.
    geom_record a = make_srf(5);
    put_id(a.next_geom_ptr, 6);
    EXPECT_EQ(srf_after_read(&a, nullptr, nullptr), 0);
    EXPECT_EQ(a.next_geom_ptr, &b);
    EXPECT_EQ(a.model_ptr, &part);
    EXPECT_EQ(dbkey_get(&part, 5), &a);

    edge_record e = make_edge(20);
    put_id(e.crv_hdr_geom_ptr[0], 5);
    put_id(e.crv_hdr_geom_ptr[1], 6);
    put_id(e.next_crv_hdr_ptr[0], 20);
    put_id(e.ref_geom[1], 6);
    EXPECT_EQ(crv_after_read(&e, nullptr, nullptr), 0);
    EXPECT_EQ(e.crv_hdr_geom_ptr[0], &a);
    EXPECT_EQ(e.crv_hdr_geom_ptr[1], &b);
    EXPECT_EQ(e.next_crv_hdr_ptr[0], &e); // keyed before its own references resolved
    EXPECT_EQ(e.next_crv_hdr_ptr[1], nullptr);
    EXPECT_EQ(e.ref_geom[0], nullptr);
    EXPECT_EQ(e.ref_geom[1], &b);
    EXPECT_EQ(geom_dd_read_refs_waiting(), 0);
    EXPECT_EQ(e.model_ptr, &part);
    EXPECT_EQ(dbkey_get(&part, 20), &e);

    // A surface private to its holder (negative id) is not keyed.
    geom_record own = make_srf(-3);
    srf_after_read(&own, nullptr, nullptr);
    EXPECT_EQ(own.model_ptr, &part);
    EXPECT_EQ(srf_after_read(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(crv_after_read(nullptr, nullptr, nullptr), 0);
}

// A key holds its record's index in 25 bits, and a file read from bytes may file ids below
// 2^20, or 64 per byte of the file beyond that. A surface, edge or logical object whose id is past
// what its file can stand for fails its read and leaves the key table as it was, instead of
// growing it by hundreds of megabytes.
TEST_F(GeomSteps, RecordIdPastWhatTheFileCanHoldFailsItsReadWithoutGrowingTheTable) {
    const std::string path = ::testing::TempDir() + "/geom_key_limit.prt";
    std::u16string wide(path.begin(), path.end());
    ugc_file* out = ugc_open_output(wide.c_str(), UGC_KIND_PART, 1400);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(ugc_close_output(out), UGC_OK);
    ugc_file* in = ugc_open_input_char(path.c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    ASSERT_LT(ugc_file_input_size(in), (int64_t{1} << 20) / 64);
    const int32_t before = dbkey_count(&part);
    for (const int32_t id : {int32_t{1} << 20, int32_t{1} << 25, 0x3fffffff}) {
        geom_record g = make_srf(id);
        EXPECT_EQ(srf_after_read(&g, nullptr, in), K_NO_TABLE) << id;
        edge_record e = make_edge(id);
        EXPECT_EQ(crv_after_read(&e, nullptr, in), K_NO_TABLE) << id;
        EXPECT_EQ(dbkey_count(&part), before) << id;
    }
    // Just under the floor the table grows to hold the record.
    geom_record g = make_srf((1 << 20) - 1);
    EXPECT_EQ(srf_after_read(&g, nullptr, in), 0);
    EXPECT_EQ(dbkey_get(&part, (1 << 20) - 1), &g);
    ugc_close_input(in);
    std::remove(path.c_str());
}

TEST_F(GeomSteps, ReferenceToARecordLaterInTheFileWaitsForTheWholePart) {
    // Surface 5 is read before surface 6, which it names; edge 20 names edge 21 read after it
    // and a surface that never comes.
    geom_record a = make_srf(5), b = make_srf(6);
    edge_record e = make_edge(20), f = make_edge(21);
    put_id(a.next_geom_ptr, 6);
    put_id(e.next_crv_hdr_ptr[1], 21);
    put_id(e.ref_geom[0], 33);
    srf_after_read(&a, nullptr, nullptr);
    crv_after_read(&e, nullptr, nullptr);
    EXPECT_EQ(stored_id(a.next_geom_ptr), 6);
    EXPECT_EQ(stored_id(e.next_crv_hdr_ptr[1]), 21);
    EXPECT_EQ(geom_dd_read_refs_waiting(), 3);
    srf_after_read(&b, nullptr, nullptr);
    crv_after_read(&f, nullptr, nullptr);
    EXPECT_EQ(geom_dd_resolve_read_refs(&part), DBKEY_TRANSLATE_MISSING);
    EXPECT_EQ(a.next_geom_ptr, &b);
    EXPECT_EQ(e.next_crv_hdr_ptr[1], &f);
    EXPECT_EQ(e.ref_geom[0], nullptr);
    EXPECT_EQ(geom_dd_read_refs_waiting(), 0);
    // Nothing waiting: nothing missing.
    EXPECT_EQ(geom_dd_resolve_read_refs(&part), K_OK);
}

TEST_F(GeomSteps, ReadWithTheSwitchOffKeepsTheWordsAndQueuesNothing) {
    geom_record b = make_srf(6);
    keep(&b, 6);
    geom_record a = make_srf(5);
    put_id(a.next_geom_ptr, 6);
    edge_record e = make_edge(20);
    put_id(e.next_crv_hdr_ptr[0], 44); // later in the file
    set_dbkey_translation(0);
    srf_after_read(&a, nullptr, nullptr);
    crv_after_read(&e, nullptr, nullptr);
    EXPECT_EQ(stored_id(a.next_geom_ptr), 6);
    EXPECT_EQ(stored_id(e.next_crv_hdr_ptr[0]), 44);
    EXPECT_EQ(geom_dd_read_refs_waiting(), 0);
    EXPECT_EQ(dbkey_get(&part, 5), &a); // keyed all the same
}

TEST_F(GeomSteps, ContourFirstEdgeOnlyAroundAWrite) {
    edge_record e = make_edge(20);
    keep(&e, 20);
    contour_record c{};
    c.frst_cntr_crv_hdr_ptr = &e;
    cntr_before_write(&c, nullptr, nullptr);
    EXPECT_EQ(stored_id(c.frst_cntr_crv_hdr_ptr), 20);
    cntr_after_write(&c, nullptr, nullptr);
    EXPECT_EQ(c.frst_cntr_crv_hdr_ptr, &e);
}

TEST_F(GeomSteps, QuiltReadTakesItsOldTypeBitAndOldAttributesAreCut) {
    struct row {
        int32_t version, old_type, attr_read, attr_after;
    } rows[] = {
        {1400, 0, 0x7f000001, 0x7f000001},
        {1399, 0, 0x7f000001, 0x00000001},
        {1400, 3, 0x1, 0x9},
        {1000, 5, 0x0f000000, 0x20},
        {1400, 40, 0x1, 0x1}, // a type past the word names no bit
    };
    geom_record first = make_srf(5);
    keep(&first, 5);
    for (const row& r : rows) {
        quilt_record q{};
        q.quilt_id = 30;
        q.data_type = 0;
        q.attr = r.attr_read;
        put_id(q.first_geom_ptr, 5);
        *geom_dd_quilt_type_scratch() = r.old_type;
        input_file in(r.version);
        EXPECT_EQ(qlt_after_read(&q, nullptr, in.file), 0);
        EXPECT_EQ(q.attr, r.attr_after) << r.version << " " << r.old_type;
        EXPECT_EQ(q.data_type, DB_TYPE_QUILT);
        EXPECT_EQ(q.first_geom_ptr, &first);
        EXPECT_EQ(*geom_dd_quilt_type_scratch(), 0);
        EXPECT_EQ(dbkey_get(&part, 30), &q);
        dbkey_put(&part, nullptr, 30);
    }
}

TEST_F(GeomSteps, QuiltAndLogicalObjectListsAroundAWrite) {
    geom_record first = make_srf(5);
    quilt_record q1{}, q2{};
    q1.quilt_id = 30;
    q2.quilt_id = 31;
    logical_object l1{}, l2{};
    l1.lo_id = 40;
    l2.lo_id = 41;
    keep(&first, 5);
    keep(&q2, 31);
    keep(&l2, 41);
    q1.first_geom_ptr = &first;
    q1.next_quilt_ptr = &q2;
    l1.next_lo_ptr = &l2;
    qlt_before_write(&q1, nullptr, nullptr);
    lo_before_write(&l1, nullptr, nullptr);
    EXPECT_EQ(stored_id(q1.first_geom_ptr), 5);
    EXPECT_EQ(stored_id(q1.next_quilt_ptr), 31);
    EXPECT_EQ(stored_id(l1.next_lo_ptr), 41);
    qlt_after_write(&q1, nullptr, nullptr);
    lo_after_write(&l1, nullptr, nullptr);
    EXPECT_EQ(q1.first_geom_ptr, &first);
    EXPECT_EQ(q1.next_quilt_ptr, &q2);
    EXPECT_EQ(l1.next_lo_ptr, &l2);
    // A logical object read links up and is keyed.
    logical_object l3{};
    l3.lo_id = 42;
    put_id(l3.next_lo_ptr, 41);
    lo_after_read(&l3, nullptr, nullptr);
    EXPECT_EQ(l3.next_lo_ptr, &l2);
    EXPECT_EQ(dbkey_get(&part, 42), &l3);
}

namespace {

// A triangle representation: four vertices, two facets sharing an edge, vertex data on the first
// facet only; the second facet has no neighbour on two edges and no vertex data.
struct tri_rep {
    new_faceted_qlt rep{};
    tri_fct_vertex v[4]{};
    tri_fct_vtx_data d[3]{};
    tri_fct_facet f[2]{};
    tri_rep() {
        rep.id = 50;
        rep.attr = 0x10 | 0x8;
        rep.vtx_har = har_alloc(sizeof(void*), 100);
        rep.vtx_data_har = har_alloc(sizeof(void*), 100);
        rep.facet_har = har_alloc(sizeof(void*), 100);
        for (auto& x : v) {
            void* p = &x;
            har_append(rep.vtx_har, 1, &p);
        }
        for (auto& x : d) {
            void* p = &x;
            har_append(rep.vtx_data_har, 1, &p);
        }
        for (auto& x : f) {
            void* p = &x;
            har_append(rep.facet_har, 1, &p);
        }
        f[0].vtx_ptr[0] = &v[0];
        f[0].vtx_ptr[1] = &v[1];
        f[0].vtx_ptr[2] = &v[2];
        f[0].vtx_data_ptr[0] = &d[2];
        f[0].vtx_data_ptr[1] = &d[1];
        f[0].vtx_data_ptr[2] = &d[0];
        f[0].nbr_ptr[2] = &f[1];
        f[1].vtx_ptr[0] = &v[2];
        f[1].vtx_ptr[1] = &v[1];
        f[1].vtx_ptr[2] = &v[3];
        f[1].nbr_ptr[0] = &f[0];
        v[0].facet_ptr = &f[0];
        v[1].facet_ptr = &f[0];
        v[2].facet_ptr = &f[1];
        v[3].facet_ptr = nullptr; // a vertex no facet uses
    }
    ~tri_rep() {
        har_free(&rep.vtx_har);
        har_free(&rep.vtx_data_har);
        har_free(&rep.facet_har);
    }
    void expect_pointers() const {
        EXPECT_EQ(f[0].vtx_ptr[1], &v[1]);
        EXPECT_EQ(f[0].vtx_data_ptr[0], &d[2]);
        EXPECT_EQ(f[0].nbr_ptr[2], &f[1]);
        EXPECT_EQ(f[0].nbr_ptr[0], nullptr);
        EXPECT_EQ(f[1].vtx_ptr[2], &v[3]);
        EXPECT_EQ(f[1].vtx_data_ptr[1], nullptr);
        EXPECT_EQ(f[1].nbr_ptr[0], &f[0]);
        EXPECT_EQ(f[1].nbr_ptr[1], nullptr);
        EXPECT_EQ(v[2].facet_ptr, &f[1]);
        EXPECT_EQ(v[3].facet_ptr, nullptr);
    }
};

} // namespace

TEST_F(GeomSteps, FacetedQuiltStoresPositionsInItsOwnArrays) {
    tri_rep t;
    new_faceted_qlt next{};
    next.id = 51;
    keep(&next, 51);
    t.rep.next_fct_rep = &next;
    t.rep.model_ptr = &part;
    EXPECT_EQ(newfct_before_write(&t.rep, nullptr, nullptr), 0);
    EXPECT_EQ(stored_id(t.rep.next_fct_rep), 51);
    // Positions written down by hand from the fixture.
    const int32_t facet_words[2][9] = {{0, 1, 2, 2, 1, 0, -1, -1, 1},
                                       {2, 1, 3, -1, -1, -1, 0, -1, -1}};
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(stored_id(t.f[i].vtx_ptr[k]), facet_words[i][k]) << i << k;
            EXPECT_EQ(stored_id(t.f[i].vtx_data_ptr[k]), facet_words[i][3 + k]) << i << k;
            EXPECT_EQ(stored_id(t.f[i].nbr_ptr[k]), facet_words[i][6 + k]) << i << k;
        }
    }
    const int32_t vertex_words[4] = {0, 0, 1, -1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stored_id(t.v[i].facet_ptr), vertex_words[i]) << i;
    EXPECT_EQ(newfct_after_write(&t.rep, nullptr, nullptr), 0);
    EXPECT_EQ(t.rep.next_fct_rep, &next);
    t.expect_pointers();
}

TEST_F(GeomSteps, FacetedQuiltReadTurnsPositionsIntoPointers) {
    tri_rep t;
    newfct_before_write(&t.rep, nullptr, nullptr); // as the file holds it
    t.rep.type = 0;
    t.rep.model_ptr = nullptr;
    EXPECT_EQ(newfct_after_read(&t.rep, nullptr, nullptr), 0);
    t.expect_pointers();
    EXPECT_EQ(t.rep.type, DB_TYPE_FACET_REP);
    EXPECT_EQ(t.rep.model_ptr, &part);
    EXPECT_EQ(dbkey_get(&part, 50), &t.rep);
    // Without the tessellation family's outline the record claims none.
    EXPECT_EQ(t.rep.attr & 0x8, 0);
    EXPECT_EQ(t.rep.attr & 0x10, 0x10);
}

TEST_F(GeomSteps, FacetedQuiltPositionPastItsArrayIsReportedAndNull) {
    tri_rep t;
    newfct_before_write(&t.rep, nullptr, nullptr);
    put_id(t.f[1].nbr_ptr[2], 7);   // two facets only
    put_id(t.v[0].facet_ptr, 1000); // far past
    const std::string out =
        stderr_of([&] { EXPECT_EQ(newfct_after_read(&t.rep, nullptr, nullptr), 0); });
    EXPECT_NE(out.find("faceted quilt 50 refers past its arrays"), std::string::npos);
    EXPECT_EQ(t.f[1].nbr_ptr[2], nullptr);
    EXPECT_EQ(t.v[0].facet_ptr, nullptr);
    EXPECT_EQ(t.f[1].nbr_ptr[0], &t.f[0]);
}

TEST_F(GeomSteps, OldFacetedQuiltReadIsKindedAndLinked) {
    faceted_qlt a{}, b{};
    a.id = 60;
    b.id = 61;
    keep(&b, 61);
    a.work_word = 9;
    put_id(a.next_fct_rep, 61);
    EXPECT_EQ(fct_after_read(&a, nullptr, nullptr), 0);
    EXPECT_EQ(a.type, DB_TYPE_FACET_REP);
    EXPECT_EQ(a.work_word, 0);
    EXPECT_EQ(a.next_fct_rep, &b);
    EXPECT_EQ(dbkey_get(&part, 60), &a);
    fct_before_write(&a, nullptr, nullptr);
    EXPECT_EQ(stored_id(a.next_fct_rep), 61);
    fct_after_write(&a, nullptr, nullptr);
    EXPECT_EQ(a.next_fct_rep, &b);
}

TEST_F(GeomSteps, FlipDataOfVersion1321IsDropped) {
    for (int32_t version : {1320, 1321, 1322}) {
        topol_ref_rec ref{};
        ref.srf_flip_dat = static_cast<srf_flip_rec*>(getmem(sizeof(srf_flip_rec)));
        ref.srf_flip_dat->ft_ids_flip_orient = static_cast<int32_t*>(xar_alloc(2, 4, 5));
        input_file in(version);
        EXPECT_EQ(topol_ref_after_read(&ref, nullptr, in.file), 0);
        EXPECT_EQ(ref.srf_flip_dat == nullptr, version == 1321) << version;
        if (ref.srf_flip_dat != nullptr) {
            xar_free(&ref.srf_flip_dat->ft_ids_flip_orient);
            rlsmem(ref.srf_flip_dat);
        }
    }
}

TEST_F(GeomSteps, SharedPrimitiveIsWrittenOnceInFullThenByReference) {
    ugc_dd_entry* ruled = rec("(ruled_srf)");
    input_file out_file(1500);
    ruled_srf_adjust(ruled, out_file.file);
    const int32_t shr_kind = ugc_find_dd_entry(ruled, "shrsrf_data")->kind;
    ASSERT_NE(shr_kind & UGC_K_ABSENT, 0);
    const int32_t height_kind = ugc_find_dd_entry(ruled, "height")->kind;
    ASSERT_EQ(height_kind & UGC_K_ABSENT, 0);

    srf_prim* prim = alloc_surf_prim(RULED_SRF);
    ASSERT_NE(prim, nullptr);
    geom_record a = make_srf(5), b = make_srf(6);
    a.geom_type = b.geom_type = RULED_SRF;
    a.model_ptr = b.model_ptr = &part;
    a.srf_prim_ptr = prim;
    b.srf_prim_ptr = prim;
    shrsrf_ref_inc(RULED_SRF, prim);
    keep(&a, 5);
    keep(&b, 6);

    // The first surface written: in full.
    srf_before_write(&a, nullptr, nullptr);
    srf_prim_before_write(prim, ruled, nullptr);
    EXPECT_EQ(ugc_find_dd_entry(ruled, "height")->kind, height_kind);
    EXPECT_NE(ugc_find_dd_entry(ruled, "shrsrf_data")->kind & UGC_K_ABSENT, 0);
    srf_prim_after_write(prim, ruled, nullptr);
    srf_after_write(&a, nullptr, nullptr);
    EXPECT_EQ(shrsrf_get_other_id(RULED_SRF, prim), 5);

    // The second: only the reference to the first.
    srf_before_write(&b, nullptr, nullptr);
    srf_prim_before_write(prim, ruled, nullptr);
    for (const char* data : {"local_sys", "height", "curve_1", "curve_2"})
        EXPECT_NE(ugc_find_dd_entry(ruled, data)->kind & UGC_K_ABSENT, 0) << data;
    EXPECT_EQ(ugc_find_dd_entry(ruled, "shrsrf_data")->kind & UGC_K_ABSENT, 0);
    srf_prim_after_write(prim, ruled, nullptr);
    srf_after_write(&b, nullptr, nullptr);
    EXPECT_EQ(ugc_find_dd_entry(ruled, "height")->kind, height_kind);
    EXPECT_EQ(ugc_find_dd_entry(ruled, "shrsrf_data")->kind, shr_kind);
    EXPECT_EQ(shrsrf_get_other_id(RULED_SRF, prim), 5);

    // An unshared primitive writes in full, whatever it held before.
    srf_prim* own = alloc_surf_prim(RULED_SRF);
    srf_prim_before_write(own, ruled, nullptr);
    EXPECT_EQ(ugc_find_dd_entry(ruled, "height")->kind, height_kind);
    srf_prim_after_write(own, ruled, nullptr);
    release_surface(RULED_SRF, own);
    release_surface(RULED_SRF, prim);
    release_surface(RULED_SRF, prim);
}

TEST_F(GeomSteps, SplineWritesItsFullDerivativeArrays) {
    ugc_dd_entry* spline = rec("(splsrf)");
    auto absent = [&](const char* name) {
        return (ugc_find_dd_entry(spline, name)->kind & UGC_K_ABSENT) != 0;
    };
    // A read takes whichever form the file holds.
    {
        input_file in(1500);
        splsrf_adjust(spline, in.file);
        EXPECT_FALSE(absent("u_tangts"));
        EXPECT_FALSE(absent("end_u_tangts"));
    }
    splsrf_adjust(spline, nullptr);
    ASSERT_TRUE(absent("u_tangts"));
    ASSERT_FALSE(absent("end_u_tangts"));
    srf_prim* prim = alloc_surf_prim(SPLSRF);
    srf_prim_before_write(prim, spline, nullptr);
    for (const char* full : {"u_tangts", "v_tangts", "uv_deriv", "i_points", "u_params"})
        EXPECT_FALSE(absent(full)) << full;
    for (const char* end : {"end_u_tangts", "end_v_tangts", "end_uv_deriv"})
        EXPECT_TRUE(absent(end)) << end;
    srf_prim_after_write(prim, spline, nullptr);
    EXPECT_TRUE(absent("u_tangts"));
    EXPECT_FALSE(absent("end_u_tangts"));
    release_surface(SPLSRF, prim);
}

TEST_F(GeomSteps, SplineReadInBoundaryFormIsReportedAndItsScratchFreed) {
    splsrf_read_scratch* scratch = geom_dd_spline_scratch();
    scratch->end_u_tangts = static_cast<double(*)[3]>(xar_alloc(4, sizeof(double[3]), 4));
    prim_splsrf prim{};
    prim.shrsrf_data.other_id = -1;
    const std::string out =
        stderr_of([&] { EXPECT_EQ(splsrf_after_read(&prim, nullptr, nullptr), 0); });
    EXPECT_NE(out.find("boundary form"), std::string::npos);
    EXPECT_EQ(scratch->end_u_tangts, nullptr);
    // The full form read needs nothing and says nothing.
    prim.u_tangts = static_cast<double(*)[3]>(xar_alloc(4, sizeof(double[3]), 4));
    const std::string quiet =
        stderr_of([&] { EXPECT_EQ(splsrf_after_read(&prim, nullptr, nullptr), 0); });
    EXPECT_EQ(quiet, "");
    xar_free(&prim.u_tangts);
}

TEST_F(GeomSteps, FilletWithTheDefaultRangeTakesItsCentreSplines) {
    sec_spline centre{};
    centre.type = 12;
    centre.params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    const double params[] = {0.5, 1.0, 2.25};
    xar_append(&centre.params, 3, params);
    prim_fillet_srf prim{};
    prim.ctr_spline = reinterpret_cast<sec_entity*>(&centre);
    prim.par_v_0 = 0.0;
    prim.par_v_1 = -1.0;
    prim.shrsrf_data.other_id = -1;
    EXPECT_EQ(fillet_srf_after_read(&prim, nullptr, nullptr), 0);
    EXPECT_DOUBLE_EQ(prim.par_v_0, 0.5);
    EXPECT_DOUBLE_EQ(prim.par_v_1, 2.25);
    // A set range stays; so does that of a fillet read as a reference.
    prim.par_v_0 = 0.7;
    prim.par_v_1 = 0.9;
    fillet_srf_after_read(&prim, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(prim.par_v_0, 0.7);
    prim.par_v_0 = 0.0;
    prim.par_v_1 = -1.0;
    prim.shrsrf_data.other_id = 8;
    fillet_srf_after_read(&prim, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(prim.par_v_1, -1.0);
    xar_free(&centre.params);
}
