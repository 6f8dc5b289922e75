// The simplified-representation propagators and their registration.
#include <zk/kkSimpRepPropagator.h>

#include <qb/xrtti.h>
#include <zk/KSession_i.h>

template <class T>
kkSimpRepPropagator<T>::kkSimpRepPropagator(kkSimpRepReceive receive, const xstring& name)
    : receive_(receive), name_(name) {}

template <class T>
kkSimpRepPropagator<T>::~kkSimpRepPropagator() = default;

template <class T>
xobject* kkSimpRepPropagator<T>::readData(std::istream& input) {
    cipxml_serializer* serializer = cipxml_serializer::get();
    if (serializer == nullptr)
        return nullptr;
    xobject* object = serializer->read(input);
    xrcattach(object);
    return object;
}

template <class T>
void kkSimpRepPropagator<T>::freeData(xobject** slot) {
    if (slot == nullptr || *slot == nullptr)
        return;
    xrcrelease(*slot);
    *slot = nullptr;
}

template <class T>
bool kkSimpRepPropagator<T>::writeData(xobject* object, std::ostream& output) {
    cipxml_serializer* serializer = cipxml_serializer::get();
    if (object == nullptr || serializer == nullptr)
        return false;
    return serializer->write(object, output);
}

template <class T>
xstring kkSimpRepPropagator<T>::typeName() {
    if (!name_.isEmpty())
        return name_;
    return xstring(T::getClassRtti()->getName());
}

template <class T>
bool kkSimpRepPropagator<T>::propagate(xobject* object, void* /*argument*/) {
    if (object == nullptr || object->dyndowncast(T::getClassRtti()) == nullptr)
        return false;
    return receive(object);
}

template <class T>
bool kkSimpRepPropagator<T>::receive(xobject* object) {
    return receive_ != nullptr && receive_(object);
}

template class kkSimpRepPropagator<ND_SimpRep_J03>;
template class kkSimpRepPropagator<ND_SimpRepArray_L01>;

void kkRegisterSimpRepPropagators(ndregistry& registry, kkSimpRepReceive receive) {
    ndpropagator* chain = new kkSimpRepPropagator<ND_SimpRep_J03>(receive);
    chain->version(new kkSimpRepPropagator<ND_SimpRepArray_L01>(receive));
    registry.registerPropagator(1, 1, chain);
}

bool kkKeepPendingSimpRep(xobject* object) {
    KSession_i::SetPendingSimplifiedRep(xrchandle<xobject>(object));
    return true;
}
