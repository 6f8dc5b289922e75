// The special entities with no host function bound: texts and sketched texts, UV-curves,
// cosmetic entities, trains, rigid groups, curve sets, polygons, images and full-turn arcs.
// Deep copies are released together with their sources; the sanitizer build proves that each
// owned block is freed once.
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/ent_type.h>
#include <sectools/special_ent.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <qb/mem.h>
#include <qb/xar.h>

namespace {

template <typename T>
T* as(sec_entity* e) {
    return reinterpret_cast<T*>(e);
}

int count_of(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

sec_entity* new_line(double x0, double y0, double x1, double y1, int32_t id) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), 0);
    sec_line* l = as<sec_line>(e);
    l->end1[0] = x0;
    l->end1[1] = y0;
    l->end2[0] = x1;
    l->end2[1] = y1;
    l->id = id;
    return e;
}

// A chain of `n` lines with ids first_id, first_id + 1 ...
sec_entity* line_chain(int n, int32_t first_id) {
    sec_entity* head = nullptr;
    sec_entity* tail = nullptr;
    for (int i = 0; i < n; ++i) {
        link_entity(&head, &tail, new_line(i, 0, i + 1, 0, first_id + i), ENT_LINK_ENTITY);
    }
    return head;
}

int list_length(const sec_entity* e) {
    int n = 0;
    for (; e; e = e->next_line_ptr) {
        ++n;
    }
    return n;
}

// No entity of the copy is one of the source's.
bool disjoint(const sec_entity* a, const sec_entity* b) {
    for (const sec_entity* x = a; x; x = x->next_line_ptr) {
        for (const sec_entity* y = b; y; y = y->next_line_ptr) {
            if (x == y) {
                return false;
            }
        }
    }
    return true;
}

// ---- Text -----------------------------------------------------------------------------------

TEST(SpecialText, InitTextFillsEveryField) {
    sec_entity owner_rec{};
    sec_entity next_rec{};
    const double at[3] = {1.5, -2.0, 3.25};
    const int32_t part[2] = {17, 4};
    sec_entity* cell = nullptr;
    ASSERT_EQ(init_text(&next_rec, 0x10006, 7, u"Hello", 3, at, &owner_rec, &cell, part, 42), 0);
    ASSERT_NE(cell, nullptr);
    const sec_text* t = reinterpret_cast<const sec_text*>(cell);
    EXPECT_EQ(t->next_line_ptr, &next_rec);
    EXPECT_EQ(t->prev_line_ptr, nullptr);
    EXPECT_EQ(t->db_type, 62);
    EXPECT_EQ(t->type, 0x10006);
    EXPECT_EQ(t->text_type, 7);
    EXPECT_EQ(std::u16string(t->text_value), u"Hello");
    EXPECT_EQ(t->txt_attrib, 3);
    EXPECT_EQ(t->txt_attrib2, 0);
    EXPECT_EQ(t->coord[0], 1.5);
    EXPECT_EQ(t->coord[1], -2.0);
    EXPECT_EQ(t->coord[2], 3.25);
    EXPECT_EQ(t->height, -1.0);
    EXPECT_EQ(t->angle, 0.0);
    EXPECT_EQ(t->width_factor, -1.0);
    EXPECT_EQ(t->slant_angle, 0.0);
    EXPECT_EQ(t->thickness, -1.0);
    EXPECT_EQ(t->actual_vertical_extent_start, -1.0);
    EXPECT_EQ(t->actual_vertical_extent_end, -1.0);
    EXPECT_EQ(t->owner_id, 42);
    EXPECT_EQ(t->aux_id, -1);
    EXPECT_EQ(t->font_id, 0);
    EXPECT_EQ(t->annot_ref_idx, 0);
    EXPECT_EQ(t->format_info, -1);
    EXPECT_EQ(t->part_id[0], 17);
    EXPECT_EQ(t->part_id[1], 4);
    EXPECT_EQ(t->owner_ptr, &owner_rec);
    EXPECT_EQ(t->first_stroke, nullptr);
    EXPECT_EQ(t->bounding_box, nullptr);
    // The links are borrowed: the text alone is released.
    cell->next_line_ptr = nullptr;
    EXPECT_EQ(release_sec_entity(cell), 0);
}

TEST(SpecialText, InitTextReusesTheRecordKeepsItsIdAndCutsLongTexts) {
    sec_entity* cell = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_TEXT, &cell), 0);
    sec_text* t = reinterpret_cast<sec_text*>(cell);
    t->id = 99;
    t->height = 5.0;
    t->format_info = 3;
    const std::u16string long_text(100, u'x');
    sec_entity* same = cell;
    ASSERT_EQ(init_text(nullptr, 6, 0, long_text.c_str(), 1, nullptr, nullptr, &same, nullptr, -1),
              0);
    EXPECT_EQ(same, cell);
    EXPECT_EQ(t->id, 99);
    EXPECT_EQ(t->height, -1.0);
    EXPECT_EQ(t->format_info, -1);
    EXPECT_EQ(std::u16string(t->text_value), std::u16string(81, u'x'));
    EXPECT_EQ(t->part_id[0], -1);
    EXPECT_EQ(t->part_id[1], -1);
    EXPECT_EQ(t->coord[0], 0.0);
    EXPECT_EQ(init_text(nullptr, 6, 0, u"", 1, nullptr, nullptr, nullptr, nullptr, -1), 26);
    release_sec_entity(cell);
}

