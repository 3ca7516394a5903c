// zolhost keeps every user's work safe, end to end: each process works in a
// private folder (so processes side by side never see each other's texts,
// and the plug-in folder is only read), failures are one line and exit 1
// with every file as it was, interrupts leave nothing behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_support.h"

namespace fs = std::filesystem;

namespace {

// Looked up once, before any test runs, so every test that needs the typing plug-in skips the same
// way when it is absent.
const bool kHaveTyping = cli::havePlugin("typing");

// GTEST_SKIP returns from the enclosing function, so this macro skips a test only when it is used
// directly in a test body or in SetUp.
#define REQUIRE_TYPING \
    if (!kHaveTyping) GTEST_SKIP() << "the typing plug-in is not part of this build"

// A zolhost started without waiting for it, so that two can run at once.
class Started {
public:
    // Forks at once and never waits; the caller must call wait() to reap the child, which runs in
    // parallel with anything started after it.
    Started(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& errFile) {
        pid_ = ::fork();
        if (pid_ == 0) {
            // In the child, stdin and stdout go to /dev/null and stderr goes to errFile,
            // truncated, so a failed wait() can print what this run alone said.
            int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(err, 2);
            ::unsetenv("ZOL_PLUGIN_DIR");
            // ZOL_PLUGIN_DIR was removed first, so the child uses the installed plug-ins unless
            // env sets it again; putenv keeps the pointer itself, which stays valid because the
            // child only ever reaches execv or _exit.
            for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
            // argv[0] is the program path, followed by the given arguments and the terminating
            // null that execv requires.
            std::vector<char*> argv{const_cast<char*>(ZOLHOST)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(ZOLHOST, argv.data());
            ::_exit(127);
        }
    }
    // Lets a test send a signal to the running child.
    pid_t pid() const { return pid_; }
    // The exit status, or 128 + the signal that ended it.
    int wait() {
        // Retries waitpid when a signal interrupts it, so a stray signal to the test cannot be
        // mistaken for the child's end.
        int st = 0;
        while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
        // A normal exit gives its status; a child ended by a signal gives 128 plus that signal,
        // e.g. SIGTERM (15) gives 143.
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }

private:
    // Stays -1 only if fork failed; in the child the block above never returns.
    pid_t pid_ = -1;
};

// Every file under a folder with its bytes, links as their targets.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    // Keyed by full path, so comparing two snapshots finds added, removed and changed entries
    // alike.
    std::map<std::string, std::string> files;
    // recursive_directory_iterator does not descend through linked folders by default, and each
    // entry is judged by symlink_status, so a link is recorded as its target text and never
    // followed.
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        if (fs::is_symlink(it->symlink_status()))
            files[p.string()] = "-> " + fs::read_symlink(p).string();
        else if (fs::is_regular_file(it->symlink_status()))
            files[p.string()] = cli::readFile(p.string());
        else
            files[p.string()] = "<folder>";
    }
    // Folders are recorded as "<folder>", so even an empty folder that appears or disappears makes
    // two snapshots differ.
    return files;
}

// Builds a typing project of six frames at the given size, writes text to a .txt file beside it
// and loads that text with the text command. It uses EXPECT rather than ASSERT because gtest's
// ASSERT can only be used in functions returning void.
std::string textProject(const std::string& dir, const std::string& name, const std::string& text,
                        const std::string& size = "160x90") {
    std::string project = dir + "/" + name + ".zolproj";
    EXPECT_EQ(cli::run({"new", "typing", "-o", project, "--size", size, "--duration", "6"}).status, 0);
    std::string file = dir + "/" + name + ".txt";
    cli::writeFile(file, text);
    cli::Result r = cli::run({"text", project, file});
    EXPECT_EQ(r.status, 0) << r.err;
    return project;
}

// ---------------------------------------------------------------- side by side

