// Writable items, feature-builder inputs and exchange-model items as the tables declare them:
// the kind relations that separate them, the duplicate-history exception, protected destructors,
// registered names and enumeration values.
#include <qb_test/records.h>

#include <gtest/gtest.h>

#include <type_traits>

#include <qb/xrtti.h>
#include <quarnel.h>

namespace {

class ConstantRadius : public virtual KConstantRadiusDef {
public:
    void* _CastToImpl() override { return this; }
    double GetValue() override { return 2.5; }
};

class ConstantAngle : public virtual KDraftAngleConstant {
public:
    void* _CastToImpl() override { return this; }
    double GetValue() override { return 3.0; }
};

class InvariantCurve : public virtual KDraftInvariantCurve {
public:
    void* _CastToImpl() override { return this; }
    xrchandle<KCurveList> GetCurveChain() override { return chain_; }
    void SetCurveChain(xrchandle<KCurveList> chain) override { chain_ = chain; }

private:
    xrchandle<KCurveList> chain_;
};

class DuplicateHistory : public virtual KXDuplicateHistory {
public:
    void* _CastToImpl() override { return this; }
};

class ExchangeQuilt : public virtual KFXQuilt {
public:
    void* _CastToImpl() override { return this; }
    int32_t GetId() override { return 17; }
    void SetId(int32_t) override {}
    xrchandle<KFXFaceList> GetFaces() override { return xrchandle<KFXFaceList>(); }
};

class ExchangeLoop : public virtual KFXLoop {
public:
    void* _CastToImpl() override { return this; }
    KFXLoopTraversal GetFXLoopTraversal() override { return KFX_LOOP_TRAV_EXTERNAL; }
    xrchandle<xintsequence> GetEdgeIds() override { return xrchandle<xintsequence>(); }
};

TEST(BuilderKinds, DerivedDefinitionsAreOfTheirCommonTypeOnly) {
    xrchandle<ConstantRadius> radius(new ConstantRadius);
    EXPECT_NE(KRoundRadiusDef::isObjKindOf(radius.GetPtr()), 0);
    EXPECT_EQ(KRoundRadiusDef::isObjSameAs(radius.GetPtr()), 0);
    EXPECT_NE(KCommon::isObjKindOf(radius.GetPtr()), 0);
    EXPECT_EQ(KObj::isObjKindOf(radius.GetPtr()), 0);
    EXPECT_EQ(KVariableRadiusDef::softcast(radius.GetPtr()), nullptr);

    xrchandle<InvariantCurve> curve(new InvariantCurve);
    EXPECT_NE(KDraftInvariantObject::isObjKindOf(curve.GetPtr()), 0);
    EXPECT_EQ(KDraftAngle::isObjKindOf(curve.GetPtr()), 0);
    EXPECT_EQ(curve->dyndowncast(KDraftAngle::getClassRtti()), nullptr);

    xrchandle<ConstantAngle> angle(new ConstantAngle);
    EXPECT_EQ(KDraftAngle::cast(angle.GetPtr()), static_cast<KDraftAngle*>(angle.GetPtr()));
    try {
        KDraftAngleVariable::cast(angle.GetPtr());
        FAIL() << "a constant draft angle was cast to a variable one";
    } catch (cipXTypeMismatch* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e);
        EXPECT_STREQ(e->GetTypeName(), "KWFeatTweak::DraftAngleVariable");
    }
}

TEST(BuilderKinds, DuplicateHistoryIsAnExceptionOfItsOwnKind) {
    xrchandle<DuplicateHistory> error(new DuplicateHistory);
    try {
        xthrow(xrcunihandle<xthrowable>(error.GetPtr()));
    } catch (KXException* caught) {
        xrcunihandle<xthrowable> held(caught);
        xrcunirelease(caught);
        EXPECT_NE(KXDuplicateHistory::isObjSameAs(caught), 0);
        EXPECT_EQ(KXKernelError::isObjKindOf(caught), 0);
        EXPECT_EQ(KXInvalidArg::isObjKindOf(caught), 0);
        EXPECT_EQ(KXDuplicateHistory::cast(caught),
                  static_cast<KXDuplicateHistory*>(error.GetPtr()));
    }
    EXPECT_EQ(error->refCount(), 1);
}

