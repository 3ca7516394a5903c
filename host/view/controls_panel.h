// The effect-controls panel, built from the plug-in's parameter
// definitions: collapsible groups, popups, sliders with their slider
// ranges, float sliders with their precision, angles, colours, points,
// checkboxes, and the plug-in's own controls drawn by the plug-in. Each row
// has a keyframe toggle and buttons to the previous and next key; rows the
// plug-in's rules disable are greyed out.
#pragma once

#include <QScrollArea>

#include <cstdint>
#include <functional>
#include <vector>

#include "host/core/values.h"

class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zolview {

class ViewWindow;

class ControlsPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit ControlsPanel(ViewWindow* window, QWidget* parent = nullptr);
    // Builds the rows anew for the window's session (none: empty).
    void rebuild();
    // Shows the values at the current frame, the keyframe states, the
    // enabled states, and with `strips` the plug-in's own controls drawn
    // again.
    void refresh(bool strips = false);
    // The row of a parameter (its object name is "param:NAME").
    QWidget* row(int32_t index) const;
    // The editing widget of a row, found by object name "edit:INDEX[:part]".
    QWidget* editor(int32_t index, const QString& part = {}) const;

private:
    struct Row {
        int32_t index = 0;
        QWidget* widget = nullptr;
        std::function<void(const zolhost::Value&)> show;
        std::function<void()> redraw;  // the plug-in's own control
        QToolButton* key = nullptr;
        QWidget* body = nullptr;  // a group's rows
    };
    QWidget* buildRow(int32_t index, const PF_ParamDef& def, Row& row);
    ViewWindow* window_;
    QWidget* body_ = nullptr;
    std::vector<Row> rows_;
};

}  // namespace zolview
