// The host core's event path with the real typing plug-in: a handled
// preset load asks for a new render, and the host makes it once; a refused
// file makes none and changes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/core/desktop.h"
#include "host/core/error.h"
#include "host/core/session.h"
#include "host/core/strips.h"

namespace {

namespace fs = std::filesystem;

bool haveTyping() {
    std::error_code ec;
    return fs::exists(zolhost::pluginDirectory() + "/ZOLQuillarine.AEX", ec);
}

TEST(StripsCore, HandledLoadRendersOnceRefusedLoadNever) {
    if (!haveTyping()) GTEST_SKIP() << "the typing plug-in is not built";
    fs::path dir = fs::temp_directory_path() / ("zol-strips-core-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    zolhost::Composition comp;
    comp.width = 64;
    comp.height = 36;
    auto s = zolhost::newSession("typing", comp);
    const std::string preset = (dir / "p.rta").string();
    zolhost::savePresetFile(*s, preset);

    int renders = 0;
    zolhost::ClickOutcome o = zolhost::loadPresetFile(*s, preset, [&] { ++renders; });
    EXPECT_TRUE(o.handled);
    EXPECT_TRUE(o.rerender);
    EXPECT_EQ(renders, 1);
    EXPECT_FALSE(o.changed.empty());
    EXPECT_EQ(o.changed.front(), 2) << "the first parameter a preset carries: Effect Type";

    std::ofstream(dir / "bad.rta") << "Ilox Quillarine AFY and more bytes than the magic";
    const auto before = s->instance->definitions();
    EXPECT_THROW(zolhost::loadPresetFile(*s, (dir / "bad.rta").string(), [&] { ++renders; }), zolhost::Error);
    EXPECT_EQ(renders, 1);
    const auto after = s->instance->definitions();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(std::memcmp(&before[i].u, &after[i].u, sizeof before[i].u), 0) << i;
    fs::remove_all(dir);
}

// The desktop entry's Exec runs the program whatever its path holds: the
// entry's quoting, then its string escaping, are both applied.
TEST(DesktopEntry, QuotesTheProgramsPath) {
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/opt/zol/bin/zolview", "Exec=\"/opt/zol/bin/zolview\" %f\n"},
        {"/home/a b/zolview", "Exec=\"/home/a b/zolview\" %f\n"},
        {"/x/$HOME`id`/zolview", "Exec=\"/x/\\\\$HOME\\\\`id\\\\`/zolview\" %f\n"},
        {"/x/say \"hi\"/zolview", "Exec=\"/x/say \\\\\"hi\\\\\"/zolview\" %f\n"},
        {"/x/back\\slash/zolview", "Exec=\"/x/back\\\\\\\\slash/zolview\" %f\n"},
    };
    for (const Case& c : cases) {
        const std::string entry = zolhost::viewDesktopEntry(c.path);
        EXPECT_NE(entry.find(c.exec), std::string::npos) << c.path << "\n" << entry;
        EXPECT_NE(entry.find("MimeType=application/x-zol-project;\n"), std::string::npos);
    }
    EXPECT_THROW(zolhost::viewDesktopEntry("/x/line\nbreak"), zolhost::Error);
}

}  // namespace
