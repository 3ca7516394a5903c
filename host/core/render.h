// Rendering an instance's frames to files: one PNG, a numbered PNG sequence,
// a video encoded by the ffmpeg program, or raw RGBA frames on a pipe. Every frame is one render
// command of its own with the parameters at that frame, into a cleared
// output world, so frames come out the same whatever range they are part of.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/core/composition.h"
#include "host/core/session.h"

namespace zolhost {

struct FrameRange {
    int32_t first = 0;
    int32_t last = 0;  // inclusive
    int32_t count() const { return last - first + 1; }
};

// "A-B" or "A"; an empty text is the whole duration. Throws Error when the
// text is malformed or leaves 0 .. duration-1.
FrameRange parseFrameRange(const std::string& text, int32_t duration);

// Pipe ("-"): every frame of the range as raw bytes on standard output,
// 4 per pixel in the order red, green, blue, alpha (not premultiplied, the
// PNG writer's bytes), rows top to bottom, frame after frame, nothing else.
enum class OutputKind { Still, Sequence, Video, Pipe };

// What an output name asks for. A sequence pattern holds one printf-style
// frame number (%d, %4d, %04d; %% is a plain %).
struct OutputTarget {
    OutputKind kind = OutputKind::Still;
    std::string path;
    std::string extension;  // lower case, with the dot: ".png", ".mp4", ...
    // Sequence patterns: the text around the number and its formatting.
    std::string prefix, suffix;
    int width = 0;
    bool zeroPad = false;

    std::string frameName(int32_t frame) const;
};

// Throws Error for a name that is neither "-", a PNG, a pattern ending in
// .png, nor .mp4, .mov, .webm or .gif.
OutputTarget parseOutputTarget(const std::string& path);

struct RenderOptions {
    std::string output;
    std::string frames;  // empty: the whole duration
    bool half = false;
    PF_Quality quality = PF_Quality_HI;
    std::string input;  // an image or video for the input layer; empty: transparent
    // The worker's side of a render split over processes: this process
    // renders the frames first + offset, first + offset + stride, ... of
    // the range. A video's frames go raw (the world's bytes, row after
    // row) to `resultFd` for the parent to encode; pictures are written
    // here and each is followed by its frame number (4 bytes) on `resultFd`.
    int32_t stride = 1, offset = 0;
    int resultFd = -1;
    // Where "-" sends its frames: a copy of standard output the caller made
    // (so that nothing else can end up among the frames); -1 is standard
    // output itself.
    int pipeFd = -1;
};

struct RenderSummary {
    int32_t frames = 0;
    double seconds = 0;
    std::string output;  // what was written: the file, or the pattern
};

// Called after every frame with the number done and the total. A progress
// that throws (a user's Cancel) stops the render: no half-written file is
// left under the output's name, and split renders stop their workers.
using RenderProgress = std::function<void(int32_t done, int32_t total, double seconds)>;

// Throws Error with one line for the user; a failure leaves no
// half-written file under the output's name.
RenderSummary renderProject(Session& s, const RenderOptions& opts, const RenderProgress& progress = {});

// The same render split over `jobs` processes of `program` (zolhost),
// each rendering every jobs-th frame of the range in its own private
// folder; this process gathers their frames in order, so the files are
// byte for byte those of one process. A worker's failure is this render's
// failure, with the worker's own message.
RenderSummary renderInWorkers(const std::string& program, const std::string& project, const RenderOptions& opts,
                              int jobs, const RenderProgress& progress = {});

// The output size: the composition's, or half of it (integer halving, at
// least 1 pixel) with --half.
int32_t renderSide(int32_t side, bool half);
// The same at a lower resolution of 1/downsample (1, 2 or 4, as a host's
// resolution menu offers), at least 1 pixel.
int32_t renderSideBy(int32_t side, int downsample);

// One frame in memory, made exactly as renderProject makes each frame of a
// file: the parameters at `frame`, a cleared world, the input layer (when
// given) as parameter 0, the layer's full-resolution size in in_data and
// the world 1/downsample of it.
struct FrameRequest {
    int32_t frame = 0;
    int downsample = 1;
    PF_Quality quality = PF_Quality_HI;
    const PF_LayerDef* input = nullptr;  // of the world's size; null: transparent
};
// `world` must be renderSideBy(...) of the composition on each side; it is
// cleared first. Throws Error with one line, as a file render would, when
// the plug-in fails or stops at a warning box.
void renderFrame(Session& s, const FrameRequest& request, PF_LayerDef& world);

// The input layer of a render (an image or a video, decoded by ffmpeg at
// the composition's rate and the given size), frame by frame in any order:
// a still image holds, a video holds its last frame past its end. Going
// forward reads on; going back starts the decoder again.
class InputLayer {
public:
    // Throws Error for a missing file or a missing ffmpeg.
    InputLayer(const std::string& path, int32_t width, int32_t height, const Composition& comp);
    ~InputLayer();
    InputLayer(const InputLayer&) = delete;
    InputLayer& operator=(const InputLayer&) = delete;
    // Fills `world` (width x height, ARGB) with the layer at `frame`; throws
    // Error when the file holds no picture.
    void frameAt(int32_t frame, PF_LayerDef& world);

private:
    struct Source;
    std::string path_;
    int32_t width_, height_;
    Composition comp_;
    std::unique_ptr<Source> source_;
    std::vector<uint8_t> held_;
    int32_t next_ = 0;  // the frame the decoder gives next
};

}  // namespace zolhost