class SideBySide : public ::testing::Test {
protected:
    // Skipping here also skips the test body, so none of the work below runs without the plug-in.
    void SetUp() override {
        REQUIRE_TYPING;
        dir_ = cli::workDir("side");
        a_ = textProject(dir_, "a", "Alpha of the first project");
        b_ = textProject(dir_, "b", "Bravo, the second one");
        c_ = textProject(dir_, "c", "Charlie writes a third");
        script_ = dir_ + "/script.json";
        // The script selects the whole text, types a replacement and confirms with the BtnOk
        // control.
        cli::writeFile(script_, R"([{"select": [0, -1]}, {"type": "Edited by its script"}, {"click": "BtnOk"}])");
        // What the edit and the renders give, each alone.
        original_ = cli::readFile(a_);
        // The edit runs once alone; its result becomes the reference, and the original bytes are
        // written back so every round starts from the same file.
        ASSERT_EQ(cli::run({"edit", a_, "--script", script_}).status, 0);
        edited_ = cli::sequenceData(a_);
        cli::writeFile(a_, original_);
        for (const std::string& p : {b_, c_}) {
            // Reference frames 0 to 5 of b and c, each rendered with no other zolhost running.
            ASSERT_EQ(cli::run({"render", p, "-o", p + ".alone_%d.png", "--frames", "0-5"}).status, 0);
        }
    }

    // The pattern must contain "%d", otherwise find gives npos and replace throws; e.g.
    // "x.alone_%d.png" with 3 reads "x.alone_3.png".
    std::string frame(const std::string& pattern, int f) {
        std::string name = pattern;
        name.replace(name.find("%d"), 2, std::to_string(f));
        return cli::readFile(name);
    }

    // Paths of the test folder, the three projects and the script, plus a's bytes before any edit.
    std::string dir_, a_, b_, c_, script_, original_;
    // The sequence data after the edit run alone, compared with the result of each concurrent
    // edit.
    std::vector<uint8_t> edited_;
};

TEST_F(SideBySide, EditBesideRenderTwentyTimes) {
    // Twenty rounds give the two processes many chances to collide.
    for (int round = 0; round < 20; ++round) {
        cli::writeFile(a_, original_);
        // Each round writes its own output name, so a frame left by an earlier round cannot pass
        // the check.
        std::string out = dir_ + "/b" + std::to_string(round) + "_%d.png";
        // The edit and the render are both started before either is waited on, so they overlap.
        Started edit({"edit", a_, "--script", script_}, {}, dir_ + "/edit.err");
        Started render({"render", b_, "-o", out, "--frames", "3"}, {}, dir_ + "/render.err");
        ASSERT_EQ(edit.wait(), 0) << cli::readFile(dir_ + "/edit.err");
        ASSERT_EQ(render.wait(), 0) << cli::readFile(dir_ + "/render.err");
        // The edit beside a render must give exactly the result of the edit alone.
        EXPECT_EQ(cli::sequenceData(a_), edited_) << "round " << round;
        EXPECT_EQ(frame(out, 3), frame(b_ + ".alone_%d.png", 3)) << "round " << round;
    }
}

// Two renders of different projects overlap; each frame must equal its solo reference byte for
// byte.
TEST_F(SideBySide, TwoRendersOfDifferentProjectsTwentyTimes) {
    for (int round = 0; round < 20; ++round) {
        std::string outB = dir_ + "/rb" + std::to_string(round) + "_%d.png";
        std::string outC = dir_ + "/rc" + std::to_string(round) + "_%d.png";
        Started one({"render", b_, "-o", outB, "--frames", "2"}, {}, dir_ + "/one.err");
        Started two({"render", c_, "-o", outC, "--frames", "2"}, {}, dir_ + "/two.err");
        ASSERT_EQ(one.wait(), 0) << cli::readFile(dir_ + "/one.err");
        ASSERT_EQ(two.wait(), 0) << cli::readFile(dir_ + "/two.err");
        EXPECT_EQ(frame(outB, 2), frame(b_ + ".alone_%d.png", 2)) << "round " << round;
        EXPECT_EQ(frame(outC, 2), frame(c_ + ".alone_%d.png", 2)) << "round " << round;
    }
}

// --jobs 2 splits frames 0 to 5 across processes; every frame must match the single-process
// reference.
TEST_F(SideBySide, SplitRenderTwentyTimes) {
    for (int round = 0; round < 20; ++round) {
        std::string out = dir_ + "/j" + std::to_string(round) + "_%d.png";
        cli::Result r = cli::run({"render", b_, "-o", out, "--frames", "0-5", "--jobs", "2"});
        ASSERT_EQ(r.status, 0) << r.err;
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(frame(out, f), frame(b_ + ".alone_%d.png", f)) << "round " << round << " frame " << f;
    }
}

