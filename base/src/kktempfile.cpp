// The temporary folder of the process.
#include <qb/kktempfile.h>

#include <cstdlib>
#include <cstring>
#include <string>

bool kkTempFile::GetTempPathA(char* out, size_t capacity) {
    if (out == nullptr || capacity == 0)
        return false;
    const char* env = std::getenv("TMPDIR");
    std::string folder = env != nullptr && *env != 0 ? env : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    if (folder.size() + 1 > capacity) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    return true;
}
