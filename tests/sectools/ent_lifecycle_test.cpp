// Allocation, copy and release of entities and lists through the type table, leak-free under the
// sanitizer build; linking, unlinking, reversal and joining of chains.
#include <sectools/ent_alloc.h>
#include <sectools/ent_fields.h>
#include <sectools/ent_list.h>
#include <sectools/ent_type.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <qb/xar.h>

namespace {

int count_of(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

// Every registered code, in registration order.
const int32_t registered[] = {2,  5,  3,  15, 22, 10, 12, 59, 55, 19, 11, 13, 42,
                              1,  51, 30, 58, 31, 32, 29, 18, 4,  34, 35, 41, 49,
                              17, 16, 50, 25, 53, 62, 66, 54, 56, 57, 6,  47};

// The kinds whose data copy is the spline, B-spline and equation-curve families': until their
// rows carry it, a copy is reported and refused.
bool copy_by_other_family(int32_t code) {
    const ent_type_info* info = get_ent_info_by_type(code);
    switch (code) {
    case 12:
    case 59:
    case 55:
    case 19:
    case 66:
    case 62:
        return info->copy_geom_fcn == &copy_ent_geom;
    default:
        return false;
    }
}

TEST(EntLifecycle, EveryRegisteredTypeIsAllocatedInitialisedCopiedAndReleased) {
    testing::internal::CaptureStderr(); // dimension and datum cleaning report without a host
    for (int32_t code : registered) {
        SCOPED_TRACE(code);
        sec_entity* e = nullptr;
        ASSERT_EQ(alloc_entity(code, &e), 0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->db_type, 62);
        EXPECT_EQ(e->next_line_ptr, nullptr);
        EXPECT_EQ(e->prev_line_ptr, nullptr);
        EXPECT_EQ(e->type, code);
        if (code != SEC_ENT_TEXT) {
            EXPECT_EQ(e->id, -1);
            EXPECT_EQ(e->gen_info.font, 0);
            EXPECT_EQ(e->gen_info.attributes, 0);
        }
        const bool has_flip = get_ent_info_by_type(code)->props & ENT_PROP_FLIP;
        if (has_flip) {
            EXPECT_EQ(e->flip, 1);
        }
        e->id = 40 + code;
        sec_entity* copy = curve_copy(e);
        if (copy_by_other_family(code)) {
            EXPECT_EQ(copy, nullptr);
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_NE(copy, e);
            EXPECT_EQ(copy->type, code);
            if (code != SEC_ENT_TEXT) {
                EXPECT_EQ(copy->id, 40 + code);
            }
        }
        EXPECT_EQ(release_sec_entity(copy), 0);
        EXPECT_EQ(release_sec_entity(e), 0);
    }
    testing::internal::GetCapturedStderr();
}

TEST(EntLifecycle, TypeInitialisationDefaults) {
    sec_entity* e = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_B_SPLINE, &e), 0);
    // B-spline defaults belong to the B-spline records; the record starts zero-filled meanwhile.
    release_sec_entity(e);

    ASSERT_EQ(alloc_entity(SEC_ENT_ELLIPSE, &e), 0);
    const sec_conic* c = reinterpret_cast<sec_conic*>(e);
    EXPECT_EQ(c->local_sys[0][0], 1.0);
    EXPECT_EQ(c->local_sys[1][1], 1.0);
    EXPECT_EQ(c->local_sys[2][2], 1.0);
    EXPECT_EQ(c->local_sys[3][0], 0.0);
    release_sec_entity(e);

    ASSERT_EQ(alloc_entity(SEC_ENT_ARROW, &e), 0);
    EXPECT_EQ(reinterpret_cast<sec_arrow*>(e)->arrow_type, 28);
    release_sec_entity(e);

    ASSERT_EQ(alloc_entity(SEC_ENT_VERTEX, &e), 0);
    EXPECT_EQ(reinterpret_cast<sec_vertex_ent*>(e)->properties, SEC_VERTEX_RIBBON_STACK);
    EXPECT_EQ(reinterpret_cast<sec_vertex_ent*>(e)->real_vert_id, -1);
    release_sec_entity(e);

