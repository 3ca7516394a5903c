#include "adapters/frei0r/adapter.h"

extern "C" {
#include <frei0r.h>
}

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "adapters/frei0r/frames.h"
#include "adapters/frei0r/plugin_folder.h"
#include "host/core/error.h"
#include "host/core/instance.h"
#include "host/core/plugin.h"
#include "host/core/quiet_boxes.h"
#include "host/core/project.h"
#include "host/core/session.h"
#include "platform/win/testhooks.h"

namespace {

using zolfrei0r::Clock;

struct Kind {
    const char* name;         // the frei0r plug-in's name and file name
    const char* effect;       // the project's effect, as zolhost names it
    const char* shippedFile;  // the plug-in file of that effect
    const char* effectName;   // the name the plug-in gives itself
    bool source;
    bool replaceByDefault;
    const char* explanation;
};

// The digitalizer redraws its own layer, so by default its output stands
// alone; the text effects draw over whatever they are laid on.
constexpr Kind kKinds[] = {
    {"zol_typing", "typing", "ZOLQuillarine.AEX", "ZOL Quillarine", false, false,
     "Animated text of a zolhost typing project, drawn over the input"},
    {"zol_morphing", "morphing", "ZOLMorphing.aex", "ZOL Morphing", false, false,
     "Morphing text of a zolhost morphing project, drawn over the input"},
    {"zol_digitalizer", "digitalizer", "ZOLDigitalizer.aex", "ZOL Digitalizer", false, true,
     "The input redrawn as a grid of symbols, from a zolhost digitalizer project"},
    {"zol_typing_src", "typing", "ZOLQuillarine.AEX", "ZOL Quillarine", true, false,
     "Animated text of a zolhost typing project over transparency"},
    {"zol_morphing_src", "morphing", "ZOLMorphing.aex", "ZOL Morphing", true, false,
     "Morphing text of a zolhost morphing project over transparency"},
};
constexpr int kKindCount = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);

const Kind* kindOf(int kind) { return kind >= 0 && kind < kKindCount ? &kKinds[kind] : nullptr; }

// ---------------------------------------------------------------- process state

struct Adapter;

// The effects and the host core were written for one thread; melt calls
// its per-thread instances at once. Every call into the core or a plug-in
// holds this one lock.
struct Process {
    std::mutex lock;
    std::set<Adapter*> live;
    std::set<std::string> said;  // one line per distinct failure
    bool closed = false;         // past exit cleanup: everything passes through
};

Process& process() {
    static Process p;
    return p;
}

void say(const std::string& key, const std::string& line) noexcept {
    try {
        if (!process().said.insert(key).second) return;
        std::fprintf(stderr, "%s\n", line.c_str());
    } catch (...) {
        std::fprintf(stderr, "%s\n", "zol frei0r adapter: a failure (the frames pass through unchanged)");
    }
    std::fflush(stderr);
}

// The program we run inside decides the clock. An MLT program (melt,
// Kdenlive, Shotcut) counts seconds; ffmpeg counts milliseconds;
// ZOL_FREI0R_CLOCK=seconds|milliseconds settles it for any other.
Clock hostClock() {
    if (const char* c = std::getenv("ZOL_FREI0R_CLOCK"); c && *c) {
        if (std::strcmp(c, "milliseconds") == 0) return Clock::Milliseconds;
        return Clock::Seconds;
    }
    if (dlsym(RTLD_DEFAULT, "mlt_factory_init")) return Clock::Seconds;
    if (dlsym(RTLD_DEFAULT, "avfilter_version")) return Clock::Milliseconds;
    return Clock::Seconds;
}

// ---------------------------------------------------------------- one instance

struct Adapter {
    const Kind& kind;
    uint32_t width, height;
    std::string project;
    bool replace;
    Clock clock;

    std::unique_ptr<zolhost::Session> session;
    // A project that failed is not tried again until it changes: another
    // path, or the file saved anew.
    bool failed = false;
    struct timespec stamp{};  // the project file's when loaded or failed
    zolfrei0r::FrameClock frames;
    std::vector<PF_Pixel> world, layer;

    Adapter(const Kind& k, uint32_t w, uint32_t h)
        : kind(k), width(w), height(h), replace(k.replaceByDefault), clock(hostClock()) {}

    std::string prefix() const { return std::string(kind.name) + ": project " + project + ": "; }
};

struct timespec stampOf(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return {};
    return st.st_mtim;
}

