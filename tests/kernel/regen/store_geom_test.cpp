// What a store asks of the regeneration support: the structural check of a part's geometry, the
// geometry index of surfaces per feature in the active lists, and the store's geometry sets. The
// records are built by hand in a part with its own key table; each expectation follows from the
// picture drawn beside it.
#include <regen/store_geom.h>

#include <store/dbkey.h>
#include <store/geom_records.h>
#include <store/geom_schema.h>
#include <store/part.h>

#include <qb/har.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Quilt record kind, used by the quilt check.
constexpr int32_t k_quilt_kind = 57;

// A part whose key table holds what the test registers.
struct hand_part : testing::Test {
    sld_part part{};
    std::vector<geom_record*> srfs;
    std::vector<edge_record*> edges;
    std::vector<contour_record*> cntrs;
    std::vector<quilt_record*> quilts;

    void SetUp() override {
        part.type = MODEL_TYPE_PART;
        part.rel_part_eps = 1e-3;
        part.outline[1][0] = part.outline[1][1] = part.outline[1][2] = 100.0;
        ASSERT_EQ(dbkey_init(&part, 0, 'H'), 0);
    }
    void TearDown() override {
        for (edge_record* e : edges) {
            xar_free(&e->crv_pnt_arr);
            delete e;
        }
        for (geom_record* s : srfs)
            delete s;
        for (contour_record* c : cntrs)
            delete c;
        for (quilt_record* q : quilts)
            delete q;
        dbkey_release(&part);
        free_geom_index();
    }

    geom_record* surface(int32_t feat_id, bool registered = true) {
        auto* s = new geom_record{};
        s->db_type = DB_TYPE_GEOM;
        s->geom_type = 34;
        s->feat_id = feat_id;
        s->model_ptr = &part;
        s->geom_id = registered ? dbkey_add(&part, s, 0, -1) : 9999;
        srfs.push_back(s);
        return s;
    }
    edge_record* edge(geom_record* side0, geom_record* side1, bool registered = true,
                      int points = 2) {
        auto* e = new edge_record{};
        e->db_type = DB_TYPE_EDGE;
        e->type = 1;
        e->crv_hdr_geom_ptr[0] = side0;
        e->crv_hdr_geom_ptr[1] = side1;
        if (points > 0)
            e->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(points, sizeof(double[4]), 2));
        e->crv_id = registered ? dbkey_add(&part, e, 0, -1) : 8888;
        edges.push_back(e);
        return e;
    }
    // A contour of `srf` through `ring` in order (each edge's link on the side of `srf`),
    // closed back to the first edge.
    contour_record* contour(geom_record* srf, const std::vector<edge_record*>& ring) {
        auto* c = new contour_record{};
        c->frst_cntr_crv_hdr_ptr = ring.front();
        for (size_t i = 0; i < ring.size(); ++i) {
            const int side = ring[i]->crv_hdr_geom_ptr[0] == srf ? 0 : 1;
            ring[i]->next_crv_hdr_ptr[side] = ring[(i + 1) % ring.size()];
        }
        c->next_cntr_ptr = srf->frst_cntr_ptr;
        srf->frst_cntr_ptr = c;
        cntrs.push_back(c);
        return c;
    }
    // A surface bounded by a one-sided triangle.
    geom_record* triangle(int32_t feat_id) {
        geom_record* s = surface(feat_id);
        contour(s, {edge(s, nullptr), edge(s, nullptr), edge(s, nullptr)});
        return s;
    }
    quilt_record* quilt(int32_t used_by, geom_record* first) {
        auto* q = new quilt_record{};
        q->data_type = k_quilt_kind;
        q->used_by_feat_id = used_by;
        q->first_geom_ptr = first;
        q->quilt_id = dbkey_add(&part, q, 0, -1);
        quilts.push_back(q);
        return q;
    }
    static void chain(const std::vector<geom_record*>& list) {
        for (size_t i = 0; i + 1 < list.size(); ++i)
            list[i]->next_geom_ptr = list[i + 1];
    }
    static void chain_quilts(const std::vector<quilt_record*>& list) {
        for (size_t i = 0; i + 1 < list.size(); ++i)
            list[i]->next_quilt_ptr = list[i + 1];
    }
};

// ---- Validation ---------------------------------------------------------------------------------

using GeomValid = hand_part;

TEST_F(GeomValid, ATriangleWithOneSidedEdgesIsValid) {
    part.frst_geom_ptr = triangle(1);
    EXPECT_EQ(valid_part_geometry(&part), GEOM_VALID);
}

TEST_F(GeomValid, TwoSurfacesSharingTheirEdgesAreValid) {
    // A lens: two surfaces sharing two edges, each surface with a ring of both.
    geom_record* a = surface(1);
    geom_record* b = surface(1);
    edge_record* e1 = edge(a, b);
    edge_record* e2 = edge(a, b);
    contour(a, {e1, e2});
    contour(b, {e2, e1});
    chain({a, b});
    part.frst_geom_ptr = a;
    EXPECT_EQ(valid_part_geometry(&part), GEOM_VALID);
}