    ASSERT_EQ(alloc_entity(SEC_ENT_CRV_FR_EQN, &e), 0);
    const sec_crv_fr_eqn* q = reinterpret_cast<sec_crv_fr_eqn*>(e);
    EXPECT_EQ(q->csys_type, 1);
    EXPECT_EQ(q->t0, 0.0);
    EXPECT_EQ(q->t1, 1.0);
    EXPECT_EQ(xar_count(&q->expression), 0);
    EXPECT_EQ(xar_count(&q->params), 0);
    release_sec_entity(e);

    ASSERT_EQ(alloc_entity(SEC_ENT_SLINE, &e), 0);
    EXPECT_EQ(reinterpret_cast<sec_line3d*>(e)->geom_id, -1);
    EXPECT_EQ(reinterpret_cast<sec_line3d*>(e)->orig_len, -1.0);
    release_sec_entity(e);
}

TEST(EntLifecycle, TypesWithoutASizeAreRefused) {
    sec_entity* cell = reinterpret_cast<sec_entity*>(0x1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(alloc_entity(40, &cell), 13);
    EXPECT_EQ(cell, reinterpret_cast<sec_entity*>(0x1));
    EXPECT_EQ(alloc_entity(SEC_ENT_TRAIN, &cell), 13);
    testing::internal::GetCapturedStderr();

    sec_line scratch;
    EXPECT_EQ(init_entity(nullptr, 2), 26);
    EXPECT_EQ(init_entity_low(nullptr, 2), 26);
    testing::internal::CaptureStderr();
    EXPECT_EQ(init_entity(reinterpret_cast<sec_entity*>(&scratch), 40), 13);
    testing::internal::GetCapturedStderr();
    memset(&scratch, 0x5A, sizeof scratch);
    EXPECT_EQ(init_entity(reinterpret_cast<sec_entity*>(&scratch), 2), 0);
    EXPECT_EQ(scratch.id, -1);
    EXPECT_EQ(scratch.end2[2], 0.0);
    EXPECT_EQ(scratch.flip, 1);

    EXPECT_EQ(release_sec_entity(nullptr), 0);
    EXPECT_EQ(clean_entity(nullptr), 0);
}

TEST(EntLifecycle, CleanedRecordReadsAllOnes) {
    sec_line rec;
    init_entity(reinterpret_cast<sec_entity*>(&rec), 2);
    EXPECT_EQ(clean_entity(reinterpret_cast<sec_entity*>(&rec)), 0);
    EXPECT_EQ(rec.id, -1);
    EXPECT_EQ(rec.type, -1);
    EXPECT_EQ(rec.db_type, -1);
}

TEST(EntLifecycle, UnknownSizeOnReleaseIsReportedAndLeftAlone) {
    sec_entity* e = nullptr;
    ASSERT_EQ(alloc_entity(2, &e), 0);
    e->type = 40;
    testing::internal::CaptureStderr();
    EXPECT_EQ(release_sec_entity(e), 26);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "unknown entity size"), 1) << out;
    EXPECT_EQ(count_of(out, "release_sec_entity"), 1) << out;
    e->type = 2;
    EXPECT_EQ(release_sec_entity(e), 0);
}

TEST(EntLifecycle, HostDataOfDimensionsAndDatumsIsReportedWithoutAHost) {
    sec_entity* e = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_DIMENSION, &e), 0);
    testing::internal::CaptureStderr();
    release_sec_entity(e);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "attempt to clean a DIMEN outside tal."), 1) << out;

    // The datum's own text and line entities go with it.
    ASSERT_EQ(alloc_entity(SEC_ENT_DATUM, &e), 0);
    sec_axis_datum* d = reinterpret_cast<sec_axis_datum*>(e);
    ASSERT_EQ(alloc_entity(SEC_ENT_LINE, &d->line_ptr), 0);
    ASSERT_EQ(alloc_entity(SEC_ENT_POINT, &d->text_ptr), 0);
    testing::internal::CaptureStderr();
    release_sec_entity(e);
    out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "attempt to clean datum ent outside tal."), 1) << out;
}

