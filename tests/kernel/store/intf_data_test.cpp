// The interface data record's stored form and the general topology's write and read steps: rings
// cut for the write and closed again, cross references written as ids and put back exactly, the
// patch count of B-spline backups, the face-data choice, and the small services on instances.
#include <store/intf_data.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>

#include <qb/mem.h>
#include <qb/ugc_dd.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

#define OFF(r, f) static_cast<int32_t>(offsetof(r, f))

intptr_t word(const void* p) {
    return reinterpret_cast<intptr_t>(p);
}

// ---- Stored form
// ---------------------------------------------------------------------------------

TEST(IntfDataSchema, FieldsInStoredOrderWithTheOlderOnesOverSharedWords) {
    const ugc_dd_entry* r = intf_data_entry();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "(intf_data)");
    EXPECT_EQ(r->kind, UGC_K_PTR);
    EXPECT_EQ(r->adjust, &intf_data_adjust);
    const std::vector<std::string> names = {"type",
                                            "filename",
                                            "model_size",
                                            "model_eps",
                                            "make_solid_feature",
                                            "op_type",
                                            "time_stamp",
                                            "source_rev_number",
                                            "potentially_modified",
                                            "reread",
                                            "layers",
                                            "quilt_ids",
                                            "item_names",
                                            "bsrf_bkps",
                                            "ignore_topobus",
                                            "vkl_vrev_num",
                                            "vkl_vrev_time",
                                            "vkl_vforced_outofdate",
                                            "vkl_verr",
                                            "config_name",
                                            "vkl_asm_level",
                                            "op_type_crctd",
                                            "ignore_topobus_crctd",
                                            "vkl_vrev_num_crctd",
                                            "vkl_vrev_time_crctd",
                                            "vkl_vforced_outofdate_crctd",
                                            "vkl_verr_crctd",
                                            "vkl_asm_level_crctd",
                                            "topology_data"};
    ASSERT_EQ(r->member_count, static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(r->members[i].name, names[i]) << i;
    // The six older fields lie over `type`, op_type over make_solid_feature.
    for (int i : {14, 15, 16, 17, 18, 20})
        EXPECT_EQ(r->members[i].mem_offset, OFF(intf_data, type)) << names[i];
    EXPECT_EQ(r->members[5].mem_offset, OFF(intf_data, make_solid_feature));
    EXPECT_EQ(r->members[21].mem_offset, OFF(intf_data, op_type_crctd));
    EXPECT_EQ(r->members[28].mem_offset, OFF(intf_data, topology_data));
    // Wide texts of 260 characters, kind 0x80000a.
    for (int i : {1, 19}) {
        EXPECT_EQ(r->members[i].kind, 0x80000a) << names[i];
        EXPECT_EQ(r->members[i].dim1, 260);
        EXPECT_STREQ(r->members[i].default_text, "NULL");
    }
}

TEST(IntfDataSchema, AdjustGivesTheTimeStampAndTheTopology) {
    ugc_dd_entry* r = intf_data_entry();
    intf_data_adjust(r, nullptr);
    const ugc_dd_entry* stamp = ugc_find_dd_entry(r, "time_stamp");
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->member_count, 6); // tm_sec ... tm_year
    EXPECT_EQ(stamp->mem_offset, OFF(intf_data, time_stamp));
    const ugc_dd_entry* topology = ugc_find_dd_entry(r, "topology_data");
    ASSERT_NE(topology, nullptr);
    EXPECT_EQ(topology->after_read, &topology_after_read);
    EXPECT_EQ(topology->elem_size, static_cast<int32_t>(sizeof(top_topology)));
    EXPECT_EQ(topology->mem_offset, OFF(intf_data, topology_data));
}

TEST(IntfDataSchema, BackupPatchesAreCountedByTheExternalLength) {
    const ugc_dd_entry* bkps = intf_dd_find_record("bsrf_bkps");
    ASSERT_NE(bkps, nullptr);
    EXPECT_EQ(bkps->before_write, &bsrf_bkp_before_write);
    const ugc_dd_entry* length = &bkps->members[1];
    EXPECT_STREQ(length->name, "patch_length");
    EXPECT_EQ(length->kind, 0x1801);
    const ugc_dd_entry* patches = &bkps->members[2];
    EXPECT_STREQ(patches->name, "patches");
    EXPECT_EQ(patches->kind, 0x41);
    EXPECT_STREQ(patches->count_field, "patch_length");

    // n_u 3 x n_v 4: twelve words.
    intf_bsrf_bkp b{};
    b.n_u = 3;
    b.n_v = 4;
    b.patches = static_cast<int32_t*>(getmem(12 * sizeof(int32_t)));
    ASSERT_EQ(bsrf_bkp_before_write(&b, nullptr, nullptr), 0);
    EXPECT_EQ(*static_cast<int32_t*>(length->ext_addr), 12);
    rlsmem(b.patches);
    // Nothing to write without patches.
    intf_bsrf_bkp empty{};
    empty.n_u = 3;
    empty.n_v = 4;
    bsrf_bkp_before_write(&empty, nullptr, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(length->ext_addr), 0);
}

