// Tiny edges and spikes taken out of the rings of a box: after each step every ring closes over
// the edges written down by hand, no contour or live edge names an edge taken out, and a step
// that fails changes no link. Open loops of section entities closed by an arc or a line against
// hand-computed centres, radii and end points.
#include <topology/tiny_edges.h>

#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/gsec_schema.h>
#include <sectools/gsection.h>
#include <sectools/sec_entity.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/edge_types.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "geometry_test/procedural.h"
#include "store_test/id_context.h"
#include "topo_test/rings.h"
#include "topo_test/solids.h"

namespace {

namespace tt = topo_test;

constexpr double kPiT = 3.14159265358979323846;

// The ring read from `from` round to the edge before it.
std::vector<edge_record*> ring_from(const geom_record* srf, edge_record* from) {
    std::vector<edge_record*> out;
    edge_record* e = from;
    do {
        out.push_back(e);
        e = ring_next_edge(e, srf);
    } while (e != nullptr && e != from && out.size() < 64);
    return out;
}

// Every link and contour head of the solid.
struct links {
    std::map<edge_record*, std::vector<void*>> edges;
    std::map<contour_record*, edge_record*> heads;
    explicit links(const tt::solid& s) {
        for (edge_record* e : s.edges)
            edges[e] = {e->next_crv_hdr_ptr[0], e->next_crv_hdr_ptr[1]};
        for (geom_record* g : s.faces)
            for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
                heads[c] = c->frst_cntr_crv_hdr_ptr;
    }
    bool operator==(const links& o) const { return edges == o.edges && heads == o.heads; }
};

tt::xyz3 srf_point(const geom_record* srf, const tt::uv2& uv) {
    tt::xyz3 p{};
    const double q[2] = {uv[0], uv[1]};
    EXPECT_EQ(eval_srf(srf, q, p.data(), nullptr, nullptr, nullptr), 0);
    return p;
}

// The uv where the edge starts (`at_end` 0) or ends in the ring of `srf`.
tt::uv2 ring_end_uv(const edge_record* e, const geom_record* srf, int at_end) {
    const int side = edge_side_index(e, srf);
    const int n = xar_count(&e->crv_pnt_arr);
    const bool first = (e->crv_pnt_dir[side] == 1) == (at_end == 0);
    const double* p = e->crv_pnt_arr[first ? 0 : n - 1];
    return {p[2 * side], p[2 * side + 1]};
}

// A one-sided edge of `srf` (side 0, `other` on side 1 without holding it, or none) from the
// vertex where `prev` ends in the ring of `srf`, `length` along the unit direction `w`; linked
// into the ring between `prev` and its successor.
edge_record* insert_spike(tt::solid& s, geom_record* srf, edge_record* prev, const tt::xyz3& w,
                          double length, geom_record* other = nullptr) {
    const tt::xyz3 v = srf_point(srf, ring_end_uv(prev, srf, 1));
    const tt::xyz3 b = {v[0] + length * w[0], v[1] + length * w[1], v[2] + length * w[2]};
    edge_record* next = ring_next_edge(prev, srf);
    edge_record* e = s.add_edge(
        srf, other, 2, [&](double t) { return tt::solid::plane_uv(srf, t < 0.5 ? v : b); },
        [&](double t) {
            return other != nullptr ? tt::solid::plane_uv(other, t < 0.5 ? v : b) : tt::uv2{0, 0};
        });
    set_edge_next_on_srf(prev, e, srf);
    e->next_crv_hdr_ptr[0] = next;
    e->next_crv_hdr_ptr[1] = nullptr;
    return e;
}

// What was recorded through "add_rgerror" while bound.
struct recorded_error {
    int32_t kind, id;
    double length;
    void* edge;
    void* srf;
};
std::vector<recorded_error> g_recorded;

int record_standin(int32_t kind, int32_t int1, int32_t, int32_t, double real1, double, double,
                   void* data1, void* data2, void*) {
    g_recorded.push_back({kind, int1, real1, data1, data2});
    return K_OK;
}

struct record_scope {
    tal_func before;
    record_scope() : before(tal_call("add_rgerror")) {
        g_recorded.clear();
        tal_bind("add_rgerror", reinterpret_cast<tal_func>(&record_standin));
    }
    ~record_scope() {
        tal_bind("add_rgerror", before);
        g_recorded.clear();
    }
    record_scope(const record_scope&) = delete;
    record_scope& operator=(const record_scope&) = delete;
};

// The top face of a box and two edges of its ring following each other there.
struct spike_box : tt::box_solid {
    geom_record* top;
    edge_record* prev;
    edge_record* next;
    std::vector<edge_record*> ring0;
    spike_box() : tt::box_solid(0, 0, 0, 1, 2, 3) {
        top = face[5];
        prev = top->frst_cntr_ptr->frst_cntr_crv_hdr_ptr;
        next = ring_next_edge(prev, top);
        ring0 = ring_from(top, prev);
    }
};

// ---- Tiny edges -------------------------------------------------------------------------------

// A box edge e between faces a (side 0) and b, with a tiny two-sided edge t put after it at its
// end in the ring of a and before it in the ring of b.
struct tiny_box : tt::box_solid {
    edge_record* e;
    edge_record* t = nullptr;
    geom_record *a, *b;
    std::vector<edge_record*> ring_a, ring_b;
    explicit tiny_box(double size) : tt::box_solid(0, 0, 0, 1, 2, 3) {
        e = edges[0];
        a = e->crv_hdr_geom_ptr[0];
        b = e->crv_hdr_geom_ptr[1];
        ring_a = ring_from(a, e);
        ring_b = ring_from(b, e);
        const tt::xyz3 p0 = srf_point(a, ring_end_uv(e, a, 0));
        const tt::xyz3 p1 = srf_point(a, ring_end_uv(e, a, 1));
        const double l =
            std::sqrt((p1[0] - p0[0]) * (p1[0] - p0[0]) + (p1[1] - p0[1]) * (p1[1] - p0[1]) +
                      (p1[2] - p0[2]) * (p1[2] - p0[2]));
        const tt::xyz3 q = {p1[0] + size * (p1[0] - p0[0]) / l, p1[1] + size * (p1[1] - p0[1]) / l,
                            p1[2] + size * (p1[2] - p0[2]) / l};
        edge_record* next_a = ring_next_edge(e, a);
        edge_record* prev_b = prev_curve(e, b);
        t = curve_edge(
            a, [this](const tt::xyz3& p) { return plane_uv(a, p); }, b,
            [this](const tt::xyz3& p) { return plane_uv(b, p); },
            [p1, q](double s) {
                return tt::xyz3{p1[0] + s * (q[0] - p1[0]), p1[1] + s * (q[1] - p1[1]),
                                p1[2] + s * (q[2] - p1[2])};
            },
            2);
        set_edge_next_on_srf(e, t, a);
        t->next_crv_hdr_ptr[0] = next_a;
        set_edge_next_on_srf(prev_b, t, b);
        t->next_crv_hdr_ptr[1] = e;
    }
};

TEST(TinyEdges, TinyByTheMiddleSpeed) {
    const double eps = get_new_part_eps();
    tiny_box tiny(0.5 * eps), small(2.0 * eps);
    EXPECT_EQ(edge_is_tiny(tiny.t), 1);
    EXPECT_EQ(edge_is_tiny(small.t), 0);
    EXPECT_EQ(edge_is_tiny(tiny.e), 0);
    EXPECT_EQ(edge_is_tiny(nullptr), 0);
}

TEST(TinyEdges, UnlinkingClosesBothRingsOverTheOthers) {
    tiny_box box(0.5 * get_new_part_eps());
    // The contour of a starts with the tiny edge: it starts with the edge before it afterwards.
    box.a->frst_cntr_ptr->frst_cntr_crv_hdr_ptr = box.t;
    ASSERT_EQ(unlink_edge_from_rings(box.t), K_OK);
    EXPECT_EQ(ring_from(box.a, box.e), box.ring_a);
    EXPECT_EQ(ring_from(box.b, box.e), box.ring_b);
    EXPECT_EQ(box.a->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, box.e);
    tt::expect_rings_consistent(box.faces, box.edges, {box.t});
    EXPECT_EQ(unlink_edge_from_rings(nullptr), K_INVALID_INPUT);
}

TEST(TinyEdges, MarkingTakesOutOnlyTheTinyOnesAndHidesThem) {
    tiny_box box(0.5 * get_new_part_eps());
    const int32_t type_e = box.e->type;
    edge_record* list[3] = {box.e, nullptr, box.t};
    EXPECT_EQ(mark_tiny_edges(list, 3), 1);
    EXPECT_EQ(box.t->type, INVISIBLE_EDGE);
    EXPECT_EQ(box.e->type, type_e);
    EXPECT_EQ(ring_from(box.a, box.e), box.ring_a);
    EXPECT_EQ(ring_from(box.b, box.e), box.ring_b);
    tt::expect_rings_consistent(box.faces, box.edges, {box.t});
    EXPECT_EQ(mark_tiny_edges(nullptr, 3), 0);
}

TEST(TinyEdges, UnlinkTinyKeepsTheTypeAndTwoSidedNeedsBothLinks) {
    {
        tiny_box box(0.5 * get_new_part_eps());
        const int32_t type_t = box.t->type;
        EXPECT_EQ(unlink_tiny_edge(box.e), 0);
        EXPECT_EQ(unlink_tiny_edge(nullptr), 0);
        ASSERT_EQ(unlink_tiny_edge(box.t), 1);
        EXPECT_EQ(box.t->type, type_t);
        tt::expect_rings_consistent(box.faces, box.edges, {box.t});
    }
    {
        // Linked on one side only: left alone.
        tiny_box box(0.5 * get_new_part_eps());
        edge_record* keep = box.t->next_crv_hdr_ptr[1];
        box.t->next_crv_hdr_ptr[1] = nullptr;
        const links before(box);
        edge_record* list[2] = {box.t, box.e};
        EXPECT_EQ(unlink_tiny_two_sided_edges(list, 2), 0);
        EXPECT_TRUE(links(box) == before);
        box.t->next_crv_hdr_ptr[1] = keep;
        EXPECT_EQ(unlink_tiny_two_sided_edges(list, 2), 1);
        tt::expect_rings_consistent(box.faces, box.edges, {box.t});
    }
}

TEST(TinyEdges, ARingThatCannotBeMendedChangesNothing) {
    // The tiny edge names b on its side 1 but b's ring does not hold it: a finds its predecessor,
    // b does not, and neither ring is touched.
    tiny_box box(0.5 * get_new_part_eps());
    edge_record* prev_b = prev_curve(box.t, box.b);
    ASSERT_NE(prev_b, nullptr);
    set_edge_next_on_srf(prev_b, box.e, box.b);
    const links before(box);
    EXPECT_EQ(unlink_edge_from_rings(box.t), K_FAILED);
    EXPECT_TRUE(links(box) == before);
    edge_record* list[1] = {box.t};
    EXPECT_EQ(mark_tiny_edges(list, 1), 0);
    EXPECT_NE(box.t->type, INVISIBLE_EDGE);
    EXPECT_TRUE(links(box) == before);
}

// ---- One-sided spikes ---------------------------------------------------------------------------

struct spike_case {
    const char* what;
    double length_of_eps; // 0: between 2 new eps and the part accuracy; else times the part eps
    int collect_only;
    int result;
    bool removed;
    bool recorded;
};

TEST(ChkRmvTinyOnesidedEdges, ByLengthAgainstTheAccuracies) {
    const double part_eps = get_cur_part_eps(), new_eps = get_new_part_eps();
    ASSERT_LT(2.0 * new_eps, part_eps);
    const double middle = 0.5 * (2.0 * new_eps + part_eps);
    const spike_case cases[] = {
        {"between: removed and recorded", 0, 0, K_OK, true, true},
        {"longer than the accuracy: kept, 69", 1.5, 0, TINY_EDGE_TOO_LONG, false, true},
        {"below twice the new eps: removed silently", 1.5 * new_eps / part_eps, 0, K_OK, true,
         false},
        {"collect only: recorded, kept", 0, 1, K_OK, false, true},
        {"collect only, very short: recorded, kept", 1.5 * new_eps / part_eps, 1, K_OK, false,
         true},
    };
    for (const spike_case& c : cases) {
        SCOPED_TRACE(c.what);
        spike_box box;
        const double length = c.length_of_eps > 0 ? c.length_of_eps * part_eps : middle;
        edge_record* s = insert_spike(box, box.top, box.prev, {1, 0, 0}, length);
        // The top's contour starts with the spike: it starts after it once it is out.
        box.top->frst_cntr_ptr->frst_cntr_crv_hdr_ptr = s;
        record_scope rec;
        int found = -1;
        EXPECT_EQ(chk_rmv_tiny_onesided_edges(box.first(), c.collect_only, &found), c.result);
        EXPECT_EQ(found, c.recorded ? 1 : 0);
        if (c.removed) {
            EXPECT_EQ(ring_from(box.top, box.prev), box.ring0);
            EXPECT_EQ(box.top->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, box.next);
            tt::expect_rings_consistent(box.faces, box.edges, {s});
        } else {
            EXPECT_EQ(ring_next_edge(box.prev, box.top), s);
            EXPECT_EQ(ring_next_edge(s, box.top), box.next);
            EXPECT_EQ(box.top->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, s);
        }
        ASSERT_EQ(g_recorded.size(), c.recorded ? 1u : 0u);
        if (c.recorded) {
            EXPECT_EQ(g_recorded[0].kind, RGERROR_TINY_ONESIDED_EDGE);
            EXPECT_EQ(g_recorded[0].id, s->crv_id);
            EXPECT_EQ(g_recorded[0].edge, s);
            EXPECT_EQ(g_recorded[0].srf, box.top);
            EXPECT_NEAR(g_recorded[0].length, length, 1e-9 * length);
        }
    }
}

TEST(ChkRmvTinyOnesidedEdges, AClosedSolidHasNoSpikes) {
    spike_box box;
    const links before(box);
    record_scope rec;
    int found = -1;
    EXPECT_EQ(chk_rmv_tiny_onesided_edges_dflt(box.first()), K_OK);
    EXPECT_EQ(chk_rmv_tiny_onesided_edges(box.first(), 0, &found), K_OK);
    EXPECT_EQ(found, 0);
    EXPECT_TRUE(links(box) == before);
    EXPECT_TRUE(g_recorded.empty());
    EXPECT_EQ(chk_rmv_tiny_onesided_edges(nullptr, 0, &found), K_INVALID_INPUT);
}

TEST(ChkRmvTinyOnesidedEdges, NeighboursThatDoNotMeetKeepTheEdge) {
    // A one-sided edge between two edges of the top that follow each other at different
    // vertices (the ring's edges two apart): no spike.
    spike_box box;
    edge_record* after = ring_next_edge(box.next, box.top);
    edge_record* s = insert_spike(box, box.top, box.prev, {1, 0, 0}, 0.1 * get_cur_part_eps());
    s->next_crv_hdr_ptr[0] = after; // prev -> s -> after: box.next is skipped
    const links before(box);
    record_scope rec;
    EXPECT_EQ(chk_rmv_tiny_onesided_edges(box.first(), 0, nullptr), K_OK);
    EXPECT_TRUE(links(box) == before);
    EXPECT_TRUE(g_recorded.empty());
}

TEST(ChkRmvTinyOnesidedEdges, ARingOfTheSpikeAndOneEdgeUnderFix4125) {
    const double length = 0.5 * (2.0 * get_new_part_eps() + get_cur_part_eps());
    for (int fix : {1, 0}) {
        SCOPED_TRACE(fix);
        // Two planes sharing a closed edge c (a square run round from (0,0,0)); on p the ring is
        // c then a spike, on q the ring is c alone.
        tt::solid sol;
        geom_record* p = sol.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        geom_record* q = sol.add_plane({0, 0, 0}, {1, 0, 0}, {0, -1, 0});
        const tt::xyz3 sq[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
        edge_record* c = sol.curve_edge(
            p, [p](const tt::xyz3& x) { return tt::solid::plane_uv(p, x); }, q,
            [q](const tt::xyz3& x) { return tt::solid::plane_uv(q, x); },
            [&sq](double t) {
                const double s = 4.0 * t;
                const int i = s >= 4.0 ? 3 : static_cast<int>(s);
                const double f = s - i;
                return tt::xyz3{sq[i][0] + f * (sq[i + 1][0] - sq[i][0]),
                                sq[i][1] + f * (sq[i + 1][1] - sq[i][1]), 0.0};
            },
            5);
        sol.ring(q, {c}, 1);
        sol.ring(p, {c}, 1);
        edge_record* s = insert_spike(sol, p, c, {1, 1, 0}, length);
        ASSERT_EQ(ring_next_edge(s, p), c);
        store_test::fixes_on_scope fx(fix ? std::initializer_list<int32_t>{4125}
                                          : std::initializer_list<int32_t>{});
        record_scope rec;
        int found = -1;
        EXPECT_EQ(chk_rmv_tiny_onesided_edges(sol.first(), 0, &found), K_OK);
        EXPECT_EQ(found, 1);
        if (fix) {
            EXPECT_EQ(ring_next_edge(c, p), s);
            EXPECT_EQ(ring_next_edge(s, p), c);
        } else {
            EXPECT_EQ(ring_next_edge(c, p), c);
            EXPECT_EQ(p->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, c);
            tt::expect_rings_consistent(sol.faces, sol.edges, {s});
        }
    }
}

// ---- Dangling spikes ----------------------------------------------------------------------------

TEST(RmvTinyDanglingEdges, ShortOnesGoLongOnesStopTheContour) {
    const double new_eps = get_new_part_eps();
    {
        // Its other surface (the box's -x face) does not hold it; short: taken out, its link
        // cleared, and the contour that started with it starts with the edge before it.
        spike_box box;
        edge_record* d =
            insert_spike(box, box.top, box.prev, {0, 1, 0}, 1.5 * new_eps, box.face[0]);
        box.top->frst_cntr_ptr->frst_cntr_crv_hdr_ptr = d;
        EXPECT_EQ(rmv_tiny_dangling_edges(box.top), K_OK);
        EXPECT_EQ(ring_from(box.top, box.prev), box.ring0);
        EXPECT_EQ(box.top->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, box.prev);
        EXPECT_EQ(d->next_crv_hdr_ptr[0], nullptr);
        tt::expect_rings_consistent(box.faces, box.edges, {d});
    }
    {
        // Without another surface at all, longer than twice the new eps: stays, 69.
        spike_box box;
        edge_record* d = insert_spike(box, box.top, box.prev, {0, 1, 0}, 3.0 * new_eps);
        const links before(box);
        EXPECT_EQ(rmv_tiny_dangling_edges(box.top), TINY_EDGE_TOO_LONG);
        EXPECT_TRUE(links(box) == before);
        EXPECT_EQ(ring_next_edge(d, box.top), box.next);
    }
    {
        // The box's own edges are held by their other faces: nothing to do.
        spike_box box;
        const links before(box);
        EXPECT_EQ(rmv_tiny_dangling_edges(box.top), K_OK);
        EXPECT_TRUE(links(box) == before);
    }
    EXPECT_EQ(rmv_tiny_dangling_edges(nullptr), K_INVALID_INPUT);
}

// ---- Closing open loops -------------------------------------------------------------------------

struct section {
    sechdr* hdr = nullptr;
    section() {
        proc_test::ensure_ent_types();
        alloc_sechdr(&hdr);
    }
    ~section() { release_sechdr(&hdr); }
    section(const section&) = delete;
    section& operator=(const section&) = delete;
    // A loop of the entities (linked in order, labelled from `label`), appended to the section.
    loop_list* add_loop(const std::vector<sec_entity*>& ents, int32_t label, int32_t dir,
                        int32_t open) {
        loop_list* l = nullptr;
        alloc_loop_list(&l);
        for (size_t i = 0; i < ents.size(); ++i) {
            ents[i]->id = label + static_cast<int32_t>(i);
            ents[i]->next_line_ptr = i + 1 < ents.size() ? ents[i + 1] : nullptr;
            ents[i]->prev_line_ptr = i > 0 ? ents[i - 1] : nullptr;
        }
        l->entity = ents.empty() ? nullptr : ents.front();
        l->last_ent_ptr = ents.empty() ? nullptr : ents.back();
        l->sect_edg_count = static_cast<int32_t>(ents.size());
        l->sect_flip = dir;
        l->open = open;
        loop_list** at = &hdr->first_loop_ptr;
        while (*at != nullptr)
            at = &(*at)->next_cntr_ptr;
        *at = l;
        return l;
    }
};

void expect_point(const sec_entity* e, double t, std::initializer_list<double> want, double tol,
                  const char* what) {
    double p[3];
    ASSERT_EQ(eval_section_entity(e, t, p, nullptr, nullptr), 0);
    int i = 0;
    for (double w : want) {
        EXPECT_NEAR(p[i], w, tol) << what << " [" << i << "]";
        ++i;
    }
}

// The loop's chain: its count of entities from the first along the next links, ending at its
// last entity, each entity's back link naming the one before.
void expect_loop_chain(const loop_list* l) {
    int32_t n = 0;
    const sec_entity* prev = nullptr;
    const sec_entity* e = l->entity;
    for (; e != nullptr && n < 64; e = e->next_line_ptr) {
        if (prev != nullptr)
            EXPECT_EQ(e->prev_line_ptr, prev) << "entity " << n;
        ++n;
        prev = e;
        if (e == l->last_ent_ptr)
            break;
    }
    EXPECT_EQ(prev, l->last_ent_ptr);
    EXPECT_EQ(n, l->sect_edg_count);
}

TEST(AddLoopsForLabels, ALoopThatCannotBeClosedStaysAsItWas) {
    // An arc of no opening angle cannot be made: the loop keeps its entity, count and marker.
    section s;
    sec_entity* line = proc_test::line_ent({0, 0, 0}, {2, 0, 0});
    line->flip = 1;
    loop_list* l = s.add_loop({line}, 4, 1, 1);
    EXPECT_EQ(add_loops_for_labels(s.hdr, 0.0), 5);
    EXPECT_EQ(l->entity, line);
    EXPECT_EQ(line->next_line_ptr, nullptr);
    EXPECT_EQ(l->open, 1);
    expect_loop_chain(l);
}

TEST(MaxLoopLabel, LargestLabelPlusOne) {
    section none;
    EXPECT_EQ(max_loop_label(none.hdr), 0);
    EXPECT_EQ(max_loop_label(nullptr), 0);
    none.add_loop({}, 0, 1, 0);
    EXPECT_EQ(max_loop_label(none.hdr), 0);
    section s;
    s.add_loop({proc_test::line_ent({0, 0, 0}, {1, 0, 0})}, 7, 1, 0);
    s.add_loop(
        {proc_test::line_ent({0, 0, 0}, {1, 0, 0}), proc_test::line_ent({1, 0, 0}, {1, 1, 0})}, 2,
        1, 0);
    EXPECT_EQ(max_loop_label(s.hdr), 8);
    section zero;
    zero.add_loop({proc_test::line_ent({0, 0, 0}, {1, 0, 0})}, 0, 1, 0);
    EXPECT_EQ(max_loop_label(zero.hdr), 1);
}

TEST(AddLoopsForLabels, ASingleLineGetsAnArcOthersALine) {
    section s;
    // One line from (0, 0) to (2, 0) walked forward: closed by the half circle from (2, 0) back
    // to (0, 0) about (1, 0) with radius 1 (half the line).
    sec_entity* line = proc_test::line_ent({0, 0, 0}, {2, 0, 0});
    line->flip = 1;
    loop_list* one = s.add_loop({line}, 5, 1, 1);
    // Two lines (0,0) -> (1,0) -> (1,1) walked from the last: closed by the line (1,1) -> (0,0)
    // put before the first.
    sec_entity* a = proc_test::line_ent({0, 0, 0}, {1, 0, 0});
    sec_entity* b = proc_test::line_ent({1, 0, 0}, {1, 1, 0});
    loop_list* two = s.add_loop({a, b}, 1, -1, 1);
    // A closed loop stays as it is.
    sec_entity* c = proc_test::line_ent({5, 5, 0}, {6, 5, 0});
    loop_list* closed = s.add_loop({c}, 3, 1, 0);
    EXPECT_EQ(add_loops_for_labels(s.hdr, kPiT), 8);

    sec_entity* arc = line->next_line_ptr;
    ASSERT_NE(arc, nullptr);
    ASSERT_EQ(get_entity_type(arc), SEC_ENT_ARC);
    EXPECT_EQ(arc->id, 6);
    EXPECT_EQ(arc->prev_line_ptr, line);
    EXPECT_EQ(one->last_ent_ptr, arc);
    EXPECT_EQ(one->sect_edg_count, 2);
    EXPECT_EQ(one->open, 6);
    const auto* k = reinterpret_cast<const sec_arc*>(arc);
    EXPECT_NEAR(k->radius, 1.0, 1e-15);
    EXPECT_NEAR(k->center[0], 1.0, 1e-15);
    EXPECT_NEAR(k->center[1], 0.0, 1e-15);
    expect_point(arc, 0.0, {2, 0, 0}, 1e-12, "arc start");
    expect_point(arc, 1.0, {0, 0, 0}, 1e-12, "arc end");
    expect_point(arc, 0.5, {1, 1, 0}, 1e-12, "arc middle");

    sec_entity* closer = two->entity;
    ASSERT_NE(closer, a);
    ASSERT_EQ(get_entity_type(closer), SEC_ENT_LINE);
    EXPECT_EQ(closer->id, 7);
    EXPECT_EQ(closer->next_line_ptr, a);
    EXPECT_EQ(a->prev_line_ptr, closer);
    EXPECT_EQ(two->last_ent_ptr, b);
    EXPECT_EQ(two->sect_edg_count, 3);
    EXPECT_EQ(two->open, 7);
    expect_point(closer, 0.0, {1, 1, 0}, 0, "closing line start");
    expect_point(closer, 1.0, {0, 0, 0}, 0, "closing line end");

    for (const loop_list* l : {one, two, closed})
        expect_loop_chain(l);
    EXPECT_EQ(closed->sect_edg_count, 1);
    EXPECT_EQ(c->next_line_ptr, nullptr);
    // Nothing is open any more: the labels stay.
    EXPECT_EQ(add_loops_for_labels(s.hdr, kPiT), 8);
    EXPECT_EQ(add_loops_for_labels(nullptr, kPiT), 0);
}

TEST(AddLoopsForLabels, ArcsOfOtherAnglesAndDirections) {
    struct row {
        double angle;
        int32_t line_flip, loop_dir;
        double sx, sy, ex, ey; // expected arc start and end
    };
    const row rows[] = {
        {kPiT / 2, 1, 1, 2, 0, 0, 0},  // the line walked forward: from its end back
        {kPiT / 2, -1, 1, 0, 0, 2, 0}, // walked backward: from its start
        {kPiT / 3, 1, -1, 0, 0, 2, 0},
        {1.2 * kPiT, -1, -1, 2, 0, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.angle);
        section s;
        sec_entity* line = proc_test::line_ent({0, 0, 0}, {2, 0, 0});
        line->flip = r.line_flip;
        loop_list* l = s.add_loop({line}, 0, r.loop_dir, 1);
        EXPECT_EQ(add_loops_for_labels(s.hdr, r.angle), 2);
        expect_loop_chain(l);
        sec_entity* arc = r.loop_dir == 1 ? line->next_line_ptr : l->entity;
        ASSERT_NE(arc, nullptr);
        ASSERT_EQ(get_entity_type(arc), SEC_ENT_ARC);
        const auto* k = reinterpret_cast<const sec_arc*>(arc);
        // The chord 2 seen under the opening angle: radius 1 / sin(angle / 2), sweep = angle.
        EXPECT_NEAR(k->radius, 1.0 / std::sin(r.angle / 2), 1e-12);
        EXPECT_NEAR(k->t1 - k->t0, r.angle, 1e-12);
        expect_point(arc, 0.0, {r.sx, r.sy, 0}, 1e-12, "start");
        expect_point(arc, 1.0, {r.ex, r.ey, 0}, 1e-12, "end");
    }
    // A line whose ends coincide is closed by a line.
    section s;
    sec_entity* dot = proc_test::line_ent({1, 1, 0}, {1, 1, 0});
    s.add_loop({dot}, 0, 1, 1);
    EXPECT_EQ(add_loops_for_labels(s.hdr, kPiT), 2);
    ASSERT_NE(dot->next_line_ptr, nullptr);
    EXPECT_EQ(get_entity_type(dot->next_line_ptr), SEC_ENT_LINE);
}

} // namespace
