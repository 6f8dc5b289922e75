// Named-function registry. The map is created on first use so that bindings made from static
// initialisers of other libraries find it ready.
#include <qb/registry.h>

#include <string>
#include <unordered_map>

namespace {

std::unordered_map<std::string, tal_func>& registry() {
    static std::unordered_map<std::string, tal_func> map;
    return map;
}

} // namespace

extern "C" {

intptr_t tal_call_default_func(void) {
    return 0;
}

tal_func tal_call_get_default(void) {
    return reinterpret_cast<tal_func>(&tal_call_default_func);
}

int tal_bind(const char* name, tal_func fn) {
    if (name == nullptr || *name == '\0' || fn == nullptr)
        return 0;
    registry()[name] = fn;
    return 1;
}

int tal_is_bound(const char* name) {
    if (name == nullptr)
        return 0;
    return registry().count(name) != 0 ? 1 : 0;
}

tal_func tal_call(const char* name) {
    if (name != nullptr) {
        auto& map = registry();
        auto it = map.find(name);
        if (it != map.end())
            return it->second;
    }
    return tal_call_get_default();
}

} // extern "C"
