// Model file names: splitting a path with its version text, joining folder, name and extension,
// completing a model file's full name and resolving a model name to its file.
#include <qb/tfa.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t kRoom = 260;

std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The current folder, for names resolved against it; restored by the destructor.
class InFolder {
public:
    explicit InFolder(const std::string& folder) {
        char here[4096];
        saved_ = ::getcwd(here, sizeof here) != nullptr ? here : "/";
        EXPECT_EQ(::chdir(folder.c_str()), 0);
    }
    ~InFolder() { EXPECT_EQ(::chdir(saved_.c_str()), 0); }

private:
    std::string saved_;
};

TEST(ModelFileNames, APathSplitsIntoFolderNameExtensionAndVersionText) {
    struct Case {
        const char16_t* path;
        const char16_t *folder, *name, *extension, *version;
    } cases[] = {
        {u"/work/parts/box.prt.12", u"/work/parts", u"box", u"prt", u"12"},
        {u"parts\\box.prt", u"parts", u"box", u"prt", u""},
        {u"box", u"", u"box", u"", u""},
        {u"box.asm", u"", u"box", u"asm", u""},
        // A version needs a name and an extension before it: "box.3" has the extension "3".
        {u"box.3", u"", u"box", u"3", u""},
        {u"/box.prt.0", u"/", u"box.prt", u"0", u""},
    };
    for (const Case& c : cases) {
        char16_t folder[kRoom], name[kRoom], extension[kRoom], version[kRoom];
        ASSERT_EQ(generic_parse_filename_buffer(c.path, folder, name, extension, version, kRoom),
                  TFA_OK);
        EXPECT_EQ(std::u16string(folder), c.folder);
        EXPECT_EQ(std::u16string(name), c.name);
        EXPECT_EQ(std::u16string(extension), c.extension);
        EXPECT_EQ(std::u16string(version), c.version);
    }
    char16_t small[4];
    EXPECT_EQ(generic_parse_filename_buffer(u"bracket.prt", nullptr, small, nullptr, nullptr, 4),
              TFA_BAD_ARG);
    EXPECT_EQ(generic_parse_filename_buffer(nullptr, small, small, small, small, 4), TFA_BAD_ARG);
}

TEST(ModelFileNames, FolderNameAndExtensionJoinWithOneSeparator) {
    char16_t out[kRoom];
    ASSERT_EQ(tal_cat_full_path_name_ext(u"/a/b", u"box", u"prt", out, kRoom), TFA_OK);
    EXPECT_EQ(std::u16string(out), u"/a/b/box.prt");
    ASSERT_EQ(tal_cat_full_path_name_ext(u"/a/b/", u"box", u"prt", out, kRoom), TFA_OK);
    EXPECT_EQ(std::u16string(out), u"/a/b/box.prt");
    ASSERT_EQ(tal_cat_full_path_name_ext(nullptr, u"box", u"", out, kRoom), TFA_OK);
    EXPECT_EQ(std::u16string(out), u"box");
    ASSERT_EQ(tal_cat_full_path_name_ext(u"insession:", u"box", u"asm", out, kRoom), TFA_OK);
    EXPECT_EQ(std::u16string(out), u"insession:box.asm");
    EXPECT_EQ(tal_cat_full_path_name_ext(u"/a", u"box", u"prt", out, 9), TFA_BAD_ARG);
    EXPECT_EQ(tal_cat_full_path_name_ext(u"/a", nullptr, u"prt", out, kRoom), TFA_BAD_ARG);
}

TEST(ModelFileNames, AFullNameIsAbsoluteWithTheTypesExtensionAndTheVersion) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    InFolder in(folder);
    const std::string here = std::filesystem::current_path().string();

    std::u16string path(kRoom, u'\0');
    path.replace(0, 8, u"sub/box\0", 8);
    ASSERT_EQ(make_file_full_name(TFA_MODEL_PART, 0, path.data(), kRoom), TFA_OK);
    EXPECT_EQ(std::u16string(path.c_str()), wide(here + "/sub/box.prt"));

    const std::u16string with_ext = u"/abs/frame.asm";
    std::copy(with_ext.begin(), with_ext.end(), path.begin());
    path[with_ext.size()] = 0;
    ASSERT_EQ(make_file_full_name(TFA_MODEL_PART, 7, path.data(), kRoom), TFA_OK);
    EXPECT_EQ(std::u16string(path.c_str()), u"/abs/frame.asm.7");

    char16_t small[12] = u"box";
    EXPECT_EQ(make_file_full_name(TFA_MODEL_PART, 0, small, 12), TFA_BAD_ARG);
    char16_t empty[4] = u"";
    EXPECT_EQ(make_file_full_name(TFA_MODEL_PART, 0, empty, 4), TFA_BAD_ARG);
    EXPECT_EQ(make_file_full_name(TFA_MODEL_PART, -1, path.data(), kRoom), TFA_BAD_ARG);
}

TEST(ModelFileNames, AModelNameResolvesToItsFileInTheCurrentFolder) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    InFolder in(folder);
    const std::string here = std::filesystem::current_path().string();
    char16_t out[kRoom];
    ASSERT_EQ(get_full_path_for_model(TFA_MODEL_ASSEMBLY, u"frame", out, kRoom), TFA_OK);
    EXPECT_EQ(std::u16string(out), wide(here + "/frame.asm"));
    ASSERT_EQ(get_full_path_for_model(TFA_MODEL_PART, u"box.prt.4", out, kRoom), TFA_OK);
    EXPECT_EQ(std::u16string(out), wide(here + "/box.prt.4"));
    ASSERT_EQ(get_full_path_for_model(TFA_MODEL_PART, u"/x/y/box", out, kRoom), TFA_OK);
    EXPECT_EQ(std::u16string(out), u"/x/y/box.prt");
    EXPECT_EQ(get_full_path_for_model(TFA_MODEL_PART, u"", out, kRoom), TFA_BAD_ARG);
    EXPECT_EQ(get_full_path_for_model(TFA_MODEL_PART, nullptr, out, kRoom), TFA_BAD_ARG);
    EXPECT_EQ(get_full_path_for_model(TFA_MODEL_PART, u"/x/y/", out, kRoom), TFA_BAD_ARG);
}

TEST(ModelFileNames, TheModelNameOfAPathIsItsNamePart) {
    char16_t name[kRoom];
    ASSERT_EQ(parse_model_name(u"/a/b/bracket.prt.3", name, kRoom), TFA_OK);
    EXPECT_EQ(std::u16string(name), u"bracket");
    ASSERT_EQ(parse_model_name(u"gear", name, kRoom), TFA_OK);
    EXPECT_EQ(std::u16string(name), u"gear");
    EXPECT_EQ(parse_model_name(u"/a/b/", name, kRoom), TFA_BAD_ARG);
    EXPECT_EQ(parse_model_name(u"", name, kRoom), TFA_BAD_ARG);
    EXPECT_EQ(parse_model_name(u"bracket.prt", name, 4), TFA_BAD_ARG);
}

} // namespace
