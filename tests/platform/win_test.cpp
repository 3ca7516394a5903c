// The kernel and user stand-ins: what the system's code relies on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/testhooks.h"
#include "platform/win/winapi.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own fresh folder under /tmp and deletes it, with everything in it, when the
// object goes out of scope.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the trailing XXXXXX in this writable array with a unique suffix and
        // creates the folder, so the array must not be a string literal.
        char tmpl[] = "/tmp/zolwinXXXXXX";
        path_ = mkdtemp(tmpl);
    }
    // Uses the error_code overloads throughout so that cleanup never throws from a destructor.
    ~TempDir() {
        std::error_code ec;
        // Gives the owner full rights back first: a test may leave the folder read and execute
        // only, and remove_all could not delete its entries then.
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    // Joins with a plain slash, so name may itself hold subfolders, as in "Plug-ins/Data.BIN".
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string rather
// than an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------- run-time generator

TEST(CrtRand, SequenceOfTheRunTimeLibrary) {
    // First values of the run-time library's generator after srand(1).
    crt::srand(1);
    // Each crt::rand call must return the next value in this order, so the loop checks the
    // sequence and not just a set of values.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected) EXPECT_EQ(crt::rand(), e);
}

// A seed at the top of the 32-bit range must wrap in the multiply rather than fail, and seeding
// again with the same value must replay the same two values.
TEST(CrtRand, ReseedingRestartsAndLargeSeedsWrap) {
    crt::srand(0xFFFFFFFFu);
    int a = crt::rand(), b = crt::rand();
    // x1 = 0xFFFFFFFF * 214013 + 2531011 mod 2^32 = 2316998 → (x1 >> 16) & 0x7FFF = 35
    EXPECT_EQ(a, 35);
    crt::srand(0xFFFFFFFFu);
    EXPECT_EQ(crt::rand(), a);
    EXPECT_EQ(crt::rand(), b);
}

// Seeds and draws from std::rand between crt calls; the crt values must not move, which shows the
// two generators keep separate state.
TEST(CrtRand, IndependentOfTheCLibraryGenerator) {
    crt::srand(7);
    int first = crt::rand();
    std::srand(7);
    (void)std::rand();
    (void)std::rand();
    // Seeding std::srand with 7 must not have changed what crt::srand(7) then produces.
    crt::srand(7);
    EXPECT_EQ(crt::rand(), first);
    crt::srand(7);
    (void)crt::rand();
    // Reseeding the C library here, between two crt draws, must leave the second crt draw equal to
    // a clean second draw after crt::srand(7).
    std::srand(1234);
    int second = crt::rand();
    crt::srand(7);
    (void)crt::rand();
    EXPECT_EQ(crt::rand(), second);
}

// ---------------------------------------------------------------- handle tables

TEST(HandleTable, StaleWrongKindAndForgedHandlesAreRefused) {
    // Only its address matters: the table stores the pointer and hands it back, and it never reads
    // the int.
    int object = 5;
    uint32_t h = ZolHandleAdd(ZolKind_Document, &object);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ZolHandleGet(ZolKind_Document, h), &object);
    // A handle is only valid for the kind it was added under, so asking for it as a window gives
    // null.
    EXPECT_EQ(ZolHandleGet(ZolKind_Window, h), nullptr);
    EXPECT_EQ(ZolHandleGet(ZolKind_Document, 0), nullptr);
    // A neighbouring or all-ones value was never issued, so it must be refused rather than mapped
    // onto some slot.
    EXPECT_EQ(ZolHandleGet(ZolKind_Document, h + 1), nullptr);
    EXPECT_EQ(ZolHandleGet(ZolKind_Document, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(ZolHandleRemove(ZolKind_Document, h), &object);
    EXPECT_EQ(ZolHandleGet(ZolKind_Document, h), nullptr);
    // Removing twice returns null the second time instead of handing the pointer out again.
    EXPECT_EQ(ZolHandleRemove(ZolKind_Document, h), nullptr);

    // The slot is reused with a new generation: the old handle stays dead.
    uint32_t again = ZolHandleAdd(ZolKind_Document, &object);
    // The slot is the same but the generation differs, so the two handle values must differ.
    EXPECT_NE(again, h);
    EXPECT_EQ(ZolHandleGet(ZolKind_Document, h), nullptr);
    EXPECT_EQ(ZolHandleGet(ZolKind_Document, again), &object);
    ZolHandleRemove(ZolKind_Document, again);
}

// Compares against the count before the test, since other tests may leave handles of this kind
// behind.
TEST(HandleTable, CountsFollowAddsAndRemoves) {
    uint32_t before = ZolHandleCount(ZolKind_Document);
    int o = 0;
    std::vector<uint32_t> hs;
    // The same pointer can be added many times; each add returns its own handle and raises the
    // count by one.
    for (int i = 0; i < 3000; ++i) hs.push_back(ZolHandleAdd(ZolKind_Document, &o));
    EXPECT_EQ(ZolHandleCount(ZolKind_Document), before + 3000);
    for (uint32_t h : hs) ZolHandleRemove(ZolKind_Document, h);
    EXPECT_EQ(ZolHandleCount(ZolKind_Document), before);
}

// ---------------------------------------------------------------- files

TEST(Files, NamesMatchWithoutRegardToCase) {
    // The file is created as "Stream.tmp" and later reached as "stream.TMP" and "STREAM.tmp", all
    // naming the same file on disk.
    TempDir dir;
    HANDLE w = CreateFileA(dir.file("Stream.tmp").c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(w, "abc", 3, &n, nullptr));
    EXPECT_EQ(n, 3u);
    CloseHandle(w);

    // Rewriting under another case replaces the one file, not a second one.
    w = CreateFileA(dir.file("stream.TMP").c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteFile(w, "hello", 5, &n, nullptr));
    CloseHandle(w);
    // Exactly one entry in the folder proves the second CreateFileA reused the existing file
    // instead of making a second one beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(slurp(dir.file("Stream.tmp")), "hello");

    HANDLE r = CreateFileA(dir.file("STREAM.tmp").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(r, INVALID_HANDLE_VALUE);
    FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformation(r, &info));
    // A size of five bytes shows CREATE_ALWAYS truncated the earlier "abc" before "hello" was
    // written.
    EXPECT_EQ(info.sizeLow, 5u);
    EXPECT_EQ(info.sizeHigh, 0u);
    char buf[16] = {};
    // Asks for 16 bytes from a 5-byte file; the call still succeeds and n reports only the bytes
    // actually read.
    ASSERT_TRUE(ReadFile(r, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 5u);  // a short read at the end is not a failure
    EXPECT_STREQ(buf, "hello");
    EXPECT_TRUE(CloseHandle(r));
    // The handle is gone after the first close, so a second close fails instead of acting on
    // another object.
    EXPECT_FALSE(CloseHandle(r));
}

// Case-insensitive matching applies to each folder along the path, not only to the final name.
TEST(Files, FoldersMatchWithoutRegardToCaseToo) {
    TempDir dir;
    fs::create_directory(dir.file("Plug-ins"));
    std::ofstream(dir.file("Plug-ins/Data.BIN")) << "x";
    char out[1024];
    // Writes into out the path as it exists on disk, rebuilt component by component.
    ResolvePathNoCase(dir.file("plug-INS/data.bin").c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), dir.file("Plug-ins/Data.BIN"));
    // A name that matches nothing is kept as given below the matched folder.
    ResolvePathNoCase(dir.file("PLUG-INS/new.txt").c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), dir.file("Plug-ins/new.txt"));
}

// One row of the failure table: a label for messages, the access and creation mode passed to
// CreateFileA, whether f.txt exists first, and the error expected from GetLastError.
struct OpenFailure {
    const char* what;
    DWORD access, creation;
    bool existing;
    DWORD error;
};

// In every row the open must fail with INVALID_HANDLE_VALUE and the given error, and must leave
// any existing file untouched.
TEST(Files, FailuresAreReportedNotCrashes) {
    const OpenFailure cases[] = {
        {"missing file, open existing", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {"create new over an existing file", GENERIC_WRITE, CREATE_NEW, true, ERROR_FILE_EXISTS},
        {"unknown creation mode", GENERIC_WRITE, 99, false, ERROR_INVALID_PARAMETER},
        {"no access asked", 0, OPEN_EXISTING, true, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // A new folder per case, so a file made by one case cannot change the outcome of the next.
        TempDir dir;
        // The file holds "keep" so the check below can tell whether a failed open truncated or
        // overwrote it.
        if (c.existing) std::ofstream(dir.file("f.txt")) << "keep";
        HANDLE h = CreateFileA(dir.file("f.txt").c_str(), c.access, 0, nullptr, c.creation,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        if (c.existing) {
            EXPECT_EQ(slurp(dir.file("f.txt")), "keep") << c.what;
        }
    }
    // A null path must be refused with an invalid handle rather than dereferenced.
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST(Files, UncreatableFileIsRefused) {
    TempDir dir;
    // A file where a folder should be stops even a privileged user.
    std::ofstream(dir.file("blocker")) << "x";
    // "blocker" is a plain file, so "blocker/x.tmp" has no folder to go into and the open reports
    // the path as not found.
    HANDLE h = CreateFileA(dir.file("blocker/x.tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Root ignores permission bits, so the access-denied half only runs for other users.
    if (geteuid() != 0) {
        // Read and execute without write: the folder can be listed and entered, but no file can be
        // created in it; TempDir restores the rights before deleting.
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        h = CreateFileA(dir.file("x.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
}

TEST(Files, WrongDirectionAndBadHandlesAreRefused) {
    TempDir dir;
    HANDLE w = CreateFileA(dir.file("a").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    char buf[4];
    // Starts n at 99 so the check below shows a failed read sets the count to zero rather than
    // leaving it as it was.
    DWORD n = 99;
    // Reading through a handle opened only for writing must fail.
    EXPECT_FALSE(ReadFile(w, buf, 4, &n, nullptr));
    EXPECT_EQ(n, 0u);
    CloseHandle(w);
    EXPECT_FALSE(WriteFile(w, "x", 1, &n, nullptr));  // closed
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buf, 4, &n, nullptr));
    FILE_INFORMATION info;
    EXPECT_FALSE(GetFileInformation(nullptr, &info));
    // A directory is not a file.
    EXPECT_EQ(CreateFileA(dir.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

// ---------------------------------------------------------------- modules

std::string mixedCaseCopy(const TempDir& dir) {
    // The module under the name the system would write with other case.
    std::string copy = dir.file("TestModule.Lib");
    // Copies the built test module under a mixed-case name; copy_file throws if the target exists,
    // which a fresh TempDir rules out.
    fs::copy_file(ZOL_TEST_MODULE, copy);
    return copy;
}

TEST(Modules, LibraryNamesMatchWithoutRegardToCase) {
    TempDir dir;
    std::string real = mixedCaseCopy(dir);
    // Loads by an all-different case of the copy's name; the loader must find the one real file.
    HMODULE m = LoadLibraryA(dir.file("testmodule.LIB").c_str());
    ASSERT_NE(m, nullptr);
    char name[1024];
    // The returned length and name are those of the file on disk with its own case, not the name
    // passed to LoadLibraryA.
    EXPECT_EQ(GetModuleFileNameA(m, name, sizeof name), real.size());
    EXPECT_EQ(std::string(name), real);

    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(m, "zol_test_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // A symbol the module does not export gives null and sets ERROR_PROC_NOT_FOUND.
    EXPECT_EQ(GetProcAddress(m, "EditProperties"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    // The module of an address inside it is the same module.
    EXPECT_EQ(GetModuleHandleFromAddress(reinterpret_cast<const void*>(answer)), m);
    // After the only load is freed the handle is dead: freeing again and asking its file name both
    // fail.
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_FALSE(FreeLibrary(m));  // stale
    char after[16];
    EXPECT_EQ(GetModuleFileNameA(m, after, sizeof after), 0u);
}

TEST(Modules, NullAndMissingAreRefusedHarmlessly) {
    EXPECT_FALSE(FreeLibrary(nullptr));
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    // A missing path fails with ERROR_MOD_NOT_FOUND rather than a crash.
    EXPECT_EQ(LoadLibraryA("/nonexistent/ZOLQuillarine.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(nullptr, "main"), nullptr);
    TempDir dir;
    // A file with the right extension but plain text content must still fail to load.
    std::ofstream(dir.file("fake.dll")) << "not a library";
    EXPECT_EQ(LoadLibraryA(dir.file("fake.dll").c_str()), nullptr);
}

TEST(Modules, FileNameIsTruncatedToTheBuffer) {
    TempDir dir;
    std::string real = mixedCaseCopy(dir);
    HMODULE m = LoadLibraryA(real.c_str());
    ASSERT_NE(m, nullptr);
    char small[8];
    // An 8-byte buffer takes 7 characters plus the terminator, and the return is the 7 copied, not
    // the full length.
    EXPECT_EQ(GetModuleFileNameA(m, small, sizeof small), 7u);
    // The real name begins "/tmp/zolwin…", so its first seven characters are "/tmp/zo".
    EXPECT_EQ(std::string(small), real.substr(0, 7));
    char program[1024];
    // A null module asks for the running program's own path, which must be absolute.
    EXPECT_GT(GetModuleFileNameA(nullptr, program, sizeof program), 0u);
    EXPECT_EQ(program[0], '/');
    FreeLibrary(m);
}

TEST(Modules, LoadingTwiceNeedsFreeingTwice) {
    TempDir dir;
    std::string real = mixedCaseCopy(dir);
    HMODULE a = LoadLibraryA(real.c_str());
    HMODULE b = LoadLibraryA(real.c_str());
    // Loading the same file twice gives one handle with a count of two, not a second copy.
    ASSERT_EQ(a, b);
    EXPECT_TRUE(FreeLibrary(a));
    // After one of the two frees the module must still be loaded and its export still found.
    EXPECT_NE(GetProcAddress(a, "zol_test_answer"), nullptr);
    EXPECT_TRUE(FreeLibrary(a));
    // The second free drops the last reference, so the handle no longer resolves symbols.
    EXPECT_EQ(GetProcAddress(a, "zol_test_answer"), nullptr);
}

TEST(Resources, FoundInTheFileAndInTheLoadedModule) {
    const std::string expected = "name=Test Module\nentry=main\n";
    char buf[256] = {};
    // Reads the resource straight from the module file on disk, without loading it; the return is
    // the number of bytes copied.
    DWORD n = ReadFileResource(ZOL_TEST_MODULE, RT_ZOL_PROPERTIES, 1, buf, sizeof buf);
    ASSERT_EQ(n, expected.size());
    EXPECT_EQ(std::string(buf, n), expected);
    // A null buffer with size zero still returns the resource's length, so a caller can ask the
    // size before allocating.
    EXPECT_EQ(ReadFileResource(ZOL_TEST_MODULE, RT_ZOL_PROPERTIES, 7, nullptr, 0), expected.size());
    // A resource type or id the module lacks, or a path that does not exist, gives zero rather
    // than an error code.
    EXPECT_EQ(ReadFileResource(ZOL_TEST_MODULE, RT_ZOL_BITMAP, 1, buf, sizeof buf), 0u);
    EXPECT_EQ(ReadFileResource(ZOL_TEST_MODULE, RT_ZOL_PROPERTIES, 2, buf, sizeof buf), 0u);
    EXPECT_EQ(ReadFileResource("/nonexistent", RT_ZOL_PROPERTIES, 1, buf, sizeof buf), 0u);

    HMODULE m = LoadLibraryA(ZOL_TEST_MODULE);
    ASSERT_NE(m, nullptr);
    DWORD size = 0;
    // From a loaded module the data comes back as a pointer into it with its length in size, and
    // is not copied.
    auto* p = static_cast<const char*>(FindModuleResource(m, RT_ZOL_PROPERTIES, 1, &size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, size), expected);
    EXPECT_EQ(FindModuleResource(nullptr, RT_ZOL_PROPERTIES, 1, &size), nullptr);
    FreeLibrary(m);
}

TEST(Resources, FilesThatAreNotModulesHaveNone) {
    TempDir dir;
    // A file of junk bytes and an empty file both hold no resources, and reading them must return
    // zero rather than fail some other way.
    std::ofstream(dir.file("junk")) << std::string(100, '\x7f');
    std::ofstream(dir.file("empty"));
    char buf[16];
    EXPECT_EQ(ReadFileResource(dir.file("junk").c_str(), RT_ZOL_PROPERTIES, 1, buf, sizeof buf), 0u);
    EXPECT_EQ(ReadFileResource(dir.file("empty").c_str(), RT_ZOL_PROPERTIES, 1, buf, sizeof buf), 0u);
}

// ---------------------------------------------------------------- memory, floating point

TEST(PageAllocator, ZeroedBlocksAndStrictRelease) {
    // 10000 bytes is not a whole number of pages; every byte must still read as zero.
    auto* p = static_cast<unsigned char*>(VirtualAlloc(nullptr, 10000, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(p[i], 0);
    // Writes the last requested byte to show the whole size is usable.
    p[9999] = 1;
    // Release needs the exact start address and a size of zero; an inner pointer or a nonzero size
    // is refused, and a second release of the same block fails.
    EXPECT_FALSE(VirtualFree(p + 1, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(p, 10000, MEM_RELEASE));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));
    // A request for zero bytes gives null rather than a block.
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
}

// Small blocks come from the heap and large ones from a mapping of their
// own; either way a block is page-aligned and cleared, even when the memory
// was used and given back just before.
TEST(PageAllocator, EverySizeComesPageAlignedAndCleared) {
    // Sizes sit on and just past one page and one mebibyte, so the cases on each side of those
    // boundaries are all covered.
    for (const size_t size : {size_t{1}, size_t{4096}, size_t{4097}, size_t{1} << 20,
                              (size_t{1} << 20) + 1, size_t{3} << 20}) {
        // The second round runs after the first block was filled with 0xAB and released, so reused
        // memory must come back cleared.
        for (int round = 0; round < 2; ++round) {
            auto* p = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
            ASSERT_NE(p, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u) << size;
            size_t nonZero = 0;
            for (size_t i = 0; i < size; ++i) nonZero += p[i] != 0;
            EXPECT_EQ(nonZero, 0u) << size << " round " << round;
            std::memset(p, 0xAB, size);
            EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE)) << size;
            // Releasing twice must fail, whichever kind of block it was.
            EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE)) << size;
        }
    }
}

TEST(FloatControl, SavedStateComesBack) {
    FloatControlState saved = GetFloatControl();
    FloatControlState changed = saved;
    // Bits 0x0C00 of the x87 control word are its rounding field; setting both makes the change
    // easy to see on reading back.
    changed.x87 = static_cast<uint16_t>((saved.x87 & ~0x0C00) | 0x0C00);  // round toward zero
    // Bits 0x6000 of MXCSR are its rounding field, set the same way.
    changed.mxcsr = (saved.mxcsr & ~0x6000u) | 0x6000u;
    SetFloatControl(changed);
    EXPECT_EQ(GetFloatControl().x87, changed.x87);
    EXPECT_EQ(GetFloatControl().mxcsr & 0x6000u, 0x6000u);
    // Clears pending flags before restoring, so flags raised while the mode was changed cannot
    // linger after it.
    ClearFloatExceptions();
    SetFloatControl(saved);
    EXPECT_EQ(GetFloatControl().x87, saved.x87);
    // The low six bits of MXCSR are sticky exception flags that may differ from the saved state,
    // so only the other bits are compared.
    EXPECT_EQ(GetFloatControl().mxcsr & ~0x3Fu, saved.mxcsr & ~0x3Fu);
}

TEST(FloatControl, PendingExceptionsAreCleared) {
    // volatile keeps the compiler from folding the division away, so it really runs at run time.
    volatile float zero = 0.0f;
    volatile float r = 1.0f / zero;  // raises the divide-by-zero flag
    (void)r;
    EXPECT_NE(GetFloatControl().mxcsr & 0x04u, 0u);
    ClearFloatExceptions();
    // After clearing, none of the six exception flags may remain set.
    EXPECT_EQ(GetFloatControl().mxcsr & 0x3Fu, 0u);
}

// ---------------------------------------------------------------- boxes and dialogs

TEST(MessageBox, RecordedWithCaptionAndText) {
    // Empties the record first so the indices below count only this test's boxes.
    ZolClearMessageBoxes();
    // The box is not shown; the call returns IDOK and keeps its caption, text and type for
    // inspection.
    EXPECT_EQ(MessageBoxA(nullptr, "You hav problem", "Quillarine Break", MB_ICONWARNING), IDOK);
    MessageBoxA(nullptr, nullptr, nullptr, MB_OK);
    ASSERT_EQ(ZolMessageBoxes().size(), 2u);
    EXPECT_EQ(ZolMessageBoxes()[0].caption, "Quillarine Break");
    EXPECT_EQ(ZolMessageBoxes()[0].text, "You hav problem");
    EXPECT_EQ(ZolMessageBoxes()[0].type, static_cast<UINT>(MB_ICONWARNING));
    // A null text is recorded as an empty string rather than dereferenced.
    EXPECT_EQ(ZolMessageBoxes()[1].text, "");
}

// Records every message the dialog procedure sees; endOnCommand decides whether an OK or Cancel
// command ends the dialog.
struct DialogLog {
    std::vector<UINT> messages;
    bool endOnCommand = true;
};
// The procedure reaches the current test's log through this pointer, since the tests pass 0 as the
// dialog parameter; each test points it at its own local log.
DialogLog* g_log = nullptr;

// Ends the dialog only for an OK or Cancel command whose high word is 0, returning that id as the
// dialog's result.
INT_PTR loggingProc(HWND dialog, UINT msg, WPARAM w, LPARAM) {
    g_log->messages.push_back(msg);
    if (msg == WM_COMMAND && g_log->endOnCommand && HIWORD(w) == 0 &&
        (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(w));
        return TRUE;
    }
    // Reports WM_DESTROY as handled and every other message as not.
    return msg == WM_DESTROY;
}

TEST(Dialogs, DefaultDriverPressesCancel) {
    DialogLog log;
    g_log = &log;
    ZolClearDialogs();
    HWND main = ZolHostMainWindow();
    EXPECT_TRUE(IsWindow(main));
    // With no custom driver the dialog receives WM_INITDIALOG, then a Cancel command, then
    // WM_DESTROY, so the result is IDCANCEL.
    EXPECT_EQ(DialogBoxParamA(nullptr, 7771, main, loggingProc, 0), IDCANCEL);
    EXPECT_EQ(log.messages, (std::vector<UINT>{WM_INITDIALOG, WM_COMMAND, WM_DESTROY}));
    ASSERT_EQ(ZolDialogs().size(), 1u);
    EXPECT_EQ(ZolDialogs()[0].id, 7771);
    // Each dialog is recorded with its resource id and its owner window.
    EXPECT_EQ(ZolDialogs()[0].parent, main);
}

TEST(Dialogs, CustomDriverAndADialogThatNeverEnds) {
    DialogLog log;
    g_log = &log;
    // The driver sends a single OK command; it ignores the dialog id and takes no context.
    ZolSetDialogDriver(
        [](HWND d, int, DLGPROC proc, void*) { proc(d, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0); },
        nullptr);
    EXPECT_EQ(DialogBoxParamA(nullptr, 1, nullptr, loggingProc, 0), IDOK);
    // Now the procedure ignores the command, the dialog never ends, and the call still returns
    // IDCANCEL instead of blocking.
    log.endOnCommand = false;
    EXPECT_EQ(DialogBoxParamA(nullptr, 1, nullptr, loggingProc, 0), IDCANCEL);
    // Removes the custom driver; a null procedure then gives -1, and EndDialog on a null window
    // fails.
    ZolSetDialogDriver(nullptr, nullptr);
    EXPECT_EQ(DialogBoxParamA(nullptr, 1, nullptr, nullptr, 0), -1);
    EXPECT_FALSE(EndDialog(nullptr, 1));
}

// ---------------------------------------------------------------- registry

class Registry : public ::testing::Test {
protected:
    // Points XDG_CONFIG_HOME at this test's folder so the registry file is written there and not
    // in the user's real configuration.
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Keeps whether the variable was set at all, not just its value, so TearDown can tell an
        // empty value from an absent one.
        saved_ = old ? old : "";
        hadOld_ = old != nullptr;
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    }
    // Restores the old value, or unsets the variable if there was none before.
    void TearDown() override {
        if (hadOld_) setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    // Declared first so it exists before SetUp reads its path, and outlives the environment
    // change.
    TempDir dir_;
    std::string saved_;
    bool hadOld_ = false;
};

TEST_F(Registry, KeysAndDefaultValuesPersist) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ".rta", &k), ERROR_SUCCESS);
    const char* v = "Quillarine for AE";
    // A null value name sets the key's default value; the size given is the text length, without
    // the terminator.
    ASSERT_EQ(RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v),
                             static_cast<DWORD>(std::strlen(v))),
              ERROR_SUCCESS);
    RegCloseKey(k);
    HKEY icon = nullptr;
    // A backslash separates nested keys, and each level is created as needed.
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "Quillarine for AE\\DefaultIcon", &icon), ERROR_SUCCESS);
    RegCloseKey(icon);

    HKEY again = nullptr;
    // The key is opened by a different case of its name.
    ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, ".RTA", &again), ERROR_SUCCESS);
    char buf[64] = {};
    DWORD size = sizeof buf, type = 0;
    // An empty name reads the same default value written under a null name, and size comes back as
    // the stored length.
    ASSERT_EQ(RegQueryValueExA(again, "", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(buf, size), v);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // 3 bytes cannot hold the 17-byte value, so the call fails and sets tiny to the length needed,
    // 17.
    DWORD tiny = 3;
    EXPECT_EQ(RegQueryValueExA(again, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &tiny),
              static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(tiny, std::strlen(v));
    RegCloseKey(again);
    HKEY sub = nullptr;
    // Nested names match without regard to case at every level.
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "quillarine for ae\\defaulticon", &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "absent", &sub), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // A failed open sets the output key to null.
    EXPECT_EQ(sub, nullptr);
    // Shows the keys were written through to a file under the configured folder.
    EXPECT_TRUE(fs::exists(dir_.file("zolplatform/registry.json")));
}

TEST_F(Registry, UnwritableConfigurationIsAnErrorNotACrash) {
    // A plain file where the folder should be: nothing can be created there.
    std::ofstream(dir_.file("zolplatform")) << "in the way";
    // Starts k as a non-null value so the check below shows a failed create resets it to null.
    HKEY k = reinterpret_cast<HKEY>(1);
    EXPECT_NE(RegCreateKeyA(HKEY_CLASSES_ROOT, ".rta", &k), ERROR_SUCCESS);
    EXPECT_EQ(k, nullptr);
    // A null key is refused with ERROR_INVALID_HANDLE before the data pointer is looked at.
    EXPECT_EQ(RegSetValueExA(nullptr, nullptr, 0, REG_SZ, nullptr, 0), static_cast<LONG>(ERROR_INVALID_HANDLE));
}

TEST_F(Registry, DamagedFileIsReadAsEmpty) {
    fs::create_directories(dir_.file("zolplatform"));
    std::ofstream(dir_.file("zolplatform/registry.json")) << "{ not json";
    HKEY k = nullptr;
    // Unparsable contents are read as an empty registry, so the key is simply not found.
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, ".rta", &k), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ".rta", &k), ERROR_SUCCESS);
    RegCloseKey(k);
    // The unreadable contents are kept byte for byte beside a new file rather than lost.
    EXPECT_EQ(slurp(dir_.file("zolplatform/registry.json.damaged")), "{ not json");
}

}  // namespace

namespace {

// ---------------------------------------------------------------- windows

struct ClassLog {
    // Messages received by the class procedure in order; createResult is what WM_CREATE returns,
    // where -1 refuses creation.
    std::vector<UINT> messages;
    LRESULT createResult = 0;
};
// Global because the window procedure takes no context; each test resets it before creating
// windows.
ClassLog g_class;

LRESULT loggingWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    g_class.messages.push_back(msg);
    if (msg == WM_CREATE) return g_class.createResult;
    // Returns the sum of the two parameters, so SendMessageA with 2 and 3 must return 5.
    if (msg == 0x0400) return static_cast<LRESULT>(wp + static_cast<WPARAM>(lp));
    return 0;
}

TEST(Windows, MessagesReachTheClassProcedureUntilDestroyed) {
    g_class = {};
    // Registering again in a later test is allowed; those tests do not check the result.
    ASSERT_TRUE(ZolRegisterWindowClass("TestClass", loggingWndProc));
    HWND w = CreateWindowExA(0, "TestClass", "", 0, 0, 0, 300, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SendMessageA(w, 0x0400, 2, 3), 5);
    RECT r{};
    ASSERT_TRUE(GetClientRect(w, &r));
    // The client rectangle takes the width 300 and height 40 given to CreateWindowExA.
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 40);
    SetWindowLongPtrA(w, GWLP_USERDATA, 77);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 77);
    EXPECT_TRUE(DestroyWindow(w));
    // Destruction sends WM_DESTROY then WM_NCDESTROY, after WM_CREATE and the one message sent.
    EXPECT_EQ(g_class.messages, (std::vector<UINT>{WM_CREATE, 0x0400, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(w));
    // A destroyed window receives nothing, so SendMessageA returns 0.
    EXPECT_EQ(SendMessageA(w, 0x0400, 2, 3), 0);
    EXPECT_FALSE(DestroyWindow(w));
    // The host's main window cannot be destroyed by this call.
    EXPECT_FALSE(DestroyWindow(ZolHostMainWindow()));
}

TEST(Windows, SetParentMovesAWindowAndRefusesLoops) {
    g_class = {};
    ZolRegisterWindowClass("TestClass", loggingWndProc);
    HWND a = CreateWindowExA(0, "TestClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExA(0, "TestClass", "", 0, 0, 0, 1, 1, a, nullptr, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetParent(b), a);
    // Moved to the host's window; the previous parent comes back.
    EXPECT_EQ(SetParent(b, ZolHostMainWindow()), a);
    EXPECT_EQ(GetParent(b), ZolHostMainWindow());
    EXPECT_EQ(SetParent(b, nullptr), ZolHostMainWindow());
    EXPECT_EQ(GetParent(b), nullptr);
    // Refused, changing nothing: a parent that does not exist, itself, its
    // own child, a window that does not exist.
    // b had no parent: the previous one it reports is null.
    EXPECT_EQ(SetParent(b, a), nullptr);
    ASSERT_EQ(GetParent(b), a);
    // 0x7FFF0001 is a handle value that names no window here.
    EXPECT_EQ(SetParent(a, FieldToHandle<HWND>(0x7FFF0001u)), nullptr);
    EXPECT_EQ(SetParent(a, a), nullptr);
    // Making a a child of b, which is already a's child, would form a loop, so it is refused.
    EXPECT_EQ(SetParent(a, b), nullptr);
    EXPECT_EQ(GetParent(a), nullptr);
    EXPECT_EQ(GetParent(b), a);
    EXPECT_EQ(SetParent(FieldToHandle<HWND>(0x7FFF0001u), a), nullptr);
    DestroyWindow(b);
    DestroyWindow(a);
    // Both windows are gone, so SetParent on b fails and returns null.
    EXPECT_EQ(SetParent(b, nullptr), nullptr);
}

TEST(Windows, UnknownClassAndRefusedCreation) {
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    g_class = {};
    g_class.createResult = -1;
    ZolRegisterWindowClass("TestClass", loggingWndProc);
    // The count is read before the refused creation to show the failed window leaves no handle
    // behind.
    uint32_t before = ZolHandleCount(ZolKind_Window);
    EXPECT_EQ(CreateWindowExA(0, "TestClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(ZolHandleCount(ZolKind_Window), before);
}

}  // namespace
