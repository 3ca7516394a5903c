// zolhost: our stand-in for the video application. It applies one effect to
// a composition, keeps it in a project file, changes its parameters,
// describes plug-ins and projects as JSON and renders frames.
//
//   zolhost info EFFECT
//   zolhost new EFFECT -o PROJECT [--size WxH] [--fps N] [--duration FRAMES] [--force]
//   zolhost set PROJECT ASSIGNMENT...
//   zolhost show PROJECT
//   zolhost text PROJECT FILE [--second FILE]
//   zolhost render PROJECT -o OUT [--frames A-B] [--half] [--quality draft|high] [--input FILE] [--jobs N]
//   zolhost edit PROJECT [--script FILE [--windows]] [--screenshots DIR]
//   zolhost comp PROJECT [--size WxH] [--fps N] [--duration FRAMES]
//   zolhost controls EFFECT
//   zolhost strip | click | preset save | preset load | install-desktop (strip_commands.h)
//
// Every failure is one line on standard error and exit status 1.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <optional>
#include <exception>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "host/cli/strip_commands.h"
#include "host/core/controls.h"
#include "host/core/edit.h"
#include "platform/forms/windows.h"
#include "host/core/error.h"
#include "host/core/instance_text.h"
#include "host/core/interrupts.h"
#include "host/core/project.h"
#include "host/core/render.h"
#include "host/core/session.h"

