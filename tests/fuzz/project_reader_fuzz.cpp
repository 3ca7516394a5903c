// Any bytes as a project file's text: the reader refuses what it cannot use
// with an Error and never crashes, and a project it accepts is written and
// read back to the same data.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/core/error.h"
#include "host/core/json_text.h"
#include "host/core/project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    zolhost::ProjectData p;
    try {
        p = zolhost::projectFromJson(zolhost::parseJsonText(text, "the project"));
    } catch (const zolhost::Error&) {
        return 0;
    }
    const std::string written = zolhost::projectToJson(p).dump();
    try {
        zolhost::ProjectData again = zolhost::projectFromJson(zolhost::parseJsonText(written, "the copy"));
        if (zolhost::projectToJson(again).dump() != written) {
            std::fprintf(stderr, "a project read back differs from what was written\n");
            std::abort();
        }
    } catch (const zolhost::Error& e) {
        std::fprintf(stderr, "a project written could not be read back: %s\n", e.what());
        std::abort();
    }
    return 0;
}