// ---- Copies ---------------------------------------------------------------------------------

sec_entity* line_at(double x0, double x1) {
    sec_entity* e = nullptr;
    alloc_entity(SEC_ENT_LINE, &e);
    reinterpret_cast<sec_line*>(e)->end1[0] = x0;
    reinterpret_cast<sec_line*>(e)->end2[0] = x1;
    return e;
}

TEST(EntCopy, ArcCopyDuplicatesItsData) {
    sec_entity* e = nullptr;
    alloc_entity(SEC_ENT_ARC, &e);
    sec_arc* a = reinterpret_cast<sec_arc*>(e);
    a->radius = 3;
    a->t1 = 2;
    a->end2[1] = 9;
    e->flip = -1;
    e->gen_info.color = 6;
    e->next_line_ptr = e; // a copy never keeps the source's links
    sec_entity* c = curve_copy(e);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->next_line_ptr, nullptr);
    EXPECT_EQ(c->flip, -1);
    EXPECT_EQ(c->gen_info.color, 6);
    EXPECT_EQ(reinterpret_cast<sec_arc*>(c)->radius, 3);
    EXPECT_EQ(reinterpret_cast<sec_arc*>(c)->t1, 2);
    EXPECT_EQ(reinterpret_cast<sec_arc*>(c)->end2[1], 9);
    e->next_line_ptr = nullptr;
    release_sec_entity(c);
    release_sec_entity(e);
    EXPECT_EQ(curve_copy(nullptr), nullptr);
}

TEST(EntCopy, CopyIntoAnotherTypeIsReportedAndKeepsTheTarget) {
    sec_entity* arc = nullptr;
    alloc_entity(SEC_ENT_ARC, &arc);
    sec_entity* line = line_at(1, 2);
    line->id = 11;
    testing::internal::CaptureStderr();
    EXPECT_NE(copy_entity(arc, line), 0);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "mismatched entity types"), 1) << out;
    EXPECT_EQ(line->type, SEC_ENT_LINE);
    EXPECT_EQ(line->id, 11);
    EXPECT_EQ(reinterpret_cast<sec_line*>(line)->end2[0], 2);
    release_sec_entity(arc);
    release_sec_entity(line);
}

TEST(EntCopy, CopyEntityKeepsTheTargetsIdTypeWordAndLinks) {
    sec_entity* a = line_at(1, 2);
    sec_entity* b = line_at(5, 6);
    sec_entity* n = line_at(0, 0);
    a->id = 3;
    b->id = 4;
    b->type = SEC_ENT_LINE | SEC_FLAG_CONSTRUCTION;
    b->next_line_ptr = n;
    EXPECT_EQ(copy_entity(a, b), 0);
    EXPECT_EQ(b->id, 4);
    EXPECT_EQ(b->type, SEC_ENT_LINE | SEC_FLAG_CONSTRUCTION);
    EXPECT_EQ(b->next_line_ptr, n);
    EXPECT_EQ(reinterpret_cast<sec_line*>(b)->end1[0], 1);
    EXPECT_EQ(reinterpret_cast<sec_line*>(b)->end2[0], 2);

    testing::internal::CaptureStderr();
    EXPECT_EQ(copy_entity(a, nullptr), 0);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "to_ent_ptr is NULL"), 1) << out;
    b->next_line_ptr = nullptr;
    for (sec_entity* e : {a, b, n}) {
        release_sec_entity(e);
    }
}

