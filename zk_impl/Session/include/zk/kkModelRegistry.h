// The session's model registry: the models the session has handed out, by name and kind, and
// the components that use them.
//
// Two tables of entries, one per interface kind (parts: kind 1, assemblies: kind 0), each keyed
// by the model name in byte order. An entry holds the name, the kind, a handle on the model
// object (null while the model is not loaded) and its users: the components that refer to the
// model, each holding one reference on the model object while it is listed. A model object
// keeps a pointer to its entry; the entry outlives the model while components still use it.
//
// The tables belong to the session, which binds them for its lifetime (kkBindModelRegistry);
// every function below works on the bound tables. Single-threaded, process-wide.
#pragma once
#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <quarnel/KModel.h>
#include <quarnel/KModel_enums.h>

// Interface kinds of a model (the values of KModelType) and the kernel model types they map to.
inline constexpr int32_t kkKindAssembly = 0;
inline constexpr int32_t kkKindPart = 1;
inline constexpr int32_t kkKindOther = 2;
inline constexpr int32_t kkKernelTypeAssembly = 1;
inline constexpr int32_t kkKernelTypePart = 2;
inline constexpr int32_t kkKernelTypeNone = -1;

// Interface kind to kernel model type: 0 gives 1, 1 gives 2, anything else -1.
constexpr int32_t kkKernelModelType(int32_t kind) {
    return kind == kkKindAssembly ? kkKernelTypeAssembly
           : kind == kkKindPart   ? kkKernelTypePart
                                  : kkKernelTypeNone;
}
// Kernel model type to interface kind: 1 gives 0, 2 gives 1, anything else 2.
constexpr int32_t kkInterfaceModelKind(int32_t kernel_type) {
    return kernel_type == kkKernelTypeAssembly ? kkKindAssembly
           : kernel_type == kkKernelTypePart   ? kkKindPart
                                               : kkKindOther;
}

// Reason code of an invalid argument: a name or array that cannot be used.
inline constexpr int32_t kkArgUnusableName = 15;

// Kernel errors of the registry.
inline constexpr int32_t kkErrEntryInUse = 10023;     // a model cleared while components use it
inline constexpr int32_t kkErrNameRegistered = 10049; // a rename onto a registered name

struct kkModelEntry;

// What an entry tells the components that use it. A component implements it.
class kkModelUser {
public:
    virtual ~kkModelUser() = default;
    // The entry's model was replaced (the new one may be null only when the entry had none).
    virtual void kkModelEntryChanged(kkModelEntry* entry) = 0;
    // The entry has a new name.
    virtual void kkModelEntryRenamed(kkModelEntry* entry) = 0;
};

struct kkModelUse {
    kkModelUser* user;
    xrchandle<KModel> held; // the user's reference on the entry's model (null when none)
};

struct kkModelEntry {
    std::string name;
    int32_t kind = kkKindPart;
    xrchandle<KModel> model;
    std::vector<kkModelUse> users;

    // Same kind and same name.
    bool Matches(const char* other_name, int32_t other_kind) const {
        return kind == other_kind && other_name != nullptr && name == other_name;
    }
};

// One table of entries of one kind.
struct kkModelTable {
    int32_t kind = kkKindPart;
    std::map<std::string, std::unique_ptr<kkModelEntry>> entries;
};

// The two tables the session owns.
struct kkModelRegistry {
    kkModelTable parts{kkKindPart, {}};
    kkModelTable assemblies{kkKindAssembly, {}};
};

// Binds the tables the functions below work on (null unbinds); the session binds its own.
void kkBindModelRegistry(kkModelRegistry* registry);
kkModelRegistry* kkGetModelRegistry();

// The table of an interface kind: parts for kind 1, assemblies for every other kind; null when
// no registry is bound.
kkModelTable* kkModelTableOf(int32_t kind);

// The entry of a name and kind, or null.
kkModelEntry* kkFindModelEntry(const char* name, int32_t kind);
// The entry of a name and kind, created empty (no model, no users) when there is none. Null
// when no registry is bound or the name is null.
kkModelEntry* kkFindOrCreateModelEntry(const char* name, int32_t kind);

// Entry operations.
// Sets the entry's model. A model of the same kernel type and id as the one held changes
// nothing. Null: kernel error 10023 when users remain, else the model is cleared. Otherwise the
// entry takes the model and each user moves its reference to it and is told.
void kkEntrySetModel(kkModelEntry* entry, xrchandle<KModel> model);
// Lists a user once; the user then holds a reference on the entry's model.
void kkEntryAddUser(kkModelEntry* entry, kkModelUser* user);
// Unlists a user and releases its reference; nothing when it is not listed.
void kkEntryRemoveUser(kkModelEntry* entry, kkModelUser* user);
int32_t kkEntryUserCount(const kkModelEntry* entry);
// Tells every user of a rename.
void kkEntryTellRenamed(kkModelEntry* entry);
// Drops the entry of `name` from the table of `kind` when it has no model and no users (the
// entry is deleted then). 1 when dropped.
int kkRemoveModelName(const char* name, int32_t kind);

// Finds or creates the entry of the model's name and kind and makes the model its model.
// Answers the entry, which the model keeps; null when no registry is bound.
kkModelEntry* kkRegisterModel(xrchandle<KModel> model);
// Enters `new_name` in the table of the entry's kind (kernel error 10049 when that name is
// there already), renames the entry, tells its users and drops the old name.
void kkRenameModel(kkModelEntry* entry, const char* new_name);
// Clears the entry's model (kernel error 10023 when users remain) and drops the entry when it
// has neither a model nor users. A null entry is ignored.
void kkUnregisterModel(kkModelEntry* entry);
