// Entry point of "ZOL Digitalizer": its commands in the framework's table.
#include "effects/digitalizer/digitalizer.h"
#include "framework/control_strips.h"
#include "framework/effect_dispatch.h"
#include "framework/effect_main.h"
#include "framework/plugin_globals.h"

namespace {

PF_Err edit(PF_InData* in_data, PF_OutData* out_data) { return EditSymbolSet(in_data, out_data, g_plugin.library); }

// The help document's folder: the module's path less the length of
// "ZOLDigitalizer.aex".
std::string helpFolder() { return ModuleFolderLess(18); }

PF_Err event(PF_InData* in_data, PF_OutData* out_data, PF_ParamList params, PF_EventExtra* extra) {
    const StripEffect strips{"Digitalizer", kEffectsAboutPictureId, digitalizer::kInformation, 0, helpFolder,
                             nullptr};
    return HandleStripEvent(strips, in_data, out_data, params, extra);
}

// No control greys out: every parameter always applies.
constexpr EffectCommands kDigitalizerCommands{
    .kind = EffectKind::Digitalizer,
    .paramCount = digitalizer::kDigitalizerParamCount,
    .registerParams = RegisterDigitalizerParams,
    .setupSequence = SetupSymbolSetSequence,
    .doDialog = edit,
    .render = RenderDigitalizer,
    .event = event,
};

}  // namespace

PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamList params,
                  PF_LayerDef* output, void* extra) {
    return DispatchEffectCommand(kDigitalizerCommands, cmd, in_data, out_data, params, output, extra);
}
