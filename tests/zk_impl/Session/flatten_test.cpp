// Flattening of assembly trees: leaves with their accumulated placements, against placements
// composed by hand.
#include <zk/KModel_i.h>
#include <zk/KWSession_i.h>
#include <zk/kkFlatten.h>
#include <zk/kkModelRecord.h>
#include <zk/kkModelRegistry.h>

#include <hooks/kernel_library.h>
#include <kernel/status.h>
#include <qb/kfactories.h>
#include <qb_test/kx_thrown.h>
#include <quarnel/KBody.h>
#include <quarnel_unbuilt/KBody_unbuilt.h>
#include <quarnel_unbuilt/KTalvexComponent_unbuilt.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <units/unit_db.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

class FlatBody : public KObj_i, public virtual KBody_unbuilt {
public:
    FlatBody() : KObj_i(KOBJ_ACTIVE) {}
};

// An assembly whose model carries a solid body of its own (or not).
class BodiedAssembly : public KAssembly_i {
public:
    BodiedAssembly(sld_part* part, xrchandle<KBody> body)
        : KAssembly_i(part, 1.0, false), body_(body) {}
    xrchandle<KBody> GetSolidBody() override { return body_; }

private:
    xrchandle<KBody> body_;
};

// A component that a simplified representation includes or excludes.
class RepComponent : public KComponent_i, public virtual KTalvexComponent_unbuilt {
public:
    RepComponent(xrchandle<KModel> model, xrchandle<KMatrix3D> transform,
                 KSimplifiedRepresentationAction action)
        : KComponent_i(model, transform, 1.0, 1.0, 1.0), action_(action) {}
    KSimplifiedRepresentationAction GetSimplifiedRepresentationAction() override { return action_; }

private:
    KSimplifiedRepresentationAction action_;
};

// A component whose model is gone.
class ModelLessComponent : public KComponent_i {
public:
    ModelLessComponent(xrchandle<KModel> model) : KComponent_i(model, nullptr, 1.0, 1.0, 1.0) {}
    xrchandle<KModel> GetModel() override { return nullptr; }
};

// Rotation by a quarter turn about z, then a move: rows are the images of the axes, then the
// origin.
xrchandle<KMatrix3D> placement(double ox, double oy, double oz, bool quarter_turn = false) {
    const double rows[4][3] = {{quarter_turn ? 0.0 : 1.0, quarter_turn ? 1.0 : 0.0, 0.0},
                               {quarter_turn ? -1.0 : 0.0, quarter_turn ? 0.0 : 1.0, 0.0},
                               {0.0, 0.0, 1.0},
                               {ox, oy, oz}};
    return kkMatrix3D::Create(rows);
}

void expect_matrix(const xrchandle<KMatrix3D>& m, const double want[4][3]) {
    ASSERT_FALSE(m.IsNull());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m->Get(r, c), want[r][c], 1e-12) << "row " << r << " column " << c;
}

class Flatten : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        bind_name_list_funcs();
    }
    void SetUp() override { session_ = new KWSession_i(); }
    void TearDown() override {
        session_ = nullptr;
        set_cur_part(nullptr);
        set_cur_solid_part(nullptr);
    }

    xrchandle<KAssembly> MakeAssembly(const char* name, xrchandle<KBody> body = nullptr) {
        sld_part* part = kkCreateModelRecord(kkKernelTypeAssembly, name);
        EXPECT_NE(part, nullptr);
        return xrchandle<KAssembly>(new BodiedAssembly(part, body));
    }
    xrchandle<KComponent> Place(xrchandle<KModel> model, xrchandle<KMatrix3D> transform,
                                double density = 1.0, double mass_units = 1.0) {
        return session_->CreateComponent(model, transform, density, mass_units, 1.0);
    }

    xrchandle<KWSession_i> session_;
};

