// A first client of the library. It links libquarnel50md (which brings in the base library)
// and shows the runtime every later service stands on: a function bound by name and found
// again, and numbers formatted the same way whatever the locale.
#include <qb/format.h>
#include <qb/registry.h>

#include <clocale>
#include <cstdio>

namespace {

int greet(const char* who) {
    return std::printf("hello from a bound function, %s\n", who);
}

} // namespace

int main() {
    std::setlocale(LC_ALL, ""); // whatever the user's locale, file formats stay the same

    tal_bind("first_client_greet", reinterpret_cast<tal_func>(&greet));
    auto fn = reinterpret_cast<int (*)(const char*)>(tal_call("first_client_greet"));
    fn("client");

    char text[64];
    btk_sprintf(text, sizeof text, "%16.8E|%.17g", 1234.5678, 0.1);
    std::printf("formatted: %s\n", text);
    return 0;
}