constexpr int32_t CONSTRUCTION = SEC_FLAG_CONSTRUCTION;

TEST(SpecialText, TheTypeTableInitializesABareText) {
    sec_entity* cell = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_TEXT | CONSTRUCTION, &cell), 0);
    const sec_text* t = reinterpret_cast<const sec_text*>(cell);
    EXPECT_EQ(t->type, SEC_ENT_TEXT); // the init stores the bare word
    EXPECT_EQ(t->text_type, 0);
    EXPECT_EQ(t->text_value[0], 0);
    EXPECT_EQ(t->txt_attrib, 1);
    EXPECT_EQ(t->owner_id, -1);
    EXPECT_EQ(t->owner_ptr, nullptr);
    EXPECT_EQ(t->part_id[1], -1);
    EXPECT_EQ(t->width_factor, -1.0);
    EXPECT_EQ(get_ent_copy_geom_fcn(SEC_ENT_TEXT), &copy_text_geom);
    release_sec_entity(cell);
}

TEST(SpecialText, GeometryCopyTakesThePositionOnlyAndRefusesNull) {
    const double a[3] = {1, 2, 3};
    const double b[3] = {7, 8, 9};
    sec_entity* s = nullptr;
    sec_entity* t = nullptr;
    init_text(nullptr, 6, 1, u"src", 1, a, nullptr, &s, nullptr, 5);
    init_text(nullptr, 6, 2, u"dst", 1, b, nullptr, &t, nullptr, 6);
    copy_text_geom(s, t);
    const sec_text* tt = reinterpret_cast<const sec_text*>(t);
    EXPECT_EQ(tt->coord[0], 1.0);
    EXPECT_EQ(tt->coord[2], 3.0);
    EXPECT_EQ(std::u16string(tt->text_value), u"dst");
    EXPECT_EQ(tt->owner_id, 6);

    testing::internal::CaptureStderr();
    copy_text_geom(nullptr, t);
    copy_text_geom(s, nullptr);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "invalid call"), 2) << out;
    EXPECT_EQ(count_of(out, "copy_text_geom"), 2) << out;
    release_sec_entity(s);
    release_sec_entity(t);
}

TEST(SpecialText, FormatResetAndNullRecord) {
    sec_entity* t = nullptr;
    init_text(nullptr, 6, 0, u"", 1, nullptr, nullptr, &t, nullptr, -1);
    reinterpret_cast<sec_text*>(t)->format_info = 12;
    EXPECT_EQ(reset_text_format_info(t), 0);
    EXPECT_EQ(reinterpret_cast<sec_text*>(t)->format_info, -1);
    EXPECT_EQ(reset_text_format_info(nullptr), 26);
    release_sec_entity(t);
}

// The copy owns lists of its own: releasing both texts frees every stroke and box once.
TEST(SpecialText, ACopyHasItsOwnStrokeAndBoxLists) {
    sec_entity* s = nullptr;
    init_text(nullptr, 6, 0, u"AB", 1, nullptr, nullptr, &s, nullptr, -1);
    sec_text* st = reinterpret_cast<sec_text*>(s);
    st->first_stroke = line_chain(3, 1);
    st->bounding_box = line_chain(4, 10);

    sec_entity* copy = curve_copy(s);
    ASSERT_NE(copy, nullptr);
    const sec_text* ct = reinterpret_cast<const sec_text*>(copy);
    EXPECT_EQ(std::u16string(ct->text_value), u"AB");
    EXPECT_EQ(list_length(ct->first_stroke), 3);
    EXPECT_EQ(list_length(ct->bounding_box), 4);
    EXPECT_TRUE(disjoint(ct->first_stroke, st->first_stroke));
    EXPECT_TRUE(disjoint(ct->bounding_box, st->bounding_box));
    EXPECT_EQ(ct->bounding_box->next_line_ptr->id, 11);

    // A copy over a text that has lists of its own gives them up.
    sec_entity* other = nullptr;
    init_text(nullptr, 6, 0, u"C", 1, nullptr, nullptr, &other, nullptr, -1);
    reinterpret_cast<sec_text*>(other)->first_stroke = line_chain(2, 50);
    EXPECT_EQ(copy_entity(s, other), 0);
    EXPECT_EQ(list_length(reinterpret_cast<sec_text*>(other)->first_stroke), 3);

    release_sec_entity(s);
    release_sec_entity(copy);
    release_sec_entity(other);
}

// ---- Sketched text --------------------------------------------------------------------------

