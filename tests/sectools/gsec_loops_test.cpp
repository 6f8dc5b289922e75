// Dimensions and loops of sections: they are written through the model-file engine, read back
// and compared field by field, and files of older versions and odd data are converted or kept.
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/text.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/ent_schema.h>
#include <sectools/gsec_ops.h>
#include <sectools/gsec_schema.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

namespace {

std::u16string glt_path(const char* leaf) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string narrow = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + leaf;
    char16_t wide[260] = {};
    strtows(narrow.c_str(), wide, 260);
    return wide;
}

sec_entity* glt_line(int32_t id, double x0, double x1) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), 0);
    auto* l = reinterpret_cast<sec_line*>(e);
    l->id = id;
    l->end1[0] = x0;
    l->end2[0] = x1;
    l->end2[1] = 1.0;
    return e;
}

// Links entities one after the other, back links included; the first.
sec_entity* glt_chain(std::initializer_list<sec_entity*> ents) {
    sec_entity* first = nullptr;
    sec_entity* prev = nullptr;
    for (sec_entity* e : ents) {
        if (prev == nullptr)
            first = e;
        else
            prev->next_line_ptr = e;
        e->prev_line_ptr = prev;
        prev = e;
    }
    return first;
}

// Writes the value at `place` by `entry` at file `version`, then reads it into `back`; the
// engine's answer to the read.
int glt_round_trip(ugc_dd_entry* write_entry, void* place, ugc_dd_entry* read_entry, void* back,
                   int32_t version, const char* leaf) {
    const std::u16string path = glt_path(leaf);
    ugc_file* out = ugc_open_output(path.c_str(), UGC_KIND_PART, version);
    EXPECT_NE(out, nullptr);
    if (out == nullptr)
        return UGC_E_BAD_ARG;
    EXPECT_EQ(ugc_writestruct(out, write_entry, place), UGC_OK);
    EXPECT_EQ(ugc_close_output(out), UGC_OK);
    ugc_file* in = ugc_open_input(path.c_str(), UGC_KIND_ANY);
    EXPECT_NE(in, nullptr);
    if (in == nullptr)
        return UGC_E_BAD_ARG;
    const int rc = ugc_readstruct(in, read_entry, back);
    ugc_close_input(in);
    return rc;
}

void glt_add_ref(sec_dim_rec* dim, sec_entity* ent, int32_t sense) {
    const sec_dim_ref ref{ent, sense};
    xar_append(&dim->dim_ref, 1, &ref);
}

} // namespace

// ---- Dimensions ---------------------------------------------------------------------------------

TEST(GsecDimensions, NewDimensionHasItsDefaults) {
    sec_dim_rec* dim = nullptr;
    ASSERT_EQ(alloc_sec_dim_rec(&dim), 0);
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->id, -1);
    EXPECT_EQ(dim->db_type, 62);
    ASSERT_NE(dim->dim_ref, nullptr);
    EXPECT_EQ(xar_count(&dim->dim_ref), 0);
    ASSERT_NE(dim->dim_data_ptr, nullptr);
    EXPECT_EQ(dim->dim_data_ptr->is_original, 1);
    EXPECT_EQ(dim->dim_data_ptr->places_denom, -1);
    EXPECT_EQ(dim->entity, nullptr);
    release_sec_dim_recs(&dim);
    EXPECT_EQ(dim, nullptr);
    EXPECT_EQ(alloc_sec_dim_rec(nullptr), GSEC_ST_BAD_SIZE);
    release_sec_dim_recs(nullptr);
}

