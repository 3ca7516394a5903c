// The frei0r plug-ins run for real inside ffmpeg and melt, compared with
// what `zolhost render` gives for the same project and frames.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The POSIX process environment, which run copies and filters for each child.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// status stays at -1 when the child could not be spawned; err holds everything the child wrote to
// standard error.
struct Result {
    int status = -1;
    std::string err;
};

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, so a missing
// output fails the later comparisons by size.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Runs a program with our environment less what would steer it elsewhere,
// plus `env`; standard error is kept, standard output dropped.
Result run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    // Each parent variable is dropped if `env` defines the same name. That way the appended values
    // are the only copies: for example, passing "HOME=/x" removes the parent's HOME.
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (startsWith(v, "FREI0R_PATH=") || startsWith(v, "LD_PRELOAD=") || startsWith(v, "ZOL_")) continue;
        bool replaced = false;
        for (const std::string& mine : env)
            if (startsWith(v, mine.substr(0, mine.find('=') + 1))) replaced = true;
        if (!replaced) vars.push_back(v);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> argv, envp;
    // posix_spawn takes non-const char pointers. The strings in args and vars stay alive until the
    // child has been waited for.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);

    // mkstemp fills in the Xs and opens the file. Its descriptor becomes the child's standard
    // error.
    char errName[] = "/tmp/zolfrei0r-test-err-XXXXXX";
    int errFd = mkstemp(errName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input and output go to /dev/null, so a child cannot block on input or fill a pipe.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = 0;
    Result r;
    // If the spawn fails, waitpid is skipped and status stays at -1.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A death by signal is reported as 128 plus the signal number, as shells do. For example,
        // SIGSEGV (11) gives 139.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(errFd);
    r.err = readFile(errName);
    unlink(errName);
    return r;
}

// Returns an emptied folder under "with space", so every test starts clean and every path it hands
// to a program contains a space.
std::string workDir(const std::string& name) {
    // A space in every path: the plug-ins must take it as it is.
    fs::path dir = fs::path(ZOL_TEST_WORK_DIR) / "with space" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// The environment that puts our plug-ins in reach of a program. A
// sanitized plug-in needs the sanitizer's run-time first in a program
// built without it (and the C++ run-time beside it, for melt, which is C).
std::vector<std::string> programEnv(bool leaks = true) {
    // FREI0R_PATH must stay the first entry, because the install test removes it with env.begin().
    std::vector<std::string> env = {std::string("FREI0R_PATH=") + ZOL_FREI0R_DIR};
    std::string preload = ZOL_FREI0R_PRELOAD;
    // ZOL_FREI0R_PRELOAD is empty in a build without the sanitizer. Then only FREI0R_PATH is set.
    if (!preload.empty()) {
        env.push_back("LD_PRELOAD=" + preload);
        // melt leaves its own allocations to the end of the process.
        if (!leaks) env.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=0");
    }
    return env;
}

// zolhost gets the same filtered environment as the other programs, so no ZOL_ variable from the
// test run reaches it.
Result zolhost(const std::vector<std::string>& args) {
    std::vector<std::string> all = {ZOLHOST};
    all.insert(all.end(), args.begin(), args.end());
    return run(all);
}

// -y overwrites outputs left by an earlier run, and -nostdin keeps ffmpeg off the terminal. At
// loglevel error a successful run writes nothing to standard error, which the source test checks.
std::vector<std::string> ffmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"});
    return args;
}

// Frames as RGBA bytes, whatever file holds them.
std::string rgbaOf(const std::string& input) {
    // EXPECT rather than ASSERT: on failure the test goes on and compares whatever the file holds,
    // possibly nothing.
    std::string out = input + ".rgba";
    Result r = run(ffmpeg({"-i", input, "-f", "rawvideo", "-pix_fmt", "rgba", out}));
    EXPECT_EQ(r.status, 0) << r.err;
    return readFile(out);
}

struct EffectCase {
    // Used to build both the project file name and the plug-in names zol_<effect> and
    // zol_<effect>_src.
    std::string effect;  // as zolhost names it
    std::vector<std::vector<std::string>> setup;  // zolhost commands after `new`, PROJECT for the project
};

