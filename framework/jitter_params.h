// The jitter controls that the typing and the morphing effect both carry,
// read into the glyph engine's per-frame jitter settings. The two effects
// keep the controls at different indices, so each passes its own table.
#pragma once

#include <cstdint>

#include "framework/render_frame.h"
#include "glyph/settings.h"

struct JitterParamIndices {
    int32_t speed, frequency, seed;
    int32_t offsetType, offsetValue;
    int32_t scaleType, scaleValue, scaleWithoutMove;
    int32_t colorType, colorValue;
    int32_t rotationType, rotationAmount;
};

inline void LoadJitterParams(PF_ParamList params, const JitterParamIndices& at, int32_t frameIndex,
                             glyph::JitterSettings& j) {
    j.frameIndex = frameIndex;
    j.speed = FloatValueF(params, at.speed);
    j.frequency = FloatValueF(params, at.frequency);
    j.seed = SliderValue(params, at.seed);
    j.offsetType = PopupValue(params, at.offsetType);
    j.offsetValue = FloatValueF(params, at.offsetValue);
    j.scaleType = PopupValue(params, at.scaleType);
    j.scaleValue = FloatValueF(params, at.scaleValue);
    j.scaleWithoutMove = CheckboxValue(params, at.scaleWithoutMove);
    j.colorType = PopupValue(params, at.colorType);
    j.colorValue = FloatValueF(params, at.colorValue);
    j.rotationType = PopupValue(params, at.rotationType);
    j.rotationAmount = FloatValueF(params, at.rotationAmount);
}