TEST(GsecDimensions, ChainOfDimensionsComesBackFieldByField) {
    sec_dim_rec* first = nullptr;
    sec_dim_rec* second = nullptr;
    ASSERT_EQ(alloc_sec_dim_rec(&first), 0);
    ASSERT_EQ(alloc_sec_dim_rec(&second), 0);
    first->id = 900;
    first->type = 4;
    first->dimtype = 3;
    first->value = 12.5;
    first->direct = -1;
    first->offset = 0.75;
    *first->dim_data_ptr = {11.0, 0, 2};
    glt_add_ref(first, glt_line(41, 0.0, 2.0), 1);
    glt_add_ref(first, glt_chain({glt_line(42, 1.0, 3.0), glt_line(43, 3.0, 4.0)}), 2);
    second->id = 901;
    second->value = -4.0;
    rlsmem(second->dim_data_ptr); // a dimension stored without its data block
    second->dim_data_ptr = nullptr;
    first->entity = second;

    sec_dim_rec* back = nullptr;
    ASSERT_EQ(glt_round_trip(ddf_sec_dimen(), &first, ddf_sec_dimen(), &back, get_save_ver(),
                             "glt_dims.prt"),
              UGC_OK);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->id, 900);
    EXPECT_EQ(back->db_type, 62);
    EXPECT_EQ(back->type, 4);
    EXPECT_EQ(back->dimtype, 3);
    EXPECT_EQ(back->value, 12.5);
    EXPECT_EQ(back->direct, -1);
    EXPECT_EQ(back->offset, 0.75);
    ASSERT_NE(back->dim_data_ptr, nullptr);
    EXPECT_EQ(back->dim_data_ptr->bck_value, 11.0);
    EXPECT_EQ(back->dim_data_ptr->is_original, 0);
    EXPECT_EQ(back->dim_data_ptr->places_denom, 2);
    ASSERT_EQ(xar_count(&back->dim_ref), 2);
    ASSERT_NE(back->dim_ref[0].p_ent, nullptr);
    EXPECT_EQ(back->dim_ref[0].p_ent->id, 41);
    EXPECT_EQ(back->dim_ref[0].sense, 1);
    const auto* l0 = reinterpret_cast<const sec_line*>(back->dim_ref[0].p_ent);
    EXPECT_EQ(l0->end2[0], 2.0);
    EXPECT_EQ(l0->end2[1], 1.0);
    ASSERT_NE(back->dim_ref[1].p_ent, nullptr);
    EXPECT_EQ(back->dim_ref[1].p_ent->id, 42);
    EXPECT_EQ(back->dim_ref[1].sense, 2);
    // A reference keeps the entities linked behind it.
    ASSERT_NE(back->dim_ref[1].p_ent->next_line_ptr, nullptr);
    EXPECT_EQ(back->dim_ref[1].p_ent->next_line_ptr->id, 43);

    const sec_dim_rec* b2 = back->entity;
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->id, 901);
    EXPECT_EQ(b2->entity, nullptr);
    EXPECT_EQ(xar_count(&b2->dim_ref), 0);
    // Without a data block the read gives one holding the value.
    ASSERT_NE(b2->dim_data_ptr, nullptr);
    EXPECT_EQ(b2->dim_data_ptr->bck_value, -4.0);
    EXPECT_EQ(b2->dim_data_ptr->is_original, 1);
    EXPECT_EQ(b2->dim_data_ptr->places_denom, -1);

    release_sec_dim_recs(&first);
    release_sec_dim_recs(&back);
}

namespace {

// The old stored form of a dimension: two references in fields of their own.
struct glt_old_dim {
    int32_t id;
    int32_t type;
    sec_entity* first_it;
    int32_t sense1;
    sec_entity* second_it;
    int32_t sense2;
    double value;
    glt_old_dim* entity;
};

ugc_dd_entry g_glt_old_fields[] = {
    {.name = "id",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(glt_old_dim, id)},
    {.name = "type",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(glt_old_dim, type)},
    {.name = "first_it", .mem_offset = offsetof(glt_old_dim, first_it)},
    {.name = "sense1",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(glt_old_dim, sense1)},
    {.name = "second_it", .mem_offset = offsetof(glt_old_dim, second_it)},
    {.name = "sense2",
     .kind = UGC_K_INT32,
     .default_text = "0",
     .mem_offset = offsetof(glt_old_dim, sense2)},
    {.name = "value",
     .kind = UGC_K_DOUBLE,
     .default_text = "0.0",
     .mem_offset = offsetof(glt_old_dim, value)},
    {.name = "entity", .mem_offset = offsetof(glt_old_dim, entity)}};
ugc_dd_entry g_glt_old_list = {.name = "(dimen)",
                               .kind = UGC_K_CHAINED | UGC_K_PTR,
                               .default_text = "NULL",
                               .elem_size = sizeof(glt_old_dim),
                               .members = g_glt_old_fields,
                               .member_count = 8};

ugc_dd_entry* glt_old_writer() {
    static bool placed = false;
    if (!placed) {
        placed = true;
        setup_entity_dictionary();
        ugc_replace_entry(&g_glt_old_list, "first_it", sec_dd_entity_ptr(), -1);
        ugc_replace_entry(&g_glt_old_list, "second_it", sec_dd_entity_ptr(), -1);
        ugc_dd_entry link = g_glt_old_list;
        link.name = "entity";
        ugc_replace_entry(&g_glt_old_list, "entity", &link, -1);
    }
    return &g_glt_old_list;
}

struct glt_old_file {
    glt_old_dim dim{};
    glt_old_dim* first = &dim;
    glt_old_file() {
        dim.id = 7;
        dim.type = 4;
        dim.first_it = glt_line(11, 0.0, 1.0);
        dim.sense1 = 1;
        dim.second_it = glt_line(12, 2.0, 5.0);
        dim.sense2 = 2;
        dim.value = 6.5;
    }
    ~glt_old_file() {
        release_sec_entities(dim.first_it);
        release_sec_entities(dim.second_it);
    }
};

} // namespace