const EffectCase kTypingCase = {"typing", {{"text", "PROJECT", ZOL_EXAMPLES_DIR "/poem.rtf"}}};
const EffectCase kMorphingCase = {
    "morphing", {{"text", "PROJECT", ZOL_EXAMPLES_DIR "/poem.rtf", "--second", ZOL_EXAMPLES_DIR "/styles.rtf"}}};
// The digitalizer needs no text; its input comes from a clip at render time.
const EffectCase kDigitalizerCase = {"digitalizer", {}};

// The name contains a space, on top of the one in the folder. Forty frames at 30 fps cover every
// frame range the tests ask for.
std::string makeProject(const std::string& dir, const EffectCase& c, const std::string& size = "1280x720") {
    std::string project = dir + "/" + c.effect + " project.zolproj";
    Result r = zolhost({"new", c.effect, "-o", project, "--size", size, "--fps", "30", "--duration", "40"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each command is copied, so replacing PROJECT leaves the shared constant cases untouched.
    for (auto cmd : c.setup) {
        for (auto& a : cmd)
            if (a == "PROJECT") a = project;
        r = zolhost(cmd);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    return project;
}

// zolhost's frames FIRST-LAST of the project, as RGBA.
std::string zolhostFrames(const std::string& dir, const std::string& project, int first, int last,
                          const std::string& input = "") {
    // zolhost writes numbered PNGs. ffmpeg reads the same pattern back from `first` and joins them
    // into one raw RGBA file.
    std::string pattern = dir + "/zolhost_%03d.png";
    std::vector<std::string> args = {"render", project, "-o", pattern, "--frames",
                                     std::to_string(first) + "-" + std::to_string(last)};
    // An effect that works on an input layer, such as the digitalizer, is given the clip here.
    if (!input.empty()) args.insert(args.end(), {"--input", input});
    Result r = zolhost(args);
    EXPECT_EQ(r.status, 0) << r.err;
    Result seq = run(ffmpeg({"-start_number", std::to_string(first), "-i", pattern, "-f", "rawvideo", "-pix_fmt",
                             "rgba", dir + "/zolhost.rgba"}));
    EXPECT_EQ(seq.status, 0) << seq.err;
    return readFile(dir + "/zolhost.rgba");
}

// Offset 3 of each 4-byte pixel is alpha. The result counts pixels that are not fully transparent.
size_t inked(const std::string& rgba) {
    size_t n = 0;
    for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] != 0;
    return n;
}

// The first differing frame and pixel, for a message worth reading.
std::string firstDifference(const std::string& a, const std::string& b, size_t frameBytes) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    auto m = std::mismatch(a.begin(), a.end(), b.begin());
    if (m.first == a.end()) return "none";
    size_t at = static_cast<size_t>(m.first - a.begin());
    return "frame " + std::to_string(at / frameBytes) + ", byte " + std::to_string(at % frameBytes);
}

// ---------------------------------------------------------------- ffmpeg's source

void expectSourceMatchesZolhost(const EffectCase& c) {
    std::string dir = workDir("source_" + c.effect);
    std::string project = makeProject(dir, c);
    const int frames = 12;
    std::string expected = zolhostFrames(dir, project, 0, frames - 1);
    ASSERT_GT(inked(expected), 0u) << "zolhost rendered nothing to compare";

    std::string out = dir + "/ffmpeg.rgba";
    // The project path goes in a single argv entry with no shell in between, so its spaces reach
    // filter_params unchanged.
    Result r = run(ffmpeg({"-f", "lavfi", "-i",
                           "frei0r_src=size=1280x720:framerate=30:filter_name=zol_" + c.effect +
                               "_src:filter_params=" + project,
                           "-frames:v", std::to_string(frames), "-f", "rawvideo", "-pix_fmt", "rgba", out}),
                   programEnv());
    ASSERT_EQ(r.status, 0) << r.err;
    // The plug-in must stay silent when everything works.
    EXPECT_EQ(r.err, "");
    std::string got = readFile(out);
    // EXPECT_TRUE on == avoids printing megabytes of frames; firstDifference gives the useful
    // part.
    EXPECT_TRUE(got == expected) << "first difference: " << firstDifference(got, expected, 1280 * 720 * 4);
}

TEST(Frei0rFfmpeg, TypingSourceIsZolhostRender) { expectSourceMatchesZolhost(kTypingCase); }
TEST(Frei0rFfmpeg, MorphingSourceIsZolhostRender) { expectSourceMatchesZolhost(kMorphingCase); }

// ---------------------------------------------------------------- ffmpeg's filter

// A clip of RGB pictures stored losslessly, so ffmpeg hands the filter the
// very bytes zolhost reads as its input layer.
std::string makeClip(const std::string& dir, const std::string& size, int frames) {
    // FFV1 with bgra is lossless and keeps alpha, so every decode gives the same bytes.
    std::string clip = dir + "/clip.mkv";
    Result r = run(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=30", "-frames:v",
                           std::to_string(frames), "-c:v", "ffv1", "-pix_fmt", "bgra", clip}));
    EXPECT_EQ(r.status, 0) << r.err;
    return clip;
}

