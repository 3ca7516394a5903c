// The window's dialogs: a new project (the effect, the composition's size,
// rate and duration) and a render to a file.
#pragma once

#include <QDialog>

#include "host/core/composition.h"
#include "host/core/render.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zolview {

class ViewWindow;

class NewDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewDialog(QWidget* parent = nullptr);
    std::string effect() const;
    zolhost::Composition composition() const;

private:
    QComboBox* effect_;
    QSpinBox *width_, *height_, *duration_;
    QDoubleSpinBox* fps_;
};

// Every output of `zolhost render`: a PNG, a numbered PNG sequence or a
// video, a range of frames, half resolution, quality, an input layer and
// the number of processes.
class RenderDialog : public QDialog {
    Q_OBJECT
public:
    RenderDialog(ViewWindow* window, QWidget* parent = nullptr);
    zolhost::RenderOptions options() const;
    int jobs() const;
    QLineEdit* output() { return output_; }
    QLineEdit* frames() { return frames_; }
    QSpinBox* jobsBox() { return jobs_; }
    QPushButton* renderButton() { return render_; }

private:
    void start();
    ViewWindow* window_;
    QLineEdit *output_, *frames_, *input_;
    QCheckBox* half_;
    QComboBox* quality_;
    QSpinBox* jobs_;
    QPushButton* render_;
};

}  // namespace zolview
