// Annotation element increments with the host's functions bound before the first call: a feature
// that moves its geometry gives identity transforms, merged increments hand their transforms to
// the host, and a changed display state asks the host for the dimension's coordinate system.
#include <store/annot_elem.h>

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/part.h>

#include <qb/registry.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

int g_moves;
struct transform_call {
    void* element;
    int32_t kind;
    double origin_x;
};
std::vector<transform_call> g_transforms;
std::vector<void*> g_csys;

int host_xforms_geom(sld_part*, td_feature_record*, int32_t, double*, int32_t) {
    return g_moves;
}
int host_annotation_transform(sld_part*, void* element, int32_t kind, void* trf, int32_t extra) {
    EXPECT_EQ(extra, 0);
    g_transforms.push_back({element, kind, static_cast<double*>(trf)[9]});
    return 0;
}
int host_assign_csys(sld_part*, void* element) {
    g_csys.push_back(element);
    return 0;
}

struct bind_host : testing::Environment {
    void SetUp() override {
        tal_bind("feat_xforms_geom", reinterpret_cast<tal_func>(&host_xforms_geom));
        tal_bind("AnnotationTransform", reinterpret_cast<tal_func>(&host_annotation_transform));
        tal_bind("assign_ae_dim_outline_csys", reinterpret_cast<tal_func>(&host_assign_csys));
    }
};
const auto* g_env = testing::AddGlobalTestEnvironment(new bind_host);

struct ae_part {
    sld_part part{};
    ae_part() {
        part.type = MODEL_TYPE_PART;
        EXPECT_EQ(dbkey_init(&part, 10, DBKEY_KIND_PLAIN), K_OK);
    }
    ae_obj* add(int32_t id, double x) {
        ae_obj* e = alloc_ae_obj();
        ae_obj_id_set(e, id);
        e->gen_info.AE_trf[3][0] = x;
        insert_model_annot_elem(&part, e);
        dbkey_put(&part, e, id);
        return e;
    }
    ~ae_part() {
        for (int32_t id = 0; id < dbkey_count(&part); ++id)
            free_ae_obj(static_cast<ae_obj*>(dbkey_get(&part, id)));
        xar_free(&part.annot_elems);
        dbkey_release(&part);
    }
};

ae_incr* one_incr(int32_t kind, int32_t id, double x) {
    auto* incrs = static_cast<ae_incr*>(xar_alloc(1, static_cast<int32_t>(sizeof(ae_incr)), 1));
    incrs[0].kind = kind;
    init_ae_obj(&incrs[0].elem);
    ae_obj_id_set(&incrs[0].elem, id);
    incrs[0].trf[3][0] = x;
    return incrs;
}

} // namespace

TEST(AeIncrHost, MovingFeatureGivesIdentityTransforms) {
    for (int moves : {0, 1}) {
        g_moves = moves;
        ae_part p;
        p.add(1, 4.0); // removed: the inverse moves by -4 unless the feature moves
        ae_incr* incrs = nullptr;
        ae_obj_make_incr(&p.part, nullptr, 1, &incrs);
        ASSERT_EQ(xar_count(&incrs), 1);
        EXPECT_EQ(incrs[0].kind, AE_INCR_REMOVE);
        EXPECT_DOUBLE_EQ(incrs[0].trf[3][0], moves ? 0.0 : -4.0);
        EXPECT_DOUBLE_EQ(incrs[0].trf[0][0], 1.0);
        free_ae_incrs(&incrs);
    }
}

TEST(AeIncrHost, RemovalHandsTheElementAndTransformToTheHost) {
    g_transforms.clear();
    ae_part p;
    ae_obj* e = p.add(2, 1.0);
    ae_obj** elements = nullptr;
    elements = static_cast<ae_obj**>(xar_alloc(0, static_cast<int32_t>(sizeof(ae_obj*)), 2));
    xar_append(&elements, 1, &e);
    ae_incr* incrs = one_incr(AE_INCR_REMOVE, 2, -1.0);
    ae_obj** out = nullptr;
    ae_obj_incr_add(&p.part, elements, incrs, &out);
    EXPECT_EQ(xar_count(&out), 0);
    ASSERT_EQ(g_transforms.size(), 1u);
    EXPECT_EQ(g_transforms[0].element, e);
    EXPECT_EQ(g_transforms[0].kind, AE_INCR_REMOVE);
    EXPECT_DOUBLE_EQ(g_transforms[0].origin_x, -1.0);
    free_ae_incrs(&incrs);
    xar_free(&elements);
}

TEST(AeIncrHost, DisplayStateChangeAsksForTheDimensionSystem) {
    struct row {
        int32_t before, after;
        size_t asked;
    } rows[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
    for (const row& r : rows) {
        g_csys.clear();
        g_transforms.clear();
        ae_part p;
        ae_obj* e = p.add(3, 0.0);
        ae_obj_option_set(e, AE_OPT_DISPLAY, r.before);
        ae_incr* incrs = one_incr(AE_INCR_ATTR, 3, 2.0);
        ae_obj_option_set(&incrs[0].elem, AE_OPT_DISPLAY, r.after);
        ae_obj** out = nullptr;
        ae_obj_incr_add(&p.part, nullptr, incrs, &out);
        EXPECT_EQ(g_csys.size(), r.asked) << r.before << " to " << r.after;
        EXPECT_EQ(g_transforms.size(), 1u); // the transform is recomposed in every case
        EXPECT_EQ(ae_obj_option_is_set(e, AE_OPT_DISPLAY), r.after);
        free_ae_obj_array(&out);
        free_ae_incrs(&incrs);
    }
}