TEST(SpecialSketchedText, CopyDuplicatesTextListsAndFontName) {
    sec_entity* s = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_SKETCHED_TEXT, &s), 0);
    sec_sketched_text* st = as<sec_sketched_text>(s);
    st->rev_num = 3;
    st->att_point[0] = 4.0;
    st->height_in_sec_units = 2.5;
    st->alignment = 32;
    static const char16_t font[] = u"font3d";
    st->font_name = static_cast<char16_t*>(getmem(sizeof font));
    bytcpy_func(st->font_name, font, sizeof font);
    init_text(nullptr, 6, 0, u"Label", 1, nullptr, nullptr, &st->text_ptr, nullptr, -1);
    reinterpret_cast<sec_text*>(st->text_ptr)->first_stroke = line_chain(2, 1);
    reinterpret_cast<sec_text*>(st->text_ptr)->bounding_box = line_chain(4, 5);
    // A handler without parameter control is not carried over.
    int handler = 0;
    st->p_sym_handler = &handler;
    st->control_by_param = 0;

    sec_entity* copy = curve_copy(s);
    ASSERT_NE(copy, nullptr);
    const sec_sketched_text* ct = as<sec_sketched_text>(copy);
    EXPECT_EQ(ct->rev_num, 3);
    EXPECT_EQ(ct->att_point[0], 4.0);
    EXPECT_EQ(ct->height_in_sec_units, 2.5);
    EXPECT_EQ(ct->p_sym_handler, nullptr);
    ASSERT_NE(ct->font_name, nullptr);
    EXPECT_NE(ct->font_name, st->font_name);
    EXPECT_EQ(std::u16string(ct->font_name), u"font3d");
    ASSERT_NE(ct->text_ptr, nullptr);
    EXPECT_NE(ct->text_ptr, st->text_ptr);
    const sec_text* ctt = reinterpret_cast<const sec_text*>(ct->text_ptr);
    EXPECT_EQ(std::u16string(ctt->text_value), u"Label");
    EXPECT_EQ(list_length(ctt->first_stroke), 2);
    EXPECT_EQ(list_length(ctt->bounding_box), 4);

    // Over an existing sketched text: its text record stays and takes the source's data.
    sec_entity* t = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_SKETCHED_TEXT, &t), 0);
    sec_entity* target_text = nullptr;
    init_text(nullptr, 6, 0, u"old", 1, nullptr, nullptr, &target_text, nullptr, -1);
    reinterpret_cast<sec_text*>(target_text)->first_stroke = line_chain(5, 20);
    as<sec_sketched_text>(t)->text_ptr = target_text;
    sec_entity* cell = t;
    ASSERT_EQ(copy_sketched_text(s, &cell), 0);
    EXPECT_EQ(cell, t);
    EXPECT_EQ(as<sec_sketched_text>(t)->text_ptr, target_text);
    const sec_text* tt = reinterpret_cast<const sec_text*>(target_text);
    EXPECT_EQ(std::u16string(tt->text_value), u"Label");
    EXPECT_EQ(list_length(tt->first_stroke), 2);
    EXPECT_TRUE(disjoint(tt->first_stroke, ctt->first_stroke));

    st->p_sym_handler = nullptr;
    release_sec_entity(s);
    release_sec_entity(copy);
    release_sec_entity(t);
}

// ---- UV-curve -------------------------------------------------------------------------------

TEST(SpecialUvCurve, AllocationRefusesItselfAndHoldsTheGivenCurve) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(alloc_uv_curve(SEC_ENT_UV_CURVE), nullptr);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "recursive call"), 1) << out;
    EXPECT_EQ(count_of(out, "alloc_uv_curve"), 1) << out;

    sec_entity* uv = alloc_uv_curve(SEC_ENT_LINE);
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(uv->type, SEC_ENT_UV_CURVE);
    const sec_uv_curve* u = as<sec_uv_curve>(uv);
    ASSERT_NE(u->crv2d, nullptr);
    EXPECT_EQ(u->crv2d->type, SEC_ENT_LINE);
    EXPECT_EQ(u->local_sys[0][0], 1.0);
    EXPECT_EQ(u->local_sys[3][0], 0.0);
    EXPECT_EQ(u->ref_geom, -1);
    release_uv_curve(uv);

    // A code without a record gives nothing, and leaks nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(alloc_uv_curve(SEC_ENT_POLYGON), nullptr);
    testing::internal::GetCapturedStderr();
}