TEST(IntfDataSchema, FaceDataChoiceByDataType) {
    ugc_dd_entry* choice = intf_dd_find_record("face_data");
    ASSERT_NE(choice, nullptr);
    top_face_inst inst{};
    const struct {
        int32_t type;
        const char* name;
    } rows[] = {{7, "(id)"},
                {12, "(domain_data_mid)"},
                {13, "(component_data_mid)"},
                {9, nullptr},
                {-1, nullptr},
                {0, nullptr}};
    for (const auto& row : rows) {
        inst.data_type = row.type;
        const ugc_dd_entry* alt = top_face_data_select(choice, &inst);
        if (row.name == nullptr)
            EXPECT_EQ(alt, nullptr) << row.type;
        else {
            ASSERT_NE(alt, nullptr) << row.type;
            EXPECT_STREQ(alt->name, row.name);
        }
    }
    EXPECT_EQ(top_face_data_select(choice, nullptr), nullptr);
}

TEST(IntfDataSchema, TopologyAdjustPlacesTheElementArraysWithTheirCallbacks) {
    ugc_dd_entry* topology = intf_dd_find_record("topology_data");
    ASSERT_NE(topology, nullptr);
    topology_adjust(topology, nullptr);
    const ugc_dd_entry* curves = ugc_find_dd_entry(topology, "top_curves");
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->kind, UGC_K_HUGE | UGC_K_PTR);
    EXPECT_EQ(curves->dim1, 100);
    EXPECT_EQ(curves->before_write, &top_curve_before_write);
    const ugc_dd_entry* faces = ugc_find_dd_entry(topology, "top_faces");
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->kind, UGC_K_XAR | UGC_K_PTR);
    EXPECT_EQ(faces->dim1, 50);
    EXPECT_EQ(ugc_find_dd_entry(topology, "top_id_count")->default_text, std::string("-1"));
    EXPECT_EQ(ugc_find_dd_entry(topology, "model_eps")->default_text, std::string("-1.0"));
}

// ---- Writing the general topology
// ----------------------------------------------------------------

TEST(IntfTopologyWrite, RingOfThreeIsWrittenAsAChainAndClosedAgain) {
    top_face face{};
    face.top_id = 31;
    top_crv_inst a{}, b{}, c{};
    a.p_next_crv = &b;
    b.p_next_crv = &c;
    c.p_next_crv = &a;
    a.p_top_face = &face;
    b.p_top_face = nullptr;
    c.p_top_face = &face;
    top_topology topology{};
    topology_before_write(&topology, nullptr, nullptr);
    // The engine handles each instance in turn, reading its link after its before-write.
    std::vector<top_crv_inst*> chain;
    for (top_crv_inst* w = &a; w != nullptr; w = w->p_next_crv) {
        ASSERT_LT(chain.size(), 4u);
        top_crv_inst_before_write(w, nullptr, nullptr);
        chain.push_back(w);
    }
    EXPECT_EQ(chain, (std::vector<top_crv_inst*>{&a, &b, &c}));
    EXPECT_EQ(c.p_next_crv, nullptr);
    EXPECT_EQ(word(a.p_top_face), 31);
    EXPECT_EQ(word(b.p_top_face), -1);
    for (top_crv_inst* w : chain)
        top_crv_inst_after_write(w, nullptr, nullptr);
    topology_after_write(&topology, nullptr, nullptr);
    EXPECT_EQ(a.p_next_crv, &b);
    EXPECT_EQ(b.p_next_crv, &c);
    EXPECT_EQ(c.p_next_crv, &a);
    EXPECT_EQ(a.p_top_face, &face);
    EXPECT_EQ(b.p_top_face, nullptr);
    EXPECT_EQ(c.p_top_face, &face);
}

TEST(IntfTopologyWrite, TwoRingsInTurnAndASingleElementRing) {
    top_face_inst x{}, y{}, z{};
    x.p_next_inst = &y;
    y.p_next_inst = &x;
    z.p_next_inst = &z;
    top_topology topology{};
    topology_before_write(&topology, nullptr, nullptr);
    for (top_face_inst* w : {&x, &y})
        top_face_inst_before_write(w, nullptr, nullptr);
    EXPECT_EQ(x.p_next_inst, &y);
    EXPECT_EQ(y.p_next_inst, nullptr);
    top_face_inst_before_write(&z, nullptr, nullptr);
    EXPECT_EQ(z.p_next_inst, nullptr);
    for (top_face_inst* w : {&x, &y, &z})
        top_face_inst_after_write(w, nullptr, nullptr);
    topology_after_write(&topology, nullptr, nullptr);
    EXPECT_EQ(y.p_next_inst, &x);
    EXPECT_EQ(z.p_next_inst, &z);
}