TEST_F(Flatten, ATwoLevelLeafCarriesItsOwnTransformTimesItsParents) {
    // top --(quarter turn, moved 10 along x)--> sub --(moved 1, 2, 3)--> part
    xrchandle<KModel> part = session_->CreateModel("bolt");
    xrchandle<KAssembly> sub = MakeAssembly("SUB");
    xrchandle<KAssembly> top = MakeAssembly("TOP");
    xrchandle<KComponent> leaf = Place(part, placement(1, 2, 3), 7.8, 0.001);
    leaf->SetName("/parts/bolt.prt.4");
    sub->AppendComponent(leaf);
    top->AppendComponent(Place(xrchandle<KModel>(sub.GetPtr()), placement(10, 0, 0, true)));

    xrchandle<KComponentList> flat = kkFlattenAssembly(top, nullptr, false);
    ASSERT_EQ(flat->GetCount(), 1);
    xrchandle<KComponent> got = flat->Get(0);
    EXPECT_NE(got.GetPtr(), leaf.GetPtr());
    EXPECT_EQ(got->GetModel().GetPtr(), part.GetPtr());
    // (1, 2, 3) turned a quarter about z is (-2, 1, 3); moved by (10, 0, 0).
    const double want[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {8, 1, 3}};
    expect_matrix(got->GetTransform(), want);
    EXPECT_DOUBLE_EQ(got->GetDensity(), 7.8);
    EXPECT_DOUBLE_EQ(got->GetMassUnits(), 0.001);
    EXPECT_DOUBLE_EQ(got->GetLengthUnits(), 1.0);
    EXPECT_STREQ(got->GetName().c_str(), "bolt");

    // A placement above the top moves every leaf once more, after its own placements.
    flat = kkFlattenAssembly(top, placement(0, 0, 100), false);
    ASSERT_EQ(flat->GetCount(), 1);
    const double moved[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {8, 1, 103}};
    expect_matrix(flat->Get(0)->GetTransform(), moved);
}

TEST_F(Flatten, ASubAssemblyPlacedTwiceGivesItsLeafTwiceInComponentOrder) {
    xrchandle<KModel> part = session_->CreateModel("pin");
    xrchandle<KAssembly> sub = MakeAssembly("HINGE");
    xrchandle<KAssembly> top = MakeAssembly("DOOR");
    sub->AppendComponent(Place(part, placement(0, 0, 5)));
    top->AppendComponent(Place(xrchandle<KModel>(sub.GetPtr()), placement(1, 0, 0)));
    top->AppendComponent(Place(xrchandle<KModel>(sub.GetPtr()), placement(0, 0, 0, true)));

    xrchandle<KComponentList> flat = kkFlattenAssembly(top, nullptr, false);
    ASSERT_EQ(flat->GetCount(), 2);
    const double first[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 5}};
    const double second[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 5}};
    expect_matrix(flat->Get(0)->GetTransform(), first);
    expect_matrix(flat->Get(1)->GetTransform(), second);
}

TEST_F(Flatten, AnAssemblyWithItsOwnBodyComesFirstUnplacedAndASubAssemblyBeforeItsLeaves) {
    xrchandle<KModel> part = session_->CreateModel("plate");
    xrchandle<KAssembly> sub = MakeAssembly("WELDED", new FlatBody());
    xrchandle<KAssembly> top = MakeAssembly("FRAME", new FlatBody());
    sub->AppendComponent(Place(part, placement(0, 3, 0)));
    top->AppendComponent(Place(xrchandle<KModel>(sub.GetPtr()), placement(2, 0, 0), 2.5, 0.5));

    xrchandle<KComponentList> flat = kkFlattenAssembly(top, placement(9, 9, 9), false);
    ASSERT_EQ(flat->GetCount(), 3);
    EXPECT_EQ(flat->Get(0)->GetModel().GetPtr(), top.GetPtr());
    const double identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    expect_matrix(flat->Get(0)->GetTransform(), identity);
    EXPECT_DOUBLE_EQ(flat->Get(0)->GetDensity(), 1.0);

    EXPECT_EQ(flat->Get(1)->GetModel().GetPtr(), sub.GetPtr());
    const double sub_at[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {11, 9, 9}};
    expect_matrix(flat->Get(1)->GetTransform(), sub_at);
    EXPECT_DOUBLE_EQ(flat->Get(1)->GetDensity(), 2.5);
    EXPECT_DOUBLE_EQ(flat->Get(1)->GetMassUnits(), 0.5);

    EXPECT_EQ(flat->Get(2)->GetModel().GetPtr(), part.GetPtr());
    const double leaf_at[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {11, 12, 9}};
    expect_matrix(flat->Get(2)->GetTransform(), leaf_at);
}