bool sameStamp(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Everything still loaded at exit goes before the plug-ins' own static
// state does: this object is made after the first plug-in is loaded, so
// its destructor runs before theirs. melt may never destruct its
// instances nor call f0r_deinit.
struct ExitCleanup {
    ~ExitCleanup() {
        Process& p = process();
        std::lock_guard<std::mutex> hold(p.lock);
        try {
            for (Adapter* a : p.live) a->session.reset();
        } catch (...) {
        }
        p.closed = true;
        zolfrei0r::releasePluginFolder();
    }
};

void armExitCleanup() { static ExitCleanup cleanup; }

void load(Adapter& a) {
    if (a.project.empty()) throw zolhost::Error(std::string(a.kind.name) + ": no project: give its path as the first parameter");
    try {
        zolhost::ProjectData data = zolhost::readProject(a.project);
        if (data.plugin != a.kind.effect && (data.effectName.empty() || data.effectName != a.kind.effectName))
            throw zolhost::Error("it holds the effect " + (data.effectName.empty() ? data.plugin : data.effectName) +
                                 ", not " + a.kind.effectName);
        data.plugin = zolfrei0r::pluginPathFor(a.kind.shippedFile);
        a.session = zolhost::openProject(data);
        armExitCleanup();
        // Refused as zolhost render refuses it: frames that would come out
        // blank while looking like success.
        if (a.session->plugin->name() != "ZOL Digitalizer") a.session->plugin->requireLibrary();
    } catch (const zolhost::Error& e) {
        // The project reader names the file itself.
        std::string what = e.what();
        if (what.find(a.project) != std::string::npos) throw zolhost::Error(std::string(a.kind.name) + ": " + what);
        throw zolhost::Error(a.prefix() + what);
    }
    // The frame count goes on across a reload: it counts the program's
    // frames, not the project's.
    a.stamp = stampOf(a.project);
}

// One line per plug-in and project for the whole process, however many
// instances melt makes of it.
void fail(Adapter& a, const std::string& what) noexcept {
    try {
        a.session.reset();
    } catch (...) {
    }
    a.failed = true;
    a.stamp = stampOf(a.project);
    say(std::string(a.kind.name) + "\n" + a.project, what + " (the frames pass through unchanged)");
}

void passThrough(const Adapter& a, const uint32_t* in, uint32_t* out) {
    const size_t bytes = static_cast<size_t>(a.width) * a.height * 4;
    if (in && !a.kind.source) {
        if (in != out) std::memcpy(out, in, bytes);
    } else {
        std::memset(out, 0, bytes);
    }
}

void render(Adapter& a, double time, const uint32_t* in, uint32_t* out) {
    zolhost::Instance& inst = *a.session->instance;
    const zolhost::Composition& comp = inst.composition();
    bool switched = false;
    const int32_t frame = a.frames.next(time, a.clock, comp.fps, comp.duration, switched);
    if (switched) {
        char shown[64];
        std::snprintf(shown, sizeof shown, "%g", time);
        say(std::string(a.kind.name) + " counting", std::string(a.kind.name) + ": the program gave the impossible time " +
                                                        shown + "; counting frames from here on");
    }

    const zolfrei0r::Fit fit = zolfrei0r::fitComposition(comp.width, comp.height, a.width, a.height);
    const size_t pixels = static_cast<size_t>(fit.width) * static_cast<size_t>(fit.height);
    a.world.assign(pixels, PF_Pixel{0, 0, 0, 0});
    a.layer.assign(pixels, PF_Pixel{0, 0, 0, 0});
    const bool haveInput = in && !a.kind.source;
    if (haveInput) zolfrei0r::frameToLayer(reinterpret_cast<const uint8_t*>(in), a.width, fit, a.layer.data());

    PF_LayerDef output{fit.width, fit.height, fit.width * 4, a.world.data()};
    PF_LayerDef input{fit.width, fit.height, fit.width * 4, a.layer.data()};
    zolhost::CallOptions call;
    call.frame = frame;
    call.quality = PF_Quality_HI;
    call.downsampleX = fit.scaleX;
    call.downsampleY = fit.scaleY;
    call.output = &output;
    call.input = &input;
    PF_Err err = PF_Err_NONE;
    const size_t boxes = ZolMessageBoxes().size();
    {
        zolhost::QuietBoxes quiet;
        err = inst.send(PF_Cmd_RENDER, call);
    }
    // A warning box means the plug-in gave up on part of the frame.
    if (err == PF_Err_NONE && ZolMessageBoxes().size() > boxes) {
        const ZolMessageBoxRecord& box = ZolMessageBoxes()[boxes];
        throw zolhost::Error(a.prefix() + a.session->plugin->name() + " stopped rendering frame " +
                             std::to_string(frame) + " at its warning \"" + box.caption + ": " + box.text + "\"");
    }
    if (err != PF_Err_NONE) {
        std::string msg = a.prefix() + a.session->plugin->name() + " failed to render frame " + std::to_string(frame) +
                          " with " + zolhost::describeError(err);
        if (!inst.lastMessage().empty()) msg += ": " + inst.lastMessage();
        throw zolhost::Error(msg);
    }
    zolfrei0r::worldToFrame(a.world.data(), fit, haveInput ? reinterpret_cast<const uint8_t*>(in) : nullptr,
                            a.replace, a.width, a.height, reinterpret_cast<uint8_t*>(out));
}

}  // namespace