TEST(SpecialUvCurve, CopyIsDeepAndReplacesACurveOfAnotherKind) {
    sec_entity* s = alloc_uv_curve(SEC_ENT_LINE);
    ASSERT_NE(s, nullptr);
    s->id = 8;
    s->flip = -1;
    as<sec_uv_curve>(s)->local_sys[3][1] = 2.0;
    sec_line* l = as<sec_line>(as<sec_uv_curve>(s)->crv2d);
    l->end2[0] = 0.5;
    l->end2[1] = 0.25;

    sec_entity* c = curve_copy(s);
    ASSERT_NE(c, nullptr);
    const sec_uv_curve* cu = as<sec_uv_curve>(c);
    EXPECT_EQ(c->id, 8);
    EXPECT_EQ(c->flip, -1);
    EXPECT_EQ(cu->local_sys[3][1], 2.0);
    ASSERT_NE(cu->crv2d, nullptr);
    EXPECT_NE(cu->crv2d, as<sec_uv_curve>(s)->crv2d);
    EXPECT_EQ(cu->crv2d->type, SEC_ENT_LINE);
    EXPECT_EQ(as<sec_line>(cu->crv2d)->end2[1], 0.25);

    sec_entity* t = alloc_uv_curve(SEC_ENT_ARC);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(copy_entity(s, t), 0);
    ASSERT_NE(as<sec_uv_curve>(t)->crv2d, nullptr);
    EXPECT_EQ(as<sec_uv_curve>(t)->crv2d->type, SEC_ENT_LINE);
    EXPECT_EQ(as<sec_line>(as<sec_uv_curve>(t)->crv2d)->end2[0], 0.5);

    release_sec_entity(s);
    release_sec_entity(c);
    release_sec_entity(t);
}

TEST(SpecialUvCurve, ReleaseFlagGetterSetterAndCleanWithoutCurve) {
    sec_entity* uv = alloc_uv_curve(SEC_ENT_SPLINE);
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(get_uv_curve_release_ref_geom(uv), 0);
    set_uv_curve_release_ref_geom(uv, 1);
    EXPECT_EQ(get_uv_curve_release_ref_geom(uv), 1);
    EXPECT_EQ(get_uv_curve_release_ref_geom(nullptr), 0);
    set_uv_curve_release_ref_geom(nullptr, 1);
    // With nothing bound the reference geometry is left alone; the curve goes.
    clean_uv_curve(uv);
    EXPECT_EQ(as<sec_uv_curve>(uv)->crv2d, nullptr);
    clean_uv_curve(uv);
    release_uv_curve(uv);
    release_uv_curve(nullptr);
}

// ---- Cosmetic entity ------------------------------------------------------------------------

sec_entity* new_text(const char16_t* value) {
    sec_entity* t = nullptr;
    init_text(nullptr, 6, 0, value, 1, nullptr, nullptr, &t, nullptr, -1);
    return t;
}

TEST(SpecialCosmetic, CreationTakesItsPartsAndCopiesThePlane) {
    sec_sys43 plane = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 6, 7}};
    sec_entity* c = nullptr;
    sec_entity* text = new_text(u"A");
    sec_entity* lines = line_chain(2, 1);
    ASSERT_EQ(make_cosm_entity(SEC_COSM_OWNER_PLANE, 12, text, lines, &plane, 9, &c), 0);
    const sec_cosmetic* k = as<sec_cosmetic>(c);
    EXPECT_EQ(k->type, SEC_ENT_COSMETIC);
    EXPECT_EQ(k->id, -1);
    EXPECT_EQ(k->owner_type, 3);
    EXPECT_EQ(k->owner_id, 12);
    EXPECT_EQ(k->attr, 9);
    EXPECT_EQ(k->text_ptr, text);
    ASSERT_NE(k->cosm_disp_ents, nullptr);
    EXPECT_EQ(*k->cosm_disp_ents, lines);
    ASSERT_NE(k->plane_ptr, nullptr);
    EXPECT_NE(static_cast<const void*>(k->plane_ptr), static_cast<const void*>(&plane));
    EXPECT_EQ((*k->plane_ptr)[3][2], 7.0);
    EXPECT_EQ(release_sec_entity(c), 0);

    // Another owner type carries no plane even when one is given.
    ASSERT_EQ(make_cosm_entity(1, 2, nullptr, nullptr, &plane, 0, &c), 0);
    EXPECT_EQ(as<sec_cosmetic>(c)->plane_ptr, nullptr);
    ASSERT_NE(as<sec_cosmetic>(c)->cosm_disp_ents, nullptr);
    EXPECT_EQ(*as<sec_cosmetic>(c)->cosm_disp_ents, nullptr);
    release_sec_entity(c);
    EXPECT_EQ(make_cosm_entity(1, 2, nullptr, nullptr, nullptr, 0, nullptr), 26);
}

struct cosm_case {
    int32_t owner_type;
    bool text_copied;
    bool plane_copied;
};

class SpecialCosmeticCopy : public testing::TestWithParam<cosm_case> {};

