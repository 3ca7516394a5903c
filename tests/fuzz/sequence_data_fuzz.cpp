// Any bytes as the flattened sequence data of one plug-in (ZOL_FUZZ_PLUGIN,
// the shipped file name), handed over by the host core as a project would:
// resetup, flatten, the options dialog (closed with Cancel by the headless
// driver) and, for the typing effect, one small frame. The plug-in must
// never read a damaged record past its end, nor crash.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/core/handles.h"
#include "host/core/instance.h"
#include "host/core/plugin.h"
#include "platform/win/testhooks.h"

namespace {

int quiet(HWND, const char*, const char*, UINT, void*) { return 0; }

zolhost::Plugin& plugin() {
    static std::unique_ptr<zolhost::Plugin> p = [] {
        ZolSetMessageBoxDriver(quiet, nullptr);
        zolhost::Composition comp;
        comp.width = 64;
        comp.height = 36;
        comp.duration = 4;
        return zolhost::Plugin::load(std::string(ZOL_FUZZ_PLUGIN_DIR) + "/" + ZOL_FUZZ_PLUGIN, comp);
    }();
    return *p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zolhost::Plugin& p = plugin();
    std::vector<uint8_t> bytes(data, data + size);
    {
        zolhost::Instance inst(p, p.composition());
        PF_Handle h = zolhost::handles::newHostHandle(bytes);
        if (!h) return 0;
        inst.resetup(h);
        std::vector<uint8_t> flat;
        inst.flatten(flat);
        inst.send(PF_Cmd_DO_DIALOG);
        std::vector<PF_Pixel> pixels(64 * 36);
        PF_LayerDef world{64, 36, 64 * 4, pixels.data()};
        std::vector<PF_Pixel> in(64 * 36);
        PF_LayerDef input{64, 36, 64 * 4, in.data()};
        zolhost::CallOptions call;
        call.output = &world;
        call.input = &input;
        call.frame = 1;
        inst.send(PF_Cmd_RENDER, call);
    }
    ZolClearMessageBoxes();
    ZolClearDialogs();
    return 0;
}