TEST(Frei0rFfmpeg, TypingFilterDrawsOverTheClipOrAlone) {
    std::string dir = workDir("filter_typing");
    std::string project = makeProject(dir, kTypingCase);
    const int frames = 8;
    std::string clip = makeClip(dir, "1280x720", frames);
    std::string effect = zolhostFrames(dir, project, 0, frames - 1);
    std::string input = rgbaOf(clip);
    // Equal sizes mean the same frame count at the same size, which the per-pixel loop below
    // relies on.
    ASSERT_EQ(input.size(), effect.size());

    // "replace": the effect's own output, byte for byte.
    Result r = run(ffmpeg({"-i", clip, "-vf", "frei0r=zol_typing:" + project + "|y", "-f", "rawvideo", "-pix_fmt",
                           "rgba", dir + "/alone.rgba"}),
                   programEnv());
    ASSERT_EQ(r.status, 0) << r.err;
    std::string alone = readFile(dir + "/alone.rgba");
    // "|y" sets the second parameter, replace, to true. The clip is then ignored and the output
    // must equal zolhost's frames exactly.
    EXPECT_TRUE(alone == effect) << "first difference: " << firstDifference(alone, effect, 1280 * 720 * 4);

    // Over the clip: the clip where the effect is transparent, the effect
    // where it is opaque, something between elsewhere.
    r = run(ffmpeg({"-i", clip, "-vf", "frei0r=zol_typing:" + project, "-f", "rawvideo", "-pix_fmt", "rgba",
                    dir + "/over.rgba"}),
            programEnv());
    ASSERT_EQ(r.status, 0) << r.err;
    std::string over = readFile(dir + "/over.rgba");
    ASSERT_EQ(over.size(), input.size());
    size_t opaque = 0, clear = 0;
    // Only fully transparent and fully opaque pixels are checked; blended pixels are left alone.
    for (size_t i = 0; i < over.size(); i += 4) {
        const auto a = static_cast<uint8_t>(effect[i + 3]);
        if (a == 0) {
            ASSERT_EQ(over.compare(i, 4, input, i, 4), 0) << "pixel " << i / 4 << " should show the clip";
            ++clear;
        } else if (a == 255) {
            ASSERT_EQ(over.compare(i, 4, effect, i, 4), 0) << "pixel " << i / 4 << " should show the effect";
            ++opaque;
        }
    }
    // Both counts must be non-zero, so the loop above actually tested both cases.
    EXPECT_GT(opaque, 0u);
    EXPECT_GT(clear, 0u);
}

// ffmpeg 5.1 hands its filter a garbage time at 854x480: the frames are
// counted instead, so the filter shows what the source (whose times are
// sound) shows at the same size.
TEST(Frei0rFfmpeg, GarbageTimesFallBackToCountingFrames) {
    std::string dir = workDir("counting");
    std::string project = makeProject(dir, kTypingCase);
    const std::string frames = "10";
    Result src = run(ffmpeg({"-f", "lavfi", "-i",
                             "frei0r_src=size=854x480:framerate=30:filter_name=zol_typing_src:filter_params=" + project,
                             "-frames:v", frames, "-f", "rawvideo", "-pix_fmt", "rgba", dir + "/source.rgba"}),
                     programEnv());
    ASSERT_EQ(src.status, 0) << src.err;
    // The input is transparent black, and replace is on. Only the effect's output is measured, and
    // it is compared with the source's.
    Result flt = run(ffmpeg({"-f", "lavfi", "-i", "color=c=black@0:size=854x480:rate=30,format=rgba", "-vf",
                             "frei0r=zol_typing:" + project + "|y", "-frames:v", frames, "-f", "rawvideo",
                             "-pix_fmt", "rgba", dir + "/filter.rgba"}),
                     programEnv());
    ASSERT_EQ(flt.status, 0) << flt.err;
    // The switch to counting frames announces itself on standard error with these words.
    EXPECT_NE(flt.err.find("counting frames"), std::string::npos) << flt.err;
    std::string a = readFile(dir + "/source.rgba"), b = readFile(dir + "/filter.rgba");
    EXPECT_GT(inked(a), 0u);
    EXPECT_TRUE(a == b) << "first difference: " << firstDifference(a, b, 854 * 480 * 4);
}