TEST_P(SpecialCosmeticCopy, CopiesWhatItsOwnerTypeOwns) {
    const cosm_case& k = GetParam();
    sec_sys43 plane = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    sec_entity* s = nullptr;
    ASSERT_EQ(
        make_cosm_entity(k.owner_type, 77, new_text(u"name"), line_chain(3, 1), &plane, 4, &s), 0);
    s->id = 31;
    s->gen_info.color = 6;

    sec_entity* c = curve_copy(s);
    ASSERT_NE(c, nullptr);
    const sec_cosmetic* cc = as<sec_cosmetic>(c);
    const sec_cosmetic* sc = as<sec_cosmetic>(s);
    EXPECT_EQ(c->id, 31);
    EXPECT_EQ(c->gen_info.color, 6);
    EXPECT_EQ(cc->owner_type, k.owner_type);
    EXPECT_EQ(cc->owner_id, 77);
    EXPECT_EQ(cc->attr, 4);
    ASSERT_NE(cc->cosm_disp_ents, nullptr);
    EXPECT_NE(cc->cosm_disp_ents, sc->cosm_disp_ents);
    EXPECT_EQ(list_length(*cc->cosm_disp_ents), 3);
    EXPECT_TRUE(disjoint(*cc->cosm_disp_ents, *sc->cosm_disp_ents));
    if (k.text_copied) {
        ASSERT_NE(cc->text_ptr, nullptr);
        EXPECT_NE(cc->text_ptr, sc->text_ptr);
        EXPECT_EQ(std::u16string(reinterpret_cast<const sec_text*>(cc->text_ptr)->text_value),
                  u"name");
    } else {
        EXPECT_EQ(cc->text_ptr, nullptr);
    }
    if (k.plane_copied) {
        ASSERT_NE(cc->plane_ptr, nullptr);
        EXPECT_NE(cc->plane_ptr, sc->plane_ptr);
        EXPECT_EQ((*cc->plane_ptr)[1][0], -1.0);
        EXPECT_EQ((*cc->plane_ptr)[3][2], 3.0);
    } else {
        EXPECT_EQ(cc->plane_ptr, nullptr);
    }

    // A copy over an existing cosmetic entity gives up what that one owned.
    sec_entity* t = nullptr;
    ASSERT_EQ(make_cosm_entity(3, 1, new_text(u"x"), line_chain(2, 9), &plane, 0, &t), 0);
    EXPECT_EQ(copy_entity(s, t), 0);
    EXPECT_EQ(list_length(*as<sec_cosmetic>(t)->cosm_disp_ents), 3);

    release_sec_entity(s);
    release_sec_entity(c);
    release_sec_entity(t);
}

INSTANTIATE_TEST_SUITE_P(OwnerTypes, SpecialCosmeticCopy,
                         testing::Values(cosm_case{1, true, false}, cosm_case{3, false, true},
                                         cosm_case{2, false, false}));

// ---- Train and rigid group ------------------------------------------------------------------

TEST(SpecialTrain, ComponentsAreReleasedAndCopiedDeep) {
    // Trains have no record size in the type table: the caller holds the records.
    sec_train s{};
    sec_train t{};
    init_sec_ent_header(reinterpret_cast<sec_entity*>(&s));
    init_sec_ent_header(reinterpret_cast<sec_entity*>(&t));
    s.type = t.type = SEC_ENT_TRAIN;
    s.id = 4;
    s.attributes = 2;
    s.components = static_cast<sec_train_comp*>(xar_alloc(0, sizeof(sec_train_comp), 4));
    const sec_train_comp comps[3] = {
        {new_line(0, 0, 1, 0, 1), 1, 0.0}, {nullptr, 1, 0.5}, {new_line(1, 0, 2, 0, 2), -1, 0.75}};
    xar_append(&s.components, 3, comps);
    t.components = static_cast<sec_train_comp*>(xar_alloc(0, sizeof(sec_train_comp), 4));
    const sec_train_comp old = {new_line(5, 5, 6, 6, 9), 1, 0.0};
    xar_append(&t.components, 1, &old);

    // Into an existing record: its own component is released, the source's are copied.
    sec_entity* cell = reinterpret_cast<sec_entity*>(&t);
    EXPECT_EQ(curve_copy_low(reinterpret_cast<sec_entity*>(&s), &cell), 0);
    ASSERT_EQ(xar_count(&t.components), 3);
    EXPECT_NE(t.components[0].component_ptr, s.components[0].component_ptr);
    EXPECT_EQ(t.components[0].component_ptr->id, 1);
    EXPECT_EQ(t.components[1].component_ptr, nullptr);
    EXPECT_EQ(t.components[2].component_flip, -1);
    EXPECT_EQ(t.components[2].start_param, 0.75);
    EXPECT_EQ(t.attributes, 2);
    EXPECT_EQ(t.id, 4);

    release_train_components(reinterpret_cast<sec_entity*>(&s));
    release_train_components(reinterpret_cast<sec_entity*>(&t));
    EXPECT_EQ(s.components, nullptr);
    release_train_components(nullptr);
}

