// The frozen-frame table: every row of every tests/frozen/*.frames file is
// rendered by the host core through the real plug-ins and library, and the
// SHA-256 of the frame's bytes must match the row's. The format and the way
// to refresh the checksums are in tests/frozen/README.md.
#include <gtest/gtest.h>

#include <nettle/sha2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/core/edit.h"
#include "host/core/handles.h"
#include "host/core/session.h"
#include "tests/glyph/support.h"

namespace {

namespace fs = std::filesystem;

struct Row {
    int lineNumber = 0;  // 1-based, in its file
    std::string name, effect;
    int width = 0, height = 0;
    std::string text;  // "default", "rtf:PATH" under tests/fixtures/, "inline:TEXT" or "edit:SCRIPT"
    int frame = 0;
    // The output frame's size: the layer's for full resolution, half of it
    // for half resolution, or any other lower resolution a host asks for.
    int outWidth = 0, outHeight = 0;
    bool half = false;
    PF_Quality quality = PF_Quality_HI;
    std::string input;  // "none" or "gradient"
    std::string sha256;
    std::vector<std::string> assignments;
};

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(trim(part));
    if (!s.empty() && s.back() == sep) out.emplace_back();
    return out;
}

constexpr size_t kFields = 10;

// Parses one data line; false with `error` set when the line is malformed.
bool parseRow(const std::string& line, Row& row, std::string& error) {
    const std::vector<std::string> f = split(line, '|');
    if (f.size() != kFields) {
        error = "expected " + std::to_string(kFields) + " fields separated by |, found " + std::to_string(f.size());
        return false;
    }
    row.name = f[0];
    row.effect = f[1];
    if (std::sscanf(f[2].c_str(), "%dx%d", &row.width, &row.height) != 2 || row.width <= 0 || row.height <= 0) {
        error = "size is not WIDTHxHEIGHT: " + f[2];
        return false;
    }
    row.text = f[3];
    if (row.text != "default" && row.text.rfind("rtf:", 0) != 0 && row.text.rfind("inline:", 0) != 0 &&
        row.text.rfind("edit:", 0) != 0) {
        error = "text is not default, rtf:PATH, inline:TEXT or edit:SCRIPT: " + row.text;
        return false;
    }
    try {
        row.frame = std::stoi(f[4]);
    } catch (...) {
        error = "frame is not a number: " + f[4];
        return false;
    }
    if (f[5] == "full") {
        row.outWidth = row.width;
        row.outHeight = row.height;
    } else if (f[5] == "half") {
        row.half = true;
        row.outWidth = row.width / 2;
        row.outHeight = row.height / 2;
    } else if (std::sscanf(f[5].c_str(), "%dx%d", &row.outWidth, &row.outHeight) != 2 || row.outWidth <= 0 ||
               row.outHeight <= 0 || row.outWidth > row.width || row.outHeight > row.height) {
        error = "resolution is not full, half or an output WIDTHxHEIGHT within the layer: " + f[5];
        return false;
    }
    if (f[6] == "high") {
        row.quality = PF_Quality_HI;
    } else if (f[6] == "draft") {
        row.quality = PF_Quality_LO;
    } else {
        error = "quality is not high or draft: " + f[6];
        return false;
    }
    row.input = f[7];
    if (row.input != "none" && row.input != "gradient") {
        error = "input is not none or gradient: " + row.input;
        return false;
    }
    row.sha256 = f[8];
    for (const std::string& a : split(f[9], ';'))
        if (!a.empty()) row.assignments.push_back(a);
    return true;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string sha256Hex(const std::vector<uint8_t>& bytes) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), bytes.data());
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) out += hex[b >> 4], out += hex[b & 15];
    return out;
}

// The instance's text as the edit command leaves it in the record.
std::vector<uint8_t> typingRecord(const std::string& text) {
    std::vector<uint8_t> record(24 + text.size(), 0);
    const int32_t n = static_cast<int32_t>(text.size());
    std::memcpy(record.data(), &n, 4);
    std::memcpy(record.data() + 24, text.data(), text.size());
    return record;
}

// The morphing record: both lengths, a reserved field, the two texts.
std::vector<uint8_t> morphRecord(const std::string& first, const std::string& second) {
    std::vector<uint8_t> record(12 + first.size() + second.size(), 0);
    const int32_t a = static_cast<int32_t>(first.size()), b = static_cast<int32_t>(second.size());
    std::memcpy(record.data(), &a, 4);
    std::memcpy(record.data() + 4, &b, 4);
    std::memcpy(record.data() + 12, first.data(), first.size());
    std::memcpy(record.data() + 12 + first.size(), second.data(), second.size());
    return record;
}

