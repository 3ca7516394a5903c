// The host core's own safety pieces, without a plug-in: the private
// working folder, the reading of users' texts, JSON nesting, checksums,
// record checks and whole parameter names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "host/core/assignment.h"
#include "host/core/error.h"
#include "host/core/instance_text.h"
#include "host/core/json_text.h"
#include "host/core/plugin.h"
#include "host/core/sha256.h"
#include "host/core/text_encoding.h"
#include "host/core/work_folder.h"
#include "platform/win/winapi.h"
#include "test_defs.h"

namespace fs = std::filesystem;

namespace {

// A plug-in folder of the test's own and a runtime folder to watch.
class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and the test's name make the root unique, so parallel runs and separate tests
        // never share a tree. Anything left by an earlier crashed run is removed first.
        root_ = fs::temp_directory_path() / ("zolhost-core-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        installed_ = root_ / "plugins";
        runtime_ = root_ / "runtime";
        fs::create_directories(installed_);
        fs::create_directories(runtime_);
        // Each file is written with its own name as its content. A later read can then tell the
        // original "stream.tmp" from one written through the private folder.
        for (const char* f : {"ZOLQuillarine.AEX", "ZOLQuillarine.DLL", "libzolplatform.so", "Quillarine.pdf",
                              "stream.tmp", "notes.txt"})
            std::ofstream(installed_ / f) << f;
        // XDG_RUNTIME_DIR is saved before it is overwritten, because setenv changes the whole
        // process and later tests would see this value.
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_)
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(root_);
    }

    // root_ holds all of a test's files, installed_ stands in for the plug-ins' installed folder,
    // and runtime_ is what XDG_RUNTIME_DIR points at. saved_ keeps the caller's XDG_RUNTIME_DIR so
    // TearDown can restore it, or unset it if there was none.
    fs::path root_, installed_, runtime_;
    std::optional<std::string> saved_;
};

// The inner block limits the folder handle's lifetime, so the checks after it can see what happens
// once the last handle is gone.
TEST_F(WorkFolderTest, PrivateFolderLinksTheShippedFilesUnderTheirNames) {
    std::string path;
    {
        auto folder = zolhost::WorkFolder::forPlugins(installed_.string());
        path = folder->path();
        EXPECT_EQ(fs::path(path).parent_path(), runtime_);
        // rfind with start position 0 is a starts-with test. The folder name must begin with
        // "zolhost-", this process's pid and a dash.
        EXPECT_EQ(fs::path(path).filename().string().rfind("zolhost-" + std::to_string(::getpid()) + "-", 0), 0u);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Only the permission bits are compared: 0700 means read, write and search for the owner
        // alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // The shipped files, linked under their own names; the interchange
        // file an older host left and the user's note stay out.
        for (const char* f : {"ZOLQuillarine.AEX", "ZOLQuillarine.DLL", "libzolplatform.so", "Quillarine.pdf"}) {
            fs::path link = fs::path(path) / f;
            ASSERT_TRUE(fs::is_symlink(link)) << f;
            // Each link must hold the absolute, resolved path of the installed file. A relative or
            // unresolved target would fail this comparison.
            EXPECT_EQ(fs::read_symlink(link), fs::canonical(installed_) / f);
        }
        EXPECT_FALSE(fs::exists(fs::path(path) / "stream.tmp"));
        EXPECT_FALSE(fs::exists(fs::path(path) / "notes.txt"));
        // Names are found without regard to case, as the plug-ins spell them.
        EXPECT_EQ(folder->pathOf("ZOLQuillarine.dll"), path + "/ZOLQuillarine.DLL");
        // One folder per installed folder in a process.
        EXPECT_EQ(zolhost::WorkFolder::forPlugins(installed_.string()).get(), folder.get());
        // Writing where the plug-ins write lands here, not in the installed folder.
        std::ofstream(fs::path(path) / "stream.tmp") << "private";
    }
    // After the handle is dropped, the private folder is gone and no other entry is left in the
    // runtime folder.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(runtime_));
    // The installed copy of stream.tmp still holds the text SetUp wrote, its own name, not
    // "private". The write inside the block reached only the private folder.
    std::ifstream left(installed_ / "stream.tmp");
    std::string old;
    left >> old;
    EXPECT_EQ(old, "stream.tmp");
}

