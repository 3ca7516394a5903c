/*
 * Computes each character's jitter of offset, rotation, colour and scale from the frame's
 * JitterSettings, its line and index, the image width and its x. Every public function reads the
 * process-wide settings once, evaluates with Laws<float> under the Morphing rules and Laws<double>
 * otherwise, and runs one law. The random laws reseed the shared crt generator from line, index
 * and seed before drawing, so repeated calls for one character in a frame give the same values,
 * and the order of the draws inside a law decides which value lands where. Types other than 2 to 6
 * leave rotation 0, scale 1, the colour unchanged and the offset at its default.
 */
#include "glyph/jitter.h"

#include <cmath>

#include "glyph/internal.h"
#include "glyph/settings.h"
#include "platform/win/winapi.h"

namespace glyph {

namespace {

using detail::trunc;

// The laws evaluated with intermediates of type Real: double in the typing
// effect, float in the morphing effect.
template <class Real>
struct Laws {
    // Refers to the process-wide settings; a Laws object lives only for the one call in withLaws.
    const JitterSettings& j;
    int line, index, width, xi;

    // Seeds wrap around like the generator's own unsigned arithmetic.
    unsigned chaosSeed() const {
        int64_t s = static_cast<int64_t>(line) + index;
        if (j.speed != 0.0f)
            s += trunc(static_cast<Real>(j.frameIndex) * static_cast<Real>(j.speed));
        return static_cast<unsigned>(s);
    }
    // Seeds from seed, line and index but not the frame, so a character's swing keeps its base
    // angle; the first draw is discarded before the angle draws.
    void swingStart() const {
        crt::srand(static_cast<unsigned>(static_cast<int64_t>(j.seed) + line + index));
        crt::rand();
    }
    // Radians; the direction of travel depends on the first draw's parity.
    Real swingAngle() const {
        // The parity of r1 picks the direction of travel, and r2 % 1000 - 500 the base angle.
        // Worked: r1 odd, r2 1234, frameIndex 10, speed 0.5 gives 234 - 500 + 5 = -261 radians.
        const int r1 = crt::rand();
        const int sign = (r1 & 1) ? 1 : -1;
        const int r2 = crt::rand();
        const float travel = static_cast<float>(sign) * static_cast<float>(j.frameIndex) * j.speed;
        return static_cast<Real>(r2 % 1000 - 500) + static_cast<Real>(travel);
    }
    // Changes along the line with x / width; with width 0 the phase is not finite.
    Real wavePhase() const {
        return static_cast<Real>(xi) / static_cast<Real>(width) * static_cast<Real>(j.frequency) +
               static_cast<Real>(j.frameIndex) * static_cast<Real>(j.speed) +
               static_cast<Real>(j.seed);
    }
    // Steps with the character index, at a tenth of the frequency per character, instead of with
    // x.
    Real chaosWavePhase() const {
        return static_cast<Real>(j.frameIndex) * static_cast<Real>(j.speed) +
               static_cast<Real>(index) * static_cast<Real>(j.frequency) * static_cast<Real>(0.1) +
               static_cast<Real>(j.seed);
    }
    // A sine clipped at zero, so about half the phase range gives no jitter.
    Real running() const {
        const Real v = std::sin(static_cast<Real>(static_cast<int64_t>(line) + index) *
                                    static_cast<Real>(j.frequency) * static_cast<Real>(0.1) +
                                static_cast<Real>(j.frameIndex) * static_cast<Real>(j.speed) +
                                static_cast<Real>(j.seed));
        return v > 0 ? v : Real(0);
    }
    // A draw spread over -10000..9999, scaled.
    static Real spread(Real scale) {
        return static_cast<Real>(crt::rand() % 20000 - 10000) * scale;
    }

    JitterOffset offset() const {
        // Amplitude as a percentage of the image width: width 800 and offsetValue 5 give 40
        // pixels.
        const Real A =
            static_cast<Real>(width) * static_cast<Real>(j.offsetValue) * static_cast<Real>(0.01);
        JitterOffset o;
        switch (j.offsetType) {
            case 2: {
                crt::srand(chaosSeed());
                // 800 * 5 * 0.00001 = 0.04, and draws in -1000..999 keep dx and dy within about
                // the same ±40 as A.
                const Real f = static_cast<Real>(width) * static_cast<Real>(j.offsetValue) *
                               static_cast<Real>(0.00001);
                const int r1 = crt::rand();
                o.dx = static_cast<float>(f * static_cast<Real>(r1 % 2000 - 1000));
                const int r2 = crt::rand();
                o.dy = static_cast<float>(f * static_cast<Real>(r2 % 2000 - 1000));
                break;
            }
            // Case 3 moves the character around a circle of radius A, case 4 only up and down.
            case 3: {
                swingStart();
                const Real t = swingAngle();
                o.dx = static_cast<float>(A * std::cos(t));
                o.dy = static_cast<float>(A * std::sin(t));
                break;
            }
            case 4: {
                swingStart();
                const Real t = swingAngle();
                o.dy = static_cast<float>(A * std::sin(t));
                break;
            }
            case 5: o.dy = static_cast<float>(A * std::sin(wavePhase())); break;
            case 6: o.dy = static_cast<float>(A * std::sin(chaosWavePhase())); break;
            default: break;
        }
        return o;
    }