TEST(EntCopy, CompositeCopiesOwnedComponentsAndSharesTheOthers) {
    sec_entity* comp = nullptr;
    alloc_entity(SEC_ENT_COMPCRV, &comp);
    sec_compcrv* cc = reinterpret_cast<sec_compcrv*>(comp);
    sec_entity* owned = line_at(0, 1);
    sec_entity* shared = line_at(1, 2);
    sec_compref refs[2] = {{owned, 1, 1}, {shared, -1, 0}};
    xar_append(&cc->comprefs, 2, refs);
    cc->closed = 1;

    sec_entity* copy = curve_copy(comp);
    ASSERT_NE(copy, nullptr);
    sec_compcrv* c2 = reinterpret_cast<sec_compcrv*>(copy);
    ASSERT_EQ(xar_count(&c2->comprefs), 2);
    EXPECT_NE(c2->comprefs, cc->comprefs);
    EXPECT_NE(c2->comprefs[0].component_ptr, owned);
    EXPECT_EQ(reinterpret_cast<sec_line*>(c2->comprefs[0].component_ptr)->end2[0], 1);
    EXPECT_EQ(c2->comprefs[1].component_ptr, shared);
    EXPECT_EQ(c2->comprefs[1].component_flip, -1);
    EXPECT_EQ(c2->closed, 1);

    // Each composite releases only the components it owns.
    release_sec_entity(copy);
    release_sec_entity(comp);
    release_sec_entity(shared);
}

TEST(EntCopy, ArraysOfPolylinesMultilinesAndVerticesAreDuplicated) {
    sec_entity* poly = nullptr;
    alloc_entity(SEC_ENT_POLYLINE, &poly);
    const double pts[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    xar_append(&reinterpret_cast<sec_polyline*>(poly)->pnts, 3, pts);
    sec_entity* pc = curve_copy(poly);
    ASSERT_NE(pc, nullptr);
    const sec_polyline* p2 = reinterpret_cast<sec_polyline*>(pc);
    EXPECT_EQ(p2->n_pnts, 3);
    ASSERT_EQ(xar_count(&p2->pnts), 3);
    EXPECT_NE(p2->pnts, reinterpret_cast<sec_polyline*>(poly)->pnts);
    EXPECT_EQ(p2->pnts[2][1], 1.0);

    sec_entity* multi = nullptr;
    alloc_entity(SEC_ENT_MULTILINE, &multi);
    xar_append(&reinterpret_cast<sec_multiline*>(multi)->seg_starts, 2, pts);
    xar_append(&reinterpret_cast<sec_multiline*>(multi)->seg_ends, 2, pts[1]);
    sec_entity* mc = curve_copy(multi);
    ASSERT_NE(mc, nullptr);
    EXPECT_NE(reinterpret_cast<sec_multiline*>(mc)->seg_starts,
              reinterpret_cast<sec_multiline*>(multi)->seg_starts);
    EXPECT_EQ(reinterpret_cast<sec_multiline*>(mc)->seg_ends[1][1], 1.0);

    sec_entity* vert = nullptr;
    alloc_entity(SEC_ENT_VERTEX, &vert);
    sec_vertex_info vi = {12, 2};
    reinterpret_cast<sec_vertex_ent*>(vert)->vertex_info_ar =
        static_cast<sec_vertex_info*>(xar_alloc(0, sizeof(sec_vertex_info), 4));
    xar_append(&reinterpret_cast<sec_vertex_ent*>(vert)->vertex_info_ar, 1, &vi);
    sec_entity* vc = curve_copy(vert);
    ASSERT_NE(vc, nullptr);
    EXPECT_NE(reinterpret_cast<sec_vertex_ent*>(vc)->vertex_info_ar,
              reinterpret_cast<sec_vertex_ent*>(vert)->vertex_info_ar);
    EXPECT_EQ(reinterpret_cast<sec_vertex_ent*>(vc)->vertex_info_ar[0].entid, 12);

    for (sec_entity* e : {poly, pc, multi, mc, vert, vc}) {
        EXPECT_EQ(release_sec_entity(e), 0);
    }
}

TEST(EntCopy, DatumPlainCopyOwnsItsOwnTextAndLine) {
    sec_entity* d = nullptr;
    alloc_entity(SEC_ENT_AXIS, &d);
    sec_axis_datum* a = reinterpret_cast<sec_axis_datum*>(d);
    a->line_ptr = line_at(0, 5);
    a->view_id = 8;
    sec_entity* c = curve_copy(d); // no host: the plain copy
    ASSERT_NE(c, nullptr);
    const sec_axis_datum* b = reinterpret_cast<sec_axis_datum*>(c);
    EXPECT_NE(b->line_ptr, a->line_ptr);
    EXPECT_EQ(reinterpret_cast<sec_line*>(b->line_ptr)->end2[0], 5);
    EXPECT_EQ(b->view_id, 8);
    testing::internal::CaptureStderr();
    release_sec_entity(c);
    release_sec_entity(d);
    testing::internal::GetCapturedStderr();
}

TEST(EntCopy, ListCopyPointsCopiedTextsAtTheirCopiedOwners) {
    sec_entity* head = nullptr;
    sec_entity* tail = nullptr;
    sec_entity* line = line_at(0, 1);
    sec_entity* text = nullptr;
    alloc_entity(SEC_ENT_TEXT, &text);
    reinterpret_cast<sec_text*>(text)->owner_ptr = line;
    sec_entity* orphan = nullptr;
    alloc_entity(SEC_ENT_TEXT, &orphan);
    sec_entity* outside = line_at(7, 8);
    reinterpret_cast<sec_text*>(orphan)->owner_ptr = outside;
    link_entity(&head, &tail, line, ENT_LINK_ENTITY);
    link_entity(&head, &tail, text, ENT_LINK_ENTITY);
    link_entity(&head, &tail, orphan, ENT_LINK_ENTITY);

    sec_entity* copy = copy_entity_list(head);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->next_line_ptr, nullptr);
    sec_entity* text_copy = copy->next_line_ptr;
    EXPECT_EQ(text_copy->prev_line_ptr, copy);
    EXPECT_EQ(reinterpret_cast<sec_text*>(text_copy)->owner_ptr, copy);
    // An owner outside the list keeps the old pointer.
    EXPECT_EQ(reinterpret_cast<sec_text*>(text_copy->next_line_ptr)->owner_ptr, outside);
    EXPECT_EQ(text_copy->next_line_ptr->next_line_ptr, nullptr);
    EXPECT_EQ(copy_entity_list(nullptr), nullptr);

    EXPECT_EQ(release_entity_list(copy), 0);
    EXPECT_EQ(release_entity_list(head), 0);
    release_sec_entity(outside);
}

