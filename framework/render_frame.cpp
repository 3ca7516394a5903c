/*
 * Helpers for one render: the frame index and render scale, an accumulated speed, clearing and
 * copying of pixel buffers, and the laid-out text document kept in the sequence record.
 * CurrentDocument reuses the document cached there while width and wrap stay the same. Otherwise
 * it writes the text, replaces the document and records the new one. FrameDocument deletes a
 * document it owns when it goes out of scope.
 */
#include "framework/render_frame.h"

#include <cstring>

#include "framework/sequence_data.h"

int32_t FrameIndexOf(const PF_InData* in_data) {
    // Counts whole time steps: time 300 with step 100 gives frame 3, and a zero step gives frame 0
    // instead of dividing by zero.
    return in_data->local_time_step != 0 ? in_data->current_time / in_data->local_time_step : 0;
}

double RenderScaleFor(int32_t outputWidth, int32_t layerWidth) {
    // Output 960 wide from a 1920 layer gives 0.5; a layer of no width counts as full size.
    if (layerWidth <= 0 || outputWidth == layerWidth) return 1.0;
    return static_cast<double>(outputWidth) / layerWidth;
}

PF_Err SpeedIntegral(PF_InData* in_data, int32_t speedIndex, int32_t frameIndex, double renderScale,
                     float& sum) {
    PF_Err result = PF_Err_NONE;
    sum = 0.0f;
    if (!in_data->inter.checkout_param) return result;
    // Sums the speed at frames 0 to frameIndex - 1, each checked out at its own time and scaled.
    // At frame 3 with scale 0.5, the sum is half the speeds of frames 0, 1 and 2 added together.
    for (int32_t k = 0; k < frameIndex; ++k) {
        PF_ParamDef def{};
        result = in_data->inter.checkout_param(in_data->effect_ref, speedIndex,
                                               k * in_data->local_time_step,
                                               in_data->local_time_step, in_data->time_scale, &def);
        const float v = static_cast<float>(def.u.fs_d.value);
        if (in_data->inter.checkin_param) in_data->inter.checkin_param(in_data->effect_ref, &def);
        sum += v * static_cast<float>(renderScale);
    }
    return result;
}

void ClearOutput(const PF_LayerDef& output) {
    auto* pixels = reinterpret_cast<uint8_t*>(output.data);
    // Whole rows are cleared, padding included, at four bytes a pixel.
    const int32_t pixelsPerRow = output.rowbytes / 4;
    for (int32_t row = 0; row < output.height; ++row)
        std::memset(pixels + 4 * static_cast<int64_t>(row) * pixelsPerRow, 0,
                    4 * static_cast<size_t>(pixelsPerRow));
}

void CopyImage(uint8_t* destination, const uint8_t* source, int width, int height,
               int destinationRowBytes, int sourceRowBytes) {
    if (!destination || !source || width <= 0 || height <= 0) return;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memmove(destination + static_cast<ptrdiff_t>(y) * destinationRowBytes,
                     source + static_cast<ptrdiff_t>(y) * sourceRowBytes, rowBytes);
}

void ShowInputLayer(PF_ParamList params, const PF_LayerDef& output) {
    const PF_LayerDef& input = ParamAt(params, 0).ld;
    if (!input.data || !output.data) return;
    // Parameter 0 is the effect's input layer; only the area both layers share is copied.
    const int w = input.width < output.width ? input.width : output.width;
    const int h = input.height < output.height ? input.height : output.height;
    CopyImage(reinterpret_cast<uint8_t*>(output.data), reinterpret_cast<const uint8_t*>(input.data),
              w, h, output.rowbytes, input.rowbytes);
}

HideRichDocument CreateLayoutDocument(const LibraryFunctions& library, const LayoutRequest& r) {
    if (!library.CreateHideRich) return 0;
    // The document is laid out at full size: output 960 at scale 0.5 asks for a width of 1920.
    const double inverse = 1.0 / r.renderScale;
    return library.CreateHideRich(nullptr, static_cast<int32_t>(r.outputWidth * inverse),
                                  static_cast<int32_t>(r.outputHeight * inverse), r.wrap,
                                  r.renderScale, 1.0, r.invertDensity, r.invertMode, r.randomSeed);
}

DocumentState CurrentDocument(PF_InData* in_data, const LibraryFunctions& library,
                              const DocumentCacheFields& fields, const LayoutRequest& request,
                              bool (*writeText)(PF_InData*, HMODULE), HMODULE module,
                              HideRichDocument& document) {
    {
        // This lock ends with its block, so the record is not held while writeText runs.
        LockedRecord record(in_data, in_data->sequence_data);
        const int32_t cachedWidth = record.load32(fields.width);
        const int32_t cachedWrap = record.load32(fields.wrap);
        document = static_cast<HideRichDocument>(record.load32(fields.document));
        // A zero cached width marks a record that was never filled, so it never counts as a match.
        if (cachedWidth == request.outputWidth && cachedWrap == request.wrap && cachedWidth != 0)
            return DocumentState::Cached;
    }
    // When the text cannot be written, document keeps the previously cached handle.
    if (!writeText(in_data, module)) return DocumentState::NoFile;
    LockedRecord record(in_data, in_data->sequence_data);
    // The old document is deleted before the new one takes its place in the record.
    if (document && library.DeleteHideRich) library.DeleteHideRich(document);
    document = CreateLayoutDocument(library, request);
    // A record too short for the cache fields (a damaged project) keeps
    // nothing.
    if (record.size() < fields.headerSize) return DocumentState::Uncached;
    record.store32(fields.document, static_cast<int32_t>(document));
    record.store32(fields.width, request.outputWidth);
    record.store32(fields.wrap, request.wrap);
    return DocumentState::Cached;
}

FrameDocument::~FrameDocument() {
    // Deletes only a document this object owns; a handle of 0 or an unbound delete export is left
    // alone.
    if (owned_ && document_ && library_.DeleteHideRich) library_.DeleteHideRich(document_);
}
