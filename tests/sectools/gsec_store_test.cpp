// A feature's sections go through the part's model file: a part with one feature holding a
// section with a sketch and a 3D part is stored, read back and compared field by field with what
// was built. The section record is bound under its registry name before the kernel first stores.
#include <hooks/kernel_library.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/text.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_list.h>
#include <sectools/gsec_ops.h>
#include <sectools/gsec_schema.h>
#include <sectools/sec_entity.h>
#include <store/feat_create.h>
#include <store/model_file.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <units/unit_db.h>
#include <xml/pobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class GsecStoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_NE(bind_sectools_exp_functions(), 0);
        ASSERT_EQ(um_initiate_std(0), K_OK);
        bind_name_list_funcs();
        init_geomtools_lib();
    }
};
const ::testing::Environment* const g_gst_env =
    ::testing::AddGlobalTestEnvironment(new GsecStoreEnvironment);

std::u16string gst_path(const char* leaf) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string narrow = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + leaf;
    char16_t wide[MODEL_PATH_LEN] = {};
    strtows(narrow.c_str(), wide, MODEL_PATH_LEN);
    return wide;
}

char16_t* gst_text(const char16_t* s) {
    size_t n = 0;
    while (s[n] != 0)
        ++n;
    auto* t = static_cast<char16_t*>(getmem((n + 1) * sizeof(char16_t)));
    std::memcpy(t, s, n * sizeof(char16_t));
    return t;
}

sec_entity* gst_line(double x0, double y0, double x1, double y1, int32_t id) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
    auto* l = reinterpret_cast<sec_line*>(e);
    l->id = id;
    l->end1[0] = x0, l->end1[1] = y0;
    l->end2[0] = x1, l->end2[1] = y1;
    return e;
}