// ---- Lists ----------------------------------------------------------------------------------

std::vector<sec_entity*> released;
void record_release(sec_entity* e) {
    released.push_back(e);
}

sec_entity* chain_of(std::vector<sec_entity*> ents) {
    for (size_t i = 0; i + 1 < ents.size(); ++i) {
        ents[i]->next_line_ptr = ents[i + 1]; // forward links only
    }
    return ents.empty() ? nullptr : ents[0];
}

TEST(EntList, ReleaseRunsFromTheLastToTheFirst) {
    sec_entity* a = line_at(0, 1);
    sec_entity* b = nullptr;
    alloc_entity(SEC_ENT_ARC, &b);
    sec_entity* c = nullptr;
    alloc_entity(SEC_ENT_CIRCLE, &c);
    released.clear();
    set_sec_entity_release_hook(record_release);
    EXPECT_EQ(release_entity_list(chain_of({a, b, c})), 0);
    set_sec_entity_release_hook(nullptr);
    EXPECT_EQ(released, (std::vector<sec_entity*>{c, b, a}));
    EXPECT_EQ(release_entity_list(nullptr), 0);
}

TEST(EntList, AnUnknownTypeStopsTheReleaseWithTheEntitiesBeforeIt) {
    sec_entity* a = line_at(0, 1);
    sec_entity* b = line_at(1, 2);
    sec_entity* c = line_at(2, 3);
    b->type = 40;
    released.clear();
    set_sec_entity_release_hook(record_release);
    testing::internal::CaptureStderr();
    EXPECT_EQ(release_entity_list(chain_of({a, b, c})), 26);
    std::string out = testing::internal::GetCapturedStderr();
    set_sec_entity_release_hook(nullptr);
    EXPECT_EQ(released, (std::vector<sec_entity*>{c}));
    EXPECT_EQ(count_of(out, "unknown entity size"), 1) << out;
    EXPECT_EQ(a->next_line_ptr, b);
    EXPECT_EQ(b->next_line_ptr, nullptr);
    b->type = SEC_ENT_LINE;
    EXPECT_EQ(release_entity_list(a), 0);
}