TEST(SpecialRigidGroup, NoRecordSizeGivesNothingAndCopyKeepsTheLinks) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(alloc_rg_entity(), nullptr);
    testing::internal::GetCapturedStderr();

    sec_rg_entity s{};
    sec_rg_entity t{};
    sec_entity neighbour{};
    s.type = t.type = SEC_ENT_RIGID_GROUP;
    s.model_id = 14;
    s.placement_matr[3][0] = 2.0;
    s.att_point[1] = 3.0;
    s.next_line_ptr = &neighbour;
    t.prev_line_ptr = &neighbour;
    copy_rg_entity(reinterpret_cast<sec_entity*>(&s), reinterpret_cast<sec_entity*>(&t));
    EXPECT_EQ(t.model_id, 14);
    EXPECT_EQ(t.placement_matr[3][0], 2.0);
    EXPECT_EQ(t.att_point[1], 3.0);
    EXPECT_EQ(t.next_line_ptr, nullptr);
    EXPECT_EQ(t.prev_line_ptr, &neighbour);
}

// ---- Curve set ------------------------------------------------------------------------------

struct crv_set_case {
    int members;  // in the chain
    int last_at;  // index of last_ent
    int expected; // members copied
};

class SpecialCrvSet : public testing::TestWithParam<crv_set_case> {};

TEST_P(SpecialCrvSet, CopiesTheMembersFromFirstToLast) {
    const crv_set_case& k = GetParam();
    sec_entity* s = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_CRV_SET, &s), 0);
    sec_crv_set_ent* ss = as<sec_crv_set_ent>(s);
    s->id = 3;
    ss->end2[0] = 4.0;
    ss->first_ent = line_chain(k.members, 100);
    sec_entity* last = ss->first_ent;
    for (int i = 0; i < k.last_at; ++i) {
        last = last->next_line_ptr;
    }
    ss->last_ent = last;

    sec_entity* c = curve_copy(s);
    ASSERT_NE(c, nullptr);
    const sec_crv_set_ent* cs = as<sec_crv_set_ent>(c);
    EXPECT_EQ(c->id, 3);
    EXPECT_EQ(cs->end2[0], 4.0);
    EXPECT_EQ(list_length(cs->first_ent), k.expected);
    EXPECT_TRUE(disjoint(cs->first_ent, ss->first_ent));
    ASSERT_NE(cs->last_ent, nullptr);
    EXPECT_EQ(cs->last_ent->id, 100 + k.last_at);
    EXPECT_EQ(cs->last_ent->next_line_ptr, nullptr);
    EXPECT_EQ(cs->first_ent->prev_line_ptr, nullptr);
    EXPECT_EQ(cs->first_ent->id, 100);
    if (k.expected > 1) {
        EXPECT_EQ(cs->last_ent->prev_line_ptr->next_line_ptr, cs->last_ent);
    }

    // The set's clean releases its members only; what follows the last one is the caller's.
    sec_entity* rest = last->next_line_ptr;
    if (rest) {
        rest->prev_line_ptr = nullptr;
    }
    release_sec_entity(s);
    release_entity_list(rest);
    release_sec_entity(c);
}

INSTANTIATE_TEST_SUITE_P(Members, SpecialCrvSet,
                         testing::Values(crv_set_case{1, 0, 1}, crv_set_case{3, 2, 3},
                                         crv_set_case{4, 1, 2}, crv_set_case{5, 0, 1}));

TEST(SpecialCrvSetCopy, OverASetWithMembersAndEmpty) {
    sec_entity* s = nullptr;
    sec_entity* t = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_CRV_SET, &s), 0);
    ASSERT_EQ(alloc_entity(SEC_ENT_CRV_SET, &t), 0);
    as<sec_crv_set_ent>(t)->first_ent = line_chain(2, 1);
    as<sec_crv_set_ent>(t)->last_ent = as<sec_crv_set_ent>(t)->first_ent->next_line_ptr;
    EXPECT_EQ(copy_entity(s, t), 0);
    EXPECT_EQ(as<sec_crv_set_ent>(t)->first_ent, nullptr);
    EXPECT_EQ(as<sec_crv_set_ent>(t)->last_ent, nullptr);
    copy_crv_set(s, s);
    copy_crv_set(nullptr, t);
    release_sec_entity(s);
    release_sec_entity(t);
}

// ---- Polygon and image ----------------------------------------------------------------------

