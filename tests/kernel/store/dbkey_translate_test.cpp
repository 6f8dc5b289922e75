// Pointer and id translation over hand-made key tables: single fields, a feature's topology
// increment and the geometry an id table names, in both directions, with the switch off, and
// with ids that name nothing.
#include <store/dbkey.h>
#include <store/dbkey_translate.h>
#include <store/fid_tab.h>
#include <store/geom_records.h>
#include <store/idhist.h>
#include <store/part.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/xar.h>
#include <regen/part_backup.h>
#include <tessellation/facet_records.h>

#include <gtest/gtest.h>

#include "record_words.h"

#include <cstring>

namespace {

// A part whose key table holds room for keys 0 to 63; the switch is on and is put back on.
struct Translate : ::testing::Test {
    sld_part part{};
    void SetUp() override {
        part.id = 3;
        part.type = MODEL_TYPE_PART;
        ASSERT_EQ(dbkey_init(&part, 64, 'X'), K_OK);
        set_dbkey_translation(1);
    }
    void TearDown() override {
        set_dbkey_translation(1);
        dbkey_release(&part);
    }
    template <typename T>
    T* keep(T* record, int32_t key) {
        EXPECT_EQ(dbkey_put(&part, record, key), K_OK);
        return record;
    }
};

using store_test::make_edge;
using store_test::make_srf;
using store_test::put_id;
using store_test::stored_id;

} // namespace

TEST_F(Translate, SwitchAnswersItsPreviousSetting) {
    EXPECT_EQ(set_dbkey_translation(0), 1);
    EXPECT_EQ(set_dbkey_translation(0), 0);
    EXPECT_EQ(set_dbkey_translation(1), 0);
    EXPECT_EQ(set_dbkey_translation(1), 1);
}

TEST_F(Translate, EveryPointerBecomesItsRecordsIdAndComesBack) {
    geom_record srf = make_srf(17);
    edge_record edge = make_edge(40);
    quilt_record quilt{};
    quilt.quilt_id = 63;
    quilt.data_type = DB_TYPE_QUILT;
    keep(&srf, 17);
    keep(&edge, 40);
    keep(&quilt, 63);

    struct holder {
        geom_record* srf;
        edge_record* edge;
        quilt_record* quilt;
    } h{&srf, &edge, &quilt};

    EXPECT_EQ(dbkey_ptr_to_id(&h.srf, DB_TYPE_GEOM), &h.srf);
    dbkey_ptr_to_id(&h.edge, DB_TYPE_EDGE);
    dbkey_ptr_to_id(&h.quilt, DB_TYPE_QUILT);
    // The whole word is the id, so both a four-byte and a full-width reader see it.
    EXPECT_EQ(reinterpret_cast<intptr_t>(h.srf), 17);
    EXPECT_EQ(stored_id(h.edge), 40);
    EXPECT_EQ(reinterpret_cast<intptr_t>(h.quilt), 63);

    EXPECT_EQ(dbkey_id_to_ptr(&part, &h.srf), &srf);
    EXPECT_EQ(dbkey_id_to_ptr(&part, &h.edge), &edge);
    EXPECT_EQ(dbkey_id_to_ptr(&part, &h.quilt), &quilt);
    EXPECT_EQ(h.srf, &srf);
    EXPECT_EQ(h.edge, &edge);
    EXPECT_EQ(h.quilt, &quilt);
}

TEST_F(Translate, IdIsTakenFromTheFirstFourBytesOfTheWord) {
    geom_record srf = make_srf(9);
    keep(&srf, 9);
    geom_record* field = nullptr;
    // A reader that filled only the stored four bytes of a word that held something else.
    std::memset(&field, 0xab, sizeof field);
    const int32_t id = 9;
    std::memcpy(&field, &id, sizeof id);
    EXPECT_EQ(dbkey_id_to_ptr(&part, &field), &srf);
    EXPECT_EQ(field, &srf);
}