TEST(GsecDimensions, OldReferencesBecomeTheFirstTwoOfTheArray) {
    glt_old_file old;
    sec_dim_rec* back = nullptr;
    ASSERT_EQ(
        glt_round_trip(glt_old_writer(), &old.first, ddf_sec_dimen(), &back, 706, "glt_old706.prt"),
        UGC_OK);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->id, 7);
    EXPECT_EQ(back->value, 6.5);
    ASSERT_EQ(xar_count(&back->dim_ref), 2);
    ASSERT_NE(back->dim_ref[0].p_ent, nullptr);
    ASSERT_NE(back->dim_ref[1].p_ent, nullptr);
    EXPECT_EQ(back->dim_ref[0].p_ent->id, 11);
    EXPECT_EQ(back->dim_ref[0].sense, 1);
    EXPECT_EQ(back->dim_ref[1].p_ent->id, 12);
    EXPECT_EQ(back->dim_ref[1].sense, 2);
    EXPECT_EQ(reinterpret_cast<const sec_line*>(back->dim_ref[1].p_ent)->end2[0], 5.0);
    ASSERT_NE(back->dim_data_ptr, nullptr);
    EXPECT_EQ(back->dim_data_ptr->bck_value, 6.5);
    release_sec_dim_recs(&back);
}

TEST(GsecDimensions, OldReferencesOfANewerFileAreDropped) {
    // From version 707 on the references are in the array; fields of the old form are read
    // and let go: they neither enter the array nor stay for the next dimension read.
    glt_old_file old;
    sec_dim_rec* back = nullptr;
    ASSERT_EQ(
        glt_round_trip(glt_old_writer(), &old.first, ddf_sec_dimen(), &back, 707, "glt_old707.prt"),
        UGC_OK);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->id, 7);
    EXPECT_EQ(xar_count(&back->dim_ref), 0);
    // A dimension read next from an old file does not take those references.
    sec_dim_rec* plain = nullptr;
    ASSERT_EQ(alloc_sec_dim_rec(&plain), 0);
    sec_dim_rec* again = nullptr;
    ASSERT_EQ(
        glt_round_trip(ddf_sec_dimen(), &plain, ddf_sec_dimen(), &again, 700, "glt_plain700.prt"),
        UGC_OK);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(xar_count(&again->dim_ref), 2);
    EXPECT_EQ(again->dim_ref[0].p_ent, nullptr);
    EXPECT_EQ(again->dim_ref[1].p_ent, nullptr);
    release_sec_dim_recs(&back);
    release_sec_dim_recs(&plain);
    release_sec_dim_recs(&again);
}

TEST(GsecDimensions, ReadStepOfANullRecordChangesNothing) {
    EXPECT_EQ(postread_sec_dimen(nullptr, nullptr, nullptr), 0);
    sec_dim_rec dim{};
    dim.value = 2.0;
    EXPECT_EQ(postread_sec_dimen(&dim, nullptr, nullptr), 0);
    ASSERT_NE(dim.dim_data_ptr, nullptr);
    EXPECT_EQ(dim.dim_data_ptr->bck_value, 2.0);
    sec_dim_rec* holder = static_cast<sec_dim_rec*>(getmem(sizeof(sec_dim_rec)));
    *holder = dim;
    release_sec_dim_recs(&holder);
}

// ---- Loops --------------------------------------------------------------------------------------

namespace {

loop_list* glt_loop(sec_entity* first, int32_t count, int32_t flip, int32_t open) {
    loop_list* loop = nullptr;
    EXPECT_EQ(alloc_loop_list(&loop), 0);
    loop->entity = first;
    loop->sect_edg_count = count;
    loop->sect_flip = flip;
    loop->open = open;
    sec_entity* last = first;
    while (last != nullptr && last->next_line_ptr != nullptr)
        last = last->next_line_ptr;
    loop->last_ent_ptr = last;
    return loop;
}

} // namespace