namespace {

using zolhost::Error;

// Pretty-prints with a two-space indent. The replace handler writes bytes that are not valid UTF-8
// as replacement characters instead of throwing. The flush puts the JSON out before any later
// message on standard error.
void printJson(const nlohmann::ordered_json& j) {
    std::cout << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    std::cout.flush();
}

// Builds and checks a composition from command-line text. `comp` also calls it with a dummy "1x1"
// size, only to run the frame-rate or duration checks. Example: "1280x720", 29.97003 and 150 give
// 1280 by 720 at 29.97 fps for 150 frames.
zolhost::Composition compositionFrom(const std::string& size, double fps, int64_t duration) {
    zolhost::Composition c;
    size_t x = size.find('x');
    // At most six digits per side, so std::stoi below cannot overflow an int.
    auto digits = [](const std::string& s) {
        return !s.empty() && s.size() <= 6 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    // Refuses a missing 'x', an empty side, a sign or a space. For example, "x720", "1280x" and
    // "1280 x720" all fail here.
    if (x == std::string::npos || !digits(size.substr(0, x)) || !digits(size.substr(x + 1)))
        throw Error("--size must be WIDTHxHEIGHT, for example 1280x720, not \"" + size + "\"");
    c.width = std::stoi(size.substr(0, x));
    c.height = std::stoi(size.substr(x + 1));
    if (!std::isfinite(fps) || fps <= 0) throw Error("--fps must be a positive number");
    // The host's clock counts thousandths of a frame at most.
    c.fps = std::round(fps * 1000.0) / 1000.0;
    // The range is checked on the 64-bit value before the narrowing cast below, so a huge
    // --duration cannot wrap into range.
    if (duration < 1 || duration > zolhost::kMaxDuration)
        throw Error("--duration must lie from 1 to " + std::to_string(zolhost::kMaxDuration) + " frames");
    c.duration = static_cast<int32_t>(duration);
    zolhost::checkComposition(c);
    return c;
}

// Makes a possibly multi-line message fit the one-line failure rule. Each newline or carriage
// return becomes a space, then trailing spaces are dropped.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A bar on a terminal, redrawn in place; nothing when standard error is a
// file or a pipe, where the summary line says it all.
class ProgressBar {
public:
    ProgressBar() : tty_(isatty(STDERR_FILENO) == 1) {}
    // Progress callback for a render. With done 15, total 60 and 6 seconds it draws "frame 15/60",
    // 7 '#' and 23 '.' (15 * 30 / 60 = 7), and 2.5 fps. The 64-bit product keeps done * 30 from
    // overflowing, and a total of 0 draws a full bar.
    void operator()(int32_t done, int32_t total, double seconds) {
        if (!tty_) return;
        constexpr int kWidth = 30;
        int filled = total > 0 ? static_cast<int>(static_cast<int64_t>(done) * kWidth / total) : kWidth;
        double fps = seconds > 0 ? done / seconds : 0.0;
        std::fprintf(stderr, "\rframe %d/%d [%s%s] %.1f fps", done, total, std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, '.').c_str(), fps);
        // The last frame ends the line and leaves drawn_ false, so the destructor adds no second
        // newline.
        if (done == total) std::fputc('\n', stderr);
        std::fflush(stderr);
        drawn_ = done != total;
    }
    // A failure message starts on a line of its own.
    ~ProgressBar() {
        // drawn_ is true only while an unfinished bar stands on the line, as when a render throws
        // midway.
        if (drawn_) std::fputc('\n', stderr);
    }

private:
    bool tty_;
    bool drawn_ = false;
};

// Example: 1 frame in 0.4 s to out.png gives "rendered 1 frame in 0.4 s (2.5 fps) to out.png". The
// path is appended after snprintf, so its length is not bounded by the 512-byte buffer.
std::string summaryLine(const zolhost::RenderSummary& r) {
    char line[512];
    double fps = r.seconds > 0 ? r.frames / r.seconds : 0.0;
    std::snprintf(line, sizeof line, "rendered %d frame%s in %.1f s (%.1f fps) to ", r.frames,
                  r.frames == 1 ? "" : "s", r.seconds, fps);
    return line + r.output;
}

constexpr const char* kVersion = "0.8.6";

// Printed in the message for an unknown command, so it has to name the same subcommands that run
// adds.
const char* kCommands = "info, new, set, show, comp, text, render, edit, controls, strip, click, preset, install-desktop";

// Refuses a project that cannot be written back before any work is done.
void requireProjectWritable(const std::string& path) {
    // Reads the whole project with a limit of 256 << 20 bytes, then checks that it can be written.
    // `set`, `comp`, `text` and `edit` call this before opening a session.
    zolhost::readUserFile(path, "project", size_t{256} << 20);
    zolhost::requireWritableFile(path, "project");
}

// The program's own path, for the workers of a split render.
std::string selfPath() {
    char buf[4096];
    // readlink does not terminate the string. The returned length n bounds the copy instead, and
    // one byte of the buffer is left over.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) throw Error("cannot tell where this program lives, so --jobs cannot start its workers");
    return std::string(buf, static_cast<size_t>(n));
}

// Prints each form as its name and quoted caption, then its controls in aligned columns. With
// names "Ok" and "Cancel" the width is 6, so "Ok" gets 6 spaces and "Cancel" 2 before the kind,
// and any steps follow in parentheses.
void printControls(const std::vector<zolhost::FormControls>& forms) {
    for (const auto& f : forms) {
        std::cout << f.form << " \"" << f.caption << "\"\n";
        size_t width = 0;
        for (const auto& c : f.controls) width = std::max(width, c.name.size());
        for (const auto& c : f.controls) {
            std::string line = "  " + c.name + std::string(width + 2 - c.name.size(), ' ') + c.kind;
            if (!c.steps.empty()) line += " (" + c.steps + ")";
            std::cout << line << "\n";
        }
    }
    std::cout.flush();
}

int run(int argc, char** argv) {
    CLI::App app{"zolhost: applies an effect plug-in to a composition and keeps it in a project file"};
    // Exactly one subcommand must be given, so a bare `zolhost` is a parse error.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("zolhost ") + kVersion);
    app.footer(
        "Example:\n"
        "  zolhost new typing -o demo.zolproj && zolhost text demo.zolproj credits.rtf && "
        "zolhost render demo.zolproj -o demo.mp4\n"
        "Every command takes --help. Failures are one line on standard error and exit status 1.\n");

    std::string infoEffect;
    auto* info = app.add_subcommand("info", "Describe a plug-in and its parameters as JSON");
    info->add_option("EFFECT", infoEffect, "typing, morphing, digitalizer or a plug-in file")->required();
    info->footer("Example:\n  zolhost info typing\n");

    std::string newEffect, newOut, newSize = "1280x720";
    double newFps = 30;
    int64_t newDuration = 150;
    bool newForce = false;
    auto* create = app.add_subcommand("new", "Write a project with one new instance of EFFECT");
    create->add_option("EFFECT", newEffect, "typing, morphing, digitalizer or a plug-in file")->required();
    create->add_option("-o,--output", newOut, "Project file to write")->required();
    create->add_option("--size", newSize, "Composition size WxH (1280x720)");
    create->add_option("--fps", newFps, "Frames per second (30)");
    create->add_option("--duration", newDuration, "Duration in frames (150)");
    create->add_flag("--force", newForce, "Replace a project that exists already");
    create->footer("Example:\n  zolhost new morphing -o morph.zolproj --size 1920x1080 --fps 25 --duration 100\n");

    std::string setProject;
    std::vector<std::string> assignments;
    auto* set = app.add_subcommand("set", "Change parameters: NAME=VALUE, or NAME@FRAME=VALUE for a keyframe");
    set->add_option("PROJECT", setProject, "Project file")->required();
    // Takes every remaining argument as an assignment, so several changes go into one load and
    // save of the project.
    set->add_option("ASSIGNMENT", assignments, "NAME=VALUE or NAME@FRAME=VALUE; NAME may be an index")
        ->required()
        ->allow_extra_args();
    set->footer("Example:\n  zolhost set demo.zolproj \"Effect Type=Scrolling\" \"Phase@0=0\" \"Phase@149=1\"\n");

    std::string showProject;
    auto* show = app.add_subcommand("show", "Describe a project's instance as JSON, its texts decoded");
    show->add_option("PROJECT", showProject, "Project file")->required();
    show->footer("Example:\n  zolhost show demo.zolproj\n");

    std::string compProject, compSize;
    double compFps = 0;
    int64_t compDuration = 0;
    auto* comp = app.add_subcommand("comp", "Change the composition of a project: size, frame rate, duration");
    comp->add_option("PROJECT", compProject, "Project file")->required();
    // These option pointers are tested after parsing to learn which of the three were given, since
    // the zero defaults cannot show that.
    auto* compSizeOpt = comp->add_option("--size", compSize, "Composition size WxH");
    auto* compFpsOpt = comp->add_option("--fps", compFps, "Frames per second");
    auto* compDurationOpt = comp->add_option("--duration", compDuration, "Duration in frames");
    comp->footer("Example:\n  zolhost comp demo.zolproj --size 1920x1080 --duration 300\n");

    std::string textProject, textFile, textSecond;
    auto* text = app.add_subcommand(
        "text", "Replace the text of a project's instance with a file: RTF, or plain text in UTF-8, UTF-16 "
                "(with a byte-order mark) or Windows-1252");
    text->add_option("PROJECT", textProject, "Project file")->required();
    text->add_option("FILE", textFile, "The text; for the morphing effect the first text")->required();
    auto* second = text->add_option("--second", textSecond, "The morphing effect's second text");
    text->footer("Example:\n  zolhost text demo.zolproj examples/credits.rtf\n");

    zolhost::RenderOptions renderOpts;
    std::string renderProject, quality = "high", worker;
    int jobs = 1;
    auto* render = app.add_subcommand("render", "Render frames to a PNG, a numbered PNG sequence or a video");
    render->add_option("PROJECT", renderProject, "Project file")->required();
    render->add_option("-o,--output", renderOpts.output,
                       "out.png (first frame of the range), out_%04d.png (one per frame), "
                       "or .mp4, .mov, .webm, .gif (through ffmpeg), "
                       "or - for raw RGBA frames on standard output")
        ->required();
    render->add_option("--frames", renderOpts.frames, "A-B or one frame (the whole duration)");
    render->add_flag("--half", renderOpts.half, "Render at half the composition's width and height");
    render->add_option("--quality", quality, "draft or high (high)")->check(CLI::IsMember({"draft", "high"}));
    render->add_option("--input", renderOpts.input, "Image or video for the input layer (transparent)");
    // CLI::Range refuses fewer than 1 or more than 64 processes at parse time.
    render->add_option("--jobs", jobs, "Processes to split the frames over (1)")->check(CLI::Range(1, 64));
    // The worker's side of --jobs: K/N, its frames going to standard output.
    render->add_option("--worker", worker)->group("");
    render->footer("Example:\n  zolhost render demo.zolproj -o frames/f_%04d.png --frames 0-29 --jobs 2\n"
                   "  zolhost render demo.zolproj -o - | ffmpeg -f rawvideo -pix_fmt rgba -s 1280x720 -r 30 -i - out.mkv\n");

    std::string editProject, editScript;
    zolhost::EditWindows editHow;
    auto* edit = app.add_subcommand("edit", "Open the effect's editor on a project's instance, on screen or worked by a script");
    edit->add_option("PROJECT", editProject, "Project file")->required();
    edit->add_option("--script", editScript, "JSON steps that stand in for the user");
    auto* editWindowsOpt = edit->add_flag("--windows", editHow.windows, "Work the script on real windows, as input events");
    edit->add_option("--screenshots", editHow.screenshotDir, "Folder for a PNG of each form as it opens and after each step");
    edit->footer("Example:\n  zolhost edit demo.zolproj --script bold.json   "
                 "(bold.json: [{\"select\": [0, -1]}, {\"click\": \"ToolBold\"}, {\"click\": \"BtnOk\"}])\n");

    std::string controlsEffect;
    auto* controls = app.add_subcommand("controls", "List the controls of EFFECT's editor that a script can name");
    controls->add_option("EFFECT", controlsEffect, "typing, morphing, digitalizer or a plug-in file")->required();
    controls->footer("Example:\n  zolhost controls typing\n");

    StripCommands stripCommands;
    addStripCommands(app, stripCommands);

    // Catches a mistyped command word before CLI11 parses, so the message can list the commands.
    // Anything starting with '-', such as --help or --version, is left to the parser.
    if (argc > 1 && argv[1][0] != '-') {
        std::string cmd = argv[1];
        bool known = false;
        // The empty filter returns every subcommand, including those that addStripCommands added.
        for (auto* sub : app.get_subcommands({})) known = known || sub->get_name() == cmd;
        if (!known) {
            std::cerr << "zolhost: unknown command \"" << cmd << "\": give " << kCommands
                      << " (see zolhost --help)\n";
            return 1;
        }
    }
    // Help and version requests arrive as exceptions, and app.exit prints them and returns their
    // status. Any other parse error becomes one line that points to --help.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "zolhost: " << oneLine(e.what()) << " (see zolhost --help)\n";
        return 1;
    }

