// Entry point of "ZOL Quillarine": its commands in the framework's table.
#include "effects/typing/typing.h"
#include "effects/typing/typing_record.h"
#include "effects/typing/typing_render.h"
#include "framework/control_strips.h"
#include "framework/effect_dispatch.h"
#include "framework/effect_main.h"
#include "framework/file_types.h"
#include "framework/module_paths.h"
#include "framework/plugin_globals.h"

namespace {

// The typing effect keeps its folders and owns the preset file type.
PF_Err prepareGlobal(PF_InData*, PF_OutData*) {
    // The module's own file name, read with the size kPluginPathSize, is what the typing folders
    // are derived from and what the preset file type is registered with.
    std::string moduleName = ReadModuleFileName(g_plugin.module, kPluginPathSize);
    TypingFolders folders = TypingFoldersFor(moduleName);
    // These fields outlive this call: helpFolder reads helpPath and event hands saveFolder to the
    // control strips, so global setup has to run before either of them.
    CopyToField(g_plugin.pluginFolder, folders.pluginFolder);
    CopyToField(g_plugin.helpPath, folders.helpPath);
    CopyToField(g_plugin.saveFolder, folders.saveFolder);
    RegisterPresetFileType(moduleName);
    return PF_Err_NONE;
}

// flatten, setdown and edit only forward to the typing sequence handlers, adding the process-wide
// library table and, for edit, the module handle.
PF_Err flatten(PF_InData* in_data, PF_OutData* out_data) {
    return FlattenTypingSequence(in_data, out_data, g_plugin.library);
}
PF_Err setdown(PF_InData* in_data, PF_OutData* out_data) {
    return SetdownTypingSequence(in_data, out_data, g_plugin.library);
}
PF_Err edit(PF_InData* in_data, PF_OutData* out_data) {
    return EditTypingText(in_data, out_data, g_plugin.library, g_plugin.module);
}

// The help document lies in the folder kept since global setup.
std::string helpFolder() { return g_plugin.helpPath; }

PF_Err event(PF_InData* in_data, PF_OutData* out_data, PF_ParamList params, PF_EventExtra* extra) {
    // helpFolder goes in as a function, so the help path is read from the global only when the
    // strip asks for it.
    const StripEffect strips{"Quillarine",         kTypingAboutPictureId,
                             typing::kInformation, typing::kFilesPreset,
                             helpFolder,           g_plugin.saveFolder};
    return HandleStripEvent(strips, in_data, out_data, params, extra);
}

// One constexpr table names the effect's kind, its parameter count and a handler for each command;
// any entry left out keeps its default value.
constexpr EffectCommands kTypingCommands{
    .kind = EffectKind::Typing,
    .paramCount = typing::kTypingParamCount,
    .prepareGlobal = prepareGlobal,
    .registerParams = RegisterTypingParams,
    .setupSequence = SetupTypingSequence,
    .flattenSequence = flatten,
    .setdownSequence = setdown,
    .doDialog = edit,
    .render = RenderTyping,
    .interplay = TypingInterplay,
    .event = event,
};

}  // namespace

PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamList params,
                  PF_LayerDef* output, void* extra) {
    // Every host command goes to DispatchEffectCommand together with this table; EffectMain adds
    // nothing of its own.
    return DispatchEffectCommand(kTypingCommands, cmd, in_data, out_data, params, output, extra);
}