// Works the effect's own editor by a script of tests/fixtures/, as
// `zolhost edit` does; "{FIXTURES}" in the script stands for that folder.
bool editByScript(zolhost::Session& s, const std::string& script, std::string& error) {
    const fs::path p = fs::path(ZOL_FIXTURES_DIR) / script;
    if (!fs::is_regular_file(p)) {
        error = "no fixture " + p.string();
        return false;
    }
    std::string steps = readFile(p);
    const std::string mark = "{FIXTURES}";
    for (size_t at; (at = steps.find(mark)) != std::string::npos;) steps.replace(at, mark.size(), ZOL_FIXTURES_DIR);
    const fs::path temp = fs::temp_directory_path() / ("frozen_edit_" + std::to_string(::getpid()) + ".json");
    std::ofstream(temp) << steps;
    bool changed = false;
    try {
        changed = zolhost::editWithScript(s, temp.string()).changed;
    } catch (const std::exception& e) {
        error = std::string("the edit failed: ") + e.what();
    }
    fs::remove(temp);
    if (!changed && error.empty()) error = "the edit changed nothing";
    return changed;
}

// A deterministic input layer: colour ramps across and down, opaque.
std::vector<uint8_t> gradient(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = px.data() + 4 * (static_cast<size_t>(y) * w + x);
            p[0] = 255;
            p[1] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
            p[2] = static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
            p[3] = static_cast<uint8_t>((x + y) * 7);
        }
    return px;
}