TEST(ExchangeKinds, QuiltIsAnItemAndLoopIsNot) {
    xrchandle<ExchangeQuilt> quilt(new ExchangeQuilt);
    xrchandle<ExchangeLoop> loop(new ExchangeLoop);
    EXPECT_NE(KFXItem::isObjKindOf(quilt.GetPtr()), 0);
    EXPECT_NE(KCommon::isObjKindOf(quilt.GetPtr()), 0);
    EXPECT_EQ(KFXItem::isObjKindOf(loop.GetPtr()), 0);
    EXPECT_NE(KCommon::isObjKindOf(loop.GetPtr()), 0);
    // Through the item's interface the first slot answers the item's id.
    xrchandle<KFXItem> item(KFXItem::cast(quilt.GetPtr()));
    EXPECT_EQ(item->GetId(), 17);
}

static_assert(!std::is_destructible_v<KFXItem>);
static_assert(!std::is_destructible_v<KFXLoop>);
static_assert(!std::is_destructible_v<KFXQuilt>);
static_assert(!std::is_destructible_v<KWFXModel>);
static_assert(!std::is_destructible_v<KWFXSession>);
static_assert(std::is_destructible_v<KWFace>);
static_assert(std::is_destructible_v<KRoundRadiusDef>);

TEST(BuilderRecords, RegisteredNamesAndParents) {
    const qb_test::ParentCase cases[] = {
        {KWFace::getClassRtti(), "KWItem::WFace", KObj::getClassRtti()},
        {KCopyOptions::getClassRtti(), "KWItem::CopyOptions", KCommon::getClassRtti()},
        {KXDuplicateHistory::getClassRtti(), "KWItem::XDuplicateHistory",
         KXException::getClassRtti()},
        {KEdgeFaceDescriptor::getClassRtti(), "KWFeature::EdgeFaceDescriptor",
         KReferenceDescriptor::getClassRtti()},
        {KWFeature::getClassRtti(), "KWFeature::WFeature", KObj::getClassRtti()},
        {KWFeatureChamfer::getClassRtti(), "KWFeatRound::WFeatureChamfer", KObj::getClassRtti()},
        {KSkinControls::getClassRtti(), "KWFeatSweep::SkinControls", KCommon::getClassRtti()},
        {KDraftInvariantPlane::getClassRtti(), "KWFeatTweak::DraftInvariantPlane",
         KDraftInvariantObject::getClassRtti()},
        {KFXEdge::getClassRtti(), "KFXItem::FXEdge", KFXItem::getClassRtti()},
        {KFXLoop::getClassRtti(), "KFXItem::FXLoop", KCommon::getClassRtti()},
        {KWFXSession::getClassRtti(), "KWFXSession::WFXSession", KCommon::getClassRtti()},
    };
    for (const auto& c : cases)
        qb_test::expectNameAndParent(c);
    EXPECT_EQ(cipFindRtti("KWFeatRound::RadiusPointList"), KRadiusPointList::getClassRtti());
    EXPECT_EQ(cipFindRtti("KFXItem::FXLoopList"), KFXLoopList::getClassRtti());
}

TEST(BuilderRecords, EnumerationsInTheOrderCallersNumberThem) {
    const qb_test::EnumeratorCase cases[] = {
        {cipGetRtti_KAttachmentType(), "KWFeatRound::AttachmentType", 3, 2, "KCUT"},
        {cipGetRtti_KRoundTransition(), "KWFeatRound::RoundTransition", 4, 3,
         "KROUND_CORNER_SWEEP"},
        {cipGetRtti_KChamferTransition(), "KWFeatRound::ChamferTransition", 2, 1, "KCHAMFER_PLANE"},
        {cipGetRtti_KSkinBoundaryCondition(), "KWFeatSweep::SkinBoundaryCondition", 3, 2,
         "KSKIN_NORMAL_TO_FACE"},
        {cipGetRtti_KSolutionType(), "KWFeatTweak::SolutionType", 3, 2, "KPREVIOUS_SOLUTION"},
        {cipGetRtti_KHandleAssemFeatures(), "KWSession::HandleAssemFeatures", 2, 1,
         "KFAILED_ASSEM_FEATURE_FAIL"},
        {cipGetRtti_KFXLoopTraversal(), "KFXItem::FXLoopTraversal", 3, 2, "KFX_LOOP_TRAV_EXTERNAL"},
        {cipGetRtti_KFXSurfOrient(), "KFXItem::FXSurfOrient", 3, 1, "KFXSURFACE_ORIENT_POSITIVE"},
    };
    for (const auto& c : cases)
        qb_test::expectEnumerator(c);
    EXPECT_EQ(KFAILED_ASSEM_FEATURE_FAIL, 1);
    EXPECT_EQ(KFXSURFACE_ORIENT_POSITIVE, 1);
}

} // namespace
