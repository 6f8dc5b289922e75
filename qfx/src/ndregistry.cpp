// Propagator chains, the registry that owns them and the serialiser slot.
#include <qfx/ndregistry.h>

namespace {

cipxml_serializer* g_qfx_serializer = nullptr;

} // namespace

ndpropagator::~ndpropagator() {
    delete next_;
}

ndpropagator* ndpropagator::version(ndpropagator* next) {
    if (next == nullptr || next == this)
        return this;
    ndpropagator* last = this;
    while (last->next_ != nullptr)
        last = last->next_;
    last->next_ = next;
    return this;
}

ndregistry::~ndregistry() {
    for (Chain& chain : chains_)
        delete chain.first;
    chains_.clear();
}

void ndregistry::registerPropagator(int32_t kind, int32_t version, ndpropagator* chain) {
    if (chain == nullptr)
        return;
    chains_.push_back(Chain{kind, version, chain});
}

void ndregistry::unregisterPropagator(int32_t kind, int32_t version) {
    for (auto it = chains_.begin(); it != chains_.end();) {
        if (it->kind == kind && it->version == version) {
            delete it->first;
            it = chains_.erase(it);
        } else {
            ++it;
        }
    }
}

bool ndregistry::typeMatches(int32_t objectType, int32_t requestedType) const {
    if (match_ != nullptr)
        return match_(objectType, requestedType);
    return objectType == requestedType;
}

bool ndregistry::propagate(xobject* object, void* argument) {
    if (object == nullptr)
        return false;
    for (const Chain& chain : chains_) {
        for (ndpropagator* one = chain.first; one != nullptr; one = one->nextVersion()) {
            if (one->propagate(object, argument))
                return true;
        }
    }
    return false;
}

cipxml_serializer::~cipxml_serializer() = default;

cipxml_serializer* cipxml_serializer::get() {
    return g_qfx_serializer;
}

cipxml_serializer* cipxml_serializer::set(cipxml_serializer* serializer) {
    cipxml_serializer* before = g_qfx_serializer;
    g_qfx_serializer = serializer;
    return before;
}