TEST_F(GeomValid, ASingleEdgeRingThatPointsToItselfIsComplete) {
    geom_record* s = surface(1);
    contour(s, {edge(s, nullptr)});
    EXPECT_EQ(valid_geom(&part, s, 0.0), GEOM_VALID);
}

TEST_F(GeomValid, ASurfaceWithoutContoursIsTheMildestFailure) {
    geom_record* bare = surface(1);
    EXPECT_EQ(valid_geom(&part, bare, 0.0), GEOM_NO_CONTOURS);
    geom_record* good = triangle(1);
    chain({good, bare});
    EXPECT_EQ(valid_geom_list(&part, good, 0.0), GEOM_NO_CONTOURS);
    part.frst_geom_ptr = good;
    EXPECT_EQ(valid_part_geometry(&part), GEOM_NO_CONTOURS);
    // Something worse later in the list wins: a ring with a null edge.
    geom_record* broken = triangle(1);
    broken->frst_cntr_ptr->frst_cntr_crv_hdr_ptr->next_crv_hdr_ptr[0] = nullptr;
    chain({good, bare, broken});
    EXPECT_EQ(valid_geom_list(&part, good, 0.0), GEOM_NULL_EDGE);
    EXPECT_EQ(valid_part_geometry(&part), GEOM_NULL_EDGE);
}

TEST_F(GeomValid, RecordsTheKeyTableDoesNotHold) {
    geom_record* stray = surface(1, false);
    EXPECT_EQ(valid_geom(&part, stray, 0.0), GEOM_NOT_IN_DB);
    geom_record* s = surface(1);
    edge_record* registered = edge(s, nullptr);
    edge_record* stray_edge = edge(s, nullptr, false);
    contour(s, {registered, stray_edge});
    EXPECT_EQ(valid_geom(&part, s, 0.0), GEOM_NOT_IN_DB);
    // A registered surface record in a key slot of another record.
    geom_record* other = surface(1);
    std::swap(other->geom_id, s->geom_id);
    EXPECT_EQ(valid_geom(&part, other, 0.0), GEOM_NOT_IN_DB);
    std::swap(other->geom_id, s->geom_id);
    // A record that is an edge, not a surface.
    EXPECT_EQ(valid_geom(&part, registered, 0.0), GEOM_NOT_IN_DB);
}

TEST_F(GeomValid, EdgePointersThatDoNotBorderTheSurface) {
    geom_record* s = surface(1);
    geom_record* elsewhere = surface(1);
    edge_record* a = edge(s, nullptr);
    edge_record* b = edge(s, nullptr);
    contour(s, {a, b});
    EXPECT_EQ(valid_geom(&part, s, 0.0), GEOM_VALID);
    // Both sides the same surface fail even though it is the surface checked.
    b->crv_hdr_geom_ptr[1] = s;
    EXPECT_EQ(valid_geom(&part, s, 0.0), GEOM_INCONSISTENT);
    // An edge of the ring that names other surfaces only.
    b->crv_hdr_geom_ptr[0] = elsewhere;
    b->crv_hdr_geom_ptr[1] = nullptr;
    EXPECT_EQ(valid_geom(&part, s, 0.0), GEOM_INCONSISTENT);
}

TEST_F(GeomValid, AnEdgeWithoutPoints) {
    geom_record* s = surface(1);
    contour(s, {edge(s, nullptr), edge(s, nullptr, true, 0)});
    EXPECT_EQ(valid_geom(&part, s, 0.0), GEOM_INCONSISTENT);
}