TEST_F(Translate, SwitchOffLeavesFieldsAsTheyAre) {
    geom_record srf = make_srf(5);
    keep(&srf, 5);
    geom_record* pointer = &srf;
    geom_record* id_field = nullptr;
    put_id(id_field, 5);

    set_dbkey_translation(0);
    EXPECT_EQ(dbkey_ptr_to_id(&pointer, DB_TYPE_GEOM), &pointer);
    EXPECT_EQ(pointer, &srf);
    EXPECT_EQ(dbkey_id_to_ptr(&part, &id_field), nullptr);
    EXPECT_EQ(stored_id(id_field), 5);
    EXPECT_EQ(reinterpret_cast<intptr_t>(id_field), 5);
}

TEST_F(Translate, IdZeroStaysZeroEvenWithARecordUnderKeyZero) {
    geom_record srf = make_srf(0);
    keep(&srf, 0);
    geom_record* field = nullptr;
    EXPECT_EQ(dbkey_id_to_ptr(&part, &field), nullptr);
    EXPECT_EQ(field, nullptr);
    // A null pointer stays null the other way too.
    EXPECT_EQ(dbkey_ptr_to_id(&field, DB_TYPE_GEOM), &field);
    EXPECT_EQ(field, nullptr);
}

TEST_F(Translate, IdThatNamesNothingBecomesNull) {
    // An empty slot, a key past the table, a negative id, a part without table, no part.
    const int32_t ids[] = {12, 64, 5000, -1, -77};
    for (int32_t id : ids) {
        geom_record* field = nullptr;
        put_id(field, id);
        EXPECT_EQ(dbkey_id_to_ptr(&part, &field), nullptr) << id;
        EXPECT_EQ(field, nullptr) << id;
    }
    sld_part bare{};
    geom_record* field = nullptr;
    put_id(field, 3);
    EXPECT_EQ(dbkey_id_to_ptr(&bare, &field), nullptr);
    EXPECT_EQ(field, nullptr);
    put_id(field, 3);
    EXPECT_EQ(dbkey_id_to_ptr(nullptr, &field), nullptr);
    EXPECT_EQ(field, nullptr);
}

TEST_F(Translate, NullFieldAddressIsRefused) {
    EXPECT_EQ(dbkey_ptr_to_id(nullptr, 0), nullptr);
    EXPECT_EQ(dbkey_id_to_ptr(&part, nullptr), nullptr);
}

// ---- The topology increment -------------------------------------------------------------------

namespace {

// An increment with one element in each member that holds references, over four surfaces, four
// edges, two quilts, two logical objects and two faceted representations.
struct incr_fixture {
    geom_record srf[4] = {make_srf(1), make_srf(2), make_srf(3), make_srf(4)};
    edge_record edge[4] = {make_edge(11), make_edge(12), make_edge(13), make_edge(14)};
    quilt_record quilt[2]{};
    logical_object lo[2]{};
    new_faceted_qlt fac[2]{};
    topo_increment incr{};

