// Free model names of the session (kkUniqueName.h).
#include <zk/kkUniqueName.h>

#include <qb/kexceptions.h>
#include <qb/text.h>
#include <qb/tfa.h>
#include <store/name_list.h>
#include <xml/pobj.h>

#include <cstring>
#include <string>

namespace {

constexpr int32_t kUniqueCounterLimit = 1000;
constexpr size_t kUniqueStemLength = 27;
constexpr int32_t kUniqueNoName = 100;
constexpr int32_t kUniqueTypeAssembly = 1;
constexpr int32_t kUniqueTypePart = 2;

// Shared by every invented name of the process; never reset.
int32_t g_generic_name_counter = 0;

bool kuniq_in_list(int32_t list, const std::string& name) {
    if (list < 0)
        return false;
    std::u16string wide(name.size() + 1, u'\0');
    strtows(name.c_str(), wide.data(), wide.size());
    return get_name_list_id(list, wide.c_str()) >= 0;
}

bool kuniq_in_use(int32_t type, const std::string& name) {
    if (type == -1)
        return kuniq_in_list(name_list_index_of_type(kUniqueTypePart), name) ||
               kuniq_in_list(name_list_index_of_type(kUniqueTypeAssembly), name);
    return kuniq_in_list(name_list_index_of_type(type), name);
}

// The name part of a path, lower-cased; empty when the path does not split.
std::string kuniq_name_part(const char* path) {
    if (path[0] == 0)
        return std::string();
    const size_t room = std::strlen(path) + 1;
    std::string name(room, '\0');
    int32_t version = 0;
    if (tfa_parse_to_components(path, nullptr, 0, name.data(), room, nullptr, 0, &version) !=
        TFA_OK)
        return std::string();
    name.resize(std::strlen(name.c_str()));
    convert_to_lower(name.data());
    return name;
}

} // namespace

xstring kkUniqueModelName(int32_t type, const xstring& base, bool with_extension) {
    if (type != -1 && name_list_index_of_type(type) < 0)
        ThrowSimple(kUniqueNoName);
    std::string found;
    bool have = false;
    std::string stem;
    int32_t local = 1;
    int32_t* counter = &g_generic_name_counter;
    if (!base.isNull()) {
        const std::string name = kuniq_name_part(base.c_str());
        if (!kuniq_in_use(type, name)) {
            found = name;
            have = true;
        } else {
            stem = name.size() > kUniqueStemLength ? name.substr(0, kUniqueStemLength) : name;
            stem += "_";
            counter = &local;
        }
    } else {
        stem = kkGenericNameStem;
    }
    while (!have && *counter < kUniqueCounterLimit) {
        std::string candidate = stem + std::to_string(*counter);
        ++*counter;
        if (!kuniq_in_use(type, candidate)) {
            found = candidate;
            have = true;
        }
    }
    if (!have)
        return xstring();
    if (with_extension) {
        const char* ext = type_to_extension(type);
        found += ".";
        found += ext != nullptr ? ext : "";
    }
    return xstring(found);
}

int32_t& kkGenericNameCounter() {
    return g_generic_name_counter;
}
