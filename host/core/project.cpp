/*
 * Reads and writes project files, which hold a composition and one effect with its stored
 * parameters, keyframes and optional opaque sequence data. projectFromJson checks every field
 * against a range and reports the offending path in its Error, and projectToJson writes the same
 * shape back in a fixed key order. readProject caps the file size and parses with the depth guard.
 * writeProject follows symbolic links, checks that the target and its folder are writable, and
 * then replaces the file through a temporary file and a rename.
 */
#include "host/core/project.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "host/core/base64.h"
#include "host/core/error.h"
#include "host/core/json_text.h"
#include "host/core/sha256.h"

namespace zolhost {

namespace {

using nlohmann::json;

// Returns a reference into obj, so it stays valid only as long as obj does.
const json& member(const json& obj, const char* key, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) throw Error(where + " has no \"" + key + "\"");
    return *it;
}

// Accepts only JSON integers, so 3.0 or "3" is refused. The bounds are inclusive.
int64_t integer(const json& v, const std::string& what, int64_t lo, int64_t hi) {
    if (!v.is_number_integer()) throw Error(what + " must be a whole number, not " + v.dump());
    int64_t n = v.get<int64_t>();
    if (n < lo || n > hi)
        throw Error(what + " must lie from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
                    std::to_string(n));
    return n;
}

int32_t flagsField(const json& obj, const char* key, const std::string& where) {
    auto it = obj.find(key);
    // A missing flags field counts as 0, and a present one must fit an int32.
    if (it == obj.end()) return 0;
    return static_cast<int32_t>(integer(*it, where + " \"" + key + "\"", INT32_MIN, INT32_MAX));
}

json fpsJson(double fps) {
    // A whole rate is written as an integer, so 25.0 becomes 25 while 29.97 stays a double.
    if (fps == std::floor(fps)) return static_cast<int64_t>(fps);
    return fps;
}

}  // namespace

