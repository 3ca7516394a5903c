/*
 * Helpers for tests that drive the zolhost program from the shell. run builds one command line of
 * single-quoted words, clears a fixed set of environment variables, reads stdout through popen and
 * collects stderr through a file in ZOL_TEST_WORK_DIR. sequenceData runs "show", pulls the base64
 * sequence data out of its JSON and decodes it; word then reads little-endian 32-bit fields from
 * those bytes. workDir gives the calling test a fresh, empty folder of its own.
 */
#include "cli_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace cli {

namespace {

// Wraps the word in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and reaches the program as one argument.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

}  // namespace

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

int lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// Adds six bits per character and emits a byte whenever eight or more are pending, stopping at the
// first '='. For example, "TWE=" gives T=19 and W=22, so 12 bits yield 0x4D ('M'); then E=4 brings
// 10 bits, which yield 0x61 ('a').
std::vector<uint8_t> decodeBase64(const std::string& b64) {
    static const std::string abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : b64) {
        if (c == '=') break;
        // acc is never masked: older bits shift out of the 32-bit word, and the uint8_t cast keeps
        // only the low eight bits of each emitted value.
        acc = (acc << 6) | static_cast<uint32_t>(abc.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return out;
}

std::vector<uint8_t> sequenceData(const std::string& project) {
    Result r = run({"show", project});
    EXPECT_EQ(r.status, 0) << r.err;
    // Parsing with exceptions off turns output that is not JSON into a discarded value, which is
    // reported as a test failure with an empty result rather than a throw.
    nlohmann::json shown = nlohmann::json::parse(r.out, nullptr, false);
    if (shown.is_discarded()) {
        ADD_FAILURE() << "zolhost show printed no JSON: " << r.out;
        return {};
    }
    return decodeBase64(shown["sequence_data"]["base64"].get<std::string>());
}

// Little-endian: bytes 05 00 00 00 give 5. b.at throws std::out_of_range when fewer than four
// bytes remain after at.
int32_t word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
    return static_cast<int32_t>(v);
}

std::string workDir(const std::string& name) {
    // CTest runs the cases side by side: each gets a folder of its own.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = name;
    if (test) unique += std::string("_") + test->test_suite_name() + "_" + test->name();
    // Characters other than letters, digits and '_' become '_', so the suite and test names give a
    // plain folder name.
    for (char& c : unique)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
    auto dir = std::filesystem::path(ZOL_TEST_WORK_DIR) / unique;
    // Removing the folder first means leftovers from an earlier run never reach this one.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

Result run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    static int counter = 0;
    std::filesystem::create_directories(ZOL_TEST_WORK_DIR);
    // The pid plus a per-process counter keeps each call's stderr file apart from other runs and
    // other test processes.
    std::string errFile = std::string(ZOL_TEST_WORK_DIR) + "/stderr." + std::to_string(::getpid()) + "." +
                          std::to_string(counter++);
    // No display either: a run that wants windows says so in its own settings.
    std::string cmd = "env -u ZOL_PLUGIN_DIR -u ZOLHOST_REFUSE_HANDLES -u PROBE_FAIL -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
    // Appended piece by piece: g++ 12 misreads chained string sums at -O2.
    auto add = [&cmd](const std::string& word) {
        cmd += ' ';
        cmd += shellQuote(word);
    };
    for (const auto& e : env) add(e);
    add(ZOLHOST);
    for (const auto& a : args) add(a);
    cmd += " 2>";
    cmd += shellQuote(errFile);
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    // A child ended by a signal reports -1. If popen fails, the default Result is returned with
    // nothing read.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readFile(errFile);
    std::filesystem::remove(errFile);
    return r;
}

}  // namespace cli
