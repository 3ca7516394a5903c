// Any bytes as a preset file, loaded by the typing plug-in through its
// preset strip's "Load" button as the host core sends the click. A file the
// plug-in refuses (wrong magic, cut short) must leave every value as it
// was; none may make it read past what it was given, nor crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/core/instance.h"
#include "host/core/plugin.h"
#include "platform/win/commdlg.h"
#include "platform/win/testhooks.h"

namespace {

int quiet(HWND, const char*, const char*, UINT, void*) { return 0; }

std::string& presetPath() {
    static std::string path = [] {
        char dir[] = "/tmp/zol-preset-fuzz-XXXXXX";
        const char* made = mkdtemp(dir);
        if (!made) std::abort();
        return std::string(made) + "/fuzz.rta";
    }();
    return path;
}

bool answer(const ZolFileDialogRecord&, std::string& chosen, void*) {
    chosen = presetPath();
    return true;
}

zolhost::Plugin& plugin() {
    static std::unique_ptr<zolhost::Plugin> p = [] {
        ZolSetMessageBoxDriver(quiet, nullptr);
        ZolSetFileDialogDriver(answer, nullptr);
        zolhost::Composition comp;
        comp.width = 64;
        comp.height = 36;
        comp.duration = 4;
        return zolhost::Plugin::load(std::string(ZOL_FUZZ_PLUGIN_DIR) + "/ZOLQuillarine.AEX", comp);
    }();
    return *p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zolhost::Plugin& p = plugin();
    FILE* f = std::fopen(presetPath().c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    zolhost::Instance inst(p, p.composition());
    inst.setup();
    const std::vector<PF_ParamDef> before = inst.definitions();
    PF_Context context{PF_Window_EFFECT, nullptr};
    PF_EventExtra event{};
    event.contextH = &context;
    event.e_type = PF_Event_DO_CLICK;
    event.param_index = 59;
    event.u.click.screen_point.h = 115;  // "Load" of a strip never drawn: left edge 0
    zolhost::CallOptions call;
    call.extra = &event;
    inst.send(PF_Cmd_EVENT, call);
    if (!(inst.lastOutFlags() & PF_OutFlag_FORCE_RERENDER)) {
        const std::vector<PF_ParamDef> after = inst.definitions();
        if (after.size() != before.size() ||
            std::memcmp(after.data(), before.data(), sizeof(PF_ParamDef) * after.size()) != 0)
            std::abort();  // a refused preset changed a value
    }
    ZolClearFileDialogs();
    ZolClearMessageBoxes();
    return 0;
}