    explicit incr_fixture(Translate& t) {
        for (auto& s : srf)
            t.keep(&s, s.geom_id);
        for (auto& e : edge)
            t.keep(&e, e.crv_id);
        for (int i = 0; i < 2; ++i) {
            quilt[i].quilt_id = 21 + i;
            quilt[i].data_type = DB_TYPE_QUILT;
            t.keep(&quilt[i], 21 + i);
            lo[i].lo_id = 31 + i;
            lo[i].db_type = DB_TYPE_LOGICAL_OBJECT;
            t.keep(&lo[i], 31 + i);
            fac[i].id = 41 + i;
            fac[i].type = DB_TYPE_FACET_REP;
            t.keep(&fac[i], 41 + i);
        }
        incr_orient o{&srf[0], 1, 1, -1};
        incr.orient = static_cast<incr_orient*>(xar_alloc(0, sizeof(incr_orient), 2));
        xar_append(&incr.orient, 1, &o);
        incr_next_srf ns{&srf[1], &srf[2]};
        incr.next_srf = static_cast<incr_next_srf*>(xar_alloc(0, sizeof ns, 2));
        xar_append(&incr.next_srf, 1, &ns);
        incr_srf_prim sp{};
        sp.p_srf = &srf[3];
        incr.srf_prim = static_cast<incr_srf_prim*>(xar_alloc(0, sizeof sp, 2));
        xar_append(&incr.srf_prim, 1, &sp);
        incr_bnd_type bt{&srf[0], 1, 0, 0};
        incr.bnd_type = har_alloc(sizeof bt, 2);
        har_append(incr.bnd_type, 1, &bt);
        incr_contours c{};
        c.p_srf = &srf[2];
        c.start_crv_arr = static_cast<edge_record**>(xar_alloc(0, sizeof(edge_record*), 12));
        edge_record* firsts[2] = {&edge[0], &edge[3]};
        xar_append(&c.start_crv_arr, 2, firsts);
        incr.contours = static_cast<incr_contours*>(xar_alloc(0, sizeof c, 2));
        xar_append(&incr.contours, 1, &c);
        incr_next_crv nc{};
        nc.p_crv = &edge[0];
        nc.next_crv[0] = &edge[1];
        nc.next_crv[1] = &edge[2];
        nc.next_crv2[0] = &edge[3];
        nc.next_crv2[1] = nullptr;
        incr.next_crv = har_alloc(sizeof nc, 2);
        har_append(incr.next_crv, 1, &nc);
        incr_crv_geom cg{};
        cg.p_crv = &edge[1];
        cg.geom[0] = &srf[0];
        cg.geom[1] = &srf[1];
        cg.geom2[0] = &srf[2];
        cg.geom2[1] = &srf[3];
        incr.crv_geom = har_alloc(sizeof cg, 2);
        har_append(incr.crv_geom, 1, &cg);
        incr_crv_geom rg{};
        rg.p_crv = &edge[2];
        rg.geom[1] = &srf[3];
        rg.geom2[0] = &srf[0];
        incr.ref_geom = static_cast<incr_crv_geom*>(xar_alloc(0, sizeof rg, 2));
        xar_append(&incr.ref_geom, 1, &rg);
        incr_crv_pnts cp{};
        cp.p_crv = &edge[3];
        incr.crv_pnts = har_alloc(sizeof cp, 2);
        har_append(incr.crv_pnts, 1, &cp);
        incr_crv_dirs cd{};
        cd.p_crv = &edge[0];
        incr.crv_dirs = static_cast<incr_crv_dirs*>(xar_alloc(0, sizeof cd, 2));
        xar_append(&incr.crv_dirs, 1, &cd);
        incr_crv_type ct{};
        ct.p_crv = &edge[1];
        incr.crv_type = static_cast<incr_crv_type*>(xar_alloc(0, sizeof ct, 2));
        xar_append(&incr.crv_type, 1, &ct);
        incr_qlt_geom qg{&quilt[0], &srf[1], 21, 2};
        incr.qlt_geom = static_cast<incr_qlt_geom*>(xar_alloc(0, sizeof qg, 2));
        xar_append(&incr.qlt_geom, 1, &qg);
        incr_qlt_used qu{};
        qu.p_quilt = &quilt[1];
        incr.qlt_used = static_cast<incr_qlt_used*>(xar_alloc(0, sizeof qu, 2));
        xar_append(&incr.qlt_used, 1, &qu);
        incr_qlt_next qn{&quilt[0], &quilt[1]};
        incr.qlt_next = static_cast<incr_qlt_next*>(xar_alloc(0, sizeof qn, 2));
        xar_append(&incr.qlt_next, 1, &qn);
        incr_qlt_attr qa{};
        qa.p_quilt = &quilt[0];
        incr.qlt_attr = static_cast<incr_qlt_attr*>(xar_alloc(0, sizeof qa, 2));
        xar_append(&incr.qlt_attr, 1, &qa);
        incr_lo_restore lr{};
        lr.p_lo = &lo[0];
        lr.next_lo = &lo[1];
        incr.lo_restore = static_cast<incr_lo_restore*>(xar_alloc(0, sizeof lr, 2));
        xar_append(&incr.lo_restore, 1, &lr);
        incr_fac_rep_restore fr{};
        fr.p_fac_rep = &fac[0];
        fr.next_fac_rep = &fac[1];
        fr.next_fac_rep2 = nullptr;
        incr.fac_rep_restore = static_cast<incr_fac_rep_restore*>(xar_alloc(0, sizeof fr, 2));
        xar_append(&incr.fac_rep_restore, 1, &fr);
        incr.first_geom = &srf[0];
        incr.first_quilt = &quilt[1];
        incr.first_lo = &lo[0];
    }
    ~incr_fixture() {
        xar_free(&incr.orient);
        xar_free(&incr.next_srf);
        xar_free(&incr.srf_prim);
        har_free(&incr.bnd_type);
        xar_free(&incr.contours[0].start_crv_arr);
        xar_free(&incr.contours);
        har_free(&incr.next_crv);
        har_free(&incr.crv_geom);
        xar_free(&incr.ref_geom);
        har_free(&incr.crv_pnts);
        xar_free(&incr.crv_dirs);
        xar_free(&incr.crv_type);
        xar_free(&incr.qlt_geom);
        xar_free(&incr.qlt_used);
        xar_free(&incr.qlt_next);
        xar_free(&incr.qlt_attr);
        xar_free(&incr.lo_restore);
        xar_free(&incr.fac_rep_restore);
    }