TEST(IntfTopologyWrite, CurveVerticesAreWrittenAsTheirIds) {
    top_vertex v0{}, v1{};
    v0.top_id = 4;
    v1.top_id = 17;
    top_curve curve{};
    curve.p_t_verts_0 = &v0;
    curve.p_t_verts_1 = &v1;
    top_curve open{};
    open.p_t_verts_0 = &v1;
    top_curve_before_write(&curve, nullptr, nullptr);
    top_curve_before_write(&open, nullptr, nullptr);
    EXPECT_EQ(word(curve.p_t_verts_0), 4);
    EXPECT_EQ(word(curve.p_t_verts_1), 17);
    EXPECT_EQ(word(open.p_t_verts_1), -1);
    // Put back in any order.
    top_curve_after_write(&curve, nullptr, nullptr);
    top_curve_after_write(&open, nullptr, nullptr);
    EXPECT_EQ(curve.p_t_verts_0, &v0);
    EXPECT_EQ(curve.p_t_verts_1, &v1);
    EXPECT_EQ(open.p_t_verts_0, &v1);
    EXPECT_EQ(open.p_t_verts_1, nullptr);
}

top_curve** curve_array(std::initializer_list<top_curve*> curves) {
    auto* a = static_cast<top_curve**>(xar_alloc(0, sizeof(top_curve*), 6));
    for (top_curve* c : curves)
        xar_append(&a, 1, &c);
    return a;
}

TEST(IntfTopologyWrite, VertexCurveArrayIsWrittenAsIdsAndTheSameArrayComesBack) {
    top_curve c1{}, c2{};
    c1.top_id = 9;
    c2.top_id = 2;
    top_vertex v{};
    v.top_crv_array = curve_array({&c1, &c2});
    top_curve** original = v.top_crv_array;
    top_vertex_before_write(&v, nullptr, nullptr);
    auto* ids = reinterpret_cast<int32_t*>(v.top_crv_array);
    ASSERT_NE(static_cast<void*>(ids), static_cast<void*>(original));
    ASSERT_EQ(xar_count(&ids), 2);
    EXPECT_EQ(ids[0], 9);
    EXPECT_EQ(ids[1], 2);
    top_vertex_after_write(&v, nullptr, nullptr);
    EXPECT_EQ(v.top_crv_array, original);
    ASSERT_EQ(xar_count(&v.top_crv_array), 2);
    EXPECT_EQ(v.top_crv_array[0], &c1);
    EXPECT_EQ(v.top_crv_array[1], &c2);
    xar_free(&v.top_crv_array);
}

TEST(IntfTopologyWrite, FaceCurveArraysAlike) {
    top_curve c1{};
    c1.top_id = 12;
    top_crv_arr arr{};
    arr.xar_id = curve_array({&c1});
    top_curve** original = arr.xar_id;
    top_crv_arr_before_write(&arr, nullptr, nullptr);
    EXPECT_EQ(reinterpret_cast<int32_t*>(arr.xar_id)[0], 12);
    top_crv_arr_after_write(&arr, nullptr, nullptr);
    EXPECT_EQ(arr.xar_id, original);
    xar_free(&arr.xar_id);
}

TEST(IntfTopologyWrite, ConstraintIsWrittenWithAuxMinusOneAndKeepsItsOwn) {
    top_curve target{};
    target.top_id = 8;
    top_constraint c{};
    c.refs_0 = &target;
    c.refs_1 = nullptr;
    c.aux = static_cast<int32_t*>(getmem(2 * sizeof(int32_t)));
    c.aux[0] = 5;
    c.aux[1] = 6;
    int32_t* own = c.aux;
    top_constraint_before_write(&c, nullptr, nullptr);
    ASSERT_NE(c.aux, nullptr);
    EXPECT_NE(c.aux, own);
    EXPECT_EQ(c.aux[0], -1);
    EXPECT_EQ(c.aux[1], -1);
    EXPECT_EQ(word(c.refs_0), 8);
    EXPECT_EQ(word(c.refs_1), -1);
    top_constraint_after_write(&c, nullptr, nullptr);
    EXPECT_EQ(c.aux, own);
    EXPECT_EQ(c.aux[0], 5);
    EXPECT_EQ(c.aux[1], 6);
    EXPECT_EQ(c.refs_0, &target);
    EXPECT_EQ(c.refs_1, nullptr);
    rlsmem(c.aux);
    // A constraint without a pair of its own gets one for the write, and none afterwards.
    top_constraint bare{};
    top_constraint_before_write(&bare, nullptr, nullptr);
    ASSERT_NE(bare.aux, nullptr);
    EXPECT_EQ(bare.aux[0], -1);
    top_constraint_after_write(&bare, nullptr, nullptr);
    EXPECT_EQ(bare.aux, nullptr);
}

