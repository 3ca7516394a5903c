// What the adapter does to the frames and times other programs hand a
// frei0r plug-in, kept apart from the plug-in calls so it can be tested on
// its own: which frame of the project a time names, where the composition
// sits in a frame of another size, and the pixel conversions between the
// programs' RGBA bytes and the effects' ARGB worlds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/effect_api/effect_api.h"

namespace zolfrei0r {

// The unit of the time a program hands f0r_update. ffmpeg's frei0r filter
// and source count milliseconds (the source whole ones); MLT, and with it
// melt, Kdenlive and Shotcut, counts seconds as frei0r itself says.
enum class Clock { Seconds, Milliseconds };

double secondsOf(double time, Clock clock);

// A time no program would hand over for a real frame: not a number,
// negative, or past any video's length. ffmpeg 5.1's filter hands such a
// time for some frame widths (720x576, 854x480, 1288x720).
bool impossibleTime(double time, Clock clock);

// The project's frame at `seconds`: rounded to the nearest frame of its
// rate, and held at the first or last frame outside the composition.
int32_t frameAt(double seconds, double fps, int32_t duration);

// Turns the times of one instance into frames. Once a time is impossible
// the instance counts its frames instead, from the number of frames it has
// already been asked for, to the end of its life.
class FrameClock {
public:
    // `switched` becomes true on the call that starts counting.
    int32_t next(double time, Clock clock, double fps, int32_t duration, bool& switched);
    bool counting() const { return counting_; }

private:
    int64_t calls_ = 0;
    bool counting_ = false;
};

// Where the composition's picture lands in a frame of the program's size:
// fitted inside with its own aspect ratio and centred, never larger than
// the composition itself (a smaller frame is a lower resolution, as
// `zolhost render --half` is; a larger one shows the composition at full
// size in its middle).
struct Fit {
    int32_t x = 0, y = 0;           // top-left corner in the frame
    int32_t width = 0, height = 0;  // the effect's output world
    PF_RationalScale scaleX{1, 1}, scaleY{1, 1};  // world over composition
};

Fit fitComposition(int32_t compWidth, int32_t compHeight, uint32_t frameWidth, uint32_t frameHeight);

// RGBA bytes (straight alpha), `frameWidth` pixels a row, to the ARGB
// world `layer` of fit.width x fit.height: the part of the frame under the
// composition.
void frameToLayer(const uint8_t* frame, uint32_t frameWidth, const Fit& fit, PF_Pixel* layer);

// The effect's ARGB world into the program's RGBA frame. With an input
// frame and !replace, the effect is laid over it (straight alpha "over")
// and the input shows around the composition; otherwise the effect stands
// alone over transparency.
void worldToFrame(const PF_Pixel* world, const Fit& fit, const uint8_t* input, bool replace, uint32_t frameWidth,
                  uint32_t frameHeight, uint8_t* out);

// Straight-alpha "over" of one RGBA pixel onto another, rounded.
void over(const uint8_t src[4], const uint8_t dst[4], uint8_t out[4]);

}  // namespace zolfrei0r
