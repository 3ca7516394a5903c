/*
 * Two dialogs for the window. NewDialog starts from a default Composition within the host's limits
 * and, once accepted, gives the chosen effect's identifier and the composition through effect()
 * and composition(). RenderDialog gathers the options of a file render and the number of
 * processes. Its Render button does not accept the dialog itself: start() asks the window to
 * render and closes only when that succeeds, so a failed render leaves the dialog open with its
 * entries.
 */
#include "host/view/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

#include "host/view/view_window.h"

namespace zolview {

NewDialog::NewDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("newDialog");
    setWindowTitle(tr("New Project"));
    auto* form = new QFormLayout(this);
    effect_ = new QComboBox;
    effect_->setObjectName("newEffect");
    effect_->addItem("ZOL Quillarine (typing)", "typing");
    effect_->addItem("ZOL Morphing", "morphing");
    effect_->addItem("ZOL Digitalizer", "digitalizer");
    form->addRow(tr("Effect"), effect_);
    // A default-constructed composition supplies the opening size, rate and duration.
    zolhost::Composition c;
    width_ = new QSpinBox;
    height_ = new QSpinBox;
    width_->setObjectName("newWidth");
    height_->setObjectName("newHeight");
    for (QSpinBox* b : {width_, height_}) b->setRange(1, zolhost::kMaxCompositionSide);
    width_->setValue(c.width);
    height_->setValue(c.height);
    auto* size = new QHBoxLayout;
    size->addWidget(width_);
    size->addWidget(height_);
    form->addRow(tr("Size (width, height)"), size);
    fps_ = new QDoubleSpinBox;
    fps_->setDecimals(3);
    fps_->setRange(0.001, zolhost::kMaxFps);
    fps_->setValue(c.fps);
    form->addRow(tr("Frames per second"), fps_);
    duration_ = new QSpinBox;
    duration_->setObjectName("newDuration");
    duration_->setRange(1, zolhost::kMaxDuration);
    duration_->setValue(c.duration);
    form->addRow(tr("Duration (frames)"), duration_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// The item's data ("typing", "morphing" or "digitalizer") is returned, not the shown text.
std::string NewDialog::effect() const { return effect_->currentData().toString().toStdString(); }

zolhost::Composition NewDialog::composition() const {
    zolhost::Composition c;
    c.width = width_->value();
    c.height = height_->value();
    c.fps = fps_->value();
    c.duration = duration_->value();
    return c;
}

RenderDialog::RenderDialog(ViewWindow* window, QWidget* parent) : QDialog(parent), window_(window) {
    setObjectName("renderDialog");
    setWindowTitle(tr("Render"));
    auto* form = new QFormLayout(this);
    output_ = new QLineEdit;
    output_->setObjectName("renderOutput");
    output_->setPlaceholderText("out.mp4, out.png, frames/f_%04d.png, out.mov, out.webm, out.gif");
    auto* browse = new QPushButton(tr("Browse..."));
    connect(browse, &QPushButton::clicked, this, [this] {
        QString f = QFileDialog::getSaveFileName(this, tr("Render to"), output_->text(),
                                                 tr("Videos and pictures (*.mp4 *.mov *.webm *.gif *.png)"));
        if (!f.isEmpty()) output_->setText(f);
    });
    auto* out = new QHBoxLayout;
    out->addWidget(output_, 1);
    out->addWidget(browse);
    form->addRow(tr("Output"), out);
    frames_ = new QLineEdit;
    frames_->setObjectName("renderFrames");
    frames_->setPlaceholderText(tr("all frames, or A-B, or one frame"));
    form->addRow(tr("Frames"), frames_);
    half_ = new QCheckBox(tr("Half resolution"));
    form->addRow(QString(), half_);
    quality_ = new QComboBox;
    quality_->addItem(tr("High"));
    quality_->addItem(tr("Draft"));
    form->addRow(tr("Quality"), quality_);
    input_ = new QLineEdit;
    input_->setPlaceholderText(tr("a picture or video under the effect (none)"));
    form->addRow(tr("Input layer"), input_);
    jobs_ = new QSpinBox;
    jobs_->setObjectName("renderJobs");
    jobs_->setRange(1, 64);
    jobs_->setValue(1);
    jobs_->setToolTip(tr("Processes to split the frames over, as zolhost render --jobs"));
    form->addRow(tr("Processes (--jobs)"), jobs_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    // Though in the accept role, the Render button is tied only to start(); the box's accepted
    // signal is left unconnected.
    render_ = buttons->addButton(tr("Render"), QDialogButtonBox::AcceptRole);
    render_->setObjectName("renderButton");
    connect(render_, &QPushButton::clicked, this, &RenderDialog::start);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// The frames text is trimmed, and left empty it means all frames. Index 1 (Draft) gives low
// quality, anything else high. The process count is not part of the options and comes from jobs().
zolhost::RenderOptions RenderDialog::options() const {
    zolhost::RenderOptions o;
    o.output = output_->text().toStdString();
    o.frames = frames_->text().trimmed().toStdString();
    o.half = half_->isChecked();
    o.quality = quality_->currentIndex() == 1 ? PF_Quality_LO : PF_Quality_HI;
    o.input = input_->text().toStdString();
    return o;
}

int RenderDialog::jobs() const { return jobs_->value(); }

void RenderDialog::start() {
    // Accepts only when renderToFile reports success.
    if (window_->renderToFile(options(), jobs())) accept();
}

}  // namespace zolview