// Renders one row; the RGBA bytes of the frame, or an error.
bool render(const Row& row, std::vector<uint8_t>& bytes, std::string& error) {
    try {
        zolhost::Composition comp;
        comp.width = row.width;
        comp.height = row.height;
        comp.duration = std::max(row.frame + 1, 30);
        std::unique_ptr<zolhost::Session> s = zolhost::newSession(row.effect, comp);
        zolhost::Instance& inst = *s->instance;
        if (row.text.rfind("edit:", 0) == 0) {
            if (!editByScript(*s, row.text.substr(5), error)) return false;
        } else if (row.text != "default") {
            // The morphing effect takes two texts, "+" between them:
            // rtf:FIRST+SECOND or inline:FIRST+SECOND.
            const bool rtf = row.text.rfind("rtf:", 0) == 0;
            const std::string field = row.text.substr(rtf ? 4 : 7);
            std::vector<std::string> parts;
            if (row.effect == "morphing") {
                const size_t plus = field.find('+');
                if (plus == std::string::npos) {
                    error = "a morphing row names two texts, FIRST+SECOND: " + row.text;
                    return false;
                }
                parts = {field.substr(0, plus), field.substr(plus + 1)};
            } else {
                parts = {field};
            }
            std::vector<std::string> texts;
            for (const std::string& part : parts) {
                if (!rtf) {
                    texts.push_back(part);
                    continue;
                }
                const fs::path p = fs::path(ZOL_FIXTURES_DIR) / part;
                if (!fs::is_regular_file(p)) {
                    error = "no fixture " + p.string();
                    return false;
                }
                texts.push_back(readFile(p));
            }
            std::vector<uint8_t> record;
            if (row.effect == "typing") {
                record = typingRecord(texts[0]);
            } else if (row.effect == "morphing") {
                record = morphRecord(texts[0], texts[1]);
            } else {
                error = "text fixtures are read for the typing and morphing effects only; teach typingRecord's "
                        "sibling the " + row.effect + " record";
                return false;
            }
            std::vector<uint8_t> old;
            if (inst.flatten(old) != PF_Err_NONE ||
                inst.resetup(zolhost::handles::newHostHandle(record)) != PF_Err_NONE) {
                error = "the instance refused the text";
                return false;
            }
        }
        zolhost::applyAssignments(*s, row.assignments);

        const int w = row.outWidth, h = row.outHeight;
        // The world starts filled with garbage that the effect must clear.
        bytes.assign(static_cast<size_t>(w) * h * 4, uint8_t{0xCD});
        PF_LayerDef world{w, h, w * 4, reinterpret_cast<PF_Pixel*>(bytes.data())};
        std::vector<uint8_t> inputPixels;
        PF_LayerDef input{};
        zolhost::CallOptions o;
        o.frame = row.frame;
        o.quality = row.quality;
        // A host's lower resolution: the layer keeps its full size, the
        // output is the layer scaled by the downsample factors.
        if (row.half) {
            o.downsampleX = o.downsampleY = PF_RationalScale{1, 2};
        } else if (w != row.width || h != row.height) {
            o.downsampleX = PF_RationalScale{w, static_cast<uint32_t>(row.width)};
            o.downsampleY = PF_RationalScale{h, static_cast<uint32_t>(row.height)};
        }
        o.output = &world;
        if (row.input == "gradient") {
            inputPixels = gradient(w, h);
            input = PF_LayerDef{w, h, w * 4, reinterpret_cast<PF_Pixel*>(inputPixels.data())};
            o.input = &input;
        }
        const PF_Err err = inst.send(PF_Cmd_RENDER, o);
        if (err != PF_Err_NONE) {
            error = "render returned " + std::to_string(err);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

void savePng(const std::vector<uint8_t>& bytes, const Row& row) {
    glyphtest::Frame f(row.outWidth, row.outHeight);
    f.bytes = bytes;
    glyphtest::writePng(f, glyphtest::outputPath("frozen_" + row.name + ".png"));
}

std::vector<fs::path> frameFiles() {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(ZOL_FROZEN_DIR))
        if (e.is_regular_file() && e.path().extension() == ".frames") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool updating() {
    const char* v = std::getenv("ZOL_FROZEN_UPDATE");
    return v != nullptr && std::string(v) == "1";
}

class FrozenFrames : public ::testing::TestWithParam<fs::path> {};

TEST_P(FrozenFrames, EveryRowRendersItsChecksum) {
    const fs::path file = GetParam();
    std::vector<std::string> lines;
    {
        std::istringstream in(readFile(file));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    const bool update = updating();
    bool changed = false;
    int rows = 0;
    std::vector<std::string> names;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trim(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        Row row;
        row.lineNumber = static_cast<int>(i + 1);
        std::string error;
        const std::string where = file.filename().string() + ":" + std::to_string(row.lineNumber);
        if (!parseRow(line, row, error)) {
            ADD_FAILURE() << where << ": " << error;
            continue;
        }
        ++rows;
        if (std::find(names.begin(), names.end(), row.name) != names.end())
            ADD_FAILURE() << where << ": the name " << row.name << " is used twice";
        names.push_back(row.name);
        std::vector<uint8_t> bytes;
        if (!render(row, bytes, error)) {
            ADD_FAILURE() << where << " " << row.name << ": " << error;
            continue;
        }
        const std::string got = sha256Hex(bytes);
        if (got == row.sha256) continue;
        savePng(bytes, row);
        if (update) {
            std::cout << where << " " << row.name << ": " << row.sha256 << " -> " << got << "\n";
            // Only the checksum field changes; the rest of the line keeps its
            // spacing.
            size_t from = 0;
            for (int bar = 0; bar < 8; ++bar) from = lines[i].find('|', from) + 1;
            const size_t to = lines[i].find('|', from);
            lines[i] = lines[i].substr(0, from) + " " + got + " " + lines[i].substr(to);
            changed = true;
        } else {
            ADD_FAILURE() << where << " " << row.name << ": frame changed, sha256 " << got << " (expected "
                          << row.sha256 << "); picture at "
                          << glyphtest::outputPath("frozen_" + row.name + ".png");
        }
    }
    EXPECT_GT(rows, 0) << file << " holds no rows";
    if (update && changed) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (const std::string& l : lines) out << l << "\n";
        std::cout << "rewrote " << file << "\n";
    }
}

std::string fileTestName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string n = info.param.stem().string();
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Table, FrozenFrames, ::testing::ValuesIn(frameFiles()), fileTestName);

// The engine keeps glyph paths and the like for the length of a frame. A
// frame must come out the same whatever was drawn before it: the rows of all
// tables, last file first and each file bottom up, so that every row follows
// other effects, sizes, qualities and resolutions than in the table's own
// order, must still give their checksums.
TEST(FrozenFramesOrder, RowsDrawnInAnotherOrderKeepTheirChecksums) {
    if (updating()) GTEST_SKIP() << "checksums are being rewritten";
    std::vector<std::pair<std::string, Row>> rows;
    for (const fs::path& file : frameFiles()) {
        std::istringstream in(readFile(file));
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            line = trim(line);
            if (line.empty() || line[0] == '#') continue;
            Row row;
            row.lineNumber = number;
            std::string error;
            if (!parseRow(line, row, error) || row.sha256.empty()) continue;
            // The morphing effect's random colours draw from the process's
            // generator where the previous frame left it, as the effect
            // always has: those frames depend on what was drawn before.
            if (std::any_of(row.assignments.begin(), row.assignments.end(),
                            [](const std::string& a) { return a.find("Random Color") != std::string::npos; }))
                continue;
            rows.emplace_back(file.filename().string() + ":" + std::to_string(number), row);
        }
    }
    ASSERT_GT(rows.size(), 2u);
    std::reverse(rows.begin(), rows.end());
    // Every second row only, so that neighbours differ from the table's too.
    for (size_t i = 0; i < rows.size(); i += 2) {
        const auto& [where, row] = rows[i];
        std::vector<uint8_t> bytes;
        std::string error;
        if (!render(row, bytes, error)) {
            ADD_FAILURE() << where << " " << row.name << ": " << error;
            continue;
        }
        EXPECT_EQ(sha256Hex(bytes), row.sha256) << where << " " << row.name
                                                << " differs when drawn after other frames";
    }
}

}  // namespace