TEST(Frei0rFfmpeg, DigitalizerFilterIsZolhostRenderWithTheClip) {
    std::string dir = workDir("filter_digitalizer");
    std::string project = makeProject(dir, kDigitalizerCase);
    const int frames = 6;
    std::string clip = makeClip(dir, "1280x720", frames);
    // Here zolhost gets the same clip as its input layer, so both sides start from identical
    // bytes.
    std::string expected = zolhostFrames(dir, project, 0, frames - 1, clip);
    Result r = run(ffmpeg({"-i", clip, "-vf", "frei0r=zol_digitalizer:" + project, "-f", "rawvideo", "-pix_fmt",
                           "rgba", dir + "/ffmpeg.rgba"}),
                   programEnv());
    ASSERT_EQ(r.status, 0) << r.err;
    std::string got = readFile(dir + "/ffmpeg.rgba");
    EXPECT_TRUE(got == expected) << "first difference: " << firstDifference(got, expected, 1280 * 720 * 4);
}

// ---------------------------------------------------------------- failures

int linesNaming(const std::string& err, const std::string& what) {
    // Counts lines that contain `what`, however many times per line.
    int n = 0;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) n += line.find(what) != std::string::npos;
    return n;
}

TEST(Frei0rFfmpeg, MissingProjectPassesTheFramesThroughWithOneLine) {
    std::string dir = workDir("missing_ffmpeg");
    std::string missing = dir + "/no such.zolproj";
    std::string clip = makeClip(dir, "320x240", 5);
    Result r = run(ffmpeg({"-i", clip, "-vf", "frei0r=zol_typing:" + missing, "-f", "rawvideo", "-pix_fmt", "rgba",
                           dir + "/out.rgba"}),
                   programEnv());
    ASSERT_EQ(r.status, 0) << r.err;
    // Exactly one newline means one message for the whole run, not one per frame.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("zol_typing: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
    std::string out = readFile(dir + "/out.rgba");
    // rgbaOf decodes the clip again, giving the bytes the filter was handed.
    EXPECT_TRUE(out == rgbaOf(clip)) << "the clip must pass through unchanged";

    // A source has nothing to pass: its frames are transparent.
    r = run(ffmpeg({"-f", "lavfi", "-i",
                    "frei0r_src=size=64x48:framerate=30:filter_name=zol_morphing_src:filter_params=" + missing,
                    "-frames:v", "3", "-f", "rawvideo", "-pix_fmt", "rgba", dir + "/src.rgba"}),
            programEnv());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Three 64x48 frames of four zero bytes each come to 36864 bytes of transparent black.
    EXPECT_EQ(readFile(dir + "/src.rgba"), std::string(64 * 48 * 4 * 3, '\0'));
}

// A project of another effect, and a damaged one, are refused as clearly.
TEST(Frei0rFfmpeg, ProjectOfAnotherEffectOrDamagedIsOneLine) {
    std::string dir = workDir("wrong_ffmpeg");
    std::string typing = makeProject(dir, kTypingCase);
    std::string damaged = dir + "/damaged.zolproj";
    // Cut off in the middle of the JSON, so the file cannot be parsed.
    std::ofstream(damaged) << "{\"format\": 1, \"composition\": ";
    struct Case {
        std::string plugin, project, says;
    };
    // Each case pairs the expected plug-in, the project given to it, and a substring its single
    // line must contain.
    for (const Case& c : {Case{"zol_morphing", typing, "not ZOL Morphing"}, Case{"zol_typing", damaged, "JSON"}}) {
        // The output is discarded through the null muxer; only the status and standard error
        // matter.
        Result r = run(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30", "-vf",
                               "frei0r=" + c.plugin + ":" + c.project, "-frames:v", "3", "-f", "null", "-"}),
                       programEnv());
        // ffmpeg still exits with 0: the refusal is reported but does not stop the run.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// What zolhost render refuses (an effect type not drawn yet, whose frames
