// Entry point of "ZOL Morphing": its commands in the framework's table.
#include "effects/morphing/morphing.h"
#include "effects/morphing/morphing_record.h"
#include "effects/morphing/morphing_render.h"
#include "framework/control_strips.h"
#include "framework/effect_dispatch.h"
#include "framework/effect_main.h"
#include "framework/plugin_globals.h"

namespace {

PF_Err edit(PF_InData* in_data, PF_OutData* out_data) {
    return EditMorphTexts(in_data, out_data, g_plugin.library, g_plugin.module);
}

// No folder is kept: the help document's is cut from the module's own
// path, less the length of "ZOLMorphing.aex".
std::string helpFolder() { return ModuleFolderLess(15); }

PF_Err event(PF_InData* in_data, PF_OutData* out_data, PF_ParamList params, PF_EventExtra* extra) {
    const StripEffect strips{"Morphing", kEffectsAboutPictureId, morphing::kInformation, 0, helpFolder, nullptr};
    return HandleStripEvent(strips, in_data, out_data, params, extra);
}

// Keeps no folder paths and registers no file type: the preset files belong
// to the typing effect.
constexpr EffectCommands kMorphingCommands{
    .kind = EffectKind::Morphing,
    .paramCount = morphing::kMorphingParamCount,
    .registerParams = RegisterMorphingParams,
    .setupSequence = SetupMorphSequence,
    .doDialog = edit,
    .render = RenderMorphing,
    .interplay = MorphingInterplay,
    .event = event,
};

}  // namespace

PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamList params,
                  PF_LayerDef* output, void* extra) {
    return DispatchEffectCommand(kMorphingCommands, cmd, in_data, out_data, params, output, extra);
}
