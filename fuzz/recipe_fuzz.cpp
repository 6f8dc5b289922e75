// The recipe reader: the input is the bytes of a recipe file, loaded in turn as the program's
// default recipe, as a user overlay on a good default recipe, and as a source overlay. Whatever
// loads is read through the typed readers and released.
#include "jpg/jpg_output.h"
#include "jvf/jrcp.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string recipe_fuzz_folder() {
    const char* dir = getenv("TMPDIR");
    std::string folder =
        std::string(dir && *dir ? dir : "/tmp") + "/fuzz_recipe_" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    return folder;
}

void recipe_fuzz_write(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (size > 0)
        fwrite(data, 1, size, f);
    fclose(f);
}

void recipe_fuzz_read(jrcpFile* recipe) {
    static const char* const keys[] = {"outPath",         "timeoutShort", "timeoutLong",   "scale",
                                       "overlayFileName", "addFilter",    "velquistMethod"};
    for (const char* key : keys) {
        jrcpGetText(recipe->settings, key, nullptr);
        jrcpGetInt(recipe->settings, key, 0);
        jrcpGetDouble(recipe->settings, key, 0.0);
    }
    jrcpFileUnitFactor(recipe);
    jrcpFileSourceSubPath(recipe, "/models/a/b.prt");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = recipe_fuzz_folder();
    static const bool ready = [] {
        jpgSetConsole(0); // messages are expected; keep the run quiet
        setenv("VISTR_FUZZ_RECIPE", folder.c_str(), 1);
        return true;
    }();
    (void)ready;
    const std::string main_recipe = folder + "/fuzz.zrr";
    const std::string user = folder + "/user.rcp";
    const std::string overlay = folder + "/vistr_overlay_recipe.rcp";

    // As the default recipe.
    recipe_fuzz_write(main_recipe, data, size);
    if (jrcpFile* recipe = jrcpFileLoad("fuzz", nullptr)) {
        recipe_fuzz_read(recipe);
        jrcpFileFree(recipe);
    }

    // As a user overlay and as a source overlay on a good default recipe.
    static const uint8_t good[] = "file=fuzz-zrr\nver=5\nadapter/outPath=/o\n";
    recipe_fuzz_write(main_recipe, good, sizeof good - 1);
    recipe_fuzz_write(user, data, size);
    if (jrcpFile* recipe = jrcpFileLoad("fuzz", "user.rcp")) {
        recipe_fuzz_read(recipe);
        jrcpFileFree(recipe);
    }
    recipe_fuzz_write(overlay, data, size);
    if (jrcpFile* recipe = jrcpFileLoad("fuzz", nullptr)) {
        if (jrcpFileLoadSourceOverlay(recipe, folder.c_str()) == 1)
            recipe_fuzz_read(recipe);
        jrcpFileFree(recipe);
    }
    unlink(main_recipe.c_str());
    unlink(user.c_str());
    unlink(overlay.c_str());
    return 0;
}