// Renders mp4 and mov in one process, then with 2 and 3 jobs, and requires the joined file to be
// identical to the single-process file.
TEST(Jobs, VideoSplitOverProcessesIsTheSameFile) {
    REQUIRE_TYPING;
    // Video output depends on ffmpeg, so the test skips when ffmpeg is not on the path.
    if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    std::string dir = cli::workDir("jobs_video");
    std::string p = textProject(dir, "v", "Scrolling along");
    ASSERT_EQ(cli::run({"set", p, "Effect Type=Scrolling"}).status, 0);
    for (const char* ext : {".mp4", ".mov"}) {
        cli::Result one = cli::run({"render", p, "-o", dir + "/one" + ext});
        ASSERT_EQ(one.status, 0) << one.err;
        for (const char* jobs : {"2", "3"}) {
            std::string out = dir + "/jobs" + jobs + ext;
            cli::Result r = cli::run({"render", p, "-o", out, "--jobs", jobs});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(cli::readFile(out), cli::readFile(dir + "/one" + ext)) << ext << " with --jobs " << jobs;
        }
    }
    // Only the outputs, the project and its text: no worker left anything.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

// Frame 0 is keyed to Static Text and frame 3 to Pages Scrolling, so with two jobs the failure
// comes from one worker. It must still surface as a single line and exit status 1.
TEST(Jobs, AWorkersFailureIsTheRendersOneLine) {
    REQUIRE_TYPING;
    std::string dir = cli::workDir("jobs_fail");
    std::string p = textProject(dir, "f", "Pages");
    ASSERT_EQ(cli::run({"set", p, "Effect Type@0=Static Text", "Effect Type@3=Pages Scrolling"}).status, 0);
    cli::Result r = cli::run({"render", p, "-o", dir + "/f_%d.png", "--jobs", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(cli::lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("\"Pages Scrolling\" (frame 3) is not built yet"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------- the plug-in folder

TEST(PluginFolder, ReadOnlyCopyRunByAnUnprivilegedUserGivesTheSameFrame) {
    // Copies the plug-ins into a folder nobody may write, then renders as a user without write
    // rights and expects the same frame and an untouched plug-in folder.
    REQUIRE_TYPING;
    std::string dir = cli::workDir("readonly");
    ::chmod(dir.c_str(), 0777);
    std::string project = textProject(dir, "ro", "Read-only plug-ins");
    ::chmod(project.c_str(), 0644);
    // The reference frame, rendered with the installed plug-ins.
    ASSERT_EQ(cli::run({"render", project, "-o", dir + "/writable.png"}).status, 0);

    std::string plugins = dir + "/plugins";
    fs::create_directories(plugins);
    std::string installed = fs::path(ZOLHOST).parent_path().parent_path() / "plugins";
    for (const auto& e : fs::directory_iterator(installed))
        if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(plugins) / e.path().filename());
    // Files and folder become read and execute only; the folder's mode is set last, after its
    // files.
    for (const auto& e : fs::directory_iterator(plugins)) ::chmod(e.path().c_str(), 0555);
    ::chmod(plugins.c_str(), 0555);
    const auto before = snapshot(plugins);

    std::string out = dir + "/readonly.png";
    std::vector<std::string> cmd;
    // Root ignores file modes, so only a non-root run proves the folder is never written.
    if (::geteuid() == 0) {
        // An administrator writes anywhere: run as nobody instead.
        if (std::system("command -v setpriv > /dev/null") != 0) GTEST_SKIP() << "setpriv is not installed";
        cmd = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    // XDG_RUNTIME_DIR is unset for the child, and paths are in single quotes so spaces stay in one
    // argument.
    std::string line = "env -u XDG_RUNTIME_DIR ZOL_PLUGIN_DIR='" + plugins + "' ";
    for (const auto& c : cmd) line += c + " ";
    // 2>&1 sends stderr into the pipe, so a failure shows the program's own message.
    line += std::string(ZOLHOST) + " render '" + project + "' -o '" + out + "' 2>&1";
    FILE* p = ::popen(line.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string said;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) said.append(buf, n);
    // pclose gives a wait status, read with the same macros as waitpid.
    int st = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << said;
    EXPECT_EQ(cli::readFile(out), cli::readFile(dir + "/writable.png"));
    EXPECT_EQ(snapshot(plugins), before);
}

// Points XDG_RUNTIME_DIR at a fresh folder and runs new, render and edit. The plug-in copy stays
// writable here, so only the snapshot proves nothing was written to it, and the runtime folder
// must be empty again afterwards.
TEST(PluginFolder, NeverWrittenAndThePrivateFolderGoesAtExit) {
    REQUIRE_TYPING;
    std::string dir = cli::workDir("untouched");
    std::string runtime = dir + "/runtime";
    fs::create_directories(runtime);
    std::string plugins = dir + "/plugins";
    fs::create_directories(plugins);
    std::string installed = fs::path(ZOLHOST).parent_path().parent_path() / "plugins";
    for (const auto& e : fs::directory_iterator(installed))
        if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(plugins) / e.path().filename());
    const auto before = snapshot(plugins);
    std::vector<std::string> env{"ZOL_PLUGIN_DIR=" + plugins, "XDG_RUNTIME_DIR=" + runtime};
    std::string project = dir + "/p.zolproj";
    ASSERT_EQ(cli::run({"new", "typing", "-o", project, "--size", "64x36"}, env).status, 0);
    ASSERT_EQ(cli::run({"render", project, "-o", dir + "/p.png"}, env).status, 0);
    std::string script = dir + "/s.json";
    cli::writeFile(script, R"([{"type": "x"}, {"click": "BtnOk"}])");
    cli::Result r = cli::run({"edit", project, "--script", script}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(snapshot(plugins), before);
    EXPECT_TRUE(fs::is_empty(runtime));
}

// ---------------------------------------------------------------- bad input

struct BadCase {
    // Used as the suffix of the generated test name.
    const char* name;
    // {dir} is the test's folder, {p} a typing project in it.
    std::vector<std::string> args;
    // A substring the single error line must contain, after the same placeholder filling as args.
    const char* says;
    // Prepares the folder: a plug-in folder of its own, a damaged project...
    void (*prepare)(const std::string& dir, const std::string& project);
    // When true, the run gets ZOL_PLUGIN_DIR set to the test folder's own plugins copy made by
    // prepare.
    bool ownPlugins = false;
};

// The plugins folder that sits beside the folder holding the program.
std::string installedPlugins() { return fs::path(ZOLHOST).parent_path().parent_path() / "plugins"; }

// Copies only regular files; sub-folders of the installed plug-ins are not copied.
void copyPlugins(const std::string& dir) {
    fs::create_directories(dir + "/plugins");
    for (const auto& e : fs::directory_iterator(installedPlugins()))
        if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(dir) / "plugins" / e.path().filename());
}

// Hands the effect's sequence_data object to change, then writes the project back with two-space
// indents.
void rewriteSequence(const std::string& project, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json j = nlohmann::json::parse(cli::readFile(project));
    change(j["effect"]["sequence_data"]);
    cli::writeFile(project, j.dump(2));
}

// 100000 nested arrays, far beyond the 256 levels the error message names.
std::string deepJson() { return std::string(100000, '[') + std::string(100000, ']'); }

// Each case is run by OneLineExitOneAndEveryFileAsItWas below, after a fresh typing project p is
// made in the case's folder.
const BadCase kBadCases[] = {
    {"LibraryMissing", {"render", "{p}", "-o", "{dir}/o.png"}, "ZOLQuillarine.DLL is missing from the plug-in folder",
     [](const std::string& dir, const std::string&) {
         // The library is removed from a private copy, never from the installed folder.
         copyPlugins(dir);
         fs::remove(dir + "/plugins/ZOLQuillarine.DLL");
     },
     true},
    {"LibraryDoesNotLoad", {"render", "{p}", "-o", "{dir}/o.png"}, "did not bind",
     [](const std::string& dir, const std::string&) {
         copyPlugins(dir);
         // A file with the right name but bytes that are not a library.
         cli::writeFile(dir + "/plugins/ZOLQuillarine.DLL", "not a library");
     },
     true},
    {"EffectTypeNotBuilt", {"render", "{p}", "-o", "{dir}/o.mp4"}, "\"Effect Type\" \"Pages Scrolling\" (frame 0) is not built yet",
     [](const std::string&, const std::string& p) {
         // ASSERT works inside these lambdas because they return void.
         ASSERT_EQ(cli::run({"set", p, "Effect Type=Pages Scrolling"}).status, 0);
     }},
    {"EffectNotBuilt", {"render", "{dir}/m.zolproj", "-o", "{dir}/o_%d.png"}, "ZOL Morphing: its rendering is not built yet",
     [](const std::string& dir, const std::string&) {
         // A second project, of the morphing plug-in, whose rendering is expected to be refused.
         ASSERT_EQ(cli::run({"new", "morphing", "-o", dir + "/m.zolproj"}).status, 0);
     }},
    {"DeepProject", {"show", "{dir}/deep.zolproj"}, "nests deeper than 256 levels",
     [](const std::string& dir, const std::string&) { cli::writeFile(dir + "/deep.zolproj", deepJson()); }},
    {"DeepScript", {"edit", "{p}", "--script", "{dir}/deep.json"}, "nests deeper than 256 levels",
     [](const std::string& dir, const std::string&) { cli::writeFile(dir + "/deep.json", deepJson()); }},
    {"NewOverExisting", {"new", "typing", "-o", "{p}"}, "exists already; give --force", nullptr},
    {"ReadOnlyProject", {"set", "{p}", "Phase=0.5"}, "is read-only; it was not changed",
     [](const std::string&, const std::string& p) { ::chmod(p.c_str(), 0444); }},
    {"ChecksumMismatch", {"render", "{p}", "-o", "{dir}/o.png"}, "the project is damaged",
     [](const std::string&, const std::string& p) {
         // Flips one base64 character, to A or to B, so it always differs from before while the
         // checksum stays old.
         rewriteSequence(p, [](nlohmann::json& s) {
             std::string b = s["base64"];
             b[40] = b[40] == 'A' ? 'B' : 'A';
             s["base64"] = b;
         });
     }},
    {"RecordPastItsEnd", {"render", "{p}", "-o", "{dir}/o.png"}, "the project is damaged",
     [](const std::string&, const std::string& p) {
         // A length that reaches past the record, with no checksum to catch it.
         rewriteSequence(p, [](nlohmann::json& s) {
             // Dropping sha256 leaves only the record's own lengths to reveal the damage.
             s.erase("sha256");
             std::string b = s["base64"];
             // Four base64 characters decode to exactly three bytes, so only the leading three
             // bytes change and the rest of the encoding stays aligned.
             b.replace(0, 4, "/wAA");
             s["base64"] = b;
         });
     }},
    {"ProjectIsAFolder", {"show", "{dir}/folder"}, "is not a file but a folder",
     [](const std::string& dir, const std::string&) { fs::create_directories(dir + "/folder"); }},
    {"TextIsAFolder", {"text", "{p}", "{dir}/folder"}, "is not a file but a folder",
     [](const std::string& dir, const std::string&) { fs::create_directories(dir + "/folder"); }},
    {"ScriptIsAFolder", {"edit", "{p}", "--script", "{dir}/folder"}, "is not a file but a folder",
     [](const std::string& dir, const std::string&) { fs::create_directories(dir + "/folder"); }},
    {"NewIntoMissingFolder", {"new", "typing", "-o", "{dir}/none/p.zolproj"}, "the folder {dir}/none does not exist",
     nullptr},
    {"NewOntoAFolder", {"new", "typing", "-o", "{dir}/folder"}, "is a folder; give the project's file name",
     [](const std::string& dir, const std::string&) { fs::create_directories(dir + "/folder"); }},
    {"InputNotDecodable", {"render", "{p}", "-o", "{dir}/o.png", "--input", "{dir}/junk.png"},
     "cannot decode the input {dir}/junk.png: ",
     [](const std::string& dir, const std::string&) { cli::writeFile(dir + "/junk.png", "no picture here"); }},
    {"LayerTakesNoValue", {"set", "{p}", "0=1"}, "parameter 0 (layer) is a layer", nullptr},
    {"LongNameNotWhole", {"set", "{p}", "Leading (Interval between Lines) and more=50"}, "unknown parameter", nullptr},
};

// Replaces every "{dir}" first, then every "{p}"; e.g. "{dir}/o.png" in folder /w gives
// "/w/o.png".
std::string fill(std::string s, const std::string& dir, const std::string& project) {
    for (size_t at; (at = s.find("{dir}")) != std::string::npos;) s.replace(at, 5, dir);
    for (size_t at; (at = s.find("{p}")) != std::string::npos;) s.replace(at, 3, project);
    return s;
}

// Parameterised over kBadCases, one test per row.
class BadInput : public ::testing::TestWithParam<BadCase> {};

// Every bad case must fail with exit status 1 and a single line containing its expected words, and
// must leave every file in the folder as it was.
TEST_P(BadInput, OneLineExitOneAndEveryFileAsItWas) {
    REQUIRE_TYPING;
    const BadCase& c = GetParam();
    std::string dir = cli::workDir("bad");
    std::string project = textProject(dir, "p", "A text worth keeping");
    // Rows with a null prepare use the folder as textProject left it.
    if (c.prepare) c.prepare(dir, project);
    // Taken after prepare, so only what the failing command does can make the comparison fail.
    const auto before = snapshot(dir);
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(fill(a, dir, project));
    std::vector<std::string> env;
    if (c.ownPlugins) env.push_back("ZOL_PLUGIN_DIR=" + dir + "/plugins");
    cli::Result r = cli::run(args, env);
    // A read-only project from ReadOnlyProject gets its write permission back after all checks
    // have run.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(cli::lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(fill(c.says, dir, project)), std::string::npos) << r.err;
    // Comparing with == keeps a failure to one short note instead of printing every file's bytes.
    EXPECT_TRUE(snapshot(dir) == before) << "a file changed";
    ::chmod(project.c_str(), 0644);
}

// Names each test after the row's name field.
INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the probe plug-in rather than typing, so it does not need REQUIRE_TYPING. PROBE_WARN_FRAME
// makes frame 2 raise a warning, which must end the render with one line and leave no file for
// that frame.
TEST(WarningBox, AFrameWithThePluginsWarningStopsTheRender) {
    std::string dir = cli::workDir("warning");
    std::string project = dir + "/probe.zolproj";
    ASSERT_EQ(cli::run({"new", ZOL_PROBE_PLUGIN, "-o", project, "--size", "8x8", "--duration", "4"}).status, 0);
    cli::Result r = cli::run({"render", project, "-o", dir + "/f_%d.png"}, {"PROBE_WARN_FRAME=2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(cli::lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("render of frame 2 stopped at its warning \"Probe Break: probe cannot draw this frame\""),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir + "/f_2.png"));
}

// ---------------------------------------------------------------- projects

TEST(Projects, WritesFollowLinksAndKeepTheMode) {
    REQUIRE_TYPING;
    std::string dir = cli::workDir("links");
    fs::create_directories(dir + "/real");
    std::string real = dir + "/real/p.zolproj";
    ASSERT_EQ(cli::run({"new", "typing", "-o", real}).status, 0);
    ::chmod(real.c_str(), 0600);
    std::string link = dir + "/link.zolproj";
    // A relative target, resolved from the link's own folder.
    fs::create_symlink("real/p.zolproj", link);
    cli::Result r = cli::run({"set", link, "Phase=0.25"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(cli::readFile(real).find("0.25"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // Masking with 07777 drops the file type bits, leaving only permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // --force replaces through the link as well.
    ASSERT_EQ(cli::run({"new", "typing", "-o", link, "--force"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    // After the forced new the earlier 0.25 is gone from the real file, while the link remains a
    // link.
    EXPECT_EQ(cli::readFile(real).find("0.25"), std::string::npos);
}

// A new project stores a 64-character checksum, the hex length of SHA-256, and the project must
// still open after that field is removed.
TEST(Projects, ChecksumIsStoredAndAProjectWithoutOneStillOpens) {
    REQUIRE_TYPING;
    std::string dir = cli::workDir("checksum");
    std::string p = dir + "/p.zolproj";
    ASSERT_EQ(cli::run({"new", "typing", "-o", p}).status, 0);
    nlohmann::json j = nlohmann::json::parse(cli::readFile(p));
    EXPECT_EQ(j["effect"]["sequence_data"]["sha256"].get<std::string>().size(), 64u);
    j["effect"]["sequence_data"].erase("sha256");
    cli::writeFile(p, j.dump());
    cli::Result r = cli::run({"show", p});
    EXPECT_EQ(r.status, 0) << r.err;
}

// ---------------------------------------------------------------- texts

TEST(Texts, CafeFromUtf8AndFromRtfRenderTheSameFrame) {
    // The same accented word, once as raw UTF-8 and once as an RTF escape, must render the same
    // frame.
    REQUIRE_TYPING;
    std::string dir = cli::workDir("cafe");
    std::string utf8 = textProject(dir, "utf8", "caf\xC3\xA9");
    std::string p = dir + "/rtf.zolproj";
    ASSERT_EQ(cli::run({"new", "typing", "-o", p, "--size", "160x90", "--duration", "6"}).status, 0);
    // The RTF gives the letter as an escaped byte under \ansi, which the text command must read as
    // the same character as the UTF-8 version.
    cli::writeFile(dir + "/cafe.rtf", "{\\rtf1\\ansi caf\\'e9}");
    ASSERT_EQ(cli::run({"text", p, dir + "/cafe.rtf"}).status, 0);
    ASSERT_EQ(cli::run({"render", utf8, "-o", dir + "/utf8.png"}).status, 0);
    ASSERT_EQ(cli::run({"render", p, "-o", dir + "/rtf.png"}).status, 0);
    EXPECT_EQ(cli::readFile(dir + "/utf8.png"), cli::readFile(dir + "/rtf.png"));
    // And "cafe" is another picture: the accent is drawn.
    std::string plain = textProject(dir, "plain", "cafe");
    ASSERT_EQ(cli::run({"render", plain, "-o", dir + "/plain.png"}).status, 0);
    EXPECT_NE(cli::readFile(dir + "/plain.png"), cli::readFile(dir + "/rtf.png"));
}

// Each text is given as UTF-8 bytes, and show must report back exactly that text.
TEST(Texts, ShowDecodesTheTextsBesideTheBytes) {
    REQUIRE_TYPING;
    std::string dir = cli::workDir("show_text");
    for (const std::string& text : {std::string("na\xC3\xAFve"), std::string("\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1"),
                                    std::string("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82")}) {
        std::string p = textProject(dir, "t", text);
        cli::Result r = cli::run({"show", p});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(nlohmann::json::parse(r.out)["sequence_data"]["text"], text);
        // Every project is named "t", so each is removed before the next, because new refuses an
        // existing file without --force.
        fs::remove(p);
    }
}

// ---------------------------------------------------------------- interrupts

// Waits until `pred` holds or a few seconds pass.
bool eventually(const std::function<bool()>& pred) {
    for (int i = 0; i < 300; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Searches sub-folders too, for any name containing ".part-".
bool anyPart(const std::string& dir) {
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().find(".part-") != std::string::npos) return true;
    return false;
}

// One signal to send during a render, and the exit status expected from it.
struct SignalCase {
    const char* name;
    int signal;
    const char* output;
    // 128 plus the signal, as Started::wait reports a signal death.
    int status;
    // True only for a picture sequence, whose finished frames may stay.
    bool wholeFramesStay = false;
};

class Interrupt : public ::testing::TestWithParam<SignalCase> {};

// Sends the signal once a partial output exists. The render must then exit with the expected
// status, leave no partial file and no private folder, and change nothing else.
TEST_P(Interrupt, LeavesNothingBehind) {
    REQUIRE_TYPING;
    const SignalCase& c = GetParam();
    if (std::string(c.output).find(".mp4") != std::string::npos &&
        std::system("ffmpeg -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    std::string dir = cli::workDir("interrupt");
    std::string runtime = dir + "/runtime";
    fs::create_directories(runtime);
    // 640x360 over 3000 frames keeps the render running long enough to be interrupted.
    std::string project = textProject(dir, "long", "A long render to stop", "640x360");
    ASSERT_EQ(cli::run({"comp", project, "--duration", "3000"}).status, 0);
    // Taken before the out folder and render.err exist; both are removed at the end so the folder
    // can equal this snapshot.
    const auto before = snapshot(dir);
    fs::create_directories(dir + "/out");
    Started render({"render", project, "-o", dir + "/out/" + c.output}, {"XDG_RUNTIME_DIR=" + runtime},
                   dir + "/render.err");
    // Stopped in the middle: its partial file is there.
    ASSERT_TRUE(eventually([&] { return anyPart(dir + "/out"); }));
    // A little more time, so a sequence has finished some frames before the signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(render.pid(), c.signal);
    EXPECT_EQ(render.wait(), c.status) << cli::readFile(dir + "/render.err");
    EXPECT_FALSE(anyPart(dir + "/out")) << "partial outputs were left";
    // A sequence keeps the pictures it finished, each whole; a video is
    // one file and goes entirely.
    for (const auto& e : fs::directory_iterator(dir + "/out")) {
        // For a video any file left fails here; for a sequence each file left must be a picture.
        EXPECT_TRUE(c.wholeFramesStay) << e.path();
        // Bytes 1 to 3 of the PNG signature spell "PNG", so a truncated or empty file fails.
        EXPECT_EQ(cli::readFile(e.path().string()).substr(1, 3), "PNG") << e.path();
    }
    // Holds only because XDG_RUNTIME_DIR was set for the render.
    EXPECT_TRUE(fs::is_empty(runtime)) << "the private folder was left";
    fs::remove(dir + "/render.err");
    fs::remove_all(dir + "/out");
    EXPECT_TRUE(snapshot(dir) == before);
}

// 143 is 128 + SIGTERM (15) and 130 is 128 + SIGINT (2); the split case uses the program's default
// job settings.
INSTANTIATE_TEST_SUITE_P(Signals, Interrupt,
                         ::testing::Values(SignalCase{"TermDuringVideo", SIGTERM, "long.mp4", 143},
                                           SignalCase{"IntDuringVideo", SIGINT, "long.mp4", 130},
                                           SignalCase{"TermDuringSequence", SIGTERM, "f_%04d.png", 143, true},
                                           SignalCase{"TermDuringSplitVideo", SIGTERM, "split.mov", 143}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- finding one's way

TEST(Help, VersionAndEveryCommandWithAnExample) {
    cli::Result v = cli::run({"--version"});
    EXPECT_EQ(v.status, 0);
    // rfind with position 0 can only match at the start, so this checks that the output begins
    // with "zolhost ".
    EXPECT_EQ(v.out.rfind("zolhost ", 0), 0u) << v.out;
    cli::Result all = cli::run({"--help"});
    EXPECT_EQ(all.status, 0);
    // Each command must be named in the overall help, and its own help must show an example that
    // begins with that command.
    for (const char* cmd : {"info", "new", "set", "show", "comp", "text", "render", "edit", "controls"}) {
        EXPECT_NE(all.out.find(cmd), std::string::npos) << cmd;
        cli::Result r = cli::run({cmd, "--help"});
        EXPECT_EQ(r.status, 0) << cmd;
        EXPECT_NE(r.out.find("Example:\n  zolhost " + std::string(cmd)), std::string::npos) << r.out;
    }
}

// Changes size, fps and duration, and requires the text to survive. Shortening the project past a
// keyframe must fail and leave the file byte for byte.
TEST(Comp, ChangesTheCompositionAndKeepsTheRest) {
    REQUIRE_TYPING;
    std::string dir = cli::workDir("comp");
    std::string p = textProject(dir, "c", "Composition");
    // Puts a keyframe at frame 5, which the shorter duration below would cut off.
    ASSERT_EQ(cli::run({"set", p, "Phase@5=0.5"}).status, 0);
    cli::Result r = cli::run({"comp", p, "--size", "320x200", "--fps", "25", "--duration", "12"});
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json shown = nlohmann::json::parse(cli::run({"show", p}).out);
    // The composition shown must be exactly these four values, with no others.
    EXPECT_EQ(shown["composition"], (nlohmann::json{{"width", 320}, {"height", 200}, {"fps", 25}, {"duration", 12}}));
    EXPECT_EQ(shown["sequence_data"]["text"], "Composition");
    // A keyframe past the new end is refused, not dropped.
    const std::string kept = cli::readFile(p);
    cli::Result cut = cli::run({"comp", p, "--duration", "5"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("keyframe at frame 5"), std::string::npos) << cut.err;
    // The file's bytes are compared, so even a rewrite with the same content would be caught.
    EXPECT_EQ(cli::readFile(p), kept);
}

// The typing plug-in's control listing must include the names scripts click, among them BtnOk used
// above, and the kind "rich edit".
TEST(Controls, NamesAndKindsAScriptCanUse) {
    REQUIRE_TYPING;
    cli::Result r = cli::run({"controls", "typing"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("BtnCansel"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("BtnOk"), std::string::npos);
    EXPECT_NE(r.out.find("RichEdit1"), std::string::npos);
    EXPECT_NE(r.out.find("rich edit"), std::string::npos);
}

}  // namespace