TEST(GsecLoops, NewHeaderAndLoopHaveTheirDefaults) {
    sechdr* hdr = nullptr;
    ASSERT_EQ(alloc_sechdr(&hdr), 0);
    EXPECT_EQ(hdr->sect_id, -1);
    EXPECT_EQ(hdr->first_loop_ptr, nullptr);
    loop_list* loop = nullptr;
    ASSERT_EQ(alloc_loop_list(&loop), 0);
    EXPECT_EQ(loop->sect_edg_count, -1);
    EXPECT_EQ(loop->sect_flip, 1);
    EXPECT_EQ(loop->open, -1);
    EXPECT_EQ(loop->delete_id[0], -1);
    EXPECT_EQ(loop->delete_id[1], -1);
    hdr->first_loop_ptr = loop;
    release_sechdr(&hdr);
    EXPECT_EQ(hdr, nullptr);
    EXPECT_EQ(alloc_sechdr(nullptr), GSEC_ST_BAD_SIZE);
    EXPECT_EQ(alloc_loop_list(nullptr), GSEC_ST_BAD_SIZE);
    release_sechdr(nullptr);
}

TEST(GsecLoops, LoopsComeBackWithTheirBackLinksAndLastEntity) {
    sechdr* hdr = nullptr;
    ASSERT_EQ(alloc_sechdr(&hdr), 0);
    hdr->sect_id = 5;
    loop_list* outer = glt_loop(
        glt_chain({glt_line(1, 0.0, 1.0), glt_line(2, 1.0, 2.0), glt_line(3, 2.0, 0.0)}), 3, -1, 0);
    outer->delete_id[0] = 7;
    loop_list* open = glt_loop(glt_line(9, 5.0, 6.0), 1, 1, 1);
    outer->next_cntr_ptr = open;
    hdr->first_loop_ptr = outer;

    sechdr* back = nullptr;
    ASSERT_EQ(
        glt_round_trip(ddf_sechdr(), &hdr, ddf_sechdr(), &back, get_save_ver(), "glt_loops.prt"),
        UGC_OK);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->sect_id, 5);
    const loop_list* l1 = back->first_loop_ptr;
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->sect_edg_count, 3);
    EXPECT_EQ(l1->sect_flip, -1);
    EXPECT_EQ(l1->open, 0);
    EXPECT_EQ(l1->delete_id[0], 7);
    EXPECT_EQ(l1->delete_id[1], -1);
    const sec_entity* e1 = l1->entity;
    ASSERT_NE(e1, nullptr);
    const sec_entity* e2 = e1->next_line_ptr;
    ASSERT_NE(e2, nullptr);
    const sec_entity* e3 = e2->next_line_ptr;
    ASSERT_NE(e3, nullptr);
    EXPECT_EQ(e3->next_line_ptr, nullptr);
    EXPECT_EQ(e1->id, 1);
    EXPECT_EQ(e2->id, 2);
    EXPECT_EQ(e3->id, 3);
    EXPECT_EQ(reinterpret_cast<const sec_line*>(e2)->end2[0], 2.0);
    EXPECT_EQ(e1->prev_line_ptr, nullptr);
    EXPECT_EQ(e2->prev_line_ptr, e1);
    EXPECT_EQ(e3->prev_line_ptr, e2);
    EXPECT_EQ(l1->last_ent_ptr, e3);
    const loop_list* l2 = l1->next_cntr_ptr;
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(l2->sect_edg_count, 1);
    EXPECT_EQ(l2->open, 1);
    ASSERT_NE(l2->entity, nullptr);
    EXPECT_EQ(l2->entity->id, 9);
    EXPECT_EQ(l2->last_ent_ptr, l2->entity);
    EXPECT_EQ(l2->next_cntr_ptr, nullptr);
    release_sechdr(&hdr);
    release_sechdr(&back);
}

TEST(GsecLoops, CountPastTheEntitiesAndEmptyLoopsAreReadAsTheyStand) {
    sechdr* hdr = nullptr;
    ASSERT_EQ(alloc_sechdr(&hdr), 0);
    // The count says ten, the list holds two; a second loop holds none.
    loop_list* loop = glt_loop(glt_chain({glt_line(1, 0.0, 1.0), glt_line(2, 1.0, 0.0)}), 10, 1, 0);
    loop_list* empty = glt_loop(nullptr, 0, 1, 1);
    loop->next_cntr_ptr = empty;
    hdr->first_loop_ptr = loop;
    sechdr* back = nullptr;
    ASSERT_EQ(glt_round_trip(ddf_sechdr(), &hdr, ddf_sechdr(), &back, get_save_ver(),
                             "glt_loops_odd.prt"),
              UGC_OK);
    ASSERT_NE(back, nullptr);
    const loop_list* l1 = back->first_loop_ptr;
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->sect_edg_count, 10);
    ASSERT_NE(l1->last_ent_ptr, nullptr);
    EXPECT_EQ(l1->last_ent_ptr->id, 2);
    EXPECT_EQ(l1->last_ent_ptr->prev_line_ptr, l1->entity);
    const loop_list* l2 = l1->next_cntr_ptr;
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(l2->entity, nullptr);
    EXPECT_EQ(l2->last_ent_ptr, nullptr);
    release_sechdr(&hdr);
    release_sechdr(&back);
}