    // The id (as stored) of every reference field, in one fixed order.
    std::vector<int32_t> ids() {
        auto* bt = static_cast<incr_bnd_type*>(har_access(incr.bnd_type, 0));
        auto* nc = static_cast<incr_next_crv*>(har_access(incr.next_crv, 0));
        auto* cg = static_cast<incr_crv_geom*>(har_access(incr.crv_geom, 0));
        auto* cp = static_cast<incr_crv_pnts*>(har_access(incr.crv_pnts, 0));
        const incr_crv_geom& rg = incr.ref_geom[0];
        return {stored_id(incr.orient[0].p_srf),
                stored_id(incr.next_srf[0].p_srf),
                stored_id(incr.next_srf[0].next_geom_ptr),
                stored_id(incr.srf_prim[0].p_srf),
                stored_id(bt->p_srf),
                stored_id(incr.contours[0].p_srf),
                stored_id(incr.contours[0].start_crv_arr[0]),
                stored_id(incr.contours[0].start_crv_arr[1]),
                stored_id(nc->p_crv),
                stored_id(nc->next_crv[0]),
                stored_id(nc->next_crv[1]),
                stored_id(nc->next_crv2[0]),
                stored_id(nc->next_crv2[1]),
                stored_id(cg->p_crv),
                stored_id(cg->geom[0]),
                stored_id(cg->geom[1]),
                stored_id(cg->geom2[0]),
                stored_id(cg->geom2[1]),
                stored_id(rg.p_crv),
                stored_id(rg.geom[0]),
                stored_id(rg.geom[1]),
                stored_id(rg.geom2[0]),
                stored_id(rg.geom2[1]),
                stored_id(cp->p_crv),
                stored_id(incr.crv_dirs[0].p_crv),
                stored_id(incr.crv_type[0].p_crv),
                stored_id(incr.qlt_geom[0].p_quilt),
                stored_id(incr.qlt_geom[0].first_geom),
                stored_id(incr.qlt_used[0].p_quilt),
                stored_id(incr.qlt_next[0].p_quilt),
                stored_id(incr.qlt_next[0].next_quilt),
                stored_id(incr.qlt_attr[0].p_quilt),
                stored_id(incr.lo_restore[0].p_lo),
                stored_id(incr.lo_restore[0].next_lo),
                stored_id(incr.fac_rep_restore[0].p_fac_rep),
                stored_id(incr.fac_rep_restore[0].next_fac_rep),
                stored_id(incr.fac_rep_restore[0].next_fac_rep2),
                stored_id(incr.first_geom),
                stored_id(incr.first_quilt),
                stored_id(incr.first_lo)};
    }
};

// The ids of the fixture's references, written down by hand in the order of incr_fixture::ids.
const std::vector<int32_t> k_incr_ids = {1,  2,  3,  4,  1,  3,  11, 14, 11, 12, 13, 14, 0,  12,
                                         1,  2,  3,  4,  13, 0,  4,  1,  0,  14, 11, 12, 21, 2,
                                         22, 21, 22, 21, 31, 32, 41, 42, 0,  1,  22, 31};

} // namespace