// Fills a section with something in every table that is stored.
void gst_fill(Gsection* g) {
    const char16_t name[] = u"SKETCH_7";
    std::memcpy(g->name, name, sizeof name);
    g->xsec_id = 31;
    g->secsolve_revnum = 4;
    g->rel_accuracy = 0.0025;
    g->attributes = 0x5;
    g->more_attributes = 0x2;
    g->cr_flags = 0x1234;
    g->crflags_1 = 0x56;
    const gsec_order_item order[2] = {{4, 1}, {9, -1}};
    xar_append(&g->order_ptr, 2, order);
    g->dim_id_tab = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 10));
    const int32_t dim_ids[3] = {900, 901, 902};
    xar_append(&g->dim_id_tab, 3, dim_ids);
    char16_t* r1 = gst_text(u"sd1 = sd2 * 2");
    char16_t* r2 = gst_text(u"/* a comment");
    xar_append(&g->relations, 1, &r1);
    xar_append(&g->relations, 1, &r2);
    char16_t* b1 = gst_text(u"sd1 = 5");
    xar_append(&g->bak_relations, 1, &b1);
    g->p_saved_result = static_cast<gsec_saved_result*>(getmem(sizeof(gsec_saved_result)));
    g->p_saved_result->first_db_ptr = gst_line(0, 0, 2, 0, 77);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            g->p_saved_result->local_sys[i][j] = i * 3 + j + 0.5;

    gsec2d* k = g->gsec2d_ptr;
    const char16_t sk_name[] = u"S2D";
    std::memcpy(k->name, sk_name, sizeof sk_name);
    k->qind = 6;
    Segtab segs[3] = {};
    for (int i = 0; i < 3; ++i) {
        segs[i].type = 2;
        segs[i].ext_id = 40 + i;
        segs[i].pointid[0] = 2 * i;
        segs[i].pointid[1] = 2 * i + 1;
        segs[i].cntrid = -1;
        segs[i].radius2 = -1;
        segs[i].dir[0] = i;
        segs[i].dir[2] = -i;
        segs[i].arcorient = 1;
        segs[i].known_ent_info = {0x10, 5 + i};
        segs[i].gen_info.color = 3 + i;
        segs[i].gen_info.width = 0.25 * i;
    }
    segs[2].type = 19; // a conic segment carries its three further point ids
    auto* conic = static_cast<segm_conic_info*>(getmem(sizeof(segm_conic_info)));
    *conic = {8, 9, 10};
    segs[2].ent_spec_data = conic;
    xar_append(&k->segtab_ptr, 3, segs);
    const int32_t ids[2] = {0, 1};
    const int32_t senses[2] = {1, 2};
    ASSERT_EQ(ce_sec_dim_temp_save(g, ids, senses, 2, 7, 0, 900), 0);
    k->dimtab_ptr[0].value = 12.5;
    k->dimtab_ptr[0].offset = -0.5;
    k->dimtab_ptr[0].direct = 1;
    const int32_t point[2] = {3, 4};
    ASSERT_EQ(set_dim_tab_ref(&k->dimtab_ptr[0], 1, 1, 2, point), 0);
    Relat rel{};
    rel.id = 2;
    rel.used = 1;
    rel.a[3] = 7;
    rel.b[0] = -2;
    rel.c[1] = 0.125;
    rel.sign = -1;
    rel.type = 3;
    xar_append(&k->relat_ptr, 1, &rel);
    const int32_t formulas[2] = {5, 6};
    xar_append(&k->formula_ptr, 2, formulas);
    k->anchor = static_cast<gsec_anchor*>(getmem(sizeof(gsec_anchor)));
    *k->anchor = {2, 1, {3, 4}};
    k->location->id = 8;
    k->location->param = 0.75;
    k->location->type = 2;
    k->solve_version = 3;
    nsket_info* info = k->nsket_info;
    info->scale = 1.5;
    nsket_var vars[2] = {};
    vars[0] = {1, 5, 2.5, 2.4, 1, 1, 3};
    vars[1] = {2, 5, -1.5, -1.4, 0, 2, 4};
    xar_append(&info->var_arr, 2, vars);
    nsket_eqn eqn{};
    eqn.id = 11;
    eqn.fcn_id = 2;
    eqn.num_args = 2;
    eqn.arg_arr = static_cast<int16_t*>(xar_alloc(0, sizeof(int16_t), 2));
    const int16_t args[2] = {0, 1};
    xar_append(&eqn.arg_arr, 2, args);
    eqn.aux_data = 1;
    xar_append(&info->eqtn_arr, 1, &eqn);
    info->scales = static_cast<double*>(xar_alloc(0, sizeof(double), 10));
    const double scales[2] = {1.5, 3.0};
    xar_append(&info->scales, 2, scales);
    info->guesses = static_cast<double*>(xar_alloc(0, sizeof(double), 10));
    const double guesses[4] = {0.1, 0.2, 0.3, 0.4};
    xar_append(&info->guesses, 4, guesses);
    info->m = 9;
    info->last_was_permanent = 1;
    const skamp_item items[2] = {{40, 1}, {41, 0}};
    const double aux[2] = {0.5, 7.0};
    int32_t index = -1;
    ASSERT_EQ(skamp_add(g, SKAMP_EQUAL_VALUE, 0x3, items, 2, aux, 2, &index), 0);
    k->skamp_ptr[0].status = 0x8;
    const gsec_triple triple{1, 11, 0};
    xar_append(&k->triples_ptr, 1, &triple);

    gsec3d* p = g->gsec3d_ptr;
    const char16_t p_name[] = u"PLANE3D";
    std::memcpy(p->name, p_name, sizeof p_name);
    p->plane_id = 14;
    p->flip = -1;
    Ref_plane plane{};
    plane.plane_id = 21;
    plane.ref_type = 5;
    plane.ext_ref_id = 3;
    plane.seg_id = -1;
    plane.sub_index = -1;
    plane.save_entity_ptr = gst_line(0, 0, 0, 1, 91);
    plane.back_entity_ptr = gst_line(0, 0, 1, 0, 92);
    xar_append(&p->ref_planes, 1, &plane);
}