TEST_F(WorkFolderTest, FoldersOfProcessesThatDiedAreCleared) {
    // A process that is surely gone (pid beyond pid_max) and one alive (us,
    // under a pid of a live process: 1).
    fs::create_directories(runtime_ / "zolhost-99999999-abcdef" / "stream.tmp");
    // Pid 1 is always alive, so its folder must survive. A name without the zolhost- prefix is
    // never touched.
    fs::create_directories(runtime_ / "zolhost-1-abcdef");
    fs::create_directories(runtime_ / "someone-else");
    auto folder = zolhost::WorkFolder::forPlugins(installed_.string());
    EXPECT_FALSE(fs::exists(runtime_ / "zolhost-99999999-abcdef"));
    EXPECT_TRUE(fs::exists(runtime_ / "zolhost-1-abcdef"));
    EXPECT_TRUE(fs::exists(runtime_ / "someone-else"));
}

TEST_F(WorkFolderTest, TempFolderWhenNoRuntimeFolder) {
    ::setenv("XDG_RUNTIME_DIR", (root_ / "missing").c_str(), 1);
    ::setenv("TMPDIR", root_.c_str(), 1);
    // With XDG_RUNTIME_DIR naming a folder that does not exist, the folder is made under TMPDIR,
    // here the test's root.
    auto folder = zolhost::WorkFolder::forPlugins(installed_.string());
    EXPECT_EQ(fs::path(folder->path()).parent_path(), root_);
    ::unsetenv("TMPDIR");
}

TEST_F(WorkFolderTest, ModuleFileNameIsTheLinkNotItsTarget) {
    // The probe plug-in loaded through the host core: the platform names the
    // module by the path in the private folder, which is what the folder
    // arithmetic of a plug-in cuts its own name from.
    auto plugin = zolhost::Plugin::load(ZOL_PROBE_PLUGIN);
    const std::string& loaded = plugin->loadedPath();
    // The loaded path is one level inside the private folder, which sits directly in runtime_. The
    // file keeps the name of the built probe plug-in.
    EXPECT_EQ(fs::path(loaded).parent_path().parent_path(), runtime_);
    EXPECT_EQ(fs::path(loaded).filename(), fs::path(ZOL_PROBE_PLUGIN).filename());
    // Loading the same path again gives the module's handle. GetModuleFileNameA must report the
    // link path, not the installed file it points to; FreeLibrary balances this extra load.
    HMODULE m = LoadLibraryA(loaded.c_str());
    ASSERT_NE(m, nullptr);
    char name[4096] = {};
    ASSERT_GT(GetModuleFileNameA(m, name, sizeof name), 0u);
    EXPECT_EQ(std::string(name), loaded);
    FreeLibrary(m);
}

// ---------------------------------------------------------------- texts

struct TextCase {
    const char* name;
    std::string bytes;
    std::string plain;  // what the control reads back, as UTF-8
};

class Texts : public ::testing::TestWithParam<TextCase> {};

TEST_P(Texts, FileBecomesRichTextWithTheUsersCharacters) {
    const TextCase& c = GetParam();
    // richTextFromFile gets the file's raw bytes, and plainTextOf turns the result back into UTF-8
    // so the test can compare characters rather than RTF markup.
    std::string rich = zolhost::richTextFromFile(c.bytes);
    EXPECT_EQ(zolhost::plainTextOf(rich), c.plain) << rich;
}

