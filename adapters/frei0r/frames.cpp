/*
 * Holds the frame and time helpers the adapter calls on every update. Host times become project
 * frames through frameAt, and FrameClock switches an instance to counting its calls for good once
 * one impossible time arrives. fitComposition yields the Fit that both pixel routines share:
 * frameToLayer copies the frame's fitted rectangle into the effect's input world, and worldToFrame
 * writes the rendered world back, over the input or alone. The only state is each FrameClock's
 * call count and switch.
 */
#include "adapters/frei0r/frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace zolfrei0r {

namespace {

// Longer than any video (about four months): a time past it is garbage.
constexpr double kLongestSeconds = 1e7;

// Reduces part/whole by their gcd, e.g. 960/1920 becomes 1/2; gcd(0,0) is 0, so it is forced to 1
// to avoid dividing by zero.
PF_RationalScale ratio(int32_t part, int32_t whole) {
    int32_t g = std::gcd(part, whole);
    if (g <= 0) g = 1;
    return {part / g, static_cast<uint32_t>(whole / g)};
}

}  // namespace

double secondsOf(double time, Clock clock) { return clock == Clock::Milliseconds ? time / 1000.0 : time; }

bool impossibleTime(double time, Clock clock) {
    return !std::isfinite(time) || time < 0 || secondsOf(time, clock) > kLongestSeconds;
}

// Rounds to the nearest frame and clamps. At 30 fps, 2.5 s gives 75, which a 60-frame duration
// holds at 59. Negative or NaN times fail f > 0 and give frame 0.
int32_t frameAt(double seconds, double fps, int32_t duration) {
    if (duration < 1) return 0;
    double f = std::round(seconds * fps);
    if (!(f > 0)) return 0;
    if (f >= duration - 1) return duration - 1;
    return static_cast<int32_t>(f);
}

// calls_ grows on every call, even while times are used, so counting starts at the number of
// earlier calls: a switch on the eleventh call yields frame 10. counting_ is never cleared.
int32_t FrameClock::next(double time, Clock clock, double fps, int32_t duration, bool& switched) {
    switched = false;
    const int64_t index = calls_++;
    if (!counting_ && impossibleTime(time, clock)) {
        counting_ = true;
        switched = true;
    }
    if (!counting_) return frameAt(secondsOf(time, clock), fps, duration);
    if (duration < 1) return 0;
    return static_cast<int32_t>(std::min<int64_t>(index, duration - 1));
}

// With a 1920x1080 composition in an 854x480 frame, 854*1080 exceeds 480*1920, so the height
// limits. Height is 480, width is (480*1920+540)/1080 = 853, x is 0, and the scales are 853/1920
// and 4/9.
Fit fitComposition(int32_t compWidth, int32_t compHeight, uint32_t frameWidth, uint32_t frameHeight) {
    Fit f;
    if (compWidth <= 0 || compHeight <= 0 || frameWidth == 0 || frameHeight == 0) return f;
    const int64_t fw = frameWidth, fh = frameHeight;
    if (fw >= compWidth && fh >= compHeight) {
        f.width = compWidth;
        f.height = compHeight;
    } else if (fw * compHeight <= fh * compWidth) {
        // The width limits: the world spans the frame's width exactly.
        f.width = static_cast<int32_t>(fw);
        f.height = static_cast<int32_t>(std::max<int64_t>(1, (fw * compHeight + compWidth / 2) / compWidth));
    } else {
        f.height = static_cast<int32_t>(fh);
        f.width = static_cast<int32_t>(std::max<int64_t>(1, (fh * compWidth + compHeight / 2) / compHeight));
    }
    // Rounding may not push the world past the frame or the composition.
    f.width = std::min<int32_t>(f.width, static_cast<int32_t>(std::min<int64_t>(fw, compWidth)));
    f.height = std::min<int32_t>(f.height, static_cast<int32_t>(std::min<int64_t>(fh, compHeight)));
    f.x = static_cast<int32_t>((fw - f.width) / 2);
    f.y = static_cast<int32_t>((fh - f.height) / 2);
    f.scaleX = ratio(f.width, compWidth);
    f.scaleY = ratio(f.height, compHeight);
    return f;
}

// Rows start at the fit's offset in the frame. The brace order fills PF_Pixel's alpha first from
// byte 3, then red, green and blue.
void frameToLayer(const uint8_t* frame, uint32_t frameWidth, const Fit& fit, PF_Pixel* layer) {
    for (int32_t y = 0; y < fit.height; ++y) {
        const uint8_t* src = frame + (static_cast<size_t>(fit.y + y) * frameWidth + static_cast<size_t>(fit.x)) * 4;
        PF_Pixel* dst = layer + static_cast<size_t>(y) * static_cast<size_t>(fit.width);
        for (int32_t x = 0; x < fit.width; ++x, src += 4) dst[x] = PF_Pixel{src[3], src[0], src[1], src[2]};
    }
}

// The fast paths are an opaque source or an empty destination, which copy the source (zeroed when
// its alpha is also 0), and a transparent source, which keeps the destination.
void over(const uint8_t src[4], const uint8_t dst[4], uint8_t out[4]) {
    const uint32_t as = src[3], ad = dst[3];
    if (as == 255 || ad == 0) {
        std::memcpy(out, src, 4);
        if (as == 0) std::memset(out, 0, 4);
        return;
    }
    if (as == 0) {
        std::memcpy(out, dst, 4);
        return;
    }
    // Everything in 255ths of 255ths: the weights of source and destination.
    const uint32_t ws = as * 255, wd = ad * (255 - as), den = ws + wd;
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((src[c] * ws + dst[c] * wd + den / 2) / den);
    out[3] = static_cast<uint8_t>((den + 127) / 255);
}

// The whole frame is set first, as a copy of the input or zeroed, so the area outside the fit is
// settled. Only the fit's rectangle is then written. With in == out the copy is skipped and
// blending happens in place.
void worldToFrame(const PF_Pixel* world, const Fit& fit, const uint8_t* input, bool replace, uint32_t frameWidth,
                  uint32_t frameHeight, uint8_t* out) {
    const bool keepInput = input && !replace;
    const size_t frameBytes = static_cast<size_t>(frameWidth) * frameHeight * 4;
    if (keepInput) {
        if (input != out) std::memcpy(out, input, frameBytes);
    } else {
        std::memset(out, 0, frameBytes);
    }
    for (int32_t y = 0; y < fit.height; ++y) {
        const size_t row = (static_cast<size_t>(fit.y + y) * frameWidth + static_cast<size_t>(fit.x)) * 4;
        uint8_t* dst = out + row;
        const PF_Pixel* src = world + static_cast<size_t>(y) * static_cast<size_t>(fit.width);
        for (int32_t x = 0; x < fit.width; ++x, dst += 4) {
            const uint8_t rgba[4] = {src[x].red, src[x].green, src[x].blue, src[x].alpha};
            if (keepInput) {
                uint8_t under[4];
                std::memcpy(under, dst, 4);
                over(rgba, under, dst);
            } else {
                std::memcpy(dst, rgba, 4);
            }
        }
    }
}

}  // namespace zolfrei0r
