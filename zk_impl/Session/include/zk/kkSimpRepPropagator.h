// The propagators of the two simplified-representation types of the exchange library. A host
// hands the library an assembly with a simplified representation (which components to include
// or exclude); the representation arrives as a persistent object, and the propagator of its type
// passes it to the receive callback, which keeps it until an assembly load takes it.
#pragma once
#include <qfx/ND_SimpRep.h>
#include <qfx/ndregistry.h>

// Called with every object a propagator takes; answers whether it was kept.
using kkSimpRepReceive = bool (*)(xobject* object);

// One propagator for objects of class T (ND_SimpRep_J03 or ND_SimpRepArray_L01).
template <class T>
class kkSimpRepPropagator : public ndpropagator {
public:
    // An empty name makes typeName answer the exchange library's class name.
    kkSimpRepPropagator(kkSimpRepReceive receive, const xstring& name = xstring());
    ~kkSimpRepPropagator() override;

    // Reads one object with the installed XML serialiser and holds a reference on it; null when
    // no serialiser is installed or nothing was read.
    xobject* readData(std::istream& input) override;
    // Releases the object's reference and empties the slot; a null slot or object is left alone.
    void freeData(xobject** slot) override;
    // Writes the object with the installed serialiser; false without an object or a serialiser.
    bool writeData(xobject* object, std::ostream& output) override;
    xstring typeName() override;
    // Objects of class T go to the receive callback, whose answer it gives; others: false.
    bool propagate(xobject* object, void* argument) override;
    bool receive(xobject* object) override;

private:
    kkSimpRepReceive receive_;
    xstring name_;
};

extern template class kkSimpRepPropagator<ND_SimpRep_J03>;
extern template class kkSimpRepPropagator<ND_SimpRepArray_L01>;

// The session's receive callback: the object becomes the pending simplified representation,
// holding a reference of its own, until the next assembly load takes it. Answers true.
bool kkKeepPendingSimpRep(xobject* object);

// Makes the two propagators (a single representation first, then the array), each with an empty
// name and the callback, chains them and registers the chain with the registry as kind 1,
// version 1.
void kkRegisterSimpRepPropagators(ndregistry& registry, kkSimpRepReceive receive);