// The lambda turns each case's name into the test's suffix, so the names must stay letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(
    Encodings, Texts,
    ::testing::Values(TextCase{"Ascii", "plain text", "plain text"},
                      TextCase{"Utf8", "caf\xC3\xA9", "caf\xC3\xA9"},
                      TextCase{"Utf8WithMark", "\xEF\xBB\xBF" "caf\xC3\xA9", "caf\xC3\xA9"},
                      TextCase{"Latin1IsWindows1252", "na\xEFve \x80", "na\xC3\xAFve \xE2\x82\xAC"},
                      TextCase{"Greek", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
                               "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1"},
                      TextCase{"CyrillicAndLatin", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf\xC3\xA9",
                               "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf\xC3\xA9"},
                      TextCase{"Utf16LittleEndian", std::string("\xFF\xFE" "c\0a\0f\0\xE9\0", 10), "caf\xC3\xA9"},
                      TextCase{"Utf16BigEndian", std::string("\xFE\xFF\0c\0a\0f\0\xE9", 10), "caf\xC3\xA9"},
                      TextCase{"LinesAndBraces", "a{b}\\c\r\nd\ne", "a{b}\\c\nd\ne"},
                      TextCase{"Rtf", "{\\rtf1\\ansi caf\\'e9}", "caf\xC3\xA9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Texts, RtfAndAsciiStayByteForByte) {
    // Input that is already RTF, or pure ASCII, is returned unchanged rather than re-encoded.
    EXPECT_EQ(zolhost::richTextFromFile("{\\rtf1 x}"), "{\\rtf1 x}");
    EXPECT_EQ(zolhost::richTextFromFile("Vellomarchen"), "Vellomarchen");
}

TEST(Texts, CharactersNoCodePageHasGoAsUnicodeEscapes) {
    // U+4E2D and U+1F600 are in none of the Windows code pages.
    std::string rich = zolhost::richTextFromFile("\xE4\xB8\xAD \xF0\x9F\x98\x80");
    EXPECT_NE(rich.find("\\u20013?"), std::string::npos) << rich;
    // U+1F600 needs a UTF-16 surrogate pair, 0xD83D and 0xDE00. Taken as signed 16-bit values
    // these are 55357-65536 = -10179 and 56832-65536 = -8704.
    EXPECT_NE(rich.find("\\u-10179?\\u-8704?"), std::string::npos) << rich;
}

TEST(Texts, MalformedUtf8IsRefusedByTheDecoder) {
    std::vector<uint32_t> out;
    // Every string here must make decodeUtf8 return false.
    for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\xE2\x82",
                            "\x80", "\xFF"})
        EXPECT_FALSE(zolhost::decodeUtf8(bad, out)) << bad;
    // A well-formed four-byte sequence decodes to exactly one code point in out.
    EXPECT_TRUE(zolhost::decodeUtf8("\xF0\x9F\x98\x80", out));
    EXPECT_EQ(out, std::vector<uint32_t>{0x1F600});
}

// ---------------------------------------------------------------- JSON, digests, records

