// The ten effect types: which characters of the frame are finished (drawn
// from the second text), changing, or not yet started (drawn from the
// first), with the code offset, morph fraction, rotation, scale and colour
// weight of each changing one.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "effects/morphing/morphing.h"
#include "effects/morphing/morphing_chars.h"
#include "effects/morphing/morphing_render.h"
#include "glyph/internal.h"
#include "glyph/settings.h"
#include "platform/richedit/richedit.h"
#include "platform/win/winapi.h"

namespace {

using namespace morphing;

// Cuts a double to an int through glyph::detail::trunc, so every x, y and step budget below moves
// in whole pixels or whole steps.
int whole(double v) { return glyph::detail::trunc(v); }

enum class State { Finished, Changing, NotStarted };

// The per-line and per-character rules all types share: lines stand where
// the second text's lines stand, and each character's cell follows the
// chosen "Kerning Type".
class Painter {
public:
    // Keeps references to the frame and scene, so both must outlive the painter; the cursor x_ and
    // y_ start at 0, which puts a new painter at the top-left of the frame.
    Painter(const MorphFrame& f, const MorphScene& s) : f_(f), s_(s) {}

    const MorphFrame& frame() const { return f_; }
    HWND first() const { return s_.first; }
    HWND second() const { return s_.second; }
    int length() const { return length_; }

    // Lines take the second text's justification and width, so both texts stand where the second
    // does: centred with image width 640 and line width 200 starts at 220, right-aligned at 440; a
    // 700-wide line in 640 still starts at 30 because of abs.
    void startLine(int line) {
        line_ = line;
        const glyph::LineEntry& r = s_.secondLines[line];
        switch (r.justification) {
            case 0: x_ = r.left; break;
            case 1: x_ = std::abs(f_.imageWidth - r.width) >> 1; break;
            case 2: x_ = std::abs(f_.imageWidth - r.width); break;
            default: break;  // the previous line's x
        }
        lengthFirst_ = documentLineLength(s_.firstDocument, s_.first, line);
        lengthSecond_ = documentLineLength(s_.secondDocument, s_.second, line);
        // The longer of the two lines sets the slot count, so every character of either text gets
        // a cell.
        length_ = std::max(lengthFirst_, lengthSecond_);
    }
    void endLine() {
        // Advances by the second text's line height times leading, truncated per line: height 20
        // with leading 1.5 adds 30.
        y_ = whole(static_cast<double>(y_) + s_.secondLines[line_].height * f_.leading);
    }

    // The whole line of `source` at once, the host told how far the frame
    // has got first when `report` is set.
    void wholeLine(HWND source, bool report = true) {
        // The progress call reports the current y against the image height before the line is
        // drawn.
        if (report && f_.in_data && f_.in_data->inter.progress)
            f_.in_data->inter.progress(f_.in_data->effect_ref, y_, f_.imageHeight);
        DrawDocLine(image(), {.source = source,
                              .partner = s_.second,
                              .lineIndex = line_,
                              .y = static_cast<float>(y_),
                              .x = static_cast<float>(x_),
                              .unused = 0,
                              .opacity = 1.0f,
                              .slope = 1.0f,
                              .kerning = f_.kerning,
                              .cellWidth = f_.fixedCell});
    }

    // Finished characters are the second text's own; changing and waiting
    // ones are the first text's, in the second text's size and style.
    void scrollChar(int index, State state, int codeOffset, float weight) {
        // Changing and not-started characters both come from the first text; only the partner and
        // line height tie them to the second.
        HWND source = state == State::Finished ? s_.second : s_.first;
        place(index, state, [&](int x, int cell) {
            DrawScrollChar(image(), charArgs(source, index, cell, x, 0.0f, weight), codeOffset);
        });
    }
    void finished(int index) { scrollChar(index, State::Finished, 0, 1.0f); }
    void notStarted(int index) { scrollChar(index, State::NotStarted, 0, 0.0f); }

    // Morphs always start from the first text; t is the morph fraction passed through to
    // DrawMorphChar.
    void morphChar(int index, float rotation, float t, float weight) {
        place(index, State::Changing, [&](int x, int cell) {
            DrawMorphChar(image(), charArgs(s_.first, index, cell, x, rotation, weight), t);
        });
    }