void checkComposition(const Composition& c) {
    if (c.width < 1 || c.width > kMaxCompositionSide || c.height < 1 || c.height > kMaxCompositionSide)
        throw Error("the composition size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                    " is out of range (1 to " + std::to_string(kMaxCompositionSide) + " pixels a side)");
    // !(fps > 0) also rejects NaN. The rounding test refuses rates too small to survive in
    // thousandths: 0.0004 times 1000 rounds to 0.
    if (!(c.fps > 0.0) || c.fps > kMaxFps || std::lround(c.fps * 1000.0) < 1)
        throw Error("the frame rate must lie above 0 and at most " + std::to_string(static_cast<int>(kMaxFps)));
    if (c.duration < 1 || c.duration > kMaxDuration)
        throw Error("the duration must lie from 1 to " + std::to_string(kMaxDuration) + " frames");
}

nlohmann::ordered_json projectToJson(const ProjectData& p) {
    using nlohmann::ordered_json;
    ordered_json params = ordered_json::array();
    for (const StoredParam& s : p.params) {
        ordered_json e = {{"index", s.index}, {"name", s.name}, {"type", s.type}};
        // A null value is left out of the output rather than written as null, and the value is
        // carried over from json to ordered_json.
        if (!s.value.is_null()) e["value"] = ordered_json(s.value);
        if (!s.keyframes.empty()) {
            ordered_json keys = ordered_json::array();
            for (const auto& [frame, value] : s.keyframes)
                keys.push_back(ordered_json{{"frame", frame}, {"value", ordered_json(value)}});
            e["keyframes"] = keys;
        }
        e["ui_flags"] = s.uiFlags;
        e["flags"] = s.flags;
        params.push_back(e);
    }
    ordered_json seq = nullptr;
    // Without sequence data the field is written as null. With it, the field holds the byte count,
    // a SHA-256 hex digest and the base64 text, which projectFromJson checks against one another.
    if (p.sequenceData)
        seq = ordered_json{{"size", p.sequenceData->size()},
                           {"sha256", sha256Hex(*p.sequenceData)},
                           {"base64", base64Encode(*p.sequenceData)}};
    // ordered_json keeps keys in insertion order, so files come out with the format tag first and
    // the composition before the effect.
    ordered_json out = {
        {"zolhost_project", kProjectFormat},
        {"composition",
         {{"width", p.comp.width}, {"height", p.comp.height}, {"fps", fpsJson(p.comp.fps)},
          {"duration", p.comp.duration}}},
        {"effect", ordered_json{{"plugin", p.plugin}, {"name", p.effectName}, {"params", params}, {"sequence_data", seq}}},
    };
    return out;
}

ProjectData projectFromJson(const json& j) {
    if (!j.is_object()) throw Error("a project is a JSON object");
    ProjectData p;
    const json& format = member(j, "zolhost_project", "the project");
    // A value outside 0 to INT32_MAX is reported as a range error first; only an in-range value
    // can be rejected as an unknown format.
    if (integer(format, "\"zolhost_project\"", 0, INT32_MAX) != kProjectFormat)
        throw Error("project format " + format.dump() + " is not known to this zolhost");

    const json& comp = member(j, "composition", "the project");
    if (!comp.is_object()) throw Error("\"composition\" must be an object");
    // The range check in integer keeps the narrowing cast lossless.
    p.comp.width = static_cast<int32_t>(integer(member(comp, "width", "\"composition\""), "the composition width", 1,
                                                kMaxCompositionSide));
    p.comp.height = static_cast<int32_t>(integer(member(comp, "height", "\"composition\""),
                                                 "the composition height", 1, kMaxCompositionSide));
    const json& fps = member(comp, "fps", "\"composition\"");
    if (!fps.is_number()) throw Error("the frame rate must be a number, not " + fps.dump());
    p.comp.fps = fps.get<double>();
    p.comp.duration = static_cast<int32_t>(
        integer(member(comp, "duration", "\"composition\""), "the duration", 1, kMaxDuration));
    // Width, height and duration are already range-checked; this call adds the frame-rate limits.
    checkComposition(p.comp);

    const json& effect = member(j, "effect", "the project");
    if (!effect.is_object()) throw Error("\"effect\" must be an object");
    const json& plugin = member(effect, "plugin", "\"effect\"");
    if (!plugin.is_string() || plugin.get<std::string>().empty())
        throw Error("\"effect\" \"plugin\" must name a plug-in");
    p.plugin = plugin.get<std::string>();
    if (auto it = effect.find("name"); it != effect.end()) {
        if (!it->is_string()) throw Error("\"effect\" \"name\" must be a string");
        p.effectName = it->get<std::string>();
    }

    std::set<int32_t> seen;
    if (auto it = effect.find("params"); it != effect.end()) {
        if (!it->is_array()) throw Error("\"effect\" \"params\" must be an array");
        for (const json& e : *it) {
            if (!e.is_object()) throw Error("every entry of \"params\" must be an object");
            StoredParam s;
            // Indices run from 0 to 9999 and need not arrive in order.
            s.index = static_cast<int32_t>(integer(member(e, "index", "a parameter"), "a parameter index", 0, 9999));
            std::string where = "parameter " + std::to_string(s.index);
            // The set's insert reports whether the index was new, so a repeated index is caught on
            // its second appearance.
            if (!seen.insert(s.index).second) throw Error(where + " appears twice");
            if (auto n = e.find("name"); n != e.end()) {
                if (!n->is_string()) throw Error(where + ": \"name\" must be a string");
                s.name = n->get<std::string>();
            }
            if (auto t = e.find("type"); t != e.end()) {
                if (!t->is_string()) throw Error(where + ": \"type\" must be a string");
                s.type = t->get<std::string>();
            }
            // The value is kept as raw JSON; its type is not checked against the parameter here.
            if (auto v = e.find("value"); v != e.end()) s.value = *v;
            if (auto k = e.find("keyframes"); k != e.end()) {
                if (!k->is_array()) throw Error(where + ": \"keyframes\" must be an array");
                std::set<int32_t> frames;
                for (const json& key : *k) {
                    if (!key.is_object()) throw Error(where + ": every keyframe must be an object");
                    auto frame = static_cast<int32_t>(
                        integer(member(key, "frame", where + ": a keyframe"), where + ": a keyframe's frame", 0,
                                kMaxDuration - 1));
                    if (!frames.insert(frame).second)
                        throw Error(where + ": two keyframes at frame " + std::to_string(frame));
                    s.keyframes.emplace_back(frame, member(key, "value", where + ": a keyframe"));
                }
            }
            s.uiFlags = flagsField(e, "ui_flags", where);
            s.flags = flagsField(e, "flags", where);
            p.params.push_back(std::move(s));
        }
    }

    // A missing or null field leaves the project without sequence data.
    if (auto it = effect.find("sequence_data"); it != effect.end() && !it->is_null()) {
        if (!it->is_object()) throw Error("\"sequence_data\" must be an object or null");
        int64_t size = integer(member(*it, "size", "\"sequence_data\""), "the sequence data size", 0, INT32_MAX);
        const json& text = member(*it, "base64", "\"sequence_data\"");
        if (!text.is_string()) throw Error("the sequence data must be base64 text");
        auto bytes = base64Decode(text.get<std::string>());
        if (!bytes) throw Error("the sequence data is not well-formed base64");
        // The decoded length must equal the stored size, so truncated or padded text is refused
        // even without a digest.
        if (static_cast<int64_t>(bytes->size()) != size)
            throw Error("the sequence data holds " + std::to_string(bytes->size()) + " bytes but its size says " +
                        std::to_string(size));
        // Older projects carry no digest and load as they are.
        if (auto sum = it->find("sha256"); sum != it->end()) {
            if (!sum->is_string() || sum->get<std::string>().size() != 64)
                throw Error("the sequence data's \"sha256\" must be 64 hexadecimal digits");
            std::string want = sum->get<std::string>();
            // The stored digest is lowercased before it is compared with sha256Hex of the decoded
            // bytes.
            for (char& c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (sha256Hex(*bytes) != want)
                throw Error("the project is damaged: its sequence data does not match its SHA-256 checksum");
        }
        p.sequenceData = std::move(*bytes);
    }
    return p;
}

std::string readUserFile(const std::string& path, const std::string& what, size_t limit) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    // The project case has its own wording; every other kind of file names itself through what.
    if (!fs::exists(st)) throw Error(what == "project" ? "no project file " + path : "cannot read " + what + " " + path + ": no such file");
    if (fs::is_directory(st)) throw Error(what + " " + path + " is not a file but a folder");
    if (!fs::is_regular_file(st)) throw Error(what + " " + path + " is not a file");
    // The size is checked before anything is read, so an oversized file is refused without loading
    // it into memory.
    auto size = fs::file_size(path, ec);
    if (ec) throw Error("cannot read " + what + " " + path + ": " + ec.message());
    if (size > limit)
        throw Error(what + " " + path + " is too large (" + std::to_string(size) + " bytes, at most " +
                    std::to_string(limit) + ")");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot open " + what + " " + path + ": " + std::strerror(errno));
    std::stringstream buf;
    buf << in.rdbuf();
    // Only a hard stream failure is reported; the whole buffer is then returned as the file's
    // text.
    if (in.bad()) throw Error("cannot read " + what + " " + path);
    return buf.str();
}

ProjectData readProject(const std::string& path) {
    // Far beyond any project of one instance.
    constexpr size_t kMaxProjectBytes = size_t{256} << 20;
    std::string text = readUserFile(path, "project", kMaxProjectBytes);
    // Parsing goes through the depth guard, and its errors already carry the path.
    json j = parseJsonText(text, "project " + path);
    try {
        return projectFromJson(j);
    } catch (const Error& e) {
        // Errors from the project's content are prefixed with the path so the message says which
        // file is at fault.
        throw Error("project " + path + ": " + e.what());
    }
}

namespace {

// The file a write to `path` lands in: a symbolic link is followed to its
// target, so the link stays and the project it names changes.
std::filesystem::path writeTarget(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target(path);
    std::error_code ec;
    // Follows a chain of links one step at a time. A relative target is resolved against the
    // link's own folder, so /a/p.json pointing to ../b/q.json gives /a/../b/q.json.
    for (int hops = 0; fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
        // The hop limit stops a cycle of links from looping forever.
        if (hops >= 40) throw Error("cannot write " + path + ": too many levels of symbolic links");
        fs::path next = fs::read_symlink(target, ec);
        if (ec) throw Error("cannot write " + path + ": " + ec.message());
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

}  // namespace

void requireWritableFile(const std::string& path, const std::string& what) {
    namespace fs = std::filesystem;
    fs::path target = writeTarget(path);
    std::error_code ec;
    fs::file_status st = fs::status(target, ec);
    if (fs::is_directory(st)) throw Error(what + " " + path + " is not a file but a folder");
    // A bare file name has an empty parent, so "." is checked instead.
    fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::file_status pst = fs::status(parent, ec);
    if (!fs::exists(pst)) throw Error("cannot write " + path + ": the folder " + parent.string() + " does not exist");
    if (!fs::is_directory(pst)) throw Error("cannot write " + path + ": " + parent.string() + " is not a folder");
    if (fs::exists(st)) {
        // The owner's write bits count even for an administrator, who could
        // write anyway: a project made read-only is meant to stay as it is.
        struct stat info {};
        // A file counts as read-only when it has no write bit set at all or when access() denies
        // writing to it.
        if (::stat(target.c_str(), &info) == 0 && ((info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
            throw Error(what + " " + path + " is read-only; it was not changed");
    }
    // The folder itself must be writable, because the temporary file is created in it and then
    // renamed over the target.
    if (::access(parent.c_str(), W_OK) != 0)
        throw Error("cannot write " + path + ": the folder " + parent.string() + " is not writable");
}

void writeFileAtomically(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    // The check runs here too, so direct callers get the same errors as writeProject.
    requireWritableFile(path, "the file");
    // The link's target is replaced, so the link itself survives the rename.
    fs::path target = writeTarget(path);
    // A file that exists keeps its permissions; a new one gets the usual
    // 0666 less the umask.
    struct stat info {};
    // Records the existing mode before the write, so it can be copied onto the replacement file.
    const bool existed = ::stat(target.c_str(), &info) == 0;
    std::random_device rd;
    // Appended piece by piece: g++ 12 warns (wrongly) about a chained sum
    // of temporaries in an optimised build.
    std::string tempName = ".";
    tempName += target.filename().string();
    tempName += ".tmp-";
    tempName += std::to_string(rd());
    tempName += std::to_string(rd());
    fs::path temp = target.parent_path() / tempName;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw Error("cannot write " + path + ": " + std::strerror(errno));
        out << text;
        out.flush();
        // A failed write or flush removes the partial temporary file before the error is raised.
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            throw Error("cannot write " + path);
        }
    }
    // The mask 07777 copies the permission bits together with the setuid, setgid and sticky bits.
    if (existed && ::chmod(temp.c_str(), info.st_mode & 07777) != 0) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw Error("cannot write " + path + ": cannot keep its permissions: " + std::strerror(errno));
    }
    std::error_code ec;
    // rename replaces the target in one step, so a reader sees either the old file or the new one,
    // never a half-written file.
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw Error("cannot write " + path + ": " + ec.message());
    }
}

void writeProject(const std::string& path, const ProjectData& p) {
    // Checked before serializing, so an unwritable path fails without the cost of building the
    // text.
    requireWritableFile(path, "project");
    // Indented by two spaces, with non-ASCII text left as UTF-8; invalid UTF-8 is replaced rather
    // than thrown on, and the file ends with a newline.
    writeFileAtomically(path, projectToJson(p).dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}

}  // namespace zolhost