// would be blank) the plug-in refuses too, in its one line, and the clip
// passes through.
// ---------------------------------------------------------------- melt

std::vector<std::string> melt(const std::string& filter, const std::string& out, const std::string& realTime,
                              int frames) {
    // The opaque colour clip is the input, and in and out are inclusive, so out=frames-1 gives
    // exactly `frames` frames.
    std::vector<std::string> args = {"melt", "-silent", "-profile", "atsc_720p_30", "color:0x203040ff", "in=0",
                                     "out=" + std::to_string(frames - 1)};
    // An empty filter leaves the plain colour clip, used as a baseline.
    if (!filter.empty()) args.insert(args.end(), {"-attach", "frei0r.zol_typing", "project=" + filter});
    // A negative real_time asks MLT for that many worker threads without dropping frames: -1 gives
    // one thread, -2 gives two.
    args.insert(args.end(), {"-consumer", "avformat:" + out, "f=rawvideo", "vcodec=rawvideo", "pix_fmt=rgba",
                             "an=1", "terminate_on_pause=1", "real_time=" + realTime});
    return args;
}

TEST(Frei0rMelt, ParallelWorkersRenderWhatOneThreadDoes) {
    std::string dir = workDir("melt_threads");
    std::string project = makeProject(dir, kTypingCase);
    const int frames = 16;
    Result one = run(melt(project, dir + "/one.rgba", "-1", frames), programEnv(false));
    ASSERT_EQ(one.status, 0) << one.err;
    Result two = run(melt(project, dir + "/two.rgba", "-2", frames), programEnv(false));
    ASSERT_EQ(two.status, 0) << two.err;
    Result plain = run(melt("", dir + "/plain.rgba", "-1", frames), programEnv(false));
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::string a = readFile(dir + "/one.rgba"), b = readFile(dir + "/two.rgba");
    // The expected size is frames times 1280x720x4 bytes, so every frame was written.
    ASSERT_EQ(a.size(), static_cast<size_t>(1280 * 720 * 4 * frames));
    EXPECT_TRUE(a == b) << "first difference: " << firstDifference(a, b, 1280 * 720 * 4);
    EXPECT_FALSE(a == readFile(dir + "/plain.rgba")) << "the effect drew nothing";
    // On success, neither run prints anything that names one of the plug-ins.
    EXPECT_EQ(linesNaming(one.err + two.err, "zol_"), 0) << one.err << two.err;
}

TEST(Frei0rMelt, MissingProjectPassesTheColourThroughWithOneLine) {
    std::string dir = workDir("missing_melt");
    std::string missing = dir + "/no such.zolproj";
    const int frames = 6;
    Result r = run(melt(missing, dir + "/out.rgba", "-2", frames), programEnv(false));
    ASSERT_EQ(r.status, 0) << r.err;
    // One line for the whole run, even with two workers building instances.
    EXPECT_EQ(linesNaming(r.err, "zol_typing"), 1) << r.err;
    EXPECT_EQ(linesNaming(r.err, missing), 1) << r.err;
    Result plain = run(melt("", dir + "/plain.rgba", "-1", frames), programEnv(false));
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Passing the frames through must leave exactly the colour clip.
    EXPECT_TRUE(readFile(dir + "/out.rgba") == readFile(dir + "/plain.rgba"));
}

TEST(Frei0rMelt, TypingProducerIsZolhostRender) {
    std::string dir = workDir("melt_source");
    std::string project = makeProject(dir, kTypingCase);
    const int frames = 8;
    std::string expected = zolhostFrames(dir, project, 0, frames - 1);
    // melt builds the source as a producer on its own, with two workers.
    Result r = run({"melt", "-silent", "-profile", "atsc_720p_30", "frei0r.zol_typing_src", "project=" + project,
                    "in=0", "out=" + std::to_string(frames - 1), "-consumer", "avformat:" + dir + "/melt.rgba",
                    "f=rawvideo", "vcodec=rawvideo", "pix_fmt=rgba", "an=1", "terminate_on_pause=1",
                    "real_time=-2"},
                   programEnv(false));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string got = readFile(dir + "/melt.rgba");
    EXPECT_TRUE(got == expected) << "first difference: " << firstDifference(got, expected, 1280 * 720 * 4);
}

