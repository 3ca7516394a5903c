#include "host/core/desktop.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "host/core/child_process.h"
#include "host/core/error.h"
#include "host/core/project.h"
#include "host/core/session.h"
#include "platform/win/winapi.h"

namespace zolhost {

namespace {

namespace fs = std::filesystem;

constexpr char kPackageFile[] = "zol-quillarine.xml";
constexpr char kIconName[] = "application-x-quillarine-preset";
constexpr DWORD kIconPicture = 781;  // the typing effect's own picture

fs::path dataHomeOrEmpty() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return {};
    return fs::path(home) / ".local" / "share";
}

fs::path dataHome() {
    fs::path data = dataHomeOrEmpty();
    if (data.empty()) throw Error("neither XDG_DATA_HOME nor HOME names a folder to install into");
    return data;
}

void makeFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw Error("cannot make the folder " + folder.string() + ": " + ec.message());
}

std::string iconBytes() {
    const std::string plugin = resolveEffect("typing");
    DWORD size = ReadFileResource(plugin.c_str(), RT_ZOL_BITMAP, kIconPicture, nullptr, 0);
    if (size == 0) throw Error(plugin + " carries no icon picture");
    std::string bytes(size, '\0');
    if (ReadFileResource(plugin.c_str(), RT_ZOL_BITMAP, kIconPicture, bytes.data(), size) != size)
        throw Error("cannot read the icon picture of " + plugin);
    return bytes;
}

}  // namespace

std::string userPresetFolder() {
    fs::path data = dataHomeOrEmpty();
    return data.empty() ? std::string() : (data / "ZolQuillarine" / "presets").string();
}

std::string presetMimePackage() {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"") +
           kPresetMimeType +
           "\">\n"
           "    <comment>Quillarine for AE</comment>\n"
           "    <icon name=\"" +
           kIconName +
           "\"/>\n"
           "    <glob pattern=\"*.rta\"/>\n"
           "    <magic priority=\"60\">\n"
           "      <match type=\"string\" offset=\"0\" value=\"Ilox Quillarine AFX\"/>\n"
           "    </magic>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::vector<std::string> installDesktop() {
    const fs::path data = dataHome();
    const fs::path packages = data / "mime" / "packages";
    const fs::path icons = data / "icons" / "hicolor" / "32x32" / "mimetypes";
    makeFolder(packages);
    makeFolder(icons);
    makeFolder(userPresetFolder());
    const fs::path package = packages / kPackageFile;
    writeFileAtomically(package.string(), presetMimePackage());
    const fs::path icon = icons / (std::string(kIconName) + ".png");
    writeFileAtomically(icon.string(), iconBytes());

    ChildProcess tool({"update-mime-database", (data / "mime").string()}, ChildProcess::Pipe::FromChild);
    char sink[4096];
    while (tool.read(sink, sizeof sink) == sizeof sink) {
    }
    if (int status = tool.finish(); status != 0) {
        std::string why = tool.lastErrorLine();
        throw Error("update-mime-database failed" + (why.empty() ? std::string() : ": " + why));
    }
    return {"wrote " + package.string(), "wrote " + icon.string(), "made the preset folder " + userPresetFolder(),
            "ran update-mime-database " + (data / "mime").string(),
            std::string("preset files (*.rta) are now ") + kPresetMimeType};
}

}  // namespace zolhost
