// The plug-ins' own modal dialogs (the about box) as real windows: the
// dialog's layout is read from the plug-in's resources and shown as a Qt
// dialog whose buttons send WM_COMMAND to the plug-in's dialog procedure.
#pragma once

#include <string>

#include "platform/win/testhooks.h"

class QWidget;

namespace zolview {

// While it lives, modal dialogs of the plug-in loaded from `modulePath`
// are shown over `parent`; the previous driver comes back after.
class RealDialogs {
public:
    RealDialogs(QWidget* parent, std::string modulePath);
    ~RealDialogs();
    RealDialogs(const RealDialogs&) = delete;
    RealDialogs& operator=(const RealDialogs&) = delete;

private:
    QWidget* parent_;
    std::string modulePath_;
    void* previousContext_ = nullptr;
    ZolDialogDriver previous_ = nullptr;
    friend struct DialogShow;
};

}  // namespace zolview