    // The colour weight of a changing character at progress fraction g.
    // kept-oddity: "First Color" gives the second text's colour and
    // "Second Color" the first's, as the effect always had it.
    float weight(float g) const {
        // Choices 1 and 2 fix the weight, 3 follows progress, 4 and 5 pass fixed weights that
        // stand for the random and custom colours.
        switch (f_.colourChoice) {
            case 1: return 1.0f;
            case 2: return 0.0f;
            case 3: return g;
            case 4: return kRandomColourWeight;
            default: return kCustomColourWeight;
        }
    }
    // Characters grow (or shrink) toward the middle of their change.
    void scaleFrom(float fraction) const {
        // The scale peaks halfway: scaleAmount 20 at fraction 0.5 gives 1 + 20 × 0.5 / 50 = 1.2,
        // and fractions 0 and 1 give 1. The scale stays set in frameScope until resetScale, so
        // each caller resets it after the character.
        if (f_.scaleAmount == 0.0f || !s_.frameScope) return;
        const float m = fraction < 0.5f ? fraction : 1.0f - fraction;
        s_.frameScope->setCharScale(1.0f + f_.scaleAmount * m / 50.0f);
    }
    void resetScale() const {
        if (s_.frameScope) s_.frameScope->setCharScale(1.0f);
    }

private:
    static int lineLength(HWND window, int line) {
        if (!window) return 0;
        // EM_LINEINDEX gives the line's first character index, or a negative value when the line
        // does not exist, which turns into length 0 here.
        const auto start = SendMessageA(window, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
        if (start < 0) return 0;
        return static_cast<int>(SendMessageA(window, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
    }
    int lineHeight() const { return s_.secondLines[line_].height; }
    int documentLineLength(HideRichDocument document, HWND window, int line) const {
        // The library's line length is used when the document and function are both present;
        // otherwise the layout window is asked.
        if (document && s_.library && s_.library->GetLengthLineHideRich)
            return s_.library->GetLengthLineHideRich(document, line);
        return lineLength(window, line);
    }
    glyph::OutputImage image() const {
        return glyph::OutputImage{f_.pixels, f_.imageWidth, f_.imageHeight, f_.pixelsPerRow};
    }
    TwoTextCharArgs charArgs(HWND source, int index, int cell, int x, float angle,
                             float weight) const {
        // The partner is always the second text and the line height is always its height, whatever
        // the source.
        return TwoTextCharArgs{.source = source,
                               .partner = s_.second,
                               .lineIndex = line_,
                               .charIndex = index,
                               .cellWidth = cell,
                               .lineHeight = lineHeight(),
                               .x = x,
                               .y = y_,
                               .opacity = 1.0f,
                               .angle = angle,
                               .weight = weight,
                               .customColour = f_.customColour};
    }

    template <class Draw>
    void place(int index, State state, Draw draw) {
        // The base advance comes from the second text while the index is inside its line, else
        // from the first; the character's own advance falls back to it when zero.
        const int firstText = index < lengthSecond_ ? DocCharAdvance(s_.second, line_, index)
                                                    : DocCharAdvance(s_.first, line_, index);
        int own = DocCharAdvance(state == State::NotStarted ? s_.first : s_.second, line_, index);
        if (own == 0) own = firstText;
        int d = 0;
        // Fixed width centres the glyph in the cell: fixedCell 30 and own 12 give d = 9; a glyph
        // wider than the cell gets d = 0.
        if (f_.kerning == 1) {
            d = whole(f_.fixedCell - static_cast<float>(own)) / 2;
            if (d < 0) d = 0;
        }
        // The drawn cell is the base advance plus 2. Kerning 0 then steps by the base advance, 1
        // by the fixed cell, anything else by the character's own advance.
        draw(whole(static_cast<double>(x_) + d), firstText + 2);
        if (f_.kerning == 0)
            x_ += firstText;
        else if (f_.kerning == 1)
            x_ += whole(f_.fixedCell);
        else
            x_ += own;
    }

    const MorphFrame& f_;
    const MorphScene& s_;
    int line_ = 0;
    int x_ = 0;
    int y_ = 0;
    int lengthFirst_ = 0, lengthSecond_ = 0, length_ = 0;
};

// A scrolling character's random code: seeded where the type says, so that
// a frame can be drawn on its own.
int randomOffset(unsigned char code, unsigned seed) {
    // Code 0 gets no offset. Reseeding the shared CRT generator before each draw makes the same
    // seed give the same offset, so any frame renders alike without the earlier ones.
    if (code == 0) return 0;
    crt::srand(seed);
    return ShiftCodeInClass(code, crt::rand());
}

void drawUnordered(const MorphFrame& f, Painter& paint) {
    const int type = f.effectType;
    float p = f.phase;
    // By Speed: the summed speed over the second text's height, clamped, is the phase; pos 150
    // over height 600 gives 0.25. A height of 0 is read as 1.
    if (f.scrollControl == 2) {
        const double height = f.secondHeight == 0.0 ? 1.0 : f.secondHeight;
        p = static_cast<float>(std::clamp(static_cast<double>(f.pos), 0.0, height) / height);
    }
    // The tick changes once per code step, so random codes hold still between steps.
    const unsigned tick = static_cast<unsigned>(whole(f.codeTick));

    // The "All" types change every character at once at phase p. At p 0 they fall through to the
    // per-line path, which then draws the whole first text.
    if ((type == kScrollingAll || type == kMorphingAll) && p != 0.0f) {
        const float w = paint.weight(p);
        for (int line = 0; line < f.lineCount; ++line) {
            paint.startLine(line);
            for (int j = 0; j < paint.length(); ++j) {
                paint.scaleFrom(p);
                if (type == kScrollingAll) {
                    const unsigned char a = DocCharAt(paint.first(), line, j);
                    // Adding j and line to the seed gives each character its own code within a
                    // tick.
                    const int offset = randomOffset(a, tick + static_cast<unsigned>(j + line));
                    paint.scrollChar(j, State::Changing, offset, w);
                } else {
                    paint.morphChar(j, f.morphRotate ? p * 360.0f : 0.0f, p, w);
                }
                paint.resetScale();
            }
            paint.endLine();
        }
        return;
    }

    const float q = static_cast<float>(f.lineCount) * p;
    const int current = whole(q);
    const float lineFraction = q - static_cast<float>(current);
    for (int line = 0; line < f.lineCount; ++line) {
        paint.startLine(line);
        if (line < current) {
            paint.wholeLine(paint.second());
        } else if (line > current) {
            paint.wholeLine(paint.first());
        } else {
            // Length 10 at fraction 0.45 gives position 4.5: four characters finished, the fifth
            // changing at 0.5, the rest not started.
            const float position = static_cast<float>(paint.length()) * lineFraction;
            const int cc = whole(position);
            const float charFraction = position - static_cast<float>(cc);
            // Line morphing changes the current line even at fraction 0; line scrolling at
            // fraction 0 falls to the character path, where nothing is finished or changing.
            if (type == kLinesMorphing || (type == kLinesScrolling && lineFraction != 0.0f)) {
                const float w = paint.weight(lineFraction);
                for (int j = 0; j < paint.length(); ++j) {
                    paint.scaleFrom(lineFraction);
                    if (type == kLinesScrolling) {
                        const unsigned char a = DocCharAt(paint.first(), line, j);
                        paint.scrollChar(j, State::Changing,
                                         randomOffset(a, tick + static_cast<unsigned>(j)), w);
                    } else {
                        paint.morphChar(j, f.morphRotate ? lineFraction * 360.0f : 0.0f,
                                        lineFraction, w);
                    }
                    paint.resetScale();
                }
            } else {
                const float w = paint.weight(charFraction);
                int j = 0;
                for (; j < cc && j < paint.length(); ++j) paint.finished(j);
                // Only the two character-by-character types draw a changing character between the
                // finished and the waiting ones; any other type jumps straight from one to the
                // other.
                if ((type == kScrollingType || type == kMorphing) && charFraction != 0.0f &&
                    j < paint.length()) {
                    paint.scaleFrom(charFraction);
                    if (type == kScrollingType) {
                        const unsigned char a = DocCharAt(paint.first(), line, j);
                        paint.scrollChar(j, State::Changing, randomOffset(a, tick), w);
                    } else {
                        paint.morphChar(j, f.morphRotate ? charFraction * 360.0f : 0.0f,
                                        charFraction, w);
                    }
                    paint.resetScale();
                    ++j;
                }
                for (; j < paint.length(); ++j) paint.notStarted(j);
            }
        }
        paint.endLine();
    }
}

// A character's step toward its target code with `allowance` steps left.
struct Step {
    int offset = 0;
    float remaining = 0.0f;  // fraction of the way still to go
};
// Moves a toward b by at most allowance: a 65, b 70, allowance 3 gives offset 3 and remaining (5 −
// 3) / 5 = 0.4; allowance 10 stops at the difference with remaining 0. Equal codes give remaining
// 0.
Step stepToward(int a, int b, int allowance) {
    Step s;
    const int diff = b - a;
    if (diff >= 0 && a + allowance <= b)
        s.offset = allowance;
    else if (diff < 0 && a - allowance >= b)
        s.offset = -allowance;
    else
        s.offset = diff;
    s.remaining = diff == 0 ? 0.0f : static_cast<float>(diff - s.offset) / static_cast<float>(diff);
    return s;
}

void drawOrdered(const MorphFrame& f, const MorphScene& scene) {
    const int type = f.effectType;
    // Each character's codes in both texts and the steps between them.
    struct Codes {
        int a, b, steps;
    };
    std::vector<std::vector<Codes>> codes(static_cast<size_t>(f.lineCount));
    std::vector<int> lineSum(codes.size(), 0), lineMax(codes.size(), 0);
    int64_t total = 0;
    int largest = 0;
    {
        // A separate painter only reads line lengths, leaving the drawing painter's cursor at the
        // top.
        Painter measure(f, scene);
        for (int line = 0; line < f.lineCount; ++line) {
            measure.startLine(line);
            for (int j = 0; j < measure.length(); ++j) {
                const int a = DocCharAt(scene.first, line, j);
                const int b = DocCharAt(scene.second, line, j);
                // The cast keeps each step count within 0..255.
                const int steps = static_cast<uint8_t>(std::abs(b - a));
                codes[line].push_back({a, b, steps});
                lineSum[line] += steps;
                lineMax[line] = std::max(lineMax[line], steps);
            }
            largest = std::max(largest, lineMax[line]);
            // Ordered scrolling changes characters one after another, so its total sums every
            // step; line ordering changes a line's characters together, so each line adds its
            // largest. Lines {3,5} and {2} give 10, 7, and 5 for the all-at-once type.
            total += type == kOrderedScrolling ? lineSum[line] : lineMax[line];
        }
    }
    if (type == kOrderedScrollingAll) total = largest;

    float p = f.phase;
    if (f.scrollControl == 2) {
        // An empty total becomes 1 so By Speed does not divide by zero.
        if (total == 0) total = 1;
        p = static_cast<float>(
            std::clamp(static_cast<double>(f.pos), 0.0, static_cast<double>(total)) /
            static_cast<double>(total));
    }
    // Total 10 at p 0.45 gives a budget of 4 steps.
    const int64_t budget = whole(static_cast<double>(total) * p);
    Painter paint(f, scene);
    // Once the transition is through, every changing character wears the
    // second text's colour whatever the colour choice.
    auto weightOf = [&](const Step& s) {
        // Before the end, the colour weight follows how far each character has come, 1 −
        // remaining.
        return p >= 1.0f ? 1.0f : paint.weight(1.0f - s.remaining);
    };
    auto change = [&](int line, int j, int64_t allowance, bool scaled) {
        const Codes& c = codes[line][j];
        const Step s = stepToward(c.a, c.b, static_cast<int>(allowance));
        if (scaled) paint.scaleFrom(s.remaining);
        paint.scrollChar(j, State::Changing, s.offset, weightOf(s));
    };

    if (type == kOrderedScrollingAll) {
        // Every character moves the whole budget toward its target at once, all under one scale
        // from p. With p or budget 0 the type falls through and ends in the first-text branch.
        if (p != 0.0f && budget > 0) {
            paint.scaleFrom(p);
            for (int line = 0; line < f.lineCount; ++line) {
                paint.startLine(line);
                for (int j = 0; j < paint.length(); ++j) change(line, j, budget, false);
                paint.endLine();
            }
            paint.resetScale();
            return;
        }
    }

    int line = 0;
    bool drawn = false;
    if (p != 0.0f && type != kOrderedScrollingAll) {
        int64_t done = 0;
        for (; line < f.lineCount; ++line) {
            const int steps = type == kOrderedScrolling ? lineSum[line] : lineMax[line];
            if (!(done + steps < budget)) break;
            paint.startLine(line);
            paint.wholeLine(scene.second, false);  // finished lines go unreported here
            paint.endLine();
            done += steps;
            drawn = true;
        }
        if (line < f.lineCount && type == kLinesOrderedScrolling && budget > 0) {
            paint.startLine(line);
            // Each character of the current line gets the same allowance and stops early once its
            // own difference is covered.
            for (int j = 0; j < paint.length(); ++j) change(line, j, budget - done, true);
            paint.resetScale();
            paint.endLine();
            ++line;
            drawn = true;
        } else if (line < f.lineCount && type == kOrderedScrolling) {
            paint.startLine(line);
            bool reached = budget == 0;  // without a budget nothing changes
            // Characters finish one by one: with steps {3,5} and budget 4, character 0 (cumulative
            // 3) is finished and character 1 changes with allowance 4 − 3 = 1; the rest wait.
            for (int j = 0; j < paint.length(); ++j) {
                if (reached) {
                    paint.notStarted(j);
                    continue;
                }
                const int steps = codes[line][j].steps;
                done += steps;
                if (done < budget) {
                    paint.finished(j);
                    continue;
                }
                change(line, j, budget - (done - steps), true);
                paint.resetScale();
                reached = true;
            }
            paint.endLine();
            ++line;
            drawn = true;
        }
    }
    // This happens when p is 0, or when the budget is 0 for the line-by-line or all-at-once types.
    if (!drawn) {
        // Nothing has moved yet: the whole first text, from the top.
        Painter fresh(f, scene);
        for (int k = 0; k < f.lineCount; ++k) {
            fresh.startLine(k);
            fresh.wholeLine(scene.first);
            fresh.endLine();
        }
        return;
    }
    // The lines after the changing one carry on from the painter's current y in the first text.
    for (; line < f.lineCount; ++line) {
        paint.startLine(line);
        paint.wholeLine(scene.first);
        paint.endLine();
    }
}

}  // namespace

int ShiftCodeInClass(unsigned char code, int random) {
    struct CodeClass {
        int lo, hi, modulus, half;
    };
    // Each row is a code range with the modulus and half-width of its random step.
    static constexpr CodeClass kClasses[] = {
        {0x20, 0x2F, 30, 15}, {0x30, 0x39, 18, 9},  {0x3A, 0x40, 12, 6}, {0x41, 0x5A, 50, 25},
        {0x5B, 0x60, 10, 5},  {0x61, 0x7A, 50, 25}, {0x7B, 0x7E, 6, 3},  {0x7F, 0xBF, 128, 64},
        {0xC0, 0xDF, 62, 31}, {0xE0, 0xFF, 62, 31},
    };
    const int c = code;
    for (const CodeClass& k : kClasses) {
        if (c < k.lo || c > k.hi) continue;
        // The offset spans −half to modulus − 1 − half, for example −25..24 for modulus 50, and 0
        // becomes 1 so the code always changes.
        int o = random % k.modulus - k.half;
        if (o == 0) o = 1;
        // Overshooting codes are reflected back: code 0x43 with offset −10 would fall under 0x41,
        // so the offset becomes 0x41 − 0x43 + 10 = 8. Code 0x58 with offset 10 would pass 0x5A and
        // becomes −8.
        if (c + o < k.lo) o = k.lo - c - o;
        if (c + o > k.hi) o = k.hi - c - o;
        return o;
    }
    return random;  // control codes belong to no class
}

void DrawMorphTypes(const MorphFrame& frame, const MorphScene& scene) {
    // Nothing is drawn without both windows, the line table and at least one line.
    if (!scene.first || !scene.second || !scene.secondLines || frame.lineCount <= 0) return;
    Painter paint(frame, scene);
    switch (frame.effectType) {
        case kOrderedScrolling:
        case kLinesOrderedScrolling:
        // The ordered types measure all codes first and build their own painters; the rest share
        // this one.
        case kOrderedScrollingAll: drawOrdered(frame, scene); break;
        default: drawUnordered(frame, paint); break;
    }
    // Whatever path ran, the character scale ends the frame at 1.
    paint.resetScale();
}
