// What the render drivers of the effects share: reading the parameters at
// the frame's time, the frame's index and render scale, the "By Speed"
// distance, clearing the output, showing the input layer, and the layout
// document a frame draws from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/library_binding.h"
#include "platform/effect_api/effect_api.h"

// ---------------------------------------------------------------- parameters

inline const PF_ParamDefUnion& ParamAt(PF_ParamList params, int32_t index) {
    return params[index]->u;
}
inline int32_t PopupValue(PF_ParamList params, int32_t index) {
    return ParamAt(params, index).pd.value;
}
inline int32_t CheckboxValue(PF_ParamList params, int32_t index) {
    return ParamAt(params, index).bd.value;
}
inline int32_t SliderValue(PF_ParamList params, int32_t index) {
    return ParamAt(params, index).sd.value;
}
inline double FloatValue(PF_ParamList params, int32_t index) {
    return ParamAt(params, index).fs_d.value;
}
inline float FloatValueF(PF_ParamList params, int32_t index) {
    return static_cast<float>(FloatValue(params, index));
}
// The whole part of a 16.16 value, truncated toward zero.
inline int32_t FixedWhole(PF_Fixed v) { return v / PF_FIXED_ONE; }

// ---------------------------------------------------------------- time and size

// current time / local time step, 0 without a step.
int32_t FrameIndexOf(const PF_InData* in_data);

// Output width / the layer's full-resolution width; 1 when they are equal.
// A layer width of 0 would divide by zero: such a layer is drawn at scale 1.
double RenderScaleFor(int32_t outputWidth, int32_t layerWidth);

// "By Speed": the speed parameter `speedIndex` integrated over the frames
// before `frameIndex`, each checked out at its own time so that keyframes
// count, times the render scale, in single precision. The result is the
// error code of the last checkout (0 when none was made).
PF_Err SpeedIntegral(PF_InData* in_data, int32_t speedIndex, int32_t frameIndex, double renderScale,
                     float& sum);

// ---------------------------------------------------------------- pixels

// Every pixel of the output's rows becomes transparent black, the rows'
// padding included.
void ClearOutput(const PF_LayerDef& output);

// Copies width pixels of 4 bytes per row for height rows, each buffer
// advancing by its own row bytes.
void CopyImage(uint8_t* destination, const uint8_t* source, int width, int height,
               int destinationRowBytes, int sourceRowBytes);

// The input layer (parameter 0) copied into the output, as far as both
// reach: what a frame shows when its text cannot reach the library.
void ShowInputLayer(PF_ParamList params, const PF_LayerDef& output);

// ---------------------------------------------------------------- documents

// A layout of the text at the layer's full-resolution size: the output
// size divided by the render scale, the fonts scaled by it.
struct LayoutRequest {
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    int32_t wrap = 1;
    double renderScale = 1.0;
    double invertDensity = 0.0;
    int32_t invertMode = 0;
    int32_t randomSeed = 0;
};
HideRichDocument CreateLayoutDocument(const LibraryFunctions& library,
                                      const LayoutRequest& request);

// Where a record keeps its cached document, by offset.
struct DocumentCacheFields {
    size_t width;       // output width the document was laid out for; 0 = none
    size_t wrap;        // "Wrap" it was laid out for
    size_t document;    // the handle
    size_t headerSize;  // a record shorter than this (a damaged project) keeps nothing
};

// Cached: the document lives in the instance record. Uncached: the record
// cannot hold it, so it lives for this frame only. NoFile: the text could
// not be written for the library (the caller warns and shows the input).
enum class DocumentState { Cached, Uncached, NoFile };

// Reuses the record's document while the output width and "Wrap" are those
// it was laid out for; otherwise writes the text with `writeText` and lays
// it out anew, destroying the old one.
DocumentState CurrentDocument(PF_InData* in_data, const LibraryFunctions& library,
                              const DocumentCacheFields& fields, const LayoutRequest& request,
                              bool (*writeText)(PF_InData*, HMODULE), HMODULE module,
                              HideRichDocument& document);

// A document owned by one frame: destroyed when the frame ends, unless it
// is the record's cached one.
class FrameDocument {
public:
    FrameDocument(const LibraryFunctions& library, HideRichDocument document, bool owned)
        : library_(library), document_(document), owned_(owned) {}
    ~FrameDocument();
    FrameDocument(const FrameDocument&) = delete;
    FrameDocument& operator=(const FrameDocument&) = delete;
    HideRichDocument get() const { return document_; }

private:
    const LibraryFunctions& library_;
    HideRichDocument document_;
    bool owned_;
};