TEST(JsonText, NestingPastTheLimitIsRefusedWithoutParsing) {
    // Only brackets and braces outside strings count. "[[{" gives 3, and the brackets inside the
    // string value are ignored.
    EXPECT_EQ(zolhost::jsonDepth("[[{\"a\": \"[[[[\"}]]"), 3);
    // An escaped quote does not end the string, so the bracket after it is still string content
    // and the depth stays 0.
    EXPECT_EQ(zolhost::jsonDepth("\"\\\"[\""), 0);
    // A 100,000-deep array must be refused by the depth check before any parsing starts. The
    // message names the limit of 256.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    try {
        zolhost::parseJsonText(deep, "project p");
        FAIL() << "a 100,000-deep document was accepted";
    } catch (const zolhost::Error& e) {
        EXPECT_NE(std::string(e.what()).find("nests deeper than 256"), std::string::npos) << e.what();
    }
    // Exactly 256 levels is still accepted, so the limit is inclusive.
    std::string ok(256, '[');
    ok += std::string(256, ']');
    EXPECT_NO_THROW(zolhost::parseJsonText(ok, "project p"));
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(zolhost::sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(zolhost::sha256Hex({'a', 'b', 'c'}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

struct RecordCase {
    const char* name;
    const char* effect;
    std::vector<uint8_t> bytes;
    bool damaged;
};

// Each word is written little-endian, so -1 becomes four 0xFF bytes. The tail adds that many 'x'
// bytes of padding. For example, words({23}, 2) gives 23, 0, 0, 0, 'x', 'x'.
std::vector<uint8_t> words(std::initializer_list<int32_t> ws, size_t tail = 0) {
    std::vector<uint8_t> b;
    for (int32_t w : ws)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
    b.resize(b.size() + tail, 'x');
    return b;
}

// A symbol table: the cell, the count it claims, and 74-byte entries of
// the given sizes (the rest of each entry is garbage, as the check ignores it).
std::vector<uint8_t> symbolTable(int32_t cellW, int32_t cellH, int32_t count,
                                 std::initializer_list<std::pair<int32_t, int32_t>> sizes) {
    // The header is three words: cell width, cell height and the claimed count. Each entry is 12
    // bytes of words plus 62 'x' bytes, 74 in all; the two-entry tables are 12 + 148 = 160 bytes.
    std::vector<uint8_t> b = words({cellW, cellH, count});
    for (auto [w, h] : sizes) {
        std::vector<uint8_t> e = words({0, w, h}, 74 - 12);
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

class Records : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Records, DamagedRecordsAreRefused) {
    const RecordCase& c = GetParam();
    if (c.damaged) {
        EXPECT_THROW(zolhost::checkRecord(c.effect, c.bytes), zolhost::Error);
    } else {
        EXPECT_NO_THROW(zolhost::checkRecord(c.effect, c.bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Records,
    ::testing::Values(RecordCase{"TypingNew", "ZOL Quillarine", words({23, 0, 0, 0, 0, 0}, 24), false},
                      RecordCase{"TypingTextPastTheEnd", "ZOL Quillarine", words({40, 0, 0, 0, 0, 0}, 24), true},
                      RecordCase{"TypingNegative", "ZOL Quillarine", words({-1, 0, 0, 0, 0, 0}), true},
                      RecordCase{"TypingCut", "ZOL Quillarine", words({0, 0}), true},
                      RecordCase{"MorphNew", "ZOL Morphing", words({23, 23, 0}, 47), false},
                      RecordCase{"MorphSecondPastTheEnd", "ZOL Morphing", words({23, 30, 0}, 47), true},
                      RecordCase{"MorphOverflow", "ZOL Morphing", words({INT32_MAX, INT32_MAX, 0}), true},
                      RecordCase{"SymbolsTwo", "ZOL Digitalizer", symbolTable(8, 16, 2, {{4, 16}, {8, 15}}), false},
                      RecordCase{"SymbolsPastTheEnd", "ZOL Digitalizer", symbolTable(8, 16, 3, {{4, 16}, {8, 15}}),
                                 true},
                      RecordCase{"SymbolWiderThanItsCell", "ZOL Digitalizer",
                                 symbolTable(7, 16, 2, {{4, 16}, {1854, 15}}), true},
                      RecordCase{"SymbolTallerThanItsCell", "ZOL Digitalizer",
                                 symbolTable(8, 16, 1, {{8, 3584}}), true},
                      RecordCase{"SymbolOfNegativeSize", "ZOL Digitalizer", symbolTable(8, 16, 1, {{-1, 4}}), true},
                      RecordCase{"UnclaimedEntryIsNotRead", "ZOL Digitalizer",
                                 symbolTable(8, 16, 1, {{8, 16}, {9999, 9999}}), false},
                      RecordCase{"SymbolsNoCell", "ZOL Digitalizer", words({0, 16, 0}), true},
                      RecordCase{"OtherPlugin", "Someone Else", {1, 2, 3}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WholeNames, ALongerNameMustBeTheWholeRegisteredName) {
    using namespace testdefs;
    // The third definition's name is cut short. full gives the whole name at the same index, and
    // empty strings where the field holds the whole name.
    std::vector<PF_ParamDef> defs{layer(), floatSlider("Leading (Interval between Lines)", 0, 10),
                                  slider("A name the field cannot hold wh", 0, 10)};
    std::vector<std::string> full{"", "", "A name the field cannot hold whole"};
    EXPECT_EQ(zolhost::findParameter(defs, "Leading (Interval between Lines)", full), 1);
    // A name longer than the registered one must throw, even though it begins with it.
    EXPECT_THROW(zolhost::findParameter(defs, "Leading (Interval between Lines) and more", full), zolhost::Error);
    EXPECT_EQ(zolhost::findParameter(defs, "A name the field cannot hold whole", full), 2);
    // Matching ignores case, also against the whole name from full.
    EXPECT_EQ(zolhost::findParameter(defs, "a name the field cannot hold WHOLE", full), 2);
    // "wholly" shares the field's cut-down prefix but is not the whole registered name, so it must
    // throw.
    EXPECT_THROW(zolhost::findParameter(defs, "A name the field cannot hold wholly", full), zolhost::Error);
}

}  // namespace
