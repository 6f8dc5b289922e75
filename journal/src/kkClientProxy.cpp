// The proxy chooser of client actions and the wrapper test of the direct conversions.
#include <journal/kkClientProxies.h>
#include <journal/kkClientProxy.h>

#include <qb/KCommon.h>
#include <qb/kimpl.h>

namespace {

// A new proxy of class P around the action's root; the handle returned holds its one reference.
template <class P>
xrchandle<KCAction> new_action_proxy(xobject* root) {
    return xrchandle<KCAction>(static_cast<KCAction*>(new P(xrcunihandle<xobject>(root))));
}

} // namespace

xrchandle<KCAction> MakeClientProxy(xrchandle<KCAction> action) {
    xobject* root = kkRootPart(action);
    // Kind tests, so an action that implements two action interfaces gets the proxy of the
    // first of them in this order.
    if (KCFaceAction::isObjKindOf(root) != 0)
        return new_action_proxy<KCFaceAction_j>(root);
    if (KCEdgeAction::isObjKindOf(root) != 0)
        return new_action_proxy<KCEdgeAction_j>(root);
    if (KCFeatureAction::isObjKindOf(root) != 0)
        return new_action_proxy<KCFeatureAction_j>(root);
    if (KCQuiltAction::isObjKindOf(root) != 0)
        return new_action_proxy<KCQuiltAction_j>(root);
    if (KCCurveAction::isObjKindOf(root) != 0)
        return new_action_proxy<KCCurveAction_j>(root);
    if (KCLoopAction::isObjKindOf(root) != 0)
        return new_action_proxy<KCLoopAction_j>(root);
    if (KCHistoryAction::isObjKindOf(root) != 0)
        return new_action_proxy<KCHistoryAction_j>(root);
    if (KCAttributeAction::isObjKindOf(root) != 0)
        return new_action_proxy<KCAttributeAction_j>(root);
    // An action of none of these kinds (a class derived from KCAction directly) has no proxy.
    return xrchandle<KCAction>();
}

bool IsAWrapperOfCommon(xobject* object) {
    if (object == nullptr)
        return false;
    xrchandle<KCommon> common(KCommon::cast(object));
    auto* part = static_cast<kkImplPart*>(common->_CastToImpl());
    return part != nullptr && part->IsJournalWrapper();
}
