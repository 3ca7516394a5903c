// Any bytes as an edit script: zolhost's depth check, then the script
// reader, which must refuse what it cannot use with a message, never crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/core/json_text.h"
#include "platform/forms/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // zolhost refuses deeper scripts before they reach the reader.
    if (zolhost::jsonDepth(text) > zolhost::kMaxJsonDepth) return 0;
    zol::forms::TScript script;
    const zol::forms::TScriptResult r = script.Parse(text);
    if (!r && r.message.empty()) {
        std::fprintf(stderr, "a refused script came without a message\n");
        std::abort();
    }
    if (!r && script.StepCount() != 0) {
        std::fprintf(stderr, "a refused script kept steps\n");
        std::abort();
    }
    return 0;
}