TEST_F(Translate, IncrementReferencesBecomeIdsAndComeBack) {
    incr_fixture f(*this);
    EXPECT_EQ(incr_translate(&part, &f.incr, DBKEY_TO_IDS), 0);
    EXPECT_EQ(f.ids(), k_incr_ids);
    EXPECT_EQ(incr_translate(&part, &f.incr, DBKEY_TO_PTRS), 0);
    EXPECT_EQ(f.incr.orient[0].p_srf, &f.srf[0]);
    EXPECT_EQ(f.incr.next_srf[0].next_geom_ptr, &f.srf[2]);
    EXPECT_EQ(f.incr.contours[0].start_crv_arr[1], &f.edge[3]);
    auto* nc = static_cast<incr_next_crv*>(har_access(f.incr.next_crv, 0));
    EXPECT_EQ(nc->next_crv[1], &f.edge[2]);
    EXPECT_EQ(nc->next_crv2[0], &f.edge[3]);
    EXPECT_EQ(nc->next_crv2[1], nullptr);
    auto* cg = static_cast<incr_crv_geom*>(har_access(f.incr.crv_geom, 0));
    EXPECT_EQ(cg->geom2[1], &f.srf[3]);
    EXPECT_EQ(f.incr.ref_geom[0].geom[1], &f.srf[3]);
    EXPECT_EQ(f.incr.qlt_geom[0].first_geom, &f.srf[1]);
    EXPECT_EQ(f.incr.qlt_next[0].next_quilt, &f.quilt[1]);
    EXPECT_EQ(f.incr.lo_restore[0].next_lo, &f.lo[1]);
    EXPECT_EQ(f.incr.fac_rep_restore[0].next_fac_rep, &f.fac[1]);
    EXPECT_EQ(f.incr.first_quilt, &f.quilt[1]);
    EXPECT_EQ(f.incr.first_lo, &f.lo[0]);
    // Going to ids again gives the same ids: nothing was lost on the way.
    incr_translate(&part, &f.incr, DBKEY_TO_IDS);
    EXPECT_EQ(f.ids(), k_incr_ids);
}

TEST_F(Translate, IncrementWithTheSwitchOffIsUntouched) {
    incr_fixture f(*this);
    set_dbkey_translation(0);
    EXPECT_EQ(incr_translate(&part, &f.incr, DBKEY_TO_IDS), 0);
    EXPECT_EQ(f.incr.first_geom, &f.srf[0]);
    EXPECT_EQ(f.incr.contours[0].start_crv_arr[0], &f.edge[0]);
    set_dbkey_translation(1);
    incr_translate(&part, &f.incr, DBKEY_TO_IDS);
    set_dbkey_translation(0);
    EXPECT_EQ(incr_translate(&part, &f.incr, DBKEY_TO_PTRS), 0);
    EXPECT_EQ(f.ids(), k_incr_ids);
}

TEST_F(Translate, IncrementIdThatNamesNothingAnswersMissing) {
    incr_fixture f(*this);
    incr_translate(&part, &f.incr, DBKEY_TO_IDS);
    // The last edge goes away before the read resolves.
    dbkey_put(&part, nullptr, 14);
    EXPECT_EQ(incr_translate(&part, &f.incr, DBKEY_TO_PTRS), DBKEY_TRANSLATE_MISSING);
    EXPECT_EQ(f.incr.contours[0].start_crv_arr[1], nullptr);
    EXPECT_EQ(f.incr.contours[0].start_crv_arr[0], &f.edge[0]);
    EXPECT_EQ(f.incr.first_geom, &f.srf[0]);
    // Zero ids alone are no missing record.
    topo_increment empty{};
    put_id(empty.first_geom, 0);
    EXPECT_EQ(incr_translate(&part, &empty, DBKEY_TO_PTRS), 0);
    EXPECT_EQ(incr_translate(&part, nullptr, DBKEY_TO_PTRS), 0);
}

// ---- The geometry an id table names -----------------------------------------------------------