TEST_F(Flatten, ThePlainWalkHandsBackTheComponentsThemselves) {
    xrchandle<KModel> part = session_->CreateModel("nut");
    xrchandle<KAssembly> sub = MakeAssembly("BOX", new FlatBody());
    xrchandle<KAssembly> top = MakeAssembly("CRATE");
    xrchandle<KComponent> leaf = Place(part, placement(0, 0, 1));
    xrchandle<KComponent> holder = Place(xrchandle<KModel>(sub.GetPtr()), placement(4, 0, 0));
    sub->AppendComponent(leaf);
    top->AppendComponent(holder);

    xrchandle<KComponentList> flat = kkFlattenAssembly(top, placement(1, 1, 1), true);
    ASSERT_EQ(flat->GetCount(), 2);
    EXPECT_EQ(flat->Get(0).GetPtr(), holder.GetPtr());
    EXPECT_EQ(flat->Get(1).GetPtr(), leaf.GetPtr());
}

TEST_F(Flatten, AnExcludedSubAssemblyContributesNothing) {
    xrchandle<KModel> part = session_->CreateModel("gear");
    xrchandle<KAssembly> sub = MakeAssembly("GEARBOX", new FlatBody());
    xrchandle<KAssembly> top = MakeAssembly("DRIVE");
    sub->AppendComponent(Place(part, nullptr));
    top->AppendComponent(new RepComponent(xrchandle<KModel>(sub.GetPtr()), placement(1, 0, 0),
                                          KSIMPLIFIED_REPRESENTATION_ACTION_EXCLUDE));
    top->AppendComponent(new RepComponent(xrchandle<KModel>(sub.GetPtr()), placement(2, 0, 0),
                                          KSIMPLIFIED_REPRESENTATION_ACTION_INCLUDE));

    for (bool plain : {false, true}) {
        xrchandle<KComponentList> flat = kkFlattenAssembly(top, nullptr, plain);
        ASSERT_EQ(flat->GetCount(), 2) << "plain " << plain;
        if (!plain) {
            const double at[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}};
            expect_matrix(flat->Get(0)->GetTransform(), at);
            EXPECT_EQ(flat->Get(1)->GetModel().GetPtr(), part.GetPtr());
        }
    }
}

TEST_F(Flatten, APartComponentWithoutAModelIsDroppedByTheFlattenedWalkOnly) {
    xrchandle<KModel> part = session_->CreateModel("spacer");
    xrchandle<KAssembly> top = MakeAssembly("STACK");
    xrchandle<KComponent> lost = new ModelLessComponent(part);
    top->AppendComponent(lost);
    top->AppendComponent(Place(part, placement(0, 0, 2)));

    xrchandle<KComponentList> flat = kkFlattenAssembly(top, nullptr, false);
    ASSERT_EQ(flat->GetCount(), 1);
    const double at[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 2}};
    expect_matrix(flat->Get(0)->GetTransform(), at);

    flat = kkFlattenAssembly(top, nullptr, true);
    ASSERT_EQ(flat->GetCount(), 2);
    EXPECT_EQ(flat->Get(0).GetPtr(), lost.GetPtr());
}

TEST_F(Flatten, AComponentOfAPartIsItsOwnLeafAndOfAnAssemblyItsFlattenedLeaves) {
    xrchandle<KModel> part = session_->CreateModel("shaft");
    xrchandle<KComponent> alone = Place(part, placement(5, 5, 5));
    xrchandle<KComponentList> leaves = kkComponentLeaves(alone);
    ASSERT_EQ(leaves->GetCount(), 1);
    EXPECT_EQ(leaves->Get(0).GetPtr(), alone.GetPtr());

    xrchandle<KAssembly> sub = MakeAssembly("AXLE");
    sub->AppendComponent(Place(part, placement(0, 1, 0)));
    leaves = kkComponentLeaves(Place(xrchandle<KModel>(sub.GetPtr()), placement(0, 0, 0, true)));
    ASSERT_EQ(leaves->GetCount(), 1);
    const double at[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    expect_matrix(leaves->Get(0)->GetTransform(), at);
}

TEST_F(Flatten, NullArgumentsAreRefused) {
    EXPECT_EQ(thrown_by([] { kkFlattenAssembly(nullptr, nullptr, false); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([] { kkFlattenComponents(nullptr, nullptr, true); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([] { kkComponentLeaves(nullptr); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
}

} // namespace
