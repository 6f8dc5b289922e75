#include <qb/text.h>
#include <qb/tfa.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test works in a fresh folder under TMPDIR, removed afterwards.
class TfaFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tfa_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& leaf) const { return dir_ + "/" + leaf; }
    void write(const std::string& leaf, const std::string& bytes) const {
        std::ofstream(path(leaf), std::ios::binary) << bytes;
    }
    std::string contents(const std::string& leaf) const {
        std::ifstream in(path(leaf), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    std::string dir_;
};

struct Split {
    std::string folder, name, extension;
    int32_t version;
};

Split components(const char* path) {
    char folder[256], name[256], extension[256];
    int32_t version = -1;
    EXPECT_EQ(tfa_parse_to_components(path, folder, sizeof folder, name, sizeof name, extension,
                                      sizeof extension, &version),
              TFA_OK)
        << path;
    return {folder, name, extension, version};
}

std::string full_name(const tal_file* record) {
    char out[TFA_PATH_MAX + 1];
    EXPECT_EQ(tfa_get_full_name(record, out, sizeof out), TFA_OK);
    return out;
}

// ---- Names ----------------------------------------------------------------------------------

TEST(TfaNames, ParsesFolderNameExtensionAndVersion) {
    struct Case {
        const char* path;
        Split want;
        const char* rebuilt;
    };
    const Case cases[] = {
        {"a/b/part.prt.12", {"a/b", "part", "prt", 12}, "a/b/part.prt.12"},
        {"part.prt", {"", "part", "prt", 0}, "part.prt"},
        {"part", {"", "part", "", 0}, "part"},
        {"a\\b\\x.txt", {"a/b", "x", "txt", 0}, "a/b/x.txt"},
        {"/x.y", {"/", "x", "y", 0}, "/x.y"},
        {"a//b/c.d", {"a//b", "c", "d", 0}, "a//b/c.d"},
        {"dir/.profile", {"dir", ".profile", "", 0}, "dir/.profile"},
        {"notes.", {"", "notes.", "", 0}, "notes."},
        {"a.b.c.7", {"", "a.b", "c", 7}, "a.b.c.7"},
        // Not versions: no extension before the number, a leading zero, too large, a sign.
        {"x.12", {"", "x", "12", 0}, "x.12"},
        {"part.prt.007", {"", "part.prt", "007", 0}, "part.prt.007"},
        {"part.prt.2147483648", {"", "part.prt", "2147483648", 0}, "part.prt.2147483648"},
        {"part.prt.2147483647", {"", "part", "prt", 2147483647}, "part.prt.2147483647"},
        {"part.prt.-3", {"", "part.prt", "-3", 0}, "part.prt.-3"},
        {".prt.3", {"", ".prt", "3", 0}, ".prt.3"},
        {"folder/", {"folder", "", "", 0}, "folder/"},
    };
    for (const Case& c : cases) {
        Split got = components(c.path);
        EXPECT_EQ(got.folder, c.want.folder) << c.path;
        EXPECT_EQ(got.name, c.want.name) << c.path;
        EXPECT_EQ(got.extension, c.want.extension) << c.path;
        EXPECT_EQ(got.version, c.want.version) << c.path;
        tal_file* record = tfa_alloc_tal_file();
        ASSERT_EQ(tfa_parse_to_tal_file(record, c.path), TFA_OK);
        EXPECT_EQ(full_name(record), c.rebuilt) << c.path;
        EXPECT_EQ(tfa_get_version(record), c.want.version) << c.path;
        tfa_dispose(record);
    }
}

TEST(TfaNames, FileNameFormsAndVersionEdits) {
    tal_file* record = tfa_alloc_tal_file();
    ASSERT_EQ(tfa_parse_to_tal_file(record, "w/bolt.prt"), TFA_OK);
    char out[64];
    ASSERT_EQ(tfa_put_version(record, 3), TFA_OK);
    ASSERT_EQ(tfa_get_file_name(record, TFA_FORM_FILE_NAME, out, sizeof out), TFA_OK);
    EXPECT_STREQ(out, "bolt.prt.3");
    ASSERT_EQ(tfa_get_file_name(record, TFA_FORM_FULL_NAME, out, sizeof out), TFA_OK);
    EXPECT_STREQ(out, "w/bolt.prt.3");
    ASSERT_EQ(tfa_put_version(record, 0), TFA_OK);
    EXPECT_EQ(full_name(record), "w/bolt.prt");
    // Bad asks leave the record as it was.
    EXPECT_EQ(tfa_put_version(record, -1), TFA_BAD_ARG);
    EXPECT_EQ(tfa_get_file_name(record, 99, out, sizeof out), TFA_BAD_ARG);
    EXPECT_EQ(tfa_get_file_name(record, TFA_FORM_FULL_NAME, out, 10), TFA_BAD_ARG);
    EXPECT_EQ(full_name(record), "w/bolt.prt");
    // "name.N" would read back as an extension, so a name without one takes no version.
    ASSERT_EQ(tfa_parse_to_tal_file(record, "w/README"), TFA_OK);
    EXPECT_EQ(tfa_put_version(record, 2), TFA_BAD_ARG);
    EXPECT_EQ(full_name(record), "w/README");
    tfa_dispose(record);
}

TEST(TfaNames, RefusesBadInput) {
    tal_file* record = tfa_alloc_tal_file();
    EXPECT_EQ(tfa_parse_to_tal_file(nullptr, "a.b"), TFA_BAD_ARG);
    EXPECT_EQ(tfa_parse_to_tal_file(record, nullptr), TFA_BAD_ARG);
    EXPECT_EQ(tfa_parse_to_tal_file(record, ""), TFA_BAD_ARG);
    std::string too_long(TFA_PATH_MAX + 1, 'a');
    EXPECT_EQ(tfa_parse_to_tal_file(record, too_long.c_str()), TFA_BAD_ARG);
    char small[4];
    EXPECT_EQ(tfa_parse_to_components("folder/name.ext", small, sizeof small, nullptr, 0, nullptr,
                                      0, nullptr),
              TFA_BAD_ARG);
    EXPECT_EQ(tfa_alloc_wfile(nullptr), nullptr);
    EXPECT_EQ(tfa_get_full_name(nullptr, small, sizeof small), TFA_BAD_ARG);
    EXPECT_EQ(tfa_is_dir(nullptr), 0);
    EXPECT_EQ(tfa_access(nullptr, TFA_ACCESS_EXISTS), 0);
    int32_t version = 0;
    EXPECT_EQ(tfa_get_file_vers(nullptr, TFA_VERS_LATEST, &version), TFA_BAD_ARG);
    EXPECT_EQ(tfa_get_file_vers(record, 7, &version), TFA_BAD_ARG);
    tfa_dispose(record);
}

TEST(TfaNames, WideSplitKeepsNonAsciiAndDropsTheVersion) {
    char16_t folder[32], name[32], extension[32];
    ASSERT_EQ(parse_filename_buffer(u"dossier\\sous/pièce€.prt.3", folder, name, extension, 32),
              TFA_OK);
    EXPECT_EQ(std::u16string(folder), u"dossier/sous");
    EXPECT_EQ(std::u16string(name), u"pièce€");
    EXPECT_EQ(std::u16string(extension), u"prt");
    EXPECT_EQ(parse_filename_buffer(u"dossier/pièce.prt", folder, name, extension, 6), TFA_BAD_ARG);
    EXPECT_EQ(parse_filename_buffer(nullptr, folder, name, extension, 32), TFA_BAD_ARG);

    tal_file* record = tfa_alloc_wfile(u"répertoire/Ünïcode.asm.4");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(full_name(record), "r\xC3\xA9pertoire/\xC3\x9Cn\xC3\xAF"
                                 "code.asm.4");
    EXPECT_EQ(tfa_get_version(record), 4);
    tfa_dispose(record);
}

TEST(TfaNames, LowercasesNameAndExtensionOnly) {
    char16_t path[] = u"Dir\\Sub/PART.PRT.3";
    ASSERT_EQ(tfa_lowercase_name_ext_wstr(path), TFA_OK);
    EXPECT_EQ(std::u16string(path), u"Dir\\Sub/part.prt.3");
}

TEST(TfaNames, JoinsFolderAndName) {
    struct Case {
        const char *folder, *name, *want;
    };
    const Case cases[] = {
        {"a", "b.txt", "a/b.txt"},    {"a/", "b.txt", "a/b.txt"}, {"a\\", "b.txt", "a/b.txt"},
        {"a//", "/b.txt", "a/b.txt"}, {"", "b.txt", "b.txt"},     {nullptr, "b.txt", "b.txt"},
        {"/", "b.txt", "/b.txt"},     {"x\\y", "z", "x/y/z"},
    };
    char out[64];
    for (const Case& c : cases) {
        ASSERT_EQ(make_filepath(c.folder, c.name, out, sizeof out), TFA_OK) << c.want;
        EXPECT_STREQ(out, c.want);
    }
    EXPECT_EQ(make_filepath("folder", "name", out, 11), TFA_BAD_ARG);
    EXPECT_EQ(make_filepath("folder", "name", out, 12), TFA_OK);
    EXPECT_EQ(make_filepath("folder", nullptr, out, sizeof out), TFA_BAD_ARG);
}

TEST(TfaNames, ModelTypeExtensions) {
    EXPECT_STREQ(type_to_extension(TFA_MODEL_ASSEMBLY), "asm");
    EXPECT_STREQ(type_to_extension(TFA_MODEL_PART), "prt");
    EXPECT_STREQ(type_to_extension(629), "");
    EXPECT_STREQ(object_extension(TFA_MODEL_PART), "prt");
    EXPECT_EQ(object_extension(629), nullptr);
    struct Case {
        const char* extension;
        int32_t type;
    };
    const Case cases[] = {{"prt", 2},   {"PRT", 2},    {".Asm", 1}, {"asm", 1},   {"pr", -1},
                          {"prtx", -1}, {"prt.3", -1}, {"", -1},    {nullptr, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(extension_to_type(c.extension), c.type) << (c.extension ? c.extension : "null");
}

TEST(TfaNames, OwnApplicationTypesByExtension) {
    struct Case {
        const char* extension;
        int own;
    };
    const Case cases[] = {{"prt", 1},  {"ASM", 1}, {".asm", 1}, {"igs", 0},
                          {"step", 0}, {"x_t", 0}, {"", 0},     {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(is_quarnel_application_type(extension_to_type(c.extension)), c.own)
            << (c.extension ? c.extension : "null");
    // Kernel model types without a file of their own.
    for (int32_t type : {-1, 0, 3, 629})
        EXPECT_EQ(is_quarnel_application_type(type), 0) << type;
}

// ---- Disk -----------------------------------------------------------------------------------

TEST_F(TfaFiles, LatestAndNextVersionOnDisk) {
    for (const char* leaf : {"part.prt.1", "part.prt.3", "part.prt.2", "part.prt", "parts.prt.9",
                             "part.prt.x", "part.asm.7", "part.prt.04", "part.prt.3.bak"})
        write(leaf, "x");
    tal_file* record = tfa_alloc_tal_file();
    ASSERT_EQ(tfa_parse_to_tal_file(record, path("part.prt").c_str()), TFA_OK);
    int32_t version = 0;
    EXPECT_EQ(tfa_get_file_vers(record, TFA_VERS_LATEST, &version), TFA_OK);
    EXPECT_EQ(version, 3);
    EXPECT_EQ(tfa_get_file_vers(record, TFA_VERS_NEXT, &version), TFA_OK);
    EXPECT_EQ(version, 4);
    // The record's own version does not narrow the search.
    ASSERT_EQ(tfa_put_version(record, 1), TFA_OK);
    EXPECT_EQ(tfa_get_file_vers(record, TFA_VERS_LATEST, &version), TFA_OK);
    EXPECT_EQ(version, 3);
    // Versions compare as numbers, not as text.
    write("part.prt.10", "x");
    EXPECT_EQ(tfa_get_file_vers(record, TFA_VERS_LATEST, &version), TFA_OK);
    EXPECT_EQ(version, 10);

    ASSERT_EQ(tfa_parse_to_tal_file(record, path("other.prt").c_str()), TFA_OK);
    EXPECT_EQ(tfa_get_file_vers(record, TFA_VERS_LATEST, &version), TFA_NO_VERSION);
    EXPECT_EQ(tfa_get_file_vers(record, TFA_VERS_NEXT, &version), TFA_OK);
    EXPECT_EQ(version, 1);
    ASSERT_EQ(tfa_parse_to_tal_file(record, path("missing/part.prt").c_str()), TFA_OK);
    EXPECT_EQ(tfa_get_file_vers(record, TFA_VERS_LATEST, &version), TFA_NO_VERSION);
    tfa_dispose(record);
}

TEST_F(TfaFiles, ReadingAnUnversionedNameOpensTheNewestVersion) {
    write("bolt.prt.2", "two\n");
    write("bolt.prt.3", "three\n");
    tal_file* file = tfa_kdm_fopen(path("bolt.prt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(tfa_get_version(file), 3);
    char line[32];
    ASSERT_EQ(tfa_fgets(file, line, sizeof line), TFA_OK);
    EXPECT_STREQ(line, "three\n");
    tfa_dispose(file);

    file = tfa_fopen_file_vers(path("bolt.prt").c_str(), "r", 2);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(tfa_fgets(file, line, sizeof line), TFA_OK);
    EXPECT_STREQ(line, "two\n");
    tfa_dispose(file);

    // A plain file of the name wins; writing never picks a version by itself.
    write("bolt.prt", "plain\n");
    file = tfa_kdm_fopen(path("bolt.prt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(tfa_get_version(file), 0);
    tfa_dispose(file);
    file = tfa_kdm_fopen(path("nut.prt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(tfa_get_version(file), 0);
    tfa_dispose(file);
    EXPECT_TRUE(fs::exists(path("nut.prt")));
}

TEST_F(TfaFiles, FolderAndAccessTests) {
    fs::create_directory(path("sub"));
    write("file.txt", "x");
    tal_file* record = tfa_alloc_tal_file();
    ASSERT_EQ(tfa_parse_to_tal_file(record, path("sub").c_str()), TFA_OK);
    EXPECT_EQ(tfa_is_dir(record), 1);
    EXPECT_EQ(tfa_access(record, TFA_ACCESS_EXISTS), 1);
    ASSERT_EQ(tfa_parse_to_tal_file(record, (path("sub") + "/").c_str()), TFA_OK);
    EXPECT_EQ(tfa_is_dir(record), 1);
    ASSERT_EQ(tfa_parse_to_tal_file(record, path("file.txt").c_str()), TFA_OK);
    EXPECT_EQ(tfa_is_dir(record), 0);
    EXPECT_EQ(tfa_access(record, TFA_ACCESS_EXISTS), 1);
    EXPECT_EQ(tfa_access(record, TFA_ACCESS_READ), 1);
    EXPECT_EQ(tfa_access(record, TFA_ACCESS_READ_WRITE), 1);
    EXPECT_EQ(tfa_access(record, 5), 0);
    ASSERT_EQ(tfa_parse_to_tal_file(record, path("none.txt").c_str()), TFA_OK);
    EXPECT_EQ(tfa_is_dir(record), 0);
    EXPECT_EQ(tfa_access(record, TFA_ACCESS_EXISTS), 0);
    tfa_dispose(record);
}

// The leaf names of a listing, in its order; the records are disposed of and the array freed.
std::vector<std::string> take_listing(tal_file** entries) {
    std::vector<std::string> leaves;
    for (int32_t i = 0; i < xar_count(&entries); ++i) {
        char leaf[TFA_PATH_MAX + 1];
        EXPECT_EQ(tfa_get_file_name(entries[i], TFA_FORM_FILE_NAME, leaf, sizeof leaf), TFA_OK);
        leaves.push_back(leaf);
        tfa_dispose(entries[i]);
    }
    xar_free(&entries);
    return leaves;
}

struct scan_case {
    const char16_t* pattern;
    int32_t mode;
    std::vector<std::string> leaves; // in byte order
};

TEST_F(TfaFiles, ScansAFolderForMatchingNames) {
    for (const char* leaf : {"libb.so", "liba.so", "LIBUPPER.SO", "libc.so.1", "a.dll", "notes.txt",
                             "Grüße.txt", "part.prt.3"})
        write(leaf, "x");
    fs::create_directory(path("libdir.so"));
    fs::create_directory(path("sub"));
    tal_file* folder = tfa_alloc_tal_file();
    ASSERT_EQ(tfa_parse_to_tal_file(folder, dir_.c_str()), TFA_OK);
    const std::vector<std::string> all_files = {"Grüße.txt", "LIBUPPER.SO", "a.dll",
                                                "libb.so",   "liba.so",     "libc.so.1",
                                                "notes.txt", "part.prt.3"};
    const scan_case cases[] = {
        // Module names are this system's: "*.dll" finds "lib*.so", of any case, files only.
        {u"*.dll", TFA_SCAN_FILES | TFA_SCAN_SORTED, {"LIBUPPER.SO", "liba.so", "libb.so"}},
        {u"*.dll", TFA_SCAN_FOLDERS | TFA_SCAN_SORTED, {"libdir.so"}},
        {u"*.dll",
         TFA_SCAN_FILES | TFA_SCAN_FOLDERS | TFA_SCAN_SORTED,
         {"LIBUPPER.SO", "liba.so", "libb.so", "libdir.so"}},
        {u"?ib?.so", TFA_SCAN_FILES | TFA_SCAN_SORTED, {"liba.so", "libb.so"}},
        {u"*.TXT", TFA_SCAN_FILES | TFA_SCAN_SORTED, {"Grüße.txt", "notes.txt"}},
        {u"grü*", TFA_SCAN_FILES | TFA_SCAN_SORTED, {"Grüße.txt"}},
        {u"gr?ße.txt", TFA_SCAN_FILES | TFA_SCAN_SORTED, {"Grüße.txt"}},
        {u"*.prt.*", TFA_SCAN_FILES | TFA_SCAN_SORTED, {"part.prt.3"}},
        {u"lib*",
         TFA_SCAN_FILES | TFA_SCAN_SORTED,
         {"LIBUPPER.SO", "libb.so", "liba.so", "libc.so.1"}},
        {nullptr, TFA_SCAN_FOLDERS | TFA_SCAN_SORTED, {"libdir.so", "sub"}},
        {u"", TFA_SCAN_FILES | TFA_SCAN_SORTED, all_files},
        {u"*.igs", TFA_SCAN_FILES | TFA_SCAN_SORTED, {}},
    };
    for (const scan_case& c : cases) {
        tal_file** entries = reinterpret_cast<tal_file**>(1);
        ASSERT_EQ(tfa_scandir_simple(folder, c.pattern, c.mode, &entries), TFA_OK);
        if (c.leaves.empty()) {
            EXPECT_EQ(entries, nullptr);
        }
        std::vector<std::string> want = c.leaves;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(take_listing(entries), want)
            << (c.pattern ? std::u16string(c.pattern).size() : 0) << " mode " << c.mode;
    }
    // Without the sorted bit the same names come, in the system's order.
    tal_file** entries = nullptr;
    ASSERT_EQ(tfa_scandir_simple(folder, u"*", TFA_SCAN_FILES, &entries), TFA_OK);
    std::vector<std::string> unsorted = take_listing(entries);
    std::sort(unsorted.begin(), unsorted.end());
    std::vector<std::string> want = all_files;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(unsorted, want);
    // Each record carries the entry's full name, and a trailing "/" on the folder changes
    // nothing.
    ASSERT_EQ(tfa_parse_to_tal_file(folder, (dir_ + "/").c_str()), TFA_OK);
    ASSERT_EQ(tfa_scandir_simple(folder, u"notes.txt", TFA_SCAN_FILES, &entries), TFA_OK);
    ASSERT_EQ(xar_count(&entries), 1);
    EXPECT_EQ(full_name(entries[0]), path("notes.txt"));
    take_listing(entries);
    tfa_dispose(folder);
}

TEST_F(TfaFiles, ScanRefusesBadInputAndMissingFolders) {
    tal_file* folder = tfa_alloc_tal_file();
    ASSERT_EQ(tfa_parse_to_tal_file(folder, dir_.c_str()), TFA_OK);
    tal_file** entries = nullptr;
    EXPECT_EQ(tfa_scandir_simple(nullptr, u"*", TFA_SCAN_FILES, &entries), TFA_BAD_ARG);
    EXPECT_EQ(tfa_scandir_simple(folder, u"*", TFA_SCAN_FILES, nullptr), TFA_BAD_ARG);
    for (int32_t mode : {0, TFA_SCAN_SORTED, 1, 16, TFA_SCAN_FILES | 32})
        EXPECT_EQ(tfa_scandir_simple(folder, u"*", mode, &entries), TFA_BAD_ARG) << mode;
    EXPECT_EQ(entries, nullptr);
    ASSERT_EQ(tfa_parse_to_tal_file(folder, path("missing").c_str()), TFA_OK);
    entries = reinterpret_cast<tal_file**>(1);
    EXPECT_EQ(tfa_scandir_simple(folder, u"*", TFA_SCAN_FILES, &entries), TFA_FAILED);
    EXPECT_EQ(entries, nullptr);
    write("plain.txt", "x");
    ASSERT_EQ(tfa_parse_to_tal_file(folder, path("plain.txt").c_str()), TFA_OK);
    EXPECT_EQ(tfa_scandir_simple(folder, u"*", TFA_SCAN_FILES, &entries), TFA_FAILED);
    tfa_dispose(folder);
}

TEST_F(TfaFiles, MakesARelativeRecordAbsolute) {
    char current[TFA_PATH_MAX + 1];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    tal_file* record = tfa_alloc_tal_file();
    ASSERT_EQ(tfa_parse_to_tal_file(record, "sub\\x.txt"), TFA_OK);
    ASSERT_EQ(tfa_make_absolute_path(record), TFA_OK);
    EXPECT_EQ(full_name(record), std::string(current) + "/sub/x.txt");
    ASSERT_EQ(tfa_parse_to_tal_file(record, "x.txt"), TFA_OK);
    ASSERT_EQ(tfa_make_absolute_path(record), TFA_OK);
    EXPECT_EQ(full_name(record), std::string(current) + "/x.txt");
    ASSERT_EQ(tfa_parse_to_tal_file(record, "/abs/x.txt"), TFA_OK);
    ASSERT_EQ(tfa_make_absolute_path(record), TFA_OK);
    EXPECT_EQ(full_name(record), "/abs/x.txt");
    tfa_dispose(record);
}

TEST_F(TfaFiles, DeletesFilesButNotFolders) {
    write("gone.txt", "x");
    EXPECT_EQ(delete_file(path("gone.txt").c_str()), TFA_OK);
    EXPECT_FALSE(fs::exists(path("gone.txt")));
    EXPECT_EQ(delete_file(path("gone.txt").c_str()), TFA_FAILED);
    fs::create_directory(path("keep"));
    EXPECT_EQ(delete_file(path("keep").c_str()), TFA_BAD_ARG);
    EXPECT_TRUE(fs::is_directory(path("keep")));
    EXPECT_EQ(delete_file(nullptr), TFA_BAD_ARG);
    EXPECT_EQ(delete_file(""), TFA_BAD_ARG);
}

// ---- Lines and characters -------------------------------------------------------------------

TEST_F(TfaFiles, LinesStopAtTheLimitAndAnswerFiveAtTheEnd) {
    std::string exact(TFA_LINE_MAX - 1, 'a');   // with its "\n" exactly the limit
    std::string longer(TFA_LINE_MAX, 'b');      // its "\n" comes in the next call
    std::string longest(TFA_LINE_MAX + 5, 'c'); // cut, the rest comes next
    write("lines.txt", exact + "\n" + longer + "\n" + longest + "\nlast");
    tal_file* file = tfa_kdm_fopen(path("lines.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char line[1024];
    const std::string want[] = {exact + "\n", longer, "\n", std::string(TFA_LINE_MAX, 'c'),
                                "ccccc\n",    "last"};
    for (const std::string& w : want) {
        ASSERT_EQ(tfa_fgets(file, line, sizeof line), TFA_OK);
        EXPECT_EQ(std::string(line), w);
    }
    EXPECT_EQ(tfa_fgets(file, line, sizeof line), TFA_EOF);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(tfa_fgets(file, line, sizeof line), TFA_EOF);
    tfa_dispose(file);

    write("empty.txt", "");
    file = tfa_kdm_fopen(path("empty.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(tfa_fgets(file, line, sizeof line), TFA_EOF);
    tfa_dispose(file);
}

TEST_F(TfaFiles, LinesFitTheCallersBuffer) {
    write("short.txt", "0123456789\n");
    tal_file* file = tfa_kdm_fopen(path("short.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char line[5];
    ASSERT_EQ(tfa_fgets(file, line, sizeof line), TFA_OK);
    EXPECT_STREQ(line, "0123");
    EXPECT_EQ(tfa_fgets(file, line, 1), TFA_BAD_ARG);
    EXPECT_EQ(tfa_fgets(file, nullptr, 5), TFA_BAD_ARG);
    ASSERT_EQ(tfa_fgets(file, line, sizeof line), TFA_OK);
    EXPECT_STREQ(line, "4567");
    tfa_dispose(file);
    EXPECT_EQ(tfa_fgets(nullptr, line, sizeof line), TFA_BAD_ARG);
}

TEST_F(TfaFiles, CrlfReadsAsLfInTextModeOnly) {
    write("crlf.txt", "one\r\ntwo\r\n\r\nlone\rcr\nend\r");
    tal_file* file = tfa_kdm_fopen(path("crlf.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char line[TFA_LINE_MAX + 20];
    for (const char* want : {"one\n", "two\n", "\n", "lone\rcr\n", "end\r"}) {
        ASSERT_EQ(tfa_fgets(file, line, sizeof line), TFA_OK);
        EXPECT_STREQ(line, want);
    }
    EXPECT_EQ(tfa_fgets(file, line, sizeof line), TFA_EOF);
    tfa_dispose(file);

    // A CRLF split by the limit still gives one "\n".
    write("split.txt", std::string(TFA_LINE_MAX - 1, 'x') + "\r\nnext\r\n");
    file = tfa_kdm_fopen(path("split.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(tfa_fgets(file, line, sizeof line), TFA_OK);
    EXPECT_EQ(std::string(line), std::string(TFA_LINE_MAX - 1, 'x') + "\n");
    ASSERT_EQ(tfa_fgets(file, line, sizeof line), TFA_OK);
    EXPECT_STREQ(line, "next\n");
    tfa_dispose(file);

    std::string text, raw;
    file = tfa_kdm_fopen(path("crlf.txt").c_str(), "r");
    for (int c; (c = tfa_fgetc(file)) != -1;)
        text += static_cast<char>(c);
    tfa_dispose(file);
    EXPECT_EQ(text, "one\ntwo\n\nlone\rcr\nend\r");
    file = tfa_kdm_fopen(path("crlf.txt").c_str(), "rb");
    for (int c; (c = tfa_fgetc(file)) != -1;)
        raw += static_cast<char>(c);
    tfa_dispose(file);
    EXPECT_EQ(raw, contents("crlf.txt"));
}

// ---- Writing --------------------------------------------------------------------------------

TEST_F(TfaFiles, WideTextIsWrittenAsUtf8) {
    const char16_t wide[] = u"Größe € 𝄞\n";
    const char* utf8 = "Gr\xC3\xB6\xC3\x9F"
                       "e \xE2\x82\xAC \xF0\x9D\x84\x9E\n";
    EXPECT_EQ(tfa_fopen_wfile(nullptr, "w"), nullptr);
    std::u16string name = std::u16string(dir_.begin(), dir_.end()) + u"/wide.txt";
    tal_file* file = tfa_fopen_wfile(name.c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(tfa_fputws(file, wide), static_cast<int>(std::strlen(utf8)));
    ASSERT_EQ(tfa_dispose(file), TFA_OK);
    EXPECT_EQ(contents("wide.txt"), utf8);

    file = tfa_fopen_wfile(name.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char line[64];
    ASSERT_EQ(tfa_fgets(file, line, sizeof line), TFA_OK);
    char16_t back[64];
    EXPECT_EQ(std::u16string(strtows(line, back, 64)), wide);
    tfa_dispose(file);
}

TEST_F(TfaFiles, WideNamesReachTheFileSystemAsUtf8) {
    std::u16string name = std::u16string(dir_.begin(), dir_.end()) + u"/pièce€.prt";
    tal_file* file = tfa_fopen_wfile(name.c_str(), "w");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(tfa_dispose(file), TFA_OK);
    EXPECT_TRUE(fs::exists(path("pi\xC3\xA8"
                                "ce\xE2\x82\xAC.prt")));
}

TEST_F(TfaFiles, FormattedAndPlainWriters) {
    tal_file* file = tfa_kdm_fopen(path("out.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    // " t0 = 0.5\n" and " t1 = 1e-07\n".
    EXPECT_EQ(tfa_fprintf(file, " t0 = %g\n t1 = %g\n", 0.5, 1e-7), 22);
    // "-42%x|", "  1.23450000E+03" (16 wide) and "\n".
    EXPECT_EQ(tfa_fprintf(file, "%d%%%s|%16.8E\n", -42, "x", 1234.5), 23);
    EXPECT_EQ(tfa_fputs(file, "plain\n"), 6);
    EXPECT_EQ(tfa_fputc(file, 'Z'), 1);
    EXPECT_EQ(tfa_write_file(file, 4, "abcd"), 4);
    EXPECT_EQ(tfa_write_file(file, 0, nullptr), 0);
    ASSERT_EQ(tfa_dispose(file), TFA_OK);
    char want[128];
    std::snprintf(want, sizeof want, " t0 = %g\n t1 = %g\n%d%%%s|%16.8E\nplain\nZabcd", 0.5, 1e-7,
                  -42, "x", 1234.5);
    EXPECT_EQ(contents("out.txt"), want);
}

TEST_F(TfaFiles, WritesFailWhereTheFileCannotBeWritten) {
    std::string missing = path("missing/out.txt");
    EXPECT_EQ(tfa_kdm_fopen(missing.c_str(), "w"), nullptr);
    tal_file* record = tfa_alloc_tal_file();
    ASSERT_EQ(tfa_parse_to_tal_file(record, missing.c_str()), TFA_OK);
    EXPECT_EQ(tfa_fopen(record, 0, "w"), TFA_FAILED);
    EXPECT_LT(tfa_write_file(record, 3, "abc"), 0);
    EXPECT_LT(tfa_fputs(record, "abc"), 0);
    EXPECT_LT(tfa_fprintf(record, "%d", 1), 0);
    EXPECT_LT(tfa_write_file(nullptr, 3, "abc"), 0);
    tfa_dispose(record);
    EXPECT_FALSE(fs::exists(missing));

    // A file open for reading refuses writes; nothing reaches it.
    write("read_only.txt", "keep");
    tal_file* file = tfa_kdm_fopen(path("read_only.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_LT(tfa_write_file(file, 3, "abc"), 0);
    EXPECT_LT(tfa_write_file(file, -1, "abc"), 0);
    tfa_dispose(file);
    EXPECT_EQ(contents("read_only.txt"), "keep");
}

TEST_F(TfaFiles, OpenRefusesBadModesAndFolders) {
    write("f.txt", "x");
    for (const char* mode : {"", "x", "rr", "r++", "wbt", "rw", "r,ccs=UTF-8", "re"})
        EXPECT_EQ(tfa_kdm_fopen(path("f.txt").c_str(), mode), nullptr) << mode;
    EXPECT_EQ(tfa_kdm_fopen(path("f.txt").c_str(), nullptr), nullptr);
    for (const char* mode : {"r", "rb", "r+", "r+b", "rb+", "a", "at"}) {
        tal_file* file = tfa_kdm_fopen(path("f.txt").c_str(), mode);
        EXPECT_NE(file, nullptr) << mode;
        tfa_dispose(file);
    }
    fs::create_directory(path("folder"));
    EXPECT_EQ(tfa_kdm_fopen(path("folder").c_str(), "r"), nullptr);
    EXPECT_EQ(tfa_kdm_fopen(path("absent.txt").c_str(), "r"), nullptr);
    EXPECT_EQ(tfa_kdm_fopen(nullptr, "r"), nullptr);

    // A record opens once; reparsing an open record is refused.
    tal_file* record = tfa_alloc_tal_file();
    ASSERT_EQ(tfa_parse_to_tal_file(record, path("f.txt").c_str()), TFA_OK);
    ASSERT_EQ(tfa_fopen(record, 0, "r"), TFA_OK);
    EXPECT_EQ(tfa_fopen(record, 0, "r"), TFA_BAD_ARG);
    EXPECT_EQ(tfa_parse_to_tal_file(record, path("g.txt").c_str()), TFA_BAD_ARG);
    EXPECT_EQ(tfa_close(record), TFA_OK);
    EXPECT_EQ(tfa_close(record), TFA_OK);
    EXPECT_EQ(tfa_fopen(record, 0, "r"), TFA_OK);
    EXPECT_EQ(tfa_dispose(record), TFA_OK);
}

TEST_F(TfaFiles, BlockReadsPositionsAndSize) {
    std::string data(10000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7 + 3) % 256);
    tal_file* file = tfa_kdm_fopen(path("blob.bin").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(tfa_write_file(file, static_cast<int64_t>(data.size()), data.data()), 10000);
    EXPECT_EQ(tfa_get_file_size(file), 10000);
    ASSERT_EQ(tfa_dispose(file), TFA_OK);

    file = tfa_kdm_fopen(path("blob.bin").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string back;
    char buffer[4096];
    int64_t count = -1;
    int status;
    while ((status = tfa_read_file(file, sizeof buffer, &count, buffer)) == TFA_OK)
        back.append(buffer, static_cast<size_t>(count));
    EXPECT_EQ(status, TFA_EOF);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(tfa_get_file_position(file), 10000);
    ASSERT_EQ(tfa_set_file_position(file, 9998), TFA_OK);
    EXPECT_EQ(tfa_fgetc(file), static_cast<unsigned char>(data[9998]));
    EXPECT_EQ(tfa_set_file_position(file, -1), TFA_BAD_ARG);
    EXPECT_EQ(tfa_read_file(file, -1, &count, buffer), TFA_BAD_ARG);
    EXPECT_EQ(tfa_read_file(file, 0, &count, buffer), TFA_OK);
    tfa_dispose(file);
}

TEST(TfaStdout, IsSharedAndSurvivesDispose) {
    tal_file* out = tfa_get_stdout();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out, tfa_get_stdout());
    EXPECT_EQ(tfa_fputs(out, ""), 0);
    EXPECT_EQ(tfa_dispose(out), TFA_OK);
    EXPECT_EQ(tfa_fputs(tfa_get_stdout(), ""), 0);
}

// ---- Locations ------------------------------------------------------------------------------

int32_t memory_parse(const char* path) {
    return std::strncmp(path, "inmemory:", 9) == 0 ? 9 : 0;
}
int32_t memory_exists(const tal_file* record) {
    char name[64];
    return tfa_get_file_name(record, TFA_FORM_FILE_NAME, name, sizeof name) == TFA_OK &&
           std::strcmp(name, "known.prt.2") == 0;
}
int32_t memory_is_file(const tal_file* record) {
    char name[64];
    tfa_get_file_name(record, TFA_FORM_FILE_NAME, name, sizeof name);
    return name[0] != '\0';
}
int32_t memory_version(const tal_file*, int32_t mode, int32_t* version) {
    *version = mode == TFA_VERS_LATEST ? 2 : 3;
    return TFA_OK;
}

template <class F>
tal_func as_entry(F* fn) {
    return reinterpret_cast<tal_func>(fn);
}

TEST(TfaLocations, SchemeNamesReachTheirLocationsMethods) {
    zk_tfa_register_uni_filesystem();
    zk_tfa_register_uni_filesystem();
    const int32_t location = 7;
    ASSERT_EQ(tfa_loc_register_setup(location), TFA_OK);
    // A method the file layer calls must carry its own signature code.
    EXPECT_EQ(tfa_loc_register_method(TFA_LOC_PARSE, TFA_SIG_EXISTS, as_entry(&memory_parse)),
              TFA_BAD_ARG);
    EXPECT_EQ(tfa_loc_register_method(TFA_LOC_PARSE, TFA_SIG_PARSE, nullptr), TFA_BAD_ARG);
    ASSERT_EQ(tfa_loc_register_method(TFA_LOC_PARSE, TFA_SIG_PARSE, as_entry(&memory_parse)),
              TFA_OK);
    ASSERT_EQ(tfa_loc_register_method(TFA_LOC_EXISTS, TFA_SIG_EXISTS, as_entry(&memory_exists)),
              TFA_OK);
    ASSERT_EQ(tfa_loc_register_method(TFA_LOC_IS_FILE, TFA_SIG_RECORD, as_entry(&memory_is_file)),
              TFA_OK);
    ASSERT_EQ(tfa_loc_register_method(TFA_LOC_VERSION, TFA_SIG_VERSION, as_entry(&memory_version)),
              TFA_OK);
    // Methods the layer does not call itself are kept for those who look them up.
    ASSERT_EQ(tfa_loc_register_method(86, 0, as_entry(&memory_is_file)), TFA_OK);
    EXPECT_EQ(tfa_loc_register_setup(8), TFA_BAD_ARG);
    ASSERT_EQ(tfa_loc_register_setup(TFA_LOC_NONE), TFA_OK);
    EXPECT_EQ(tfa_loc_register_setup(TFA_LOC_NONE), TFA_BAD_ARG);
    EXPECT_EQ(tfa_loc_register_setup(TFA_LOC_UNI), TFA_BAD_ARG);
    EXPECT_EQ(tfa_loc_register_method(3, TFA_SIG_PARSE, as_entry(&memory_parse)), TFA_BAD_ARG);
    EXPECT_EQ(tfa_loc_get_method(location, 86), as_entry(&memory_is_file));
    EXPECT_EQ(tfa_loc_get_method(location, 87), nullptr);

    tal_file* record = tfa_alloc_tal_file();
    ASSERT_EQ(tfa_parse_to_tal_file(record, "inmemory:known.prt.2"), TFA_OK);
    EXPECT_EQ(tfa_get_location(record), location);
    EXPECT_EQ(full_name(record), "inmemory:known.prt.2");
    EXPECT_EQ(tfa_access(record, TFA_ACCESS_EXISTS), 1);
    EXPECT_EQ(tfa_is_dir(record), 0);
    int32_t version = 0;
    EXPECT_EQ(tfa_get_file_vers(record, TFA_VERS_NEXT, &version), TFA_OK);
    EXPECT_EQ(version, 3);
    // There is no stream behind such a name.
    EXPECT_EQ(tfa_fopen(record, 0, "r"), TFA_BAD_ARG);

    ASSERT_EQ(tfa_parse_to_tal_file(record, "inmemory:"), TFA_OK);
    EXPECT_EQ(tfa_is_dir(record), 1);
    ASSERT_EQ(tfa_parse_to_tal_file(record, "inmemory:other.prt.1"), TFA_OK);
    EXPECT_EQ(tfa_access(record, TFA_ACCESS_EXISTS), 0);

    char folder[32], name[32];
    ASSERT_EQ(tfa_parse_to_components("inmemory:known.prt.2", folder, sizeof folder, name,
                                      sizeof name, nullptr, 0, nullptr),
              TFA_OK);
    EXPECT_STREQ(folder, "inmemory:");
    EXPECT_STREQ(name, "known");

    // Names without the prefix stay in the file system.
    ASSERT_EQ(tfa_parse_to_tal_file(record, "known.prt.2"), TFA_OK);
    EXPECT_EQ(tfa_get_location(record), TFA_LOC_UNI);
    tfa_dispose(record);
}

} // namespace