TEST(EntList, LinkingAChainOntoAnEmptyListLeavesTheCursorOnItsEnd) {
    sec_entity* a = line_at(0, 1);
    sec_entity* b = line_at(1, 2);
    sec_entity* c = line_at(2, 3);
    chain_of({a, b, c});
    sec_entity* head = nullptr;
    sec_entity* cursor = nullptr;
    EXPECT_EQ(link_entity(&head, &cursor, a, ENT_LINK_CHAIN), 0);
    EXPECT_EQ(head, a);
    EXPECT_EQ(cursor, c);
    EXPECT_EQ(b->prev_line_ptr, a);
    EXPECT_EQ(c->prev_line_ptr, b);

    // Appending after the cursor, and without a cursor after the last entity.
    sec_entity* d = line_at(3, 4);
    EXPECT_EQ(link_entity(&head, &cursor, d, ENT_LINK_ENTITY), 0);
    EXPECT_EQ(c->next_line_ptr, d);
    EXPECT_EQ(d->prev_line_ptr, c);
    EXPECT_EQ(cursor, d);
    sec_entity* e = line_at(4, 5);
    EXPECT_EQ(link_entity(&head, nullptr, e, ENT_LINK_ENTITY), 0);
    EXPECT_EQ(d->next_line_ptr, e);
    EXPECT_EQ(link_entity(&head, &cursor, nullptr, ENT_LINK_ENTITY), 26);
    EXPECT_EQ(last_entity(head), e);
    EXPECT_EQ(release_entity_list(head), 0);
}

TEST(EntList, UnlinkInsertAndFind) {
    sec_entity* a = line_at(0, 1);
    sec_entity* b = nullptr;
    alloc_entity(SEC_ENT_ARC, &b);
    sec_entity* c = line_at(2, 3);
    a->id = 1;
    b->id = 2;
    c->id = 3;
    c->type |= SEC_FLAG_CONSTRUCTION;
    sec_entity* head = nullptr;
    sec_entity* cursor = nullptr;
    link_entity(&head, &cursor, a, ENT_LINK_ENTITY);
    link_entity(&head, &cursor, b, ENT_LINK_ENTITY);
    link_entity(&head, &cursor, c, ENT_LINK_ENTITY);

    sec_entity* found = nullptr;
    sec_entity* pred = nullptr;
    EXPECT_EQ(find_ent_by_id(head, 2, &found, &pred), 0);
    EXPECT_EQ(found, b);
    EXPECT_EQ(pred, a);
    EXPECT_EQ(find_ent_by_id(head, 9, &found, &pred), 4);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(pred, nullptr);
    EXPECT_EQ(find_ent_by_type_word(head, SEC_ENT_LINE | SEC_FLAG_CONSTRUCTION, &found), 0);
    EXPECT_EQ(found, c);
    EXPECT_EQ(find_ent_by_type_word(head, SEC_ENT_CIRCLE, &found), 4);
    EXPECT_EQ(find_ent_by_code(head, SEC_ENT_ARC), b);
    EXPECT_EQ(find_ent_by_code(head, SEC_ENT_CIRCLE), nullptr);

    // Removing the tail moves the cursor back; removing the head moves the head on.
    EXPECT_EQ(unlink_entity(&head, &cursor, c), 0);
    EXPECT_EQ(cursor, b);
    EXPECT_EQ(b->next_line_ptr, nullptr);
    EXPECT_EQ(c->prev_line_ptr, nullptr);
    EXPECT_EQ(unlink_entity(&head, &cursor, a), 0);
    EXPECT_EQ(head, b);
    EXPECT_EQ(b->prev_line_ptr, nullptr);
    EXPECT_EQ(cursor, b);
    EXPECT_EQ(unlink_entity(&head, &cursor, a), 4);

    // Splicing a two-entity chain after b.
    a->next_line_ptr = c;
    EXPECT_EQ(insert_ent_chain_after(b, a, 1), c);
    EXPECT_EQ(b->next_line_ptr, a);
    EXPECT_EQ(a->prev_line_ptr, b);
    EXPECT_EQ(c->next_line_ptr, nullptr);
    EXPECT_EQ(insert_ent_chain_after(nullptr, a, 1), nullptr);
    EXPECT_EQ(release_entity_list(head), 0);
}

