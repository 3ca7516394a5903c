// The one command dispatch of the three plug-ins: each describes itself in
// an EffectCommands table and routes every host command through it.
#pragma once

#include <cstdint>

#include "framework/library_binding.h"
#include "platform/effect_api/effect_api.h"

struct EffectCommands {
    EffectKind kind;
    // Parameter count; the controls' rules run for 1 .. paramCount - 1.
    int32_t paramCount = 0;
    // Global setup before the library is bound (folders, file types); may
    // be null.
    PF_Err (*prepareGlobal)(PF_InData* in_data, PF_OutData* out_data) = nullptr;
    PF_Err (*registerParams)(PF_InData* in_data, PF_OutData* out_data) = nullptr;
    PF_Err (*setupSequence)(PF_InData* in_data, PF_OutData* out_data) = nullptr;
    // Null: the handle is only handed over (FlattenSequence, SetdownSequence).
    PF_Err (*flattenSequence)(PF_InData* in_data, PF_OutData* out_data) = nullptr;
    PF_Err (*setdownSequence)(PF_InData* in_data, PF_OutData* out_data) = nullptr;
    PF_Err (*doDialog)(PF_InData* in_data, PF_OutData* out_data) = nullptr;
    // Null: the frame is left as the host gave it.
    PF_Err (*render)(PF_InData* in_data, PF_OutData* out_data, PF_ParamList params,
                     PF_LayerDef* output) = nullptr;
    // The controls' rules after parameter `index` changed; null when no
    // control ever greys out.
    PF_Err (*interplay)(PF_InData* in_data, PF_OutData* out_data, PF_ParamList params,
                        int32_t index) = nullptr;
    // The custom controls' draw and click events; null: ignored.
    PF_Err (*event)(PF_InData* in_data, PF_OutData* out_data, PF_ParamList params,
                    PF_EventExtra* extra) = nullptr;
};

// Routes one host command. Global setup binds the library and reports the
// version and flags; global setdown releases it. Nothing thrown leaves.
PF_Err DispatchEffectCommand(const EffectCommands& effect, PF_Cmd cmd, PF_InData* in_data,
                             PF_OutData* out_data, PF_ParamList params, PF_LayerDef* output,
                             void* extra);
