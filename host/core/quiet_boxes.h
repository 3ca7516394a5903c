// While a host of ours renders a frame, the plug-ins' warning boxes are
// taken quietly: the host reports a box itself, in its one line (the box's
// caption and text stay readable through the platform's record of boxes).
#pragma once

#include "platform/win/testhooks.h"

namespace zolhost {

class QuietBoxes {
public:
    QuietBoxes() : previous_(ZolGetMessageBoxDriver(&context_)) { ZolSetMessageBoxDriver(quietBox, nullptr); }
    ~QuietBoxes() { ZolSetMessageBoxDriver(previous_, context_); }
    QuietBoxes(const QuietBoxes&) = delete;
    QuietBoxes& operator=(const QuietBoxes&) = delete;

private:
    static int quietBox(HWND, const char*, const char*, UINT, void*) { return 0; }
    void* context_ = nullptr;
    ZolMessageBoxDriver previous_;
};

}  // namespace zolhost