TEST(SpecialPolygon, FillOutlineAndCopy) {
    const sec_vec3 pts[4] = {{0, 0, 1}, {4, -1, 1}, {3, 5, 2}, {-2, 2, 0}};
    sec_entity* cell = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(fill_polygon(pts, 4, nullptr, 7, &cell), 13); // no record size: nothing made
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(cell, nullptr);

    sec_polygon p{};
    p.type = SEC_ENT_POLYGON;
    p.fill_color = -1;
    p.gen_info.font = 9;
    sec_entity* pc = reinterpret_cast<sec_entity*>(&p);
    double box[6];
    EXPECT_EQ(polygon_outline(pc, box), 4);
    ASSERT_EQ(fill_polygon(pts, 4, nullptr, 7, &pc), 0);
    EXPECT_EQ(p.gen_info.font, 0);
    EXPECT_EQ(p.fill_color, 7);
    ASSERT_EQ(xar_count(&p.vertex), 4);
    ASSERT_EQ(polygon_outline(pc, box), 0);
    const double expected[6] = {-2, -1, 0, 4, 5, 2};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(box[i], expected[i]) << i;
    }
    // Refilling keeps the colour for -1 and replaces the vertices.
    sec_ent_gen_info gi{};
    gi.color = 3;
    ASSERT_EQ(fill_polygon(pts, 2, &gi, -1, &pc), 0);
    EXPECT_EQ(p.fill_color, 7);
    EXPECT_EQ(p.gen_info.color, 3);
    EXPECT_EQ(xar_count(&p.vertex), 2);
    EXPECT_EQ(fill_polygon(nullptr, 2, nullptr, -1, &pc), 26);

    sec_line not_polygon{};
    not_polygon.type = SEC_ENT_LINE;
    EXPECT_EQ(polygon_outline(reinterpret_cast<sec_entity*>(&not_polygon), box), 4);

    sec_polygon q{};
    q.type = SEC_ENT_POLYGON;
    q.vertex = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 4));
    q.next_line_ptr = pc;
    EXPECT_EQ(copy_entity(pc, reinterpret_cast<sec_entity*>(&q)), 0);
    EXPECT_NE(q.vertex, p.vertex);
    EXPECT_EQ(xar_count(&q.vertex), 2);
    EXPECT_EQ(q.vertex[1][0], 4.0);
    EXPECT_EQ(q.fill_color, 7);
    EXPECT_EQ(q.next_line_ptr, pc); // copy_entity keeps the target's links

    clean_polygon(pc);
    clean_polygon(reinterpret_cast<sec_entity*>(&q));
    EXPECT_EQ(p.vertex, nullptr);
}

TEST(SpecialImage, CopyDuplicatesTheImageRecord) {
    const sec_vec3 pts[2] = {{0, 0, 0}, {2, 1, 0}};
    sec_image s{};
    s.type = SEC_ENT_IMAGE;
    sec_entity* sc = reinterpret_cast<sec_entity*>(&s);
    // Filled as a polygon: the shape's fields lie where the polygon's do.
    s.type = SEC_ENT_POLYGON;
    ASSERT_EQ(fill_polygon(pts, 2, nullptr, 5, &sc), 0);
    s.type = SEC_ENT_IMAGE;

    auto* b = static_cast<sec_image_buffer*>(getmem(sizeof(sec_image_buffer)));
    b->width = 3;
    b->height = 2;
    b->bit_depth = 2; // four colour entries
    b->color_table1 = static_cast<uint8_t*>(getmem(2 * 4));
    b->color_table2 = static_cast<uint8_t*>(getmem(6 * 4));
    b->color_table3 = static_cast<uint8_t*>(getmem(6 * 4));
    b->color_table3[23] = 0xAB;
    b->pixels32 = static_cast<uint8_t*>(getmem(3 * 2 * 4));
    b->pixels32[23] = 0xCD;
    b->extra = xar_alloc(0, sizeof(int32_t), 4);
    const int32_t word = 11;
    xar_append(&b->extra, 1, &word);
    b->last_word = 99;
    s.im_buffer = b;

    sec_image t{};
    t.type = SEC_ENT_IMAGE;
    t.im_buffer = static_cast<sec_image_buffer*>(getmem(sizeof(sec_image_buffer)));
    t.im_buffer->pixels8 = static_cast<uint8_t*>(getmem(4));
    EXPECT_EQ(copy_entity(sc, reinterpret_cast<sec_entity*>(&t)), 0);
    EXPECT_EQ(s.type, SEC_ENT_IMAGE);
    EXPECT_EQ(t.type, SEC_ENT_IMAGE);
    EXPECT_EQ(t.fill_color, 5);
    ASSERT_EQ(xar_count(&t.vertex), 2);
    EXPECT_NE(t.vertex, s.vertex);
    ASSERT_NE(t.im_buffer, nullptr);
    EXPECT_NE(t.im_buffer, s.im_buffer);
    EXPECT_EQ(t.im_buffer->width, 3);
    EXPECT_EQ(t.im_buffer->color_table3[23], 0xAB);
    EXPECT_EQ(t.im_buffer->pixels8, nullptr);
    EXPECT_EQ(t.im_buffer->pixels32[23], 0xCD);
    ASSERT_EQ(xar_count(&t.im_buffer->extra), 1);
    EXPECT_EQ(static_cast<int32_t*>(t.im_buffer->extra)[0], 11);
    EXPECT_EQ(t.im_buffer->last_word, 0);

    clean_polygon(sc);
    clean_polygon(reinterpret_cast<sec_entity*>(&t));
    EXPECT_EQ(t.im_buffer, nullptr);
}

// ---- Full-turn arcs -------------------------------------------------------------------------

constexpr double PI = 3.14159265358979323846;