void gst_expect_same(const Gsection& a, const Gsection& b) {
    EXPECT_EQ(b.type, a.type);
    EXPECT_EQ(std::u16string(b.name), std::u16string(a.name));
    EXPECT_EQ(b.xsec_id, a.xsec_id);
    EXPECT_EQ(b.secsolve_revnum, a.secsolve_revnum);
    EXPECT_EQ(b.rel_accuracy, a.rel_accuracy);
    EXPECT_EQ(b.attributes, a.attributes);
    EXPECT_EQ(b.more_attributes, a.more_attributes);
    EXPECT_EQ(b.crflags_1, a.crflags_1);
    // Reading marks the sketched texts' strokes as up to date.
    EXPECT_EQ(b.cr_flags, a.cr_flags | GSEC_CR_STROKES_UP_TO_DATE);
    ASSERT_EQ(xar_count(&b.order_ptr), 2);
    EXPECT_EQ(b.order_ptr[1].id, 9);
    EXPECT_EQ(b.order_ptr[1].flip, -1);
    ASSERT_EQ(xar_count(&b.dim_id_tab), 3);
    EXPECT_EQ(b.dim_id_tab[2], 902);
    ASSERT_EQ(xar_count(&b.relations), 2);
    EXPECT_EQ(std::u16string(b.relations[0]), u"sd1 = sd2 * 2");
    EXPECT_EQ(std::u16string(b.relations[1]), u"/* a comment");
    ASSERT_EQ(xar_count(&b.bak_relations), 1);
    EXPECT_EQ(std::u16string(b.bak_relations[0]), u"sd1 = 5");
    ASSERT_NE(b.p_saved_result, nullptr);
    ASSERT_NE(b.p_saved_result->first_db_ptr, nullptr);
    EXPECT_EQ(b.p_saved_result->first_db_ptr->id, 77);
    double pt[3] = {};
    ASSERT_EQ(eval_section_entity(b.p_saved_result->first_db_ptr, 0.5, pt, nullptr, nullptr), 0);
    EXPECT_EQ(pt[0], 1.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(b.p_saved_result->local_sys[i][j], i * 3 + j + 0.5);

    const gsec2d* ka = a.gsec2d_ptr;
    const gsec2d* kb = b.gsec2d_ptr;
    ASSERT_NE(kb, nullptr);
    EXPECT_EQ(std::u16string(kb->name), u"S2D");
    EXPECT_EQ(kb->qind, 6);
    EXPECT_EQ(kb->checkarcs_flag, 1);
    EXPECT_EQ(kb->solve_version, 3);
    // Point ids 0 to 5 in use: the next is 6 (the built section left it at 0).
    EXPECT_EQ(kb->totalpointid, 6);
    ASSERT_EQ(xar_count(&kb->segtab_ptr), 3);
    for (int i = 0; i < 3; ++i) {
        const Segtab& sa = ka->segtab_ptr[i];
        const Segtab& sb = kb->segtab_ptr[i];
        EXPECT_EQ(sb.type, sa.type) << i;
        EXPECT_EQ(sb.ext_id, sa.ext_id) << i;
        EXPECT_EQ(sb.pointid[0], sa.pointid[0]) << i;
        EXPECT_EQ(sb.pointid[1], sa.pointid[1]) << i;
        EXPECT_EQ(sb.cntrid, -1) << i;
        EXPECT_EQ(sb.radius2, -1) << i;
        EXPECT_EQ(sb.dir[0], sa.dir[0]) << i;
        EXPECT_EQ(sb.dir[2], sa.dir[2]) << i;
        EXPECT_EQ(sb.arcorient, 1) << i;
        EXPECT_EQ(sb.known_ent_info.attr, 0x10) << i;
        EXPECT_EQ(sb.known_ent_info.known_ent_id, 5 + i) << i;
        EXPECT_EQ(sb.gen_info.color, 3 + i) << i;
        EXPECT_EQ(sb.gen_info.width, 0.25 * i) << i;
        EXPECT_EQ(sb.entity, nullptr) << i;
    }
    EXPECT_EQ(kb->segtab_ptr[0].ent_spec_data, nullptr);
    ASSERT_NE(kb->segtab_ptr[2].ent_spec_data, nullptr);
    const auto* conic = static_cast<const segm_conic_info*>(kb->segtab_ptr[2].ent_spec_data);
    EXPECT_EQ(conic->pnt3_id, 8);
    EXPECT_EQ(conic->pnt4_id, 9);
    EXPECT_EQ(conic->pnt5_id, 10);
    ASSERT_EQ(xar_count(&kb->dimtab_ptr), 1);
    const Dim_tab& d = kb->dimtab_ptr[0];
    EXPECT_EQ(d.type, 7);
    EXPECT_EQ(d.ext_id, 900);
    EXPECT_EQ(d.value, 12.5);
    EXPECT_EQ(d.offset, -0.5);
    EXPECT_EQ(d.direct, 1);
    ASSERT_EQ(xar_count(&d.dim_ref), 2);
    EXPECT_EQ(d.dim_ref[0].item_id, 0);
    EXPECT_EQ(d.dim_ref[0].sense, 1);
    EXPECT_EQ(d.dim_ref[1].item_id, 1);
    EXPECT_EQ(d.dim_ref[1].point[0], 3);
    EXPECT_EQ(d.dim_ref[1].point[1], 4);
    ASSERT_EQ(xar_count(&kb->relat_ptr), 1);
    EXPECT_EQ(kb->relat_ptr[0].id, 2);
    EXPECT_EQ(kb->relat_ptr[0].a[3], 7);
    EXPECT_EQ(kb->relat_ptr[0].b[0], -2);
    EXPECT_EQ(kb->relat_ptr[0].c[1], 0.125);
    EXPECT_EQ(kb->relat_ptr[0].sign, -1);
    EXPECT_EQ(kb->relat_ptr[0].type, 3);
    ASSERT_EQ(xar_count(&kb->formula_ptr), 2);
    EXPECT_EQ(kb->formula_ptr[1], 6);
    ASSERT_NE(kb->anchor, nullptr);
    EXPECT_EQ(kb->anchor->item_id, 2);
    EXPECT_EQ(kb->anchor->point[1], 4);
    ASSERT_NE(kb->location, nullptr);
    EXPECT_EQ(kb->location->id, 8);
    EXPECT_EQ(kb->location->param, 0.75);
    EXPECT_EQ(kb->location->type, 2);
    const nsket_info* ib = kb->nsket_info;
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(ib->scale, 1.5);
    ASSERT_EQ(xar_count(&ib->var_arr), 2);
    EXPECT_EQ(ib->var_arr[1].type, 2);
    EXPECT_EQ(ib->var_arr[1].key, 5);
    EXPECT_EQ(ib->var_arr[1].value, -1.5);
    EXPECT_EQ(ib->var_arr[1].guess, -1.4);
    EXPECT_EQ(ib->var_arr[0].known, 1);
    EXPECT_EQ(ib->var_arr[1].homogeneity, 2);
    EXPECT_EQ(ib->var_arr[1].uvar_id, 4);
    ASSERT_EQ(xar_count(&ib->eqtn_arr), 1);
    EXPECT_EQ(ib->eqtn_arr[0].id, 11);
    EXPECT_EQ(ib->eqtn_arr[0].fcn_id, 2);
    EXPECT_EQ(ib->eqtn_arr[0].num_args, 2);
    ASSERT_EQ(xar_count(&ib->eqtn_arr[0].arg_arr), 2);
    EXPECT_EQ(ib->eqtn_arr[0].arg_arr[1], 1);
    EXPECT_EQ(ib->eqtn_arr[0].aux_data, 1);
    ASSERT_EQ(xar_count(&ib->scales), 2);
    EXPECT_EQ(ib->scales[1], 3.0);
    ASSERT_EQ(xar_count(&ib->guesses), 4);
    EXPECT_EQ(ib->guesses[3], 0.4);
    EXPECT_EQ(ib->m, 9);
    EXPECT_EQ(ib->last_was_permanent, 1);
    ASSERT_EQ(xar_count(&kb->skamp_ptr), 1);
    const skamp& amp = kb->skamp_ptr[0];
    EXPECT_EQ(amp.type, SKAMP_EQUAL_VALUE);
    EXPECT_EQ(amp.flags, 0x3);
    EXPECT_EQ(amp.status, 0x8);
    EXPECT_EQ(amp.id, 0);
    ASSERT_EQ(xar_count(&amp.items), 2);
    EXPECT_EQ(amp.items[1].ent_id, 41);
    ASSERT_EQ(xar_count(&amp.aux), 2);
    EXPECT_EQ(amp.aux[1], 7.0);
    ASSERT_EQ(xar_count(&kb->triples_ptr), 1);
    EXPECT_EQ(kb->triples_ptr[0].eqn_id, 11);

    const gsec3d* pb = b.gsec3d_ptr;
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->type, 7);
    EXPECT_EQ(std::u16string(pb->name), u"PLANE3D");
    EXPECT_EQ(pb->flip, -1);
    EXPECT_EQ(pb->plane_id, 14);
    EXPECT_EQ(pb->own_ref_id, -1);
    EXPECT_EQ(pb->quilt_id, -1);
    ASSERT_EQ(xar_count(&pb->ref_planes), 1);
    const Ref_plane& rp = pb->ref_planes[0];
    EXPECT_EQ(rp.plane_id, 21);
    EXPECT_EQ(rp.ref_type, 5);
    EXPECT_EQ(rp.ext_ref_id, 3);
    ASSERT_NE(rp.save_entity_ptr, nullptr);
    ASSERT_NE(rp.back_entity_ptr, nullptr);
    EXPECT_EQ(rp.save_entity_ptr->id, 91);
    EXPECT_EQ(rp.back_entity_ptr->id, 92);
    EXPECT_EQ(rp.save_entity_ptr->next_line_ptr, nullptr);
}

} // namespace