// install.sh puts everything where the programs look without a variable,
// and the Kdenlive descriptions where Kdenlive reads them.
TEST(Frei0rInstall, ProgramsFindTheInstalledPluginsWithoutAVariable) {
    std::string dir = workDir("install");
    std::string home = dir + "/home";
    // --home redirects the whole install into the test folder.
    Result inst = run({"bash", ZOL_FREI0R_INSTALL, "--home", home, ZOL_BUILD_DIR});
    ASSERT_EQ(inst.status, 0) << inst.err;
    for (const char* f : {"/.frei0r-1/lib/zol_typing.so", "/.frei0r-1/lib/zol_morphing_src.so",
                          "/.frei0r-1/zol/plugins/ZOLQuillarine.AEX", "/.frei0r-1/zol/plugins/libzolplatform.so",
                          "/.local/share/kdenlive/effects/zol_digitalizer.xml",
                          "/.local/share/kdenlive/generators/zol_typing_src.xml"})
        EXPECT_TRUE(fs::is_regular_file(home + f)) << f;

    std::string project = makeProject(dir, kTypingCase);
    std::string expected = zolhostFrames(dir, project, 0, 4);
    auto env = programEnv();
    // This drops FREI0R_PATH, which programEnv always puts first.
    env.erase(env.begin());  // no FREI0R_PATH
    env.push_back("HOME=" + home);
    Result r = run(ffmpeg({"-f", "lavfi", "-i",
                           "frei0r_src=size=1280x720:framerate=30:filter_name=zol_typing_src:filter_params=" + project,
                           "-frames:v", "5", "-f", "rawvideo", "-pix_fmt", "rgba", dir + "/ffmpeg.rgba"}),
                   env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(readFile(dir + "/ffmpeg.rgba") == expected);

    Result un = run({"bash", ZOL_FREI0R_INSTALL, "--home", home, "--uninstall"});
    ASSERT_EQ(un.status, 0) << un.err;
    EXPECT_FALSE(fs::exists(home + "/.frei0r-1/lib/zol_typing.so"));
    EXPECT_FALSE(fs::exists(home + "/.frei0r-1/zol"));
}

// No private folder outlives a program, nor is anything written beside the
// installed plug-ins.
TEST(Frei0rPrograms, LeaveNoPrivateFolderAndTheInstalledFolderAlone) {
    std::string dir = workDir("private");
    std::string project = makeProject(dir, kTypingCase);
    std::string runtime = dir + "/runtime";
    fs::create_directories(runtime);
    auto env = programEnv(false);
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    env.push_back("TMPDIR=" + runtime);
    const fs::path installed = ZOL_BUILD_PLUGIN_DIR;
    const fs::path stream = installed / "stream.tmp";
    // A directory's modification time changes when an entry is created or removed in it.
    auto before = fs::last_write_time(installed);
    std::error_code ec;
    // If stream.tmp is absent, the error_code overload returns file_time_type::min(). The later
    // call does the same, so an absent file still compares equal.
    auto streamBefore = fs::last_write_time(stream, ec);
    Result r = run(ffmpeg({"-f", "lavfi", "-i",
                           "frei0r_src=size=320x180:framerate=30:filter_name=zol_typing_src:filter_params=" + project,
                           "-frames:v", "3", "-f", "null", "-"}),
                   env);
    ASSERT_EQ(r.status, 0) << r.err;
    // The melt run uses two workers, sharing the same runtime folder and TMPDIR.
    r = run(melt(project, dir + "/m.rgba", "-2", 4), env);
    ASSERT_EQ(r.status, 0) << r.err;
    // Every private folder the adapters made must be gone once both programs have exited.
    EXPECT_TRUE(fs::is_empty(runtime)) << "a private folder was left in " << runtime;
    EXPECT_EQ(fs::last_write_time(installed), before) << "a file was made beside the plug-ins";
    EXPECT_TRUE(fs::last_write_time(stream, ec) == streamBefore) << "stream.tmp beside the plug-ins was written";
}

}  // namespace
