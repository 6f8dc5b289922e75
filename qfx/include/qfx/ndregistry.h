// The persistent-object registry of the exchange library and its propagators.
//
// A propagator knows one type of persistent object: it reads and writes such objects through
// the installed XML serialiser, and it is offered objects that a model-file read (or another
// process) brings in, taking those of its type. Propagators of one kind are chained: an object
// offered to a chain goes to each propagator in turn until one takes it. The registry owns the
// chains registered with it.
#pragma once
#include <stdint.h>

#include <istream>
#include <ostream>
#include <vector>

#include <qb/xany.h>
#include <qb/xobject.h>
#include <qfx/export.h>

class xrttiobject;

class QFX_API ndpropagator {
public:
    ndpropagator() = default;
    ndpropagator(const ndpropagator&) = delete;
    ndpropagator& operator=(const ndpropagator&) = delete;
    // Deletes the propagators chained after this one.
    virtual ~ndpropagator();

    // One object read from `input`, holding a reference that freeData gives back; null when it
    // cannot be read.
    virtual xobject* readData(std::istream& input) = 0;
    // Gives back the reference of an object that readData answered and empties the slot.
    virtual void freeData(xobject** slot) = 0;
    // Writes the object to `output`; false when it cannot.
    virtual bool writeData(xobject* object, std::ostream& output) = 0;
    // The name of the type of object this propagator takes.
    virtual xstring typeName() = 0;
    // Offers an object: true when this propagator took it.
    virtual bool propagate(xobject* object, void* argument) = 0;
    // Hands an object of its type on to whoever waits for it.
    virtual bool receive(xobject* object) = 0;

    // Chains `next` after this propagator (after the last one already chained) and answers this
    // one; the chain owns `next` from now on.
    ndpropagator* version(ndpropagator* next);
    // The propagator chained right after this one, null at the end of the chain.
    ndpropagator* nextVersion() const { return next_; }

private:
    ndpropagator* next_ = nullptr;
};

// Whether a persistent object of type `objectType` answers a request for `requestedType`.
using ndtypematch = bool (*)(int32_t objectType, int32_t requestedType);

class QFX_API ndregistry {
public:
    // A registry whose objects answer requests by the rule `match`; without a rule a type
    // answers a request for itself only.
    explicit ndregistry(ndtypematch match = nullptr) : match_(match) {}
    ndregistry(const ndregistry&) = delete;
    ndregistry& operator=(const ndregistry&) = delete;
    // Deletes every chain registered.
    ~ndregistry();

    // Registers a chain of propagators for objects of `kind` in format `version`; the registry
    // owns it. A null chain is passed over.
    void registerPropagator(int32_t kind, int32_t version, ndpropagator* chain);
    // Deletes the chains registered for `kind` in format `version`.
    void unregisterPropagator(int32_t kind, int32_t version);
    // Offers the object to each propagator of each chain, in the order registered, until one
    // takes it; true when one did. Null is taken by none.
    bool propagate(xobject* object, void* argument);
    // The number of chains registered.
    int32_t chainCount() const { return static_cast<int32_t>(chains_.size()); }
    // Whether an object of `objectType` answers a request for `requestedType`.
    bool typeMatches(int32_t objectType, int32_t requestedType) const;

private:
    struct Chain {
        int32_t kind;
        int32_t version;
        ndpropagator* first;
    };
    ndtypematch match_;
    std::vector<Chain> chains_;
};

// The slot of the XML serialiser through which propagators read and write objects. The
// exchange library has no serialiser of its own: the library that uses it installs one.
class QFX_API cipxml_serializer {
public:
    virtual ~cipxml_serializer();
    // One object read from `input` (a new object holding no reference), or null.
    virtual xobject* read(std::istream& input) = 0;
    // Writes the object; false when it cannot.
    virtual bool write(xobject* object, std::ostream& output) = 0;

    // The serialiser installed, null when none is.
    static cipxml_serializer* get();
    // Installs a serialiser (null uninstalls) and answers the one installed before; the caller
    // keeps owning both.
    static cipxml_serializer* set(cipxml_serializer* serializer);
};