TEST(GsecLoops, ReadStepRebuildsWrongBackLinks) {
    sec_entity* a = glt_line(1, 0.0, 1.0);
    sec_entity* b = glt_line(2, 1.0, 2.0);
    sec_entity* c = glt_line(3, 2.0, 3.0);
    glt_chain({a, b, c});
    // Back links that point the wrong way and a stale last entity.
    a->prev_line_ptr = c;
    c->prev_line_ptr = a;
    loop_list loop{};
    loop.entity = a;
    loop.last_ent_ptr = b;
    EXPECT_EQ(postread_loop_list(&loop, nullptr, nullptr), 0);
    EXPECT_EQ(a->prev_line_ptr, nullptr);
    EXPECT_EQ(b->prev_line_ptr, a);
    EXPECT_EQ(c->prev_line_ptr, b);
    EXPECT_EQ(loop.last_ent_ptr, c);
    EXPECT_EQ(postread_loop_list(nullptr, nullptr, nullptr), 0);
    release_sec_entities(a);
}

// ---- The host's displayed dimension
// ---------------------------------------------------------------

namespace {

struct glt_host_disp {
    int32_t style;
    double scale;
};
ugc_dd_entry g_glt_host_disp_fields[] = {{.name = "style",
                                          .kind = UGC_K_INT32,
                                          .default_text = "0",
                                          .mem_offset = offsetof(glt_host_disp, style)},
                                         {.name = "scale",
                                          .kind = UGC_K_DOUBLE,
                                          .default_text = "0.0",
                                          .mem_offset = offsetof(glt_host_disp, scale)}};
ugc_dd_entry g_glt_host_disp = {.name = "disp_dim",
                                .elem_size = sizeof(glt_host_disp),
                                .members = g_glt_host_disp_fields,
                                .member_count = 2};
ugc_dd_entry* glt_host_disp_dd() {
    return &g_glt_host_disp;
}
ugc_dd_entry* glt_no_host_disp_dd() {
    return nullptr;
}

} // namespace

TEST(GsecDimensions, DisplayedDimensionIsStoredByTheHostsRecordOnlyWhenThereIsOne) {
    sec_dim_rec* dim = nullptr;
    ASSERT_EQ(alloc_sec_dim_rec(&dim), 0);
    dim->id = 3;
    auto* disp = static_cast<glt_host_disp*>(getmem(sizeof(glt_host_disp)));
    *disp = {5, 0.5};
    dim->disp_dim_ptr = disp;

    ASSERT_NE(tal_bind("ddf_disp_dim", reinterpret_cast<tal_func>(&glt_host_disp_dd)), 0);
    sec_dim_rec* back = nullptr;
    const int rc = glt_round_trip(ddf_sec_dimen(), &dim, ddf_sec_dimen(), &back, get_save_ver(),
                                  "glt_disp.prt");
    EXPECT_EQ(rc, UGC_OK);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->disp_dim_ptr, nullptr);
    EXPECT_EQ(static_cast<const glt_host_disp*>(back->disp_dim_ptr)->style, 5);
    EXPECT_EQ(static_cast<const glt_host_disp*>(back->disp_dim_ptr)->scale, 0.5);
    release_sec_dim_recs(&back);

    // A host that answers no record: the field is not stored.
    ASSERT_NE(tal_bind("ddf_disp_dim", reinterpret_cast<tal_func>(&glt_no_host_disp_dd)), 0);
    ASSERT_EQ(glt_round_trip(ddf_sec_dimen(), &dim, ddf_sec_dimen(), &back, get_save_ver(),
                             "glt_nodisp.prt"),
              UGC_OK);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->id, 3);
    EXPECT_EQ(back->disp_dim_ptr, nullptr);
    release_sec_dim_recs(&back);
    dim->disp_dim_ptr = nullptr;
    rlsmem(disp);
    release_sec_dim_recs(&dim);
}