TEST_F(GeomValid, LoopsThatMissTheirStartEndTheWalk) {
    // A ring of four whose last edge leads back to the second.
    geom_record* s = surface(1);
    std::vector<edge_record*> ring = {edge(s, nullptr), edge(s, nullptr), edge(s, nullptr),
                                      edge(s, nullptr)};
    contour(s, ring);
    ring[3]->next_crv_hdr_ptr[0] = ring[1];
    // Outside a user run the check says why; in a user run it is silent, with the same status.
    const int run_mode = get_run_mode();
    set_run_mode(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(valid_geom(&part, s, 0.0), GEOM_INCONSISTENT);
    std::string out = testing::internal::GetCapturedStdout();
    const std::string expected = "valid_geom: infinite contour in geom " +
                                 std::to_string(s->geom_id) + "; first edge " +
                                 std::to_string(ring[0]->crv_id) + "\n";
    EXPECT_EQ(out, expected);
    set_run_mode(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(valid_geom(&part, s, 0.0), GEOM_INCONSISTENT);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    set_run_mode(run_mode);

    // A contour list that comes back to its second contour.
    geom_record* t = surface(1);
    contour_record* c3 = contour(t, {edge(t, nullptr)});
    contour_record* c2 = contour(t, {edge(t, nullptr)});
    contour(t, {edge(t, nullptr)}); // first in the list: c1 -> c2 -> c3
    c3->next_cntr_ptr = c2;
    EXPECT_EQ(valid_geom(&part, t, 0.0), GEOM_INCONSISTENT);

    // A surface list that comes back to its second surface.
    geom_record* g1 = triangle(1);
    geom_record* g2 = triangle(1);
    geom_record* g3 = triangle(1);
    chain({g1, g2, g3});
    g3->next_geom_ptr = g2;
    EXPECT_EQ(valid_geom_list(&part, g1, 0.0), GEOM_INCONSISTENT);
    g3->next_geom_ptr = g3;
    EXPECT_EQ(valid_geom_list(&part, g1, 0.0), GEOM_INCONSISTENT);
}

TEST_F(GeomValid, QuiltsAreCheckedWhenActive) {
    part.frst_geom_ptr = triangle(1);
    geom_record* bad = surface(2); // no contours
    geom_record* worse = triangle(2);
    xar_free(&worse->frst_cntr_ptr->frst_cntr_crv_hdr_ptr->crv_pnt_arr);
    quilt_record* used = quilt(7, worse); // used up by feature 7: not checked
    quilt_record* active = quilt(-1, bad);
    chain_quilts({used, active});
    part.first_quilt_ptr = used;
    EXPECT_EQ(valid_part_geometry(&part), GEOM_NO_CONTOURS);
    used->used_by_feat_id = -1;
    EXPECT_EQ(valid_part_geometry(&part), GEOM_INCONSISTENT);
}

TEST_F(GeomValid, QuiltListFaults) {
    part.frst_geom_ptr = triangle(1);
    quilt_record* q1 = quilt(-1, nullptr);
    quilt_record* q2 = quilt(-1, nullptr);
    quilt_record* q3 = quilt(-1, nullptr);
    chain_quilts({q1, q2, q3});
    part.first_quilt_ptr = q1;
    EXPECT_EQ(valid_part_geometry(&part), GEOM_VALID);
    q3->next_quilt_ptr = q2;
    testing::internal::CaptureStderr();
    EXPECT_EQ(valid_part_geometry(&part), GEOM_INCONSISTENT);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("infinite quilt list"), std::string::npos) << out;
    q3->next_quilt_ptr = nullptr;
    q2->data_type = DB_TYPE_GEOM; // not a quilt record
    EXPECT_EQ(valid_part_geometry(&part), GEOM_NOT_IN_DB);
}

TEST_F(GeomValid, NoPart) {
    EXPECT_EQ(valid_part_geometry(nullptr), 92);
}

// ---- Geometry index -----------------------------------------------------------------------------

using GeomIndex = hand_part;

TEST_F(GeomIndex, SurfacesOfTheActiveListsByFeatureSortedAndOnce) {
    // Main list: f1 s_a, f2 s_b, f1 s_c. Active quilt: f1 s_d, f3 s_e, and s_a again.
    // A quilt that a feature used up: f1 s_f, which no active list holds.
    geom_record* s_a = surface(1);
    geom_record* s_b = surface(2);
    geom_record* s_c = surface(1);
    chain({s_a, s_b, s_c});
    part.frst_geom_ptr = s_a;
    geom_record* s_d = surface(1);
    geom_record* s_e = surface(3);
    geom_record* s_a_again = new geom_record(*s_a);
    srfs.push_back(s_a_again);
    chain({s_d, s_e, s_a_again});
    s_a_again->next_geom_ptr = nullptr;
    geom_record* s_f = surface(1);
    quilt_record* used = quilt(9, s_f);
    quilt_record* active = quilt(-1, s_d);
    chain_quilts({used, active});
    part.first_quilt_ptr = used;

    ASSERT_EQ(build_geom_index(&part), 0);
    std::vector<int32_t> f1 = {s_a->geom_id, s_c->geom_id, s_d->geom_id};
    std::sort(f1.begin(), f1.end());
    int32_t count = -1;
    const int32_t* ids = geom_index_feat_ids(1, &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + count), f1);
    ids = geom_index_feat_ids(3, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ids[0], s_e->geom_id);
    EXPECT_EQ(geom_index_holds(2, s_b->geom_id), 1);
    EXPECT_EQ(geom_index_holds(1, s_b->geom_id), 0); // s_b is feature 2's
    EXPECT_EQ(geom_index_holds(1, s_f->geom_id), 0); // only in a used-up quilt
    EXPECT_EQ(geom_index_feat_ids(4, &count), nullptr);
    EXPECT_EQ(count, 0);

    // Rebuilt after the quilt became active, it holds s_f too; freed, it holds nothing.
    used->used_by_feat_id = -1;
    ASSERT_EQ(build_geom_index(&part), 0);
    EXPECT_EQ(geom_index_holds(1, s_f->geom_id), 1);
    free_geom_index();
    EXPECT_EQ(geom_index_holds(1, s_a->geom_id), 0);
    EXPECT_EQ(geom_index_feat_ids(1, &count), nullptr);
    free_geom_index();
}