// ---------------------------------------------------------------- entry points

void zolf0r_plugin_info(int kind, f0r_plugin_info* info) {
    const Kind* k = kindOf(kind);
    if (!info || !k) return;
    info->name = k->name;
    info->author = "ZOL";
    info->plugin_type = k->source ? F0R_PLUGIN_TYPE_SOURCE : F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = 1;
    info->minor_version = 0;
    info->num_params = k->source ? 1 : 2;
    info->explanation = k->explanation;
}

void zolf0r_param_info(int kind, f0r_param_info* info, int index) {
    const Kind* k = kindOf(kind);
    if (!info || !k) return;
    if (index == 0) {
        info->name = "project";
        info->type = F0R_PARAM_STRING;
        info->explanation = "Path of the zolhost project (.zolproj) that holds the text and the parameters";
    } else if (index == 1 && !k->source) {
        info->name = "replace";
        info->type = F0R_PARAM_BOOL;
        info->explanation = "Show the effect's own output alone instead of over the input";
    }
}

// Construction is cheap: melt and Kdenlive build every plug-in at start-up
// to read its description. The project loads on the first frame.
void* zolf0r_construct(int kind, unsigned int width, unsigned int height) {
    const Kind* k = kindOf(kind);
    if (!k || width == 0 || height == 0) return nullptr;
    try {
        Process& p = process();
        std::lock_guard<std::mutex> hold(p.lock);
        auto a = std::make_unique<Adapter>(*k, width, height);
        p.live.insert(a.get());
        return a.release();
    } catch (...) {
        return nullptr;
    }
}

void zolf0r_destruct(void* instance) {
    if (!instance) return;
    auto* a = static_cast<Adapter*>(instance);
    Process& p = process();
    std::lock_guard<std::mutex> hold(p.lock);
    p.live.erase(a);
    try {
        a->session.reset();
    } catch (...) {
    }
    delete a;
}

void zolf0r_set_param(void* instance, void* param, int index) {
    if (!instance || !param) return;
    auto* a = static_cast<Adapter*>(instance);
    Process& p = process();
    std::lock_guard<std::mutex> hold(p.lock);
    try {
        if (index == 0) {
            const char* text = *static_cast<char**>(param);
            std::string path = text ? text : "";
            // melt sets every parameter again before each frame.
            if (path == a->project) return;
            a->project = std::move(path);
            a->session.reset();
            a->failed = false;
        } else if (index == 1 && !a->kind.source) {
            a->replace = *static_cast<double*>(param) >= 0.5;
        }
    } catch (...) {
    }
}

void zolf0r_get_param(void* instance, void* param, int index) {
    if (!instance || !param) return;
    auto* a = static_cast<Adapter*>(instance);
    std::lock_guard<std::mutex> hold(process().lock);
    if (index == 0) {
        *static_cast<const char**>(param) = a->project.c_str();
    } else if (index == 1 && !a->kind.source) {
        *static_cast<double*>(param) = a->replace ? 1.0 : 0.0;
    }
}

void zolf0r_update(void* instance, double time, const uint32_t* inframe, uint32_t* outframe) {
    if (!instance || !outframe) return;
    auto* a = static_cast<Adapter*>(instance);
    Process& p = process();
    std::lock_guard<std::mutex> hold(p.lock);
    try {
        if (p.closed) return passThrough(*a, inframe, outframe);
        // A project saved again since it was loaded (or failed) is read anew.
        if ((a->session || a->failed) && !sameStamp(stampOf(a->project), a->stamp)) {
            a->session.reset();
            a->failed = false;
        }
        if (a->failed) return passThrough(*a, inframe, outframe);
        if (!a->session) load(*a);
        render(*a, time, inframe, outframe);
        return;
    } catch (const std::exception& e) {
        fail(*a, e.what());
    } catch (...) {
        fail(*a, a->prefix() + "unexpected failure");
    }
    passThrough(*a, inframe, outframe);
}