sec_entity* new_arc(double t0, double t1, double r, int32_t type = SEC_ENT_ARC) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(type, &e), 0);
    sec_arc* a = as<sec_arc>(e);
    a->center[0] = 2.0;
    a->center[1] = -1.0;
    a->radius = r;
    a->t0 = t0;
    a->t1 = t1;
    a->end1[0] = 2.0 + r * std::cos(t0);
    a->end1[1] = -1.0 + r * std::sin(t0);
    a->end2[0] = 2.0 + r * std::cos(t1);
    a->end2[1] = -1.0 + r * std::sin(t1);
    return e;
}

TEST(SpecialFullArc, AFullTurnBecomesACircleInTheSameListPlace) {
    sec_entity* before = new_line(0, 0, 1, 0, 1);
    sec_entity* arc = new_arc(0.0, 2 * PI, 1.0, SEC_ENT_ARC | CONSTRUCTION);
    arc->id = 23;
    arc->flip = -1;
    sec_entity* after = new_line(1, 0, 2, 0, 3);
    sec_entity* head = nullptr;
    sec_entity* tail = nullptr;
    link_entity(&head, &tail, before, ENT_LINK_ENTITY);
    link_entity(&head, &tail, arc, ENT_LINK_ENTITY);
    link_entity(&head, &tail, after, ENT_LINK_ENTITY);
    arc->prev_line_ptr = before;
    after->prev_line_ptr = arc;

    sec_entity* cell = arc;
    testing::internal::CaptureStderr();
    ASSERT_EQ(replace_one_360_arc(&cell), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(cell, arc);
    EXPECT_EQ(cell->type, SEC_ENT_CIRCLE | CONSTRUCTION);
    const sec_circle* c = as<sec_circle>(cell);
    EXPECT_EQ(c->id, 23);
    EXPECT_EQ(c->flip, -1);
    EXPECT_EQ(c->radius, 1.0);
    EXPECT_EQ(c->center[0], 2.0);
    EXPECT_EQ(c->center[1], -1.0);
    EXPECT_EQ(c->prev_line_ptr, before);
    EXPECT_EQ(c->next_line_ptr, after);
    EXPECT_EQ(before->next_line_ptr, cell);
    EXPECT_EQ(after->prev_line_ptr, cell);
    release_entity_list(head);
}

struct arc_case {
    const char* name;
    double t0, t1, r;
    int replaced;
    const char* report; // expected in the report, or ""
};

class SpecialFullArcCases : public testing::TestWithParam<arc_case> {};

TEST_P(SpecialFullArcCases, ReplacesOnlyWholeTurns) {
    const arc_case& k = GetParam();
    sec_entity* e = new_arc(k.t0, k.t1, k.r);
    sec_entity* cell = e;
    testing::internal::CaptureStderr();
    EXPECT_EQ(replace_one_360_arc(&cell), k.replaced);
    const std::string out = testing::internal::GetCapturedStderr();
    if (*k.report) {
        EXPECT_EQ(count_of(out, k.report), 1) << out;
    } else {
        EXPECT_EQ(out, "");
    }
    EXPECT_EQ(cell->type & SEC_TYPE_CODE_MASK, k.replaced ? SEC_ENT_CIRCLE : SEC_ENT_ARC);
    EXPECT_EQ(cell == e, k.replaced == 0);
    release_sec_entity(cell);
}

INSTANTIATE_TEST_SUITE_P(
    Arcs, SpecialFullArcCases,
    testing::Values(arc_case{"half", 0.0, PI, 1.0, 0, ""},
                    arc_case{"two_turns", 0.5, 0.5 + 4 * PI, 2.0, 1, ""},
                    arc_case{"almost", 0.0, 2 * PI - 1e-6, 1.0, 0, ""},
                    arc_case{"empty", 1.0, 1.0, 1.0, 0, "t1 - t0 is zero or negative for arc"},
                    arc_case{"backwards", 1.0, 0.5, 1.0, 0, "t1 - t0 is zero or negative for arc"},
                    arc_case{"zero_radius", 0.0, 2 * PI, 0.0, 1, "arc has zero radius"}),
    [](const testing::TestParamInfo<arc_case>& info) { return std::string(info.param.name); });

TEST(SpecialFullArc, InconsistentEndsAreReportedAndOtherKindsLeftAlone) {
    sec_entity* e = new_arc(0.0, 2 * PI, 1.0);
    as<sec_arc>(e)->end2[0] += 0.5;
    sec_entity* cell = e;
    testing::internal::CaptureStderr();
    EXPECT_EQ(replace_one_360_arc(&cell), 1);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "replacing inconsistent arc with circle"), 1) << out;
    release_sec_entity(cell);

    sec_entity* line = new_line(0, 0, 1, 0, 1);
    cell = line;
    EXPECT_EQ(replace_one_360_arc(&cell), 0);
    EXPECT_EQ(cell, line);
    release_sec_entity(line);
    EXPECT_EQ(replace_one_360_arc(nullptr), 0);
    cell = nullptr;
    EXPECT_EQ(replace_one_360_arc(&cell), 0);
}

} // namespace