namespace {

struct fid_fixture {
    geom_record srf[3] = {make_srf(1), make_srf(2), make_srf(3)};
    contour_record cntr[2]{};
    edge_record edge[2] = {make_edge(11), make_edge(12)};
    logical_object lo[2]{};
    quilt_record quilt[2]{};
    new_faceted_qlt tri{};
    faceted_qlt old_fac{};
    fid_tab* tab = nullptr;

    static void add(fid_tab* t, int32_t kind, int32_t id, int32_t srch1) {
        idhist_key* key = nullptr;
        ASSERT_EQ(IdhistAlloc(kind, &key), K_OK);
        key->words[1] = srch1;
        key->set[0] = 1;
        EXPECT_EQ(FeatureIdhistAdd(t, id, key, kind, nullptr), K_OK);
        IdhistFree(key);
    }

    explicit fid_fixture(Translate& t) {
        for (auto& s : srf)
            t.keep(&s, s.geom_id);
        for (auto& e : edge)
            t.keep(&e, e.crv_id);
        srf[0].next_geom_ptr = &srf[1];
        srf[1].next_geom_ptr = &srf[2];
        srf[0].frst_cntr_ptr = &cntr[0];
        cntr[0].next_cntr_ptr = &cntr[1];
        cntr[0].frst_cntr_crv_hdr_ptr = &edge[0];
        cntr[1].frst_cntr_crv_hdr_ptr = &edge[1];
        edge[0].crv_hdr_geom_ptr[0] = &srf[0];
        edge[0].crv_hdr_geom_ptr[1] = &srf[1];
        edge[0].next_crv_hdr_ptr[0] = &edge[1];
        edge[0].next_crv_hdr_ptr[1] = &edge[0];
        edge[0].ref_geom[1] = &srf[2];
        for (int i = 0; i < 2; ++i) {
            lo[i].lo_id = 31 + i;
            lo[i].db_type = DB_TYPE_LOGICAL_OBJECT;
            t.keep(&lo[i], 31 + i);
            quilt[i].quilt_id = 21 + i;
            quilt[i].data_type = DB_TYPE_QUILT;
            t.keep(&quilt[i], 21 + i);
        }
        lo[0].next_lo_ptr = &lo[1];
        quilt[0].first_geom_ptr = &srf[2];
        quilt[0].next_quilt_ptr = &quilt[1];
        tri.id = 41;
        tri.type = DB_TYPE_FACET_REP;
        tri.attr = 0x10;
        old_fac.id = 42;
        tri.next_fct_rep = reinterpret_cast<new_faceted_qlt*>(&old_fac);
        old_fac.next_fct_rep = reinterpret_cast<faceted_qlt*>(&tri);
        t.keep(&tri, 41);
        t.keep(&old_fac, 42);

        tab = alloc_fid_tab(nullptr, 1);
        // Surface 3 and edge 12 are named but not translated from here: only what the table
        // names is walked.
        add(tab, IDHIST_SURF, 1, 7);
        add(tab, IDHIST_SURF, 2, 7);
        add(tab, IDHIST_SURF, 9, 7); // names no record
        add(tab, IDHIST_EDGE, 11, 7);
        add(tab, IDHIST_LO, 31, 7);
        add(tab, IDHIST_MISC, 21, 501);
        add(tab, IDHIST_MISC, 41, 503);
        add(tab, IDHIST_MISC, 42, 503);
    }
    ~fid_fixture() { free_fid_tab(tab); }
};

} // namespace

