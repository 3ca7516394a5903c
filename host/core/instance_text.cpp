/*
 * Rewrites and reads the saved records of two text effects, and validates records of three effects
 * before use. A record is a header of little-endian 32-bit words followed by the text bytes, each
 * text's length held in the header; load32, store32 and storedText do all byte access, and
 * storedText clips to the record's end. withTypingText and withMorphTexts build new records from
 * the old header and the new text, recordWithTextFiles reads the texts from files first, and
 * setProjectText does the same for a saved project by capturing the plug-in's current record,
 * rewriting it, reopening the project from that data and saving it.
 */
#include "host/core/instance_text.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "host/core/error.h"
#include "host/core/project.h"
#include "host/core/session.h"
#include "host/core/text_encoding.h"

namespace zolhost {

namespace {

// The record layouts the effects save (little-endian, no gaps).
constexpr size_t kTypingHeader = 24;  // textLength, cachedWidth, cachedWrap, document, reserved[2]
// Two text lengths, the first then the second, followed by a reserved word.
constexpr size_t kMorphHeader = 12;   // firstLength, secondLength, reserved
// Far beyond any text an editor writes, well within a handle.
constexpr size_t kMaxTextBytes = size_t{64} << 20;

constexpr const char* kTypingEffect = "ZOL Quillarine";
constexpr const char* kMorphingEffect = "ZOL Morphing";
constexpr const char* kDigitalizerEffect = "ZOL Digitalizer";

// Little-endian: the bytes 10 00 00 00 give 16. The caller must ensure at + 4 does not pass the
// end.
int32_t load32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
    return static_cast<int32_t>(v);
}

// Writes in place, so b must already hold four bytes at at.
void store32(std::vector<uint8_t>& b, size_t at, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void append(std::vector<uint8_t>& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

// The cap keeps every length representable in the header's signed 32-bit field.
int32_t lengthOf(const std::string& text) {
    if (text.size() > kMaxTextBytes) throw Error("the text is too large");
    return static_cast<int32_t>(text.size());
}

// A stored text, cut where the record ends as the effects read it.
std::string storedText(const std::vector<uint8_t>& b, size_t offset, int32_t length) {
    // A non-positive length or an offset at or past the end gives an empty text; otherwise the
    // length is clipped, so a 20-byte record with offset 12 and length 100 yields 8 bytes.
    if (length <= 0 || offset >= b.size()) return {};
    size_t n = std::min(static_cast<size_t>(length), b.size() - offset);
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(offset),
                       b.begin() + static_cast<std::ptrdiff_t>(offset + n));
}

// The file's bytes as the record should hold them: RTF as it is, plain
// text turned into rich text with the user's own characters.
std::string readText(const std::string& path) {
    // The cap bounds the file before it is converted, so an oversized file is rejected rather than
    // stored.
    return richTextFromFile(readUserFile(path, "the text", kMaxTextBytes));
}

}  // namespace

std::vector<uint8_t> withTypingText(const std::vector<uint8_t>& record, const std::string& text) {
    if (record.size() < kTypingHeader)
        throw Error("the typing record holds " + std::to_string(record.size()) + " bytes, fewer than its " +
                    std::to_string(kTypingHeader) + "-byte header");
    // Only the header is kept; whatever text followed it is dropped and replaced.
    std::vector<uint8_t> out(record.begin(), record.begin() + kTypingHeader);
    // The first word holds the text's length, the next three hold the cache and are zeroed, and
    // the reserved words from byte 16 on are kept as they were.
    store32(out, 0, lengthOf(text));
    // The cached document belongs to the old text: the next render builds anew.
    store32(out, 4, 0);
    store32(out, 8, 0);
    store32(out, 12, 0);
    append(out, text);
    return out;
}

std::vector<uint8_t> withMorphTexts(const std::vector<uint8_t>& record, const std::optional<std::string>& first,
                                    const std::optional<std::string>& second) {
    if (record.size() < kMorphHeader)
        throw Error("the morphing record holds " + std::to_string(record.size()) + " bytes, fewer than its " +
                    std::to_string(kMorphHeader) + "-byte header");
    // The second text starts after the first text as actually stored, clipped, so a first length
    // of 10 in a 16-byte record leaves 4 bytes of first text and an empty second.
    int32_t firstLength = load32(record, 0);
    std::string oldFirst = storedText(record, kMorphHeader, firstLength);
    std::string oldSecond = storedText(record, kMorphHeader + oldFirst.size(), load32(record, 4));
    // A missing text keeps its old bytes, so replacing only the first still writes the second back
    // with its own length.
    const std::string& a = first ? *first : oldFirst;
    const std::string& b = second ? *second : oldSecond;
    std::vector<uint8_t> out(record.begin(), record.begin() + kMorphHeader);
    store32(out, 0, lengthOf(a));
    store32(out, 4, lengthOf(b));
    append(out, a);
    append(out, b);
    return out;
}

std::vector<std::string> recordTexts(const std::string& effect, const std::vector<uint8_t>& record) {
    // A record too short for its header gives no texts, the same as an effect that keeps none.
    if (effect == kTypingEffect && record.size() >= kTypingHeader)
        return {storedText(record, kTypingHeader, load32(record, 0))};
    if (effect == kMorphingEffect && record.size() >= kMorphHeader) {
        std::string first = storedText(record, kMorphHeader, load32(record, 0));
        return {first, storedText(record, kMorphHeader + first.size(), load32(record, 4))};
    }
    return {};
}

void checkRecord(const std::string& effect, const std::vector<uint8_t>& record) {
    // Signed 64-bit arithmetic lets negative stored lengths fail the checks and keeps sums of two
    // 32-bit lengths from wrapping.
    const int64_t size = static_cast<int64_t>(record.size());
    auto damaged = [&](const std::string& why) {
        return Error("the project is damaged: its " + effect + " record of " + std::to_string(size) + " bytes " + why);
    };
    if (effect == kTypingEffect) {
        if (size < static_cast<int64_t>(kTypingHeader)) throw damaged("is shorter than its 24-byte header");
        int64_t length = load32(record, 0);
        // A record of 30 bytes leaves 6 bytes past the header, so a stored length of 7 is reported
        // as damage.
        if (length < 0 || length > size - static_cast<int64_t>(kTypingHeader))
            throw damaged("says its text holds " + std::to_string(length) + " bytes");
    } else if (effect == kMorphingEffect) {
        if (size < static_cast<int64_t>(kMorphHeader)) throw damaged("is shorter than its 12-byte header");
        int64_t first = load32(record, 0), second = load32(record, 4);
        if (first < 0 || second < 0 || first + second > size - static_cast<int64_t>(kMorphHeader))
            throw damaged("says its texts hold " + std::to_string(first) + " and " + std::to_string(second) +
                          " bytes");
    } else if (effect == kDigitalizerEffect) {
        // The header holds the cell width, height and symbol count; each symbol entry is 74 bytes,
        // with its width at offset 4 and its height at offset 8.
        constexpr int64_t kHeader = 12, kEntry = 74;
        if (size < kHeader) throw damaged("is shorter than its 12-byte header");
        int64_t width = load32(record, 0), height = load32(record, 4), count = load32(record, 8);
        if (width < 1 || height < 1) throw damaged("has a symbol cell of " + std::to_string(width) + "x" +
                                                   std::to_string(height) + " pixels");
        // Bounding the count keeps every entry inside the record: 160 bytes allow (160 - 12) / 74
        // = 2 symbols, so the reads in the loop below stay in range.
        if (count < 0 || count > (size - kHeader) / kEntry)
            throw damaged("says it holds " + std::to_string(count) + " symbols");
        // The cell is the largest symbol; a larger one is garbage, and the
        // plug-in would spend minutes drawing it into every cell.
        constexpr size_t kWidthAt = 4, kHeightAt = 8;
        for (int64_t i = 0; i < count; ++i) {
            const size_t entry = static_cast<size_t>(kHeader + i * kEntry);
            int64_t w = load32(record, entry + kWidthAt), h = load32(record, entry + kHeightAt);
            if (w < 0 || h < 0 || w > width || h > height)
                throw damaged("has symbol " + std::to_string(i + 1) + " of " + std::to_string(w) + "x" +
                              std::to_string(h) + " pixels in a cell of " + std::to_string(width) + "x" +
                              std::to_string(height));
        }
    }
}

std::vector<uint8_t> recordWithTextFiles(const std::string& effect, const std::vector<uint8_t>& record,
                                         const std::string& file, const std::optional<std::string>& secondFile) {
    // Both checks run before either file is read, so a wrong request never touches the files.
    if (effect != kTypingEffect && effect != kMorphingEffect) throw Error("\"" + effect + "\" keeps no text");
    if (secondFile && effect != kMorphingEffect)
        throw Error("a second text is for the morphing effect; \"" + effect + "\" has one text");
    std::string text = readText(file);
    std::optional<std::string> second;
    if (secondFile) second = readText(*secondFile);
    return effect == kTypingEffect ? withTypingText(record, text) : withMorphTexts(record, text, second);
}

void setProjectText(const std::string& project, const std::string& file,
                    const std::optional<std::string>& secondFile) {
    // The files are read before the project is opened, so an unreadable file fails without opening
    // it.
    std::string text = readText(file);
    std::optional<std::string> second;
    if (secondFile) second = readText(*secondFile);

    // The record as the plug-in flattens it now, not as it was last saved.
    ProjectData data;
    {
        // The opened project goes out of scope before the data is reopened and saved over the same
        // path.
        auto s = openProject(project);
        data = captureProject(*s);
    }
    const std::string& effect = data.effectName;
    if (effect != kTypingEffect && effect != kMorphingEffect)
        throw Error("project " + project + ": \"" + effect + "\" keeps no text");
    if (second && effect != kMorphingEffect)
        throw Error("project " + project + ": --second is for the morphing effect; \"" + effect +
                    "\" has one text");
    // A rewrite needs an existing header to copy, so an instance with no sequence data is refused.
    if (!data.sequenceData) throw Error("project " + project + ": the instance has no record to hold the text");
    try {
        data.sequenceData = effect == kTypingEffect ? withTypingText(*data.sequenceData, text)
                                                    : withMorphTexts(*data.sequenceData, text, second);
        auto s = openProject(data);
        saveProject(*s, project);
    } catch (const Error& e) {
        // Errors from the rewrite or the save are given the project's path, so the message names
        // what failed.
        throw Error("project " + project + ": " + e.what());
    }
}

}  // namespace zolhost
