// What each of our plug-ins does not render yet. Rendering an effect or an
// effect type from this list would give transparent frames that look like
// success, so the host refuses it with one line instead.
//
// The list itself is kNotBuilt in not_built.cpp, the one place to edit:
// whoever lands an effect type removes its row in the same commit.
#pragma once

#include "host/core/render.h"
#include "host/core/session.h"

namespace zolhost {

// Throws Error naming the effect, the choice and the frame when any frame
// of `range` asks for something not built yet.
void requireBuilt(const Session& s, const FrameRange& range);

}  // namespace zolhost
