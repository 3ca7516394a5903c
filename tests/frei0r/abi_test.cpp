// The frei0r entry points called directly, as a program calls them: what
// the plug-in says of itself, that building an instance loads nothing, and
// that a project saved anew shows at the next frame.
extern "C" {
#include <frei0r.h>
}

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Loads one plug-in by name from ZOL_FREI0R_DIR and looks up each frei0r entry point. If dlopen
// fails, dl stays null and no lookup is done. A symbol that is not found leaves its pointer null,
// so callers check the pointers before using them.
struct Frei0r {
    void* dl = nullptr;
    decltype(&f0r_init) init = nullptr;
    decltype(&f0r_get_plugin_info) info = nullptr;
    decltype(&f0r_get_param_info) paramInfo = nullptr;
    decltype(&f0r_construct) construct = nullptr;
    decltype(&f0r_destruct) destruct = nullptr;
    decltype(&f0r_set_param_value) set = nullptr;
    decltype(&f0r_get_param_value) get = nullptr;
    decltype(&f0r_update) update = nullptr;

    explicit Frei0r(const std::string& name) {
        // RTLD_NOW resolves every undefined symbol at load time, so a missing dependency shows as
        // a dlopen failure that dlerror can explain. RTLD_LOCAL keeps each plug-in's symbols out
        // of the global namespace when several are loaded in one test.
        dl = dlopen((std::string(ZOL_FREI0R_DIR) + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!dl) return;
        init = reinterpret_cast<decltype(init)>(dlsym(dl, "f0r_init"));
        info = reinterpret_cast<decltype(info)>(dlsym(dl, "f0r_get_plugin_info"));
        paramInfo = reinterpret_cast<decltype(paramInfo)>(dlsym(dl, "f0r_get_param_info"));
        construct = reinterpret_cast<decltype(construct)>(dlsym(dl, "f0r_construct"));
        destruct = reinterpret_cast<decltype(destruct)>(dlsym(dl, "f0r_destruct"));
        set = reinterpret_cast<decltype(set)>(dlsym(dl, "f0r_set_param_value"));
        get = reinterpret_cast<decltype(get)>(dlsym(dl, "f0r_get_param_value"));
        update = reinterpret_cast<decltype(update)>(dlsym(dl, "f0r_update"));
    }
    // Kept loaded: the adapter's folder goes at exit, as in a program.
};

// Each argument is wrapped in single quotes so that paths survive the shell whole. Output is
// discarded, and the raw status from std::system is returned, so 0 means zolhost succeeded.
int runZolhost(const std::vector<std::string>& args) {
    std::string cmd = ZOLHOST;
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " >/dev/null 2>&1";
    return std::system(cmd.c_str());
}

// The parent of the private folders, empty at the start.
std::string runtimeDir() {
    // The static lambda runs once per process. It empties the folder and points XDG_RUNTIME_DIR at
    // it before any plug-in runs. Later calls return the same path without clearing it again.
    static std::string dir = [] {
        fs::path d = fs::path(ZOL_TEST_WORK_DIR) / "abi-runtime";
        fs::remove_all(d);
        fs::create_directories(d);
        setenv("XDG_RUNTIME_DIR", d.c_str(), 1);
        unsetenv("ZOL_PLUGIN_DIR");
        return d.string();
    }();
    return dir;
}

// Filters have two parameters, project and replace; sources have only project.
TEST(Frei0rEntryPoints, DescribeThemselves) {
    struct Case {
        const char* name;
        int type;
        int params;
    };
    for (const Case& c : {Case{"zol_typing", F0R_PLUGIN_TYPE_FILTER, 2}, Case{"zol_morphing", F0R_PLUGIN_TYPE_FILTER, 2},
                          Case{"zol_digitalizer", F0R_PLUGIN_TYPE_FILTER, 2},
                          Case{"zol_typing_src", F0R_PLUGIN_TYPE_SOURCE, 1},
                          Case{"zol_morphing_src", F0R_PLUGIN_TYPE_SOURCE, 1}}) {
        Frei0r f(c.name);
        ASSERT_NE(f.dl, nullptr) << dlerror();
        // All eight entry points must resolve before any of them is called.
        ASSERT_TRUE(f.init && f.info && f.paramInfo && f.construct && f.destruct && f.set && f.get && f.update);
        EXPECT_EQ(f.init(), 1);
        f0r_plugin_info_t info{};
        f.info(&info);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.plugin_type, c.type);
        EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
        EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
        EXPECT_EQ(info.num_params, c.params);
        f0r_param_info_t p{};
        f.paramInfo(&p, 0);
        EXPECT_STREQ(p.name, "project");
        EXPECT_EQ(p.type, F0R_PARAM_STRING);
        if (c.params == 2) {
            f.paramInfo(&p, 1);
            EXPECT_STREQ(p.name, "replace");
            EXPECT_EQ(p.type, F0R_PARAM_BOOL);
        }
    }
}

TEST(Frei0rEntryPoints, BuildingLoadsNothingAndASavedProjectShowsAtTheNextFrame) {
    const std::string runtime = runtimeDir();
    fs::path dir = fs::path(ZOL_TEST_WORK_DIR) / "abi";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string project = (dir / "title.zolproj").string();
    // The project is 320x180, the same size as the instance built below, so the composition fills
    // the frame.
    ASSERT_EQ(runZolhost({"new", "typing", "-o", project, "--size", "320x180", "--duration", "60"}), 0);
    ASSERT_EQ(runZolhost({"text", project, ZOL_EXAMPLES_DIR "/poem.rtf"}), 0);

    Frei0r f("zol_typing_src");
    ASSERT_NE(f.dl, nullptr) << dlerror();
    f0r_instance_t inst = f.construct(320, 180);
    ASSERT_NE(inst, nullptr);
    const char* path = project.c_str();
    // A frei0r string parameter is passed as the address of a char pointer, not as the pointer
    // itself.
    f.set(inst, &path, 0);
    const char* back = nullptr;
    f.get(inst, &back, 0);
    EXPECT_STREQ(back, path);
    // Constructing the instance and setting the project must not yet create anything under the
    // runtime folder.
    EXPECT_TRUE(fs::is_empty(runtime)) << "building an instance made a private folder";

    // Both buffers start with the same filler. Any difference seen later must therefore come from
    // what update wrote.
    std::vector<uint32_t> a(320 * 180, 0xDEADBEEF), b(320 * 180, 0xDEADBEEF);
    f.update(inst, 1.0, nullptr, a.data());  // frame 30, in seconds
    EXPECT_FALSE(fs::is_empty(runtime)) << "the first frame loads through a private folder";
    size_t ink = 0;
    // The frame is RGBA bytes read as uint32_t. On a little-endian machine alpha is the top byte,
    // so this counts pixels with any alpha.
    for (uint32_t p : a) ink += (p >> 24) != 0;
    EXPECT_GT(ink, 0u);

    // Saved anew: a different effect type, seen without setting anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The project parameter is not set again, and both updates ask for the same time. A differing
    // frame can only come from the rewritten file.
    ASSERT_EQ(runZolhost({"set", project, "Effect Type=Vertical Line"}), 0);
    f.update(inst, 1.0, nullptr, b.data());
    EXPECT_NE(a, b) << "the saved project did not show";
    f.destruct(inst);
}

}  // namespace