    // Only one of these subcommands can be set. A branch fails by throwing Error, which main turns
    // into one line and status 1.
    if (*info) {
        auto plugin = zolhost::Plugin::load(zolhost::resolveEffect(infoEffect));
        printJson(zolhost::infoJson(*plugin));
    } else if (*create) {
        std::error_code ec;
        // The error_code overloads do not throw: a path that cannot be inspected counts as neither
        // a folder nor an existing file.
        if (std::filesystem::is_directory(newOut, ec))
            throw Error(newOut + " is a folder; give the project's file name, for example " + newOut +
                        "/demo.zolproj");
        // symlink_status makes even a dangling link count as existing, so without --force it is
        // not replaced.
        if (!newForce && std::filesystem::exists(std::filesystem::symlink_status(newOut, ec)))
            throw Error(newOut + " exists already; give --force to replace it");
        // Checked before the plug-in is loaded and the session built, so an unwritable path fails
        // first.
        zolhost::requireWritableFile(newOut, "project");
        auto session = zolhost::newSession(newEffect, compositionFrom(newSize, newFps, newDuration));
        zolhost::saveProject(*session, newOut);
    } else if (*set) {
        requireProjectWritable(setProject);
        auto session = zolhost::openProject(setProject);
        zolhost::applyAssignments(*session, assignments);
        zolhost::saveProject(*session, setProject);
    } else if (*show) {
        auto session = zolhost::openProject(showProject);
        printJson(zolhost::showJson(*session));
    } else if (*comp) {
        requireProjectWritable(compProject);
        // Works on the raw project data rather than an opened session, so the composition is
        // changed before the instance is built on it.
        zolhost::ProjectData data = zolhost::readProject(compProject);
        zolhost::Composition c = data.comp;
        // Each given option goes through compositionFrom, with the other two fields taken from the
        // current composition. Example: --fps 25 on a 30 fps, 150-frame project gives 25 fps and
        // keeps 150 frames.
        if (*compSizeOpt) {
            zolhost::Composition sized = compositionFrom(compSize, c.fps, c.duration);
            c.width = sized.width;
            c.height = sized.height;
        }
        if (*compFpsOpt) c.fps = compositionFrom("1x1", compFps, c.duration).fps;
        if (*compDurationOpt) c.duration = compositionFrom("1x1", c.fps, compDuration).duration;
        // This check follows the three branches above, which run nothing when no option was given.
        if (!*compSizeOpt && !*compFpsOpt && !*compDurationOpt)
            throw Error("give --size, --fps or --duration to change the composition");
        // Shortening must not strand keyframes. With a new duration of 100, a keyframe at frame
        // 120 is refused, and nothing has been saved by then.
        for (const auto& p : data.params)
            for (const auto& [frame, value] : p.keyframes)
                if (frame >= c.duration)
                    throw Error("parameter \"" + p.name + "\" has a keyframe at frame " + std::to_string(frame) +
                                ", past the new duration of " + std::to_string(c.duration) + " frames");
        data.comp = c;
        // Opening from the edited data builds the instance on the new composition; the result is
        // then written back to the same file.
        auto session = zolhost::openProject(data);
        zolhost::saveProject(*session, compProject);
    } else if (*text) {
        requireProjectWritable(textProject);
        std::optional<std::string> secondFile;
        // Tests whether --second was given, not whether it is empty, so an empty name is still
        // passed on.
        if (*second) secondFile = textSecond;
        zolhost::setProjectText(textProject, textFile, secondFile);
    } else if (*edit) {
        // Without a script the user works the editor on screen.
        if (editScript.empty()) editHow.windows = true;
        // Checks the flag itself rather than editHow.windows, which the line above may have set.
        if (*editWindowsOpt && editScript.empty()) throw Error("--windows works a script on the windows; give --script FILE");
        if (editHow.windows && !zol::forms::DisplayAvailable())
            throw Error("no display is available to show the editor; give --script FILE to work it headless "
                        "(the project is unchanged)");
        // Screenshots come only from real windows, so a headless script with --screenshots is
        // refused.
        if (!editHow.screenshotDir.empty() && !editHow.windows)
            throw Error("--screenshots needs windows: give --windows with the script");
        requireProjectWritable(editProject);
        // Reads the script before the project is opened, so a bad script stops the command before
        // any session exists.
        if (!editScript.empty()) zolhost::readEditScript(editScript);
        auto session = zolhost::openProject(editProject);
        // The project is saved only when the editor reports a change; otherwise the file is left
        // as it was.
        if (zolhost::editProject(*session, editScript, editHow).changed) zolhost::saveProject(*session, editProject);
    } else if (*controls) {
        // A default composition serves only to load the effect and build its editor's forms.
        auto session = zolhost::newSession(controlsEffect, zolhost::Composition{});
        printControls(zolhost::listEditorControls(*session));
    } else if (runStripCommands(stripCommands)) {
    } else if (*render) {
        // CLI::IsMember has already refused any word other than draft or high.
        renderOpts.quality = quality == "draft" ? PF_Quality_LO : PF_Quality_HI;
        if (!worker.empty()) {
            int k = -1, n = 0;
            char extra = 0;
            // The %c catches text after K/N: "1/3" gives 2 conversions, while "1/3x" gives 3 and
            // is refused. K must lie from 0 to N - 1, so "3/3" is refused too.
            if (std::sscanf(worker.c_str(), "%d/%d%c", &k, &n, &extra) != 2 || n < 1 || k < 0 || k >= n)
                throw Error("--worker must be K/N");
            renderOpts.offset = k;
            renderOpts.stride = n;
            // Frames go to the parent on what was standard output; nothing
            // else may be written there.
            renderOpts.resultFd = ::dup(STDOUT_FILENO);
            // Standard output is pointed at /dev/null only after the copy is taken. Stray prints
            // then go nowhere, while frames go to the copy.
            int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (renderOpts.resultFd < 0 || devnull < 0 || ::dup2(devnull, STDOUT_FILENO) < 0)
                throw Error("cannot set up the worker's output");
            ::close(devnull);
            // A parent that stops reading must show up as a failed write,
            // so that this process still removes its private folder.
            ::signal(SIGPIPE, SIG_IGN);
            // Opened after the redirection, so whatever opening prints cannot reach the parent's
            // stream.
            auto session = zolhost::openProject(renderProject);
            zolhost::renderProject(*session, renderOpts);
            // A worker returns without the summary line; the parent prints one for the whole
            // render.
            return 0;
        }
        if (renderOpts.output == "-") {
            // Raw RGBA bytes are refused on a terminal before any rendering starts.
            if (isatty(STDOUT_FILENO) == 1)
                throw Error("-o - writes raw frames to standard output, which is a terminal here; pipe it into a "
                            "program, for example ffmpeg -f rawvideo -pix_fmt rgba -s WxH -r FPS -i - out.mkv");
            // The frames go to a copy of standard output; whatever else
            // might print there lands in /dev/null instead of among them.
            renderOpts.pipeFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
            // The copy taken above has descriptor 3 or higher and is close-on-exec, so it stays
            // clear of the standard descriptors and of programs started later. Only then is
            // standard output pointed at /dev/null.
            int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (renderOpts.pipeFd < 0 || devnull < 0 || ::dup2(devnull, STDOUT_FILENO) < 0)
                throw Error("cannot set up standard output for the frames");
            ::close(devnull);
        }
        zolhost::RenderSummary summary;
        if (jobs > 1) {
            // Passed through std::ref so the render drives this very object. It is destroyed at
            // the end of the branch, ending any unfinished line before the summary is printed.
            ProgressBar bar;
            summary = zolhost::renderInWorkers(selfPath(), renderProject, renderOpts, jobs, std::ref(bar));
        } else {
            // The project is opened before the bar exists, so a failure here leaves no bar on the
            // terminal.
            auto session = zolhost::openProject(renderProject);
            ProgressBar bar;
            summary = zolhost::renderProject(*session, renderOpts, std::ref(bar));
        }
        // The summary goes to standard error, since standard output may carry frames.
        std::cerr << summaryLine(summary) << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Ctrl-C or a SIGTERM removes partial outputs and the private folder.
    zolhost::interrupts::installHandler();
    // Any exception from run, including each Error, becomes one line here and the exit status 1.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "zolhost: " << oneLine(e.what()) << "\n";
    } catch (...) {
        // Something not derived from std::exception still gets one line and status 1.
        std::cerr << "zolhost: unexpected failure\n";
    }
    return 1;
}