// ---- Reading
// -------------------------------------------------------------------------------------

TEST(IntfTopologyRead, CurveArraysBecomeArraysOfGrowthOneHoldingTheIds) {
    top_vertex v{};
    auto* ids = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 6));
    for (int32_t id : {3, 11, 7})
        xar_append(&ids, 1, &id);
    v.top_crv_array = reinterpret_cast<top_curve**>(ids);
    top_vertex_after_read(&v, nullptr, nullptr);
    ASSERT_EQ(xar_count(&v.top_crv_array), 3);
    int32_t size = 0, count = 0, room = 0, growth = 0;
    ASSERT_EQ(xar_params(&v.top_crv_array, &size, &count, &room, &growth), 0);
    EXPECT_EQ(size, static_cast<int32_t>(sizeof(void*)));
    EXPECT_EQ(growth, 1);
    EXPECT_EQ(word(v.top_crv_array[0]), 3);
    EXPECT_EQ(word(v.top_crv_array[1]), 11);
    EXPECT_EQ(word(v.top_crv_array[2]), 7);
    xar_free(&v.top_crv_array);
    // Nothing read: nothing made.
    top_vertex none{};
    top_vertex_after_read(&none, nullptr, nullptr);
    EXPECT_EQ(none.top_crv_array, nullptr);
}

// ---- Services
// ------------------------------------------------------------------------------------

TEST(IntfTopologyServices, CompareByParamWithinOneBillionth) {
    const struct {
        double a, b;
        int want;
    } rows[] = {{1.0, 1.0 + 5e-10, 0}, {1.0 + 5e-10, 1.0, 0}, {1.0, 1.0 + 2e-9, -1},
                {1.0 + 2e-9, 1.0, 1},  {-3.0, 2.0, -1},       {0.0, 0.0, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(compare_by_param(&r.a, &r.b), r.want) << r.a << " " << r.b;
}

TEST(IntfTopologyServices, SameInstanceIsFoundInTheRing) {
    top_face f1{}, f2{};
    top_crv_inst a{}, b{}, c{};
    a.inst_type = 6;
    a.p_top_face = &f1;
    a.instance = 40;
    b.inst_type = 11;
    b.p_top_face = &f2;
    b.instance = 41;
    c.inst_type = 6;
    c.p_top_face = &f2;
    c.instance = 40;
    a.p_next_crv = &b;
    b.p_next_crv = &c;
    c.p_next_crv = &a;
    top_crv_inst probe{};
    probe.inst_type = 6;
    probe.p_top_face = &f2;
    probe.instance = 40;
    top_crv_inst* out = &probe;
    EXPECT_EQ(same_top_instance(&probe, &a, &out), 1);
    EXPECT_EQ(out, &c);
    probe.instance = 99;
    EXPECT_EQ(same_top_instance(&probe, &a, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(same_top_instance(nullptr, &a, &out), 0);
    // A ring that loops without coming back to its head still ends.
    c.p_next_crv = &b;
    EXPECT_EQ(same_top_instance(&probe, &a, &out), 0);
}

TEST(IntfTopologyServices, InstanceDataOrdersTheRangeAndRefusesOtherTypes) {
    top_crv_inst edge{};
    edge.inst_type = 6;
    edge.end_pars[0] = 2.5;
    edge.end_pars[1] = -1.0;
    edge.flip = -1;
    void* geometry = &edge;
    double range[2] = {};
    int32_t side = 0;
    EXPECT_EQ(top_inst_data(&edge, &geometry, range, &side), 0);
    EXPECT_EQ(range[0], -1.0);
    EXPECT_EQ(range[1], 2.5);
    EXPECT_EQ(side, -1);
    top_crv_inst trimmed = edge;
    trimmed.inst_type = 11; // no geometry behind it
    EXPECT_EQ(top_inst_data(&trimmed, &geometry, range, &side), 4);
    top_crv_inst other = edge;
    other.inst_type = 3;
    EXPECT_EQ(top_inst_data(&other, &geometry, range, &side), 4);
    EXPECT_EQ(top_inst_data(nullptr, &geometry, range, &side), 4);
}

TEST(IntfTopologyServices, FindByIdStopsAtTheWantedType) {
    top_crv_inst inst{};
    inst.inst_type = 11;
    top_crv_inst* found = nullptr;
    const int32_t other = 6;
    EXPECT_EQ(find_top_inst_by_id(&inst, &other, &found), 0);
    EXPECT_EQ(found, nullptr);
    const int32_t wanted = 11;
    EXPECT_EQ(find_top_inst_by_id(&inst, &wanted, &found), 125);
    EXPECT_EQ(found, &inst);
}

} // namespace