TEST(EntList, ReversingAChainTurnsEveryCurveAndRelinks) {
    sec_entity* a = line_at(0, 1);
    sec_entity* b = nullptr;
    alloc_entity(SEC_ENT_COORD_SYS, &b);
    reinterpret_cast<sec_coord_sys*>(b)->sys_type = 3;
    sec_entity* c = line_at(2, 3);
    c->flip = -1;
    sec_entity* head = nullptr;
    sec_entity* cursor = nullptr;
    link_entity(&head, &cursor, a, ENT_LINK_ENTITY);
    link_entity(&head, &cursor, b, ENT_LINK_ENTITY);
    link_entity(&head, &cursor, c, ENT_LINK_ENTITY);

    sec_entity* first = nullptr;
    sec_entity* last = nullptr;
    reverse_ent_chain(c, &first, &last);
    EXPECT_EQ(first, c);
    EXPECT_EQ(last, a);
    EXPECT_EQ(c->prev_line_ptr, nullptr);
    EXPECT_EQ(c->next_line_ptr, b);
    EXPECT_EQ(b->prev_line_ptr, c);
    EXPECT_EQ(b->next_line_ptr, a);
    EXPECT_EQ(a->prev_line_ptr, b);
    EXPECT_EQ(a->next_line_ptr, nullptr);
    EXPECT_EQ(a->flip, -1);
    EXPECT_EQ(c->flip, 1);
    // A coordinate system has no orientation: its own word is kept.
    EXPECT_EQ(reinterpret_cast<sec_coord_sys*>(b)->sys_type, 3);
    EXPECT_EQ(release_entity_list(first), 0);
}

TEST(EntList, JoiningChainsSkipsEmptyOnes) {
    sec_entity* a = line_at(0, 1);
    sec_entity* b = line_at(1, 2);
    sec_entity* c = line_at(2, 3);
    chain_of({a, b});
    sec_entity* heads[] = {nullptr, a, nullptr, c};
    sec_entity* first = nullptr;
    sec_entity* last = nullptr;
    join_ent_chains_linked(heads, 4, &first, &last);
    EXPECT_EQ(first, a);
    EXPECT_EQ(last, c);
    EXPECT_EQ(b->next_line_ptr, c);
    EXPECT_EQ(c->prev_line_ptr, b);
    EXPECT_EQ(b->prev_line_ptr, a);

    sec_entity* all[] = {a, b, c};
    EXPECT_EQ(clear_ent_links(all, 3), 3);
    EXPECT_EQ(a->next_line_ptr, nullptr);
    EXPECT_EQ(c->prev_line_ptr, nullptr);

    sec_entity* heads2[] = {c, a};
    join_ent_chains(heads2, 2, &first, &last);
    EXPECT_EQ(first, c);
    EXPECT_EQ(last, a);
    EXPECT_EQ(c->next_line_ptr, a);
    EXPECT_EQ(a->prev_line_ptr, nullptr); // forward links only
    a->next_line_ptr = b;
    EXPECT_EQ(release_entity_list(c), 0);
}

} // namespace
