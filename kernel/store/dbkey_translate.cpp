// Translation between record pointers and the ids a model file holds in their place.
#include <store/dbkey_translate.h>

namespace {

// On at load: a read or write translates unless a stretch of the file says otherwise.
int dbkey_translation_on = 1;

} // namespace

extern "C" int set_dbkey_translation(int on) {
    const int previous = dbkey_translation_on;
    dbkey_translation_on = on;
    return previous;
}