TEST(GsecStore, SectionOfAFeatureComesBackFieldByField) {
    sld_part* kept = get_cur_part();
    sld_part* part = alloc_part_model();
    set_cur_part(part);
    td_feature_record* feat = create_feature(part, 0);
    ASSERT_NE(feat, nullptr);
    Gsection* built = nullptr;
    ASSERT_EQ(alloc_gsec(GSEC_KIND_3D, &built), 0);
    gst_fill(built);
    auto** holder = reinterpret_cast<Gsection**>(&feat->gsec_ptr);
    ASSERT_EQ(ce_append_gsec_to_array(holder, built), 0);
    rlsmem(built); // the array holds the record now

    const std::u16string path = gst_path("gst_section.prt");
    ASSERT_EQ(ugc_store_g_model(part, path.c_str(), 0), K_OK);
    int32_t version = -1;
    sld_part* read = nullptr;
    ASSERT_EQ(retr_model(path.c_str(), MODEL_TYPE_PART, 1, &version, &read, 0), K_OK);
    ASSERT_NE(read, nullptr);
    const td_feature_record* back = read->first_feat_ptr;
    ASSERT_NE(back, nullptr);
    auto** read_holder =
        reinterpret_cast<Gsection**>(&const_cast<td_feature_record*>(back)->gsec_ptr);
    ASSERT_NE(*read_holder, nullptr);
    ASSERT_EQ(xar_count(read_holder), 1);
    gst_expect_same((*holder)[0], (*read_holder)[0]);
    // The written section is as it was.
    EXPECT_EQ(xar_count(&(*holder)[0].gsec2d_ptr->segtab_ptr), 3);
    EXPECT_EQ((*holder)[0].gsec2d_ptr->totalpointid, 0);

    // The sections go with their features.
    const int32_t list = name_list_of_model_type(read->type);
    if (read->id >= 0 && get_name_list_item_model(list, read->id) == read)
        remove_name_list_item(list, read->id);
    if (get_cur_part() == read)
        set_cur_part(nullptr);
    if (get_cur_solid_part() == read)
        set_cur_solid_part(nullptr);
    free_g_model(read);
    set_cur_part(kept);
    free_g_model(part);
}

TEST(GsecStore, BindingKeepsAFunctionBoundFirst) {
    // Bound by the environment: a second call keeps it and answers bound.
    EXPECT_NE(bind_sectools_exp_functions(), 0);
    EXPECT_EQ(tal_call("void_ddf_gsection"), reinterpret_cast<tal_func>(&void_ddf_gsection));
    auto* descr = static_cast<ugc_dd_entry*>(void_ddf_gsection());
    ASSERT_NE(descr, nullptr);
    EXPECT_EQ(descr->kind, UGC_K_XAR);
    EXPECT_EQ(descr->elem_size, static_cast<int32_t>(sizeof(Gsection)));
    EXPECT_EQ(descr->dim1, 1);
}
