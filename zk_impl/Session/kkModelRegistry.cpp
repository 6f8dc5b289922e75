// The session's model registry (kkModelRegistry.h).
#include <zk/kkModelRegistry.h>

#include <qb/kexceptions.h>

#include <algorithm>

namespace {

kkModelRegistry* g_model_registry = nullptr;

// The kernel identity of a model object: its kernel type and id.
bool kkreg_same_model(const xrchandle<KModel>& a, const xrchandle<KModel>& b) {
    if (a.IsNull() || b.IsNull())
        return false;
    if (a.GetPtr() == b.GetPtr())
        return true;
    return a->GetType() == b->GetType() && a->GetId() == b->GetId();
}

std::string kkreg_model_name(const xrchandle<KModel>& model) {
    return std::string(model->GetName().c_str());
}

} // namespace

void kkBindModelRegistry(kkModelRegistry* registry) {
    g_model_registry = registry;
}

kkModelRegistry* kkGetModelRegistry() {
    return g_model_registry;
}

kkModelTable* kkModelTableOf(int32_t kind) {
    if (g_model_registry == nullptr)
        return nullptr;
    return kind == kkKindPart ? &g_model_registry->parts : &g_model_registry->assemblies;
}

kkModelEntry* kkFindModelEntry(const char* name, int32_t kind) {
    kkModelTable* table = kkModelTableOf(kind);
    if (table == nullptr || name == nullptr)
        return nullptr;
    auto it = table->entries.find(name);
    return it == table->entries.end() ? nullptr : it->second.get();
}

kkModelEntry* kkFindOrCreateModelEntry(const char* name, int32_t kind) {
    kkModelTable* table = kkModelTableOf(kind);
    if (table == nullptr || name == nullptr)
        return nullptr;
    std::unique_ptr<kkModelEntry>& slot = table->entries[name];
    if (!slot) {
        slot = std::make_unique<kkModelEntry>();
        slot->name = name;
        slot->kind = table->kind;
    }
    return slot.get();
}

void kkEntrySetModel(kkModelEntry* entry, xrchandle<KModel> model) {
    if (entry == nullptr)
        return;
    if (kkreg_same_model(entry->model, model))
        return;
    if (model.IsNull()) {
        if (!entry->users.empty())
            ThrowKernelError(kkErrEntryInUse);
        entry->model = nullptr;
        return;
    }
    entry->model = model;
    // Each user moves its reference to the new model before it is told.
    for (kkModelUse& use : entry->users)
        use.held = model;
    const std::vector<kkModelUse> told = entry->users;
    for (const kkModelUse& use : told)
        use.user->kkModelEntryChanged(entry);
}

void kkEntryAddUser(kkModelEntry* entry, kkModelUser* user) {
    if (entry == nullptr || user == nullptr)
        return;
    for (const kkModelUse& use : entry->users)
        if (use.user == user)
            return;
    entry->users.push_back(kkModelUse{user, entry->model});
}

void kkEntryRemoveUser(kkModelEntry* entry, kkModelUser* user) {
    if (entry == nullptr)
        return;
    auto it = std::find_if(entry->users.begin(), entry->users.end(),
                           [user](const kkModelUse& use) { return use.user == user; });
    if (it == entry->users.end())
        return;
    // The reference goes after the user left the list: its release may end the model, whose
    // erase looks at the list.
    xrchandle<KModel> released = it->held;
    entry->users.erase(it);
    released = nullptr;
}

int32_t kkEntryUserCount(const kkModelEntry* entry) {
    return entry == nullptr ? 0 : static_cast<int32_t>(entry->users.size());
}

void kkEntryTellRenamed(kkModelEntry* entry) {
    if (entry == nullptr)
        return;
    const std::vector<kkModelUse> told = entry->users;
    for (const kkModelUse& use : told)
        use.user->kkModelEntryRenamed(entry);
}

int kkRemoveModelName(const char* name, int32_t kind) {
    kkModelTable* table = kkModelTableOf(kind);
    if (table == nullptr || name == nullptr)
        return 0;
    auto it = table->entries.find(name);
    if (it == table->entries.end())
        return 0;
    if (!it->second->model.IsNull() || !it->second->users.empty())
        return 0;
    table->entries.erase(it);
    return 1;
}

kkModelEntry* kkRegisterModel(xrchandle<KModel> model) {
    if (model.IsNull())
        return nullptr;
    kkModelEntry* entry =
        kkFindOrCreateModelEntry(kkreg_model_name(model).c_str(), model->GetType());
    if (entry == nullptr)
        return nullptr;
    kkEntrySetModel(entry, model);
    return entry;
}

void kkRenameModel(kkModelEntry* entry, const char* new_name) {
    kkModelTable* table = kkModelTableOf(entry == nullptr ? kkKindPart : entry->kind);
    if (entry == nullptr || table == nullptr || new_name == nullptr)
        return;
    if (entry->name == new_name)
        return;
    if (table->entries.count(new_name) != 0)
        ThrowKernelError(kkErrNameRegistered);
    auto old = table->entries.find(entry->name);
    std::unique_ptr<kkModelEntry> owned;
    if (old != table->entries.end() && old->second.get() == entry) {
        owned = std::move(old->second);
        table->entries.erase(old);
    }
    entry->name = new_name;
    if (owned)
        table->entries[new_name] = std::move(owned);
    kkEntryTellRenamed(entry);
}

void kkUnregisterModel(kkModelEntry* entry) {
    if (entry == nullptr)
        return;
    kkEntrySetModel(entry, nullptr);
    const std::string name = entry->name;
    kkRemoveModelName(name.c_str(), entry->kind);
}