TEST_F(Translate, IdTableGeometryBecomesIdsAndComesBack) {
    fid_fixture f(*this);
    EXPECT_EQ(fid_geom_translate(&part, f.tab, DBKEY_TO_IDS, 0), 0);
    EXPECT_EQ(stored_id(f.srf[0].next_geom_ptr), 2);
    EXPECT_EQ(stored_id(f.srf[1].next_geom_ptr), 3);
    EXPECT_EQ(f.srf[0].frst_cntr_ptr, &f.cntr[0]); // the contour chain itself is kept
    EXPECT_EQ(stored_id(f.cntr[0].frst_cntr_crv_hdr_ptr), 11);
    EXPECT_EQ(stored_id(f.cntr[1].frst_cntr_crv_hdr_ptr), 12);
    EXPECT_EQ(stored_id(f.edge[0].crv_hdr_geom_ptr[0]), 1);
    EXPECT_EQ(stored_id(f.edge[0].crv_hdr_geom_ptr[1]), 2);
    EXPECT_EQ(stored_id(f.edge[0].next_crv_hdr_ptr[0]), 12);
    EXPECT_EQ(stored_id(f.edge[0].next_crv_hdr_ptr[1]), 11);
    EXPECT_EQ(stored_id(f.edge[0].ref_geom[0]), 0);
    EXPECT_EQ(stored_id(f.edge[0].ref_geom[1]), 3);
    EXPECT_EQ(stored_id(f.lo[0].next_lo_ptr), 32);
    EXPECT_EQ(stored_id(f.quilt[0].first_geom_ptr), 3);
    EXPECT_EQ(stored_id(f.quilt[0].next_quilt_ptr), 22);
    EXPECT_EQ(stored_id(f.tri.next_fct_rep), 42);
    EXPECT_EQ(stored_id(f.old_fac.next_fct_rep), 41);

    EXPECT_EQ(fid_geom_translate(&part, f.tab, DBKEY_TO_PTRS, 0), 0);
    EXPECT_EQ(f.srf[0].next_geom_ptr, &f.srf[1]);
    EXPECT_EQ(f.srf[1].next_geom_ptr, &f.srf[2]);
    EXPECT_EQ(f.cntr[1].frst_cntr_crv_hdr_ptr, &f.edge[1]);
    EXPECT_EQ(f.edge[0].crv_hdr_geom_ptr[1], &f.srf[1]);
    EXPECT_EQ(f.edge[0].next_crv_hdr_ptr[0], &f.edge[1]);
    EXPECT_EQ(f.edge[0].ref_geom[1], &f.srf[2]);
    EXPECT_EQ(f.lo[0].next_lo_ptr, &f.lo[1]);
    EXPECT_EQ(f.quilt[0].first_geom_ptr, &f.srf[2]);
    EXPECT_EQ(f.quilt[0].next_quilt_ptr, &f.quilt[1]);
    EXPECT_EQ(reinterpret_cast<void*>(f.tri.next_fct_rep), &f.old_fac);
    EXPECT_EQ(reinterpret_cast<void*>(f.old_fac.next_fct_rep), &f.tri);
}

TEST_F(Translate, IdTableEdgeSideOfAReplacedSurfaceIsDroppedOnlyWhenAsked) {
    for (int further : {0, 1}) {
        fid_fixture f(*this);
        EXPECT_EQ(fid_geom_translate(&part, f.tab, DBKEY_TO_IDS, further), 0);
        // Key 2 now holds a record whose own id is another: the surface was replaced.
        geom_record other = make_srf(8);
        keep(&other, 2);
        EXPECT_EQ(fid_geom_translate(&part, f.tab, DBKEY_TO_PTRS, further), 0);
        EXPECT_EQ(f.edge[0].crv_hdr_geom_ptr[1], further ? nullptr : &other) << further;
        EXPECT_EQ(f.edge[0].crv_hdr_geom_ptr[0], &f.srf[0]) << further;
        // Other references to the key are not edge sides: they take what the key holds.
        EXPECT_EQ(f.srf[0].next_geom_ptr, &other) << further;
    }
}

TEST_F(Translate, IdTableIdThatNamesNothingAnswersMissing) {
    fid_fixture f(*this);
    fid_geom_translate(&part, f.tab, DBKEY_TO_IDS, 0);
    dbkey_put(&part, nullptr, 22); // the second quilt is gone
    EXPECT_EQ(fid_geom_translate(&part, f.tab, DBKEY_TO_PTRS, 0), DBKEY_TRANSLATE_MISSING);
    EXPECT_EQ(f.quilt[0].next_quilt_ptr, nullptr);
    EXPECT_EQ(f.quilt[0].first_geom_ptr, &f.srf[2]);
    EXPECT_EQ(fid_geom_translate(&part, nullptr, DBKEY_TO_PTRS, 0), 0);
    EXPECT_EQ(fid_geom_translate(nullptr, f.tab, DBKEY_TO_PTRS, 0), 0);
}