    float rotation() const {
        const Real amount = static_cast<Real>(j.rotationAmount);
        switch (j.rotationType) {
            case 2:
                crt::srand(chaosSeed());
                crt::rand();
                // spread(0.0001) lies within about ±1, so the rotation stays within ±amount.
                return static_cast<float>(spread(static_cast<Real>(0.0001)) * amount);
            case 3: {
                swingStart();
                const Real t = swingAngle();
                return static_cast<float>(std::cos(t) * amount);
            }
            case 4: return static_cast<float>(std::cos(wavePhase()) * amount);
            case 5: return static_cast<float>(std::cos(chaosWavePhase()) * amount);
            case 6: return static_cast<float>(running() * amount);
            default: return 0.0f;
        }
    }

    static int channel(Real v) {
        const int c = trunc(v);
        return c < 0 ? 0 : (c > 255 ? 255 : c);
    }

    void colour(COLORREF& c) const {
        const Real value = static_cast<Real>(j.colorValue);
        Real r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        Real k = 0;
        switch (j.colorType) {
            // Each channel takes its own draw, in red, green, blue order; reordering them changes
            // the colours.
            case 2:
                crt::srand(chaosSeed());
                crt::rand();
                r += spread(static_cast<Real>(0.0001)) * value;
                g += spread(static_cast<Real>(0.0001)) * value;
                b += spread(static_cast<Real>(0.0001)) * value;
                break;
            case 3:
                swingStart();
                r += std::cos(swingAngle()) * value;
                g += std::cos(swingAngle()) * value;
                b += std::cos(swingAngle()) * value;
                break;
            case 4: k = std::cos(wavePhase()) * value; break;
            case 5: k = std::cos(chaosWavePhase()) * value; break;
            case 6: k = running() * value; break;
            default: return;
        }
        // Types 4 to 6 shift all channels by one k: k = 20 gives red +20, green -20, blue +10,
        // each then limited to 0..255 by channel.
        if (j.colorType >= 4) {
            r += k;
            g -= k;
            b += std::fabs(k * static_cast<Real>(0.5));
        }
        c = RGB(static_cast<BYTE>(channel(r)), static_cast<BYTE>(channel(g)),
                static_cast<BYTE>(channel(b)));
    }

    float scale() const {
        const Real value = static_cast<Real>(j.scaleValue);
        const Real tenth = static_cast<Real>(0.1);
        switch (j.scaleType) {
            case 2:
                crt::srand(chaosSeed());
                crt::rand();
                // Worked: scaleValue 10 gives 1 ± up to 0.1 * 10, a scale from about 0 to 2; the
                // line renderer pins results below 0.01.
                return static_cast<float>(1 + spread(static_cast<Real>(0.00001)) * value);
            case 3: {
                swingStart();
                const Real t = swingAngle();
                // scaleValue 5 gives 1 ± 0.5 at the extremes of the cosine.
                return static_cast<float>(1 + std::cos(t) * value * tenth);
            }
            case 4: return static_cast<float>(1 + std::cos(wavePhase()) * value * tenth);
            case 5: return static_cast<float>(1 + std::cos(chaosWavePhase()) * value * tenth);
            case 6: return static_cast<float>(1 + running() * value * tenth);
            default: return 1.0f;
        }
    }
};

template <class F>
auto withLaws(int line, int index, int width, int xi, F&& f) {
    const GlyphRenderSettings& s = glyphSettings();
    // The float laws round differently from the double ones, so the two rule sets must keep their
    // own precision for the same settings.
    if (s.rules == EngineRules::Morphing) return f(Laws<float>{s.jitter, line, index, width, xi});
    return f(Laws<double>{s.jitter, line, index, width, xi});
}

}  // namespace

JitterOffset offsetJitter(int line, int index, int width, int xi) {
    return withLaws(line, index, width, xi, [](const auto& l) { return l.offset(); });
}

float rotationJitter(int line, int index, int width, int xi) {
    return withLaws(line, index, width, xi, [](const auto& l) { return l.rotation(); });
}

void colorJitter(COLORREF& colour, int line, int index, int width, int xi) {
    // The lambda returns 0 so that both branches of withLaws return the same type.
    withLaws(line, index, width, xi, [&](const auto& l) {
        l.colour(colour);
        return 0;
    });
}

float scaleJitter(int line, int index, int width, int xi) {
    return withLaws(line, index, width, xi, [](const auto& l) { return l.scale(); });
}

}  // namespace glyph
