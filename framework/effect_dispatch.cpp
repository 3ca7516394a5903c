/*
 * Sends each host command to the effect's entry in its EffectCommands table. A null entry answers
 * success, except that flattening and setdown fall back to the shared sequence helpers. Global
 * setup binds the library into g_plugin, and global setdown releases it. Commands in between use
 * that binding. Any exception is turned into an internal error.
 */
#include "framework/effect_dispatch.h"

#include "framework/about_box.h"
#include "framework/effect_main.h"
#include "framework/plugin_globals.h"
#include "framework/sequence_data.h"

namespace {

PF_Err globalSetup(const EffectCommands& effect, PF_InData* in_data, PF_OutData* out_data) {
    // Without out_data nothing is prepared or bound.
    if (!out_data) return PF_Err_BAD_CALLBACK_PARAM;
    if (effect.prepareGlobal) {
        const PF_Err err = effect.prepareGlobal(in_data, out_data);
        // A failed preparation returns before the library is bound and before the version and
        // flags are set.
        if (err != PF_Err_NONE) return err;
    }
    // A library that cannot be loaded leaves its functions unset; setup still
    // succeeds and the effect does without them where it would need them.
    BindLibrary(effect.kind, in_data, g_plugin.module, g_plugin.library);
    out_data->my_version = kEffectVersion;
    out_data->out_flags = kEffectOutFlags;
    return PF_Err_NONE;
}

PF_Err userChangedParam(const EffectCommands& effect, PF_InData* in_data, PF_OutData* out_data,
                        PF_ParamList params, void* extra) {
    // Without the extra record, or without rules, the change is ignored.
    if (!extra || !effect.interplay) return PF_Err_NONE;
    auto* changed = static_cast<PF_UserChangedParamExtra*>(extra);
    return effect.interplay(in_data, out_data, params, changed->param_index);
}

PF_Err updateParamsUi(const EffectCommands& effect, PF_InData* in_data, PF_OutData* out_data,
                      PF_ParamList params) {
    if (!effect.interplay) return PF_Err_NONE;
    // Every index in turn, so later rules win on a control they share.
    for (int32_t k = 1; k < effect.paramCount; ++k) effect.interplay(in_data, out_data, params, k);
    return PF_Err_NONE;
}

PF_Err orNone(PF_Err (*handler)(PF_InData*, PF_OutData*), PF_InData* in_data,
              PF_OutData* out_data) {
    return handler ? handler(in_data, out_data) : PF_Err_NONE;
}

PF_Err dispatch(const EffectCommands& effect, PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                PF_ParamList params, PF_LayerDef* output, void* extra) {
    switch (cmd) {
        case PF_Cmd_ABOUT: return ShowAboutBox(in_data, g_plugin.module);
        case PF_Cmd_GLOBAL_SETUP: return globalSetup(effect, in_data, out_data);
        case PF_Cmd_GLOBAL_SETDOWN: ReleaseLibrary(g_plugin.library); return PF_Err_NONE;
        case PF_Cmd_PARAMS_SETUP: return orNone(effect.registerParams, in_data, out_data);
        case PF_Cmd_SEQUENCE_SETUP: return orNone(effect.setupSequence, in_data, out_data);
        case PF_Cmd_SEQUENCE_RESETUP:
            // Resetup runs only for an effect that has a sequence setup, and passes that setup to
            // the shared helper.
            if (!effect.setupSequence) return PF_Err_NONE;
            return ResetupSequence(in_data, out_data, effect.setupSequence);
        case PF_Cmd_SEQUENCE_FLATTEN:
            return effect.flattenSequence ? effect.flattenSequence(in_data, out_data)
                                          : FlattenSequence(in_data, out_data);
        case PF_Cmd_SEQUENCE_SETDOWN:
            return effect.setdownSequence ? effect.setdownSequence(in_data, out_data)
                                          : SetdownSequence(in_data, out_data);
        case PF_Cmd_DO_DIALOG: return orNone(effect.doDialog, in_data, out_data);
        case PF_Cmd_RENDER:
            return effect.render ? effect.render(in_data, out_data, params, output) : PF_Err_NONE;
        case PF_Cmd_USER_CHANGED_PARAM:
            return userChangedParam(effect, in_data, out_data, params, extra);
        case PF_Cmd_UPDATE_PARAMS_UI: return updateParamsUi(effect, in_data, out_data, params);
        case PF_Cmd_EVENT:
            return effect.event
                       ? effect.event(in_data, out_data, params, static_cast<PF_EventExtra*>(extra))
                       : PF_Err_NONE;
        default: return PF_Err_NONE;
    }
}

}  // namespace

PF_Err DispatchEffectCommand(const EffectCommands& effect, PF_Cmd cmd, PF_InData* in_data,
                             PF_OutData* out_data, PF_ParamList params, PF_LayerDef* output,
                             void* extra) {
    // Keeps exceptions from crossing into the host.
    try {
        return dispatch(effect, cmd, in_data, out_data, params, output, extra);
    } catch (...) {
        return PF_Err_INTERNAL;
    }
}
