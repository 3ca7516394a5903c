/*
 * Registers the strip, click, preset save, preset load and install-desktop subcommands, and runs
 * whichever one was parsed. addStripCommands binds each option to a field of StripCommands and
 * stores the subcommand pointers there. After parsing, runStripCommands tests those pointers in a
 * fixed order and runs only the first one that was chosen. Each project command opens a session on
 * the project file, acts on it, and returns true. Click and preset load can write the project
 * back, so they call requireProject first.
 */
#include "host/cli/strip_commands.h"

#include <filesystem>
#include <iostream>

#include "host/core/desktop.h"
#include "host/core/error.h"
#include "host/core/project.h"
#include "host/core/strips.h"

namespace {

using zolhost::Error;

// Checks the project with readUserFile under a 256 MiB limit (256 << 20 bytes) and with
// requireWritableFile before any session is opened, for the commands that may save the project.
void requireProject(const std::string& path) {
    zolhost::readUserFile(path, "project", size_t{256} << 20);
    zolhost::requireWritableFile(path, "project");
}

}  // namespace

// The subcommand pointers stored in c are what runStripCommands tests after parsing, so they must
// be set before the command line is parsed.
void addStripCommands(CLI::App& app, StripCommands& c) {
    c.strip = app.add_subcommand("strip", "Draw an effect's own control (its strip) into a PNG of the control's area");
    c.strip->add_option("PROJECT", c.stripProject, "Project file")->required();
    c.strip->add_option("-o,--output", c.stripOutput, "PNG file to write")->required();
    c.strip->add_option("--param", c.stripParam, "The control's parameter (Information)");
    c.strip->footer("Example:\n  zolhost strip demo.zolproj -o title.png\n"
                    "  zolhost strip demo.zolproj -o presets.png --param \"Files Preset\"\n");

    c.click = app.add_subcommand("click", "Click an effect's own control at X pixels from its left edge");
    c.click->add_option("PROJECT", c.clickProject, "Project file")->required();
    c.click->add_option("--param", c.clickParam, "The control's parameter, for example Information")->required();
    c.click->add_option("--x", c.clickX, "Pixels from the control's left edge")->required();
    c.click->footer("Example:\n  zolhost click demo.zolproj --param Information --x 120   (the help document)\n");

    c.preset = app.add_subcommand("preset", "Save or load the typing effect's preset files (.rta)");
    // Exactly one of save or load must follow preset.
    c.preset->require_subcommand(1);
    c.presetSave = c.preset->add_subcommand("save", "Press \"Save\" on the preset strip and answer FILE");
    c.presetSave->add_option("PROJECT", c.presetProject, "Project file")->required();
    c.presetSave->add_option("FILE", c.presetFile, "Preset file (.rta is added to a name without extension)")
        ->required();
    c.presetLoad = c.preset->add_subcommand("load", "Press \"Load\" on the preset strip, answer FILE, save the project");
    c.presetLoad->add_option("PROJECT", c.presetProject, "Project file")->required();
    c.presetLoad->add_option("FILE", c.presetFile, "Preset file")->required();
    c.preset->footer("Example:\n  zolhost preset save demo.zolproj look.rta && zolhost preset load other.zolproj look.rta\n");

    c.installDesktop = app.add_subcommand(
        "install-desktop", "Make the desktop know preset files (.rta) and projects (.zolproj, opened by zolview): "
                           "their file types, icons and zolview's entry, for this user");
    c.installDesktop->footer("Example:\n  zolhost install-desktop && xdg-mime query filetype look.rta\n");
}

bool runStripCommands(StripCommands& c) {
    // The output picture is checked as writable before the project is opened; the project itself
    // is only read here, never saved.
    if (*c.strip) {
        zolhost::requireWritableFile(c.stripOutput, "picture");
        auto session = zolhost::openProject(c.stripProject);
        int32_t index = zolhost::controlIndex(*session, c.stripParam);
        zolhost::writeStripPng(zolhost::drawControl(*session, index), c.stripOutput);
        return true;
    }
    if (*c.click) {
        requireProject(c.clickProject);
        auto session = zolhost::openProject(c.clickProject);
        int32_t index = zolhost::controlIndex(*session, c.clickParam);
        zolhost::ClickOutcome o = zolhost::clickControl(*session, index, c.clickX);
        // The error_code overload of exists reports a failed check as missing instead of throwing.
        for (const auto& doc : o.opened) {
            std::error_code ec;
            if (std::filesystem::exists(doc, ec))
                std::cout << "opened " << doc << "\n";
            else
                std::cout << "asked the desktop to open " << doc << ", which is missing (build the manual)\n";
        }
        if (o.dialogs > 0) std::cout << "showed the about box\n";
        if (o.fileDialogs > 0) std::cout << "showed a file dialog (cancelled; use zolhost preset)\n";
        // The click's outcome is reported even when it did nothing, so the command always prints
        // at least one line.
        if (o.opened.empty() && o.dialogs == 0 && o.fileDialogs == 0) std::cout << "nothing happened\n";
        // The project is rewritten only when the outcome's changed list is non-empty.
        if (!o.changed.empty()) zolhost::saveProject(*session, c.clickProject);
        return true;
    }
    // Saving a preset only reads the project, so it skips requireProject.
    if (*c.presetSave) {
        auto session = zolhost::openProject(c.presetProject);
        zolhost::savePresetFile(*session, c.presetFile);
        return true;
    }
    if (*c.presetLoad) {
        requireProject(c.presetProject);
        auto session = zolhost::openProject(c.presetProject);
        zolhost::loadPresetFile(*session, c.presetFile);
        // The loaded preset's values are saved back into the same project file.
        zolhost::saveProject(*session, c.presetProject);
        return true;
    }
    if (*c.installDesktop) {
        for (const auto& line : zolhost::installDesktop()) std::cout << line << "\n";
        return true;
    }
    // Returning false tells the caller that none of these subcommands was selected.
    return false;
}