TEST_F(GeomIndex, AListThatRunsIntoItselfIsTakenOnce) {
    geom_record* a = surface(5);
    geom_record* b = surface(5);
    geom_record* c = surface(5);
    chain({a, b, c});
    c->next_geom_ptr = b;
    part.frst_geom_ptr = a;
    testing::internal::CaptureStderr();
    ASSERT_EQ(build_geom_index(&part), 0);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("runs into itself"), std::string::npos) << out;
    int32_t count = 0;
    geom_index_feat_ids(5, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(geom_index_holds(5, c->geom_id), 1);
}

TEST_F(GeomIndex, NoPartLeavesNoIndex) {
    part.frst_geom_ptr = surface(1);
    ASSERT_EQ(build_geom_index(&part), 0);
    EXPECT_EQ(build_geom_index(nullptr), 92);
    EXPECT_EQ(geom_index_holds(1, part.frst_geom_ptr->geom_id), 0);
}

// ---- The store's geometry sets ------------------------------------------------------------------

struct GeomSets : testing::Test {
    void TearDown() override {
        free_active_geom_sets();
        for (int32_t instance : {GEOM_DD_INACTIVE, GEOM_DD_EXTERNAL}) {
            geom_arrays* set = geom_dd_arrays(instance);
            xar_free(&set->faceted_qlt_array);
            xar_free(&set->new_faceted_qlt_array);
        }
    }
    static int32_t xar_growth(void* holder) {
        int32_t growth = 0;
        xar_params(holder, nullptr, nullptr, nullptr, &growth);
        return growth;
    }
    static int32_t har_block(void* har) {
        int32_t block = 0;
        har_params(har, nullptr, &block, nullptr);
        return block;
    }
};

TEST_F(GeomSets, ActiveSetIsCreatedThenEmptied) {
    ASSERT_EQ(alloc_active_geom_sets(), 0);
    geom_arrays* set = geom_dd_arrays(GEOM_DD_ACTIVE);
    ASSERT_NE(set->srf_array, nullptr);
    ASSERT_NE(set->crv_array, nullptr);
    EXPECT_EQ(har_block(set->srf_array), 6);
    EXPECT_EQ(har_block(set->crv_array), 12);
    EXPECT_EQ(xar_growth(&set->qlt_array), 4);
    EXPECT_EQ(xar_growth(&set->lo_array), 12);
    EXPECT_EQ(xar_growth(&set->new_faceted_qlt_array), 4);
    EXPECT_EQ(set->faceted_qlt_array, nullptr);

    int marker = 0;
    void* p = &marker;
    har_append(set->srf_array, 1, &p);
    xar_append(&set->qlt_array, 1, &p);
    xar_append(&set->new_faceted_qlt_array, 1, &p);
    ASSERT_EQ(alloc_active_geom_sets(), 0);
    EXPECT_EQ(har_total(set->srf_array), 0);
    EXPECT_EQ(xar_count(&set->qlt_array), 0);
    EXPECT_EQ(xar_count(&set->new_faceted_qlt_array), 0);

    free_active_geom_sets();
    EXPECT_EQ(set->srf_array, nullptr);
    EXPECT_EQ(set->qlt_array, nullptr);
    EXPECT_EQ(set->new_faceted_qlt_array, nullptr);
}

TEST_F(GeomSets, OlderFilesGetTheOldFacetedArrayInEverySet) {
    ASSERT_EQ(alloc_active_geom_sets(), 0);
    int marker = 0;
    void* p = &marker;
    geom_arrays* active = geom_dd_arrays(GEOM_DD_ACTIVE);
    xar_append(&active->new_faceted_qlt_array, 1, &p);
    ASSERT_EQ(drop_faceted_for_old_files(), 0);
    for (int32_t instance : {GEOM_DD_ACTIVE, GEOM_DD_INACTIVE, GEOM_DD_EXTERNAL}) {
        geom_arrays* set = geom_dd_arrays(instance);
        EXPECT_EQ(set->new_faceted_qlt_array, nullptr) << instance;
        ASSERT_NE(set->faceted_qlt_array, nullptr) << instance;
        EXPECT_EQ(xar_count(&set->faceted_qlt_array), 0) << instance;
        EXPECT_EQ(xar_growth(&set->faceted_qlt_array), 4) << instance;
    }
}

} // namespace
