/*
 * Main window of the viewer: it holds one plug-in session at a time and connects the controls
 * panel, the viewer, the timeline and the menus to it. Each user change captures the instance
 * state before and after and pushes a StateCommand, so undo and redo restore whole states. The
 * window is dirty when the undo stack is not clean, or after a recovered autosave. Renders are
 * gathered through a zero-length single-shot timer, and playback uses a wall clock to choose the
 * due frame on each tick. Projects are autosaved on a timer, watched on disk for outside changes
 * and listed in a recent list kept in QSettings, while busy_ holds off changes, autosave and
 * closing during plug-in calls and renders.
 */
#include "host/view/view_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "host/core/edit.h"
#include "host/core/error.h"
#include "host/core/instance_text.h"
#include "host/core/plugin.h"
#include "host/core/project.h"
#include "host/core/strips.h"
#include "host/view/controls_panel.h"
#include "host/view/dialogs.h"
#include "host/view/modal_dialogs.h"
#include "host/view/timeline.h"
#include "host/view/viewer.h"

namespace zolview {

namespace {

using Clock = std::chrono::steady_clock;

// The recent menu keeps at most this many paths, newest first.
constexpr int kRecentCount = 8;
// Interval of the autosave timer; a tick with nothing dirty writes nothing.
constexpr int kAutosaveMs = 30000;
// Changes of one control this close together are one step of undo (a drag).
constexpr auto kMergeWindow = std::chrono::milliseconds(1500);

QString q(const std::string& s) { return QString::fromStdString(s); }

// index must be within params(); nothing here checks it.
QString paramName(const zolhost::Session& s, int32_t index) {
    const PF_ParamDef& def = s.instance->params()[static_cast<size_t>(index)].def;
    return q(zolhost::shownName(def));
}

// Undo and redo put back a whole state of the instance, taken before and
// after the change.
class StateCommand : public QUndoCommand {
public:
    // when_ is the push time; mergeWith measures the merge window from it.
    StateCommand(ViewWindow* window, const QString& text, zolhost::InstanceState before,
                 zolhost::InstanceState after, int64_t key)
        : QUndoCommand(text), window_(window), before_(std::move(before)), after_(std::move(after)), key_(key),
          when_(Clock::now()) {}
    void undo() override { window_->restore(before_); }
    // QUndoStack::push calls redo at once, but the change is already applied to the instance. The
    // first call is therefore skipped, and later redos restore after_.
    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        window_->restore(after_);
    }
    // The stack merges only commands with equal non-negative ids, so every keyed command shares id
    // 1 and mergeWith then compares keys. Key −1 never merges.
    int id() const override { return key_ >= 0 ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* o = static_cast<const StateCommand*>(other);
        // The window is measured from the last merged change, so a steady drag keeps extending one
        // step: changes at 0, 1.0 and 2.0 s merge, while a gap over 1.5 s starts a new step.
        // before_ stays the state before the first change.
        if (o->key_ != key_ || o->when_ - when_ > kMergeWindow) return false;
        after_ = o->after_;
        when_ = o->when_;
        return true;
    }

private:
    ViewWindow* window_;
    zolhost::InstanceState before_, after_;
    int64_t key_;
    Clock::time_point when_;
    bool first_ = true;
};

// The world's bytes are alpha, red, green, blue, not premultiplied.
QImage toImage(const std::vector<PF_Pixel>& pixels, int width, int height) {
    // Format_ARGB32 holds each pixel as the 32-bit value 0xAARRGGBB, which the shifts build.
    // Source rows are packed with exactly width pixels each.
    QImage img(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(img.scanLine(y));
        const PF_Pixel* in = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = (uint32_t{in[x].alpha} << 24) | (uint32_t{in[x].red} << 16) | (uint32_t{in[x].green} << 8) |
                     in[x].blue;
    }
    return img;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// "Quillarine params|*.rta" as Qt writes a filter.
QString qtFilter(const std::string& filter) {
    // Description and pattern pairs become "description (pattern)" entries joined by ";;", and an
    // odd last part is dropped: "Texts|*.txt|All|*.*" gives "Texts (*.txt);;All (*.*)".
    const QStringList parts = q(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) out << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    return out.join(";;");
}

// Worker processes for renders with more than one job run the zolhost program in this executable's
// folder.
QString zolhostProgram() { return QCoreApplication::applicationDirPath() + "/zolhost"; }

}  // namespace

ViewWindow::ViewWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("zolview");
    undo_ = new QUndoStack(this);
    // clock_ has no Qt parent; the destructor deletes it.
    clock_ = new QElapsedTimer;
    viewer_ = new Viewer;
    viewerScroll_ = new QScrollArea;
    viewerScroll_->setObjectName("viewerScroll");
    viewerScroll_->setWidget(viewer_);
    viewerScroll_->setWidgetResizable(true);
    viewerScroll_->setAlignment(Qt::AlignCenter);
    viewerScroll_->setStyleSheet("QScrollArea { background: #1e1e1e; }");
    panel_ = new ControlsPanel(this);
    timeline_ = new Timeline;
    auto* top = new QSplitter(Qt::Horizontal);
    top->addWidget(panel_);
    top->addWidget(viewerScroll_);
    top->setStretchFactor(1, 1);
    top->setSizes({620, 880});
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(top, 1);
    column->addWidget(timeline_);
    setCentralWidget(central);
    status_ = new QLabel;
    statusBar()->addWidget(status_, 1);

    // Any frame the user picks stops playback first, so scrubbing does not fight the play timer.
    timeline_->onFrame = [this](int32_t f) {
        if (playing_) play(false);
        setFrame(f);
    };
    timeline_->onPlay = [this](bool on) { play(on); };

    playTimer_ = new QTimer(this);
    // Single shot: playTick schedules the next tick itself, from the time the next frame is due.
    playTimer_->setSingleShot(true);
    playTimer_->setTimerType(Qt::PreciseTimer);
    connect(playTimer_, &QTimer::timeout, this, &ViewWindow::playTick);
    renderTimer_ = new QTimer(this);
    renderTimer_->setSingleShot(true);
    connect(renderTimer_, &QTimer::timeout, this, [this] {
        // renderNow may already have run directly since the timer was started; the flag skips a
        // second render of the same state.
        if (renderPending_) renderNow();
    });
    // The moment, the process and a count of its windows name a window's
    // untitled autosave: no two windows anywhere write the same file.
    static int windows = 0;
    untitledAutosave_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                        QStringLiteral("/untitled-%1-%2-%3.zolproj.autosave")
                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))
                            .arg(QCoreApplication::applicationPid())
                            .arg(++windows);
    autosaveTimer_ = new QTimer(this);
    connect(autosaveTimer_, &QTimer::timeout, this, [this] { autosave(); });
    autosaveTimer_->start(kAutosaveMs);
    watchTimer_ = new QTimer(this);
    watchTimer_->setSingleShot(true);
    connect(watchTimer_, &QTimer::timeout, this, &ViewWindow::checkOutsideChange);
    watcher_ = new QFileSystemWatcher(this);
    // A burst of file events within 300 ms gives one check.
    auto changed = [this](const QString&) { watchTimer_->start(300); };
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, changed);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(undo_, &QUndoStack::cleanChanged, this, [this](bool) { updateTitle(); });

    buildMenus();
    // Gives the timeline a one-frame range before any session exists.
    timeline_->setDuration(1, 30);
    updateTitle();
    note(tr("File > New makes a project; File > Open opens one (.zolproj)"));
    resize(1500, 900);
}

ViewWindow::~ViewWindow() {
    // Stops the timer so no tick runs against a window being destroyed.
    playTimer_->stop();
    // The stack says it became clean as it goes, to a window half gone.
    disconnect(undo_, nullptr, this, nullptr);
    delete undo_;
    // The controls refer to the session; they go first.
    delete takeCentralWidget();
    // The session goes only after the central widget, and the controls in it, are gone.
    session_.reset();
    delete clock_;
}

void ViewWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&New..."), QKeySequence::New, this, &ViewWindow::newDialog);
    file->addAction(tr("&Open..."), QKeySequence::Open, this, &ViewWindow::openDialog);
    recentMenu_ = file->addMenu(tr("Open &Recent"));
    rebuildRecentMenu();
    file->addAction(tr("&Save"), QKeySequence::Save, this, [this] { save(); });
    file->addAction(tr("Save &As..."), QKeySequence::SaveAs, this, [this] { saveAs(); });
    file->addSeparator();
    file->addAction(tr("&Render..."), QKeySequence(Qt::CTRL | Qt::Key_M), this, &ViewWindow::showRenderDialog);
    file->addSeparator();
    file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    // The stack's actions enable themselves and take their text from the command on top.
    QAction* undo = undo_->createUndoAction(this, tr("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = undo_->createRedoAction(this, tr("&Redo"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    edit->addAction(tr("Edit &Text..."), QKeySequence(Qt::CTRL | Qt::Key_E), this, [this] { editText(); });
    edit->addAction(tr("Text from &File..."), this, [this] {
        auto f = chooseFile(false, tr("Text from file"), tr("Texts (*.rtf *.txt);;All files (*)"), QString());
        if (f) setTextFromFiles(q(*f));
    });

    QMenu* view = menuBar()->addMenu(tr("&View"));
    // Fit starts on; setFit keeps this action in step when fit is changed another way.
    fitAction_ = view->addAction(tr("&Fit in Window"), this, [this](bool on) { setFit(on); });
    fitAction_->setCheckable(true);
    fitAction_->setChecked(true);
    fitAction_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Slash));
    view->addSection(tr("Resolution"));
    auto* group = new QActionGroup(this);
    const std::pair<const char*, int> levels[] = {{"Full", 1}, {"Half", 2}, {"Quarter", 4}};
    // The action group is exclusive, so only one resolution is checked at a time; Full starts
    // checked.
    for (auto [name, factor] : levels) {
        QAction* a = view->addAction(tr(name), this, [this, factor] { setDownsample(factor); });
        a->setCheckable(true);
        a->setChecked(factor == 1);
        group->addAction(a);
    }
    view->addSeparator();
    view->addAction(tr("&Input Layer..."), this, [this] {
        auto f = chooseFile(false, tr("Input layer"),
                            tr("Pictures and videos (*.png *.jpg *.jpeg *.bmp *.mp4 *.mov *.webm *.mkv *.gif);;All files (*)"),
                            QString());
        if (f) setInputFile(q(*f));
    });
    // An empty path means no input layer, and renderNow then gives the plug-in a zeroed input
    // world.
    view->addAction(tr("&No Input Layer"), this, [this] { setInputFile({}); });

    QMenu* playback = menuBar()->addMenu(tr("&Playback"));
    playback->addAction(tr("&Play / Pause"), QKeySequence(Qt::Key_Space), this, [this] { play(!playing_); });
    playback->addAction(tr("Go to &Start"), QKeySequence(Qt::Key_Home), this, [this] { setFrame(0); });
    playback->addAction(tr("Go to &End"), QKeySequence(Qt::Key_End), this, [this] {
        // Without a session, End does nothing; setFrame clamps the last frame.
        if (session_) setFrame(session_->instance->composition().duration - 1);
    });
    // setFrame clamps, so Back at frame 0 and On at the last frame stay where they are.
    playback->addAction(tr("Frame &Back"), QKeySequence(Qt::Key_PageUp), this, [this] { setFrame(frame_ - 1); });
    playback->addAction(tr("Frame &On"), QKeySequence(Qt::Key_PageDown), this, [this] { setFrame(frame_ + 1); });

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&About zolview"), this, [this] {
        QMessageBox::about(this, tr("About zolview"),
                           tr("zolview: applies one of the ZOL effects to a composition, shows its frames, sets its "
                              "controls and keyframes and renders it, through the same host core as zolhost."));
    });
}

// ---------------------------------------------------------------- messages

void ViewWindow::fail(const QString& what) {
    // lastError_ keeps the message for callers that look at it after a false return, even when no
    // box is shown.
    lastError_ = what;
    status_->setText(what);
    if (interactive_) QMessageBox::warning(this, tr("zolview"), what);
}

void ViewWindow::note(const QString& what) { status_->setText(what); }

// Turns any exception from body into a reported failure and a false return, so callers can roll
// back.
bool ViewWindow::runGuarded(const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        fail(q(e.what()));
    } catch (...) {
        fail(tr("unexpected failure"));
    }
    return false;
}

void ViewWindow::updateTitle() {
    // "[*]" marks where Qt shows the modified sign set by setWindowModified.
    QString name = path_.isEmpty() ? tr("Untitled") : QFileInfo(path_).fileName();
    if (session_) name += " — " + q(session_->plugin->name());
    setWindowTitle(name + "[*] — zolview");
    setWindowModified(dirty());
}

// Without a session nothing is dirty, whatever the stack holds.
bool ViewWindow::dirty() const { return session_ && (forcedDirty_ || !undo_->isClean()); }

// ---------------------------------------------------------------- sessions

void ViewWindow::adopt(std::unique_ptr<zolhost::Session> s, const QString& path) {
    // Playback stops before the swap because playTick reads the session.
    play(false);
    session_ = std::move(s);
    path_ = path;
    // The cached input layer was sized for the old composition, so it is dropped.
    input_.reset();
    // The old commands hold states of the old instance and cannot apply to the new one.
    undo_->clear();
    forcedDirty_ = false;
    sessionChanged();
    watch(path_);
    // Records the bytes on disk so checkOutsideChange can tell a real outside change from a
    // spurious event.
    rememberDisk();
    if (!path_.isEmpty()) addRecent(path_);
}

void ViewWindow::sessionChanged() {
    // With no session, a default Composition is used; frame_ is clamped to the last frame and
    // never below 0.
    const zolhost::Composition comp = session_ ? session_->instance->composition() : zolhost::Composition{};
    frame_ = std::clamp(frame_, 0, std::max(0, comp.duration - 1));
    panel_->rebuild();
    timeline_->setDuration(comp.duration, comp.fps);
    timeline_->setFrame(frame_);
    // The timeline marks the keys of the first animated parameter until
    // the user picks another.
    selected_ = -1;
    if (session_) {
        const auto& params = session_->instance->params();
        // Index 0 is skipped, and the loop stops at the first parameter that has keys.
        for (size_t i = 1; i < params.size() && selected_ < 0; ++i)
            if (!params[i].keys.empty()) selected_ = static_cast<int32_t>(i);
    }
    selectParam(selected_);
    updateTitle();
    // Renders at once instead of scheduling, so the viewer shows the new session before this
    // returns.
    renderNow();
}

std::unique_ptr<zolhost::Session> ViewWindow::replaceSession(const std::function<std::unique_ptr<zolhost::Session>()>& make) {
    // One instance of a plug-in at a time: the old one goes first, kept as
    // a project and a state to bring it back exactly when the new one fails.
    std::optional<zolhost::ProjectData> old;
    zolhost::InstanceState oldState;
    // If the old session cannot be captured, nothing is torn down and the call fails.
    if (session_ && !runGuarded([&] {
            old = zolhost::captureProject(*session_);
            oldState = zolhost::captureState(*session_, false);
        }))
        return nullptr;
    play(false);
    // The panel's controls refer to the session, so they are deleted before the session is reset.
    delete panel_->takeWidget();
    session_.reset();
    std::unique_ptr<zolhost::Session> s;
    // On success the caller adopts s; session_ stays null until then.
    if (runGuarded([&] { s = make(); })) return s;
    // Restoring the old session may report errors of its own, so the replacement's error is put
    // back into lastError_ afterwards.
    const QString why = lastError_;
    if (old)
        runGuarded([&] {
            session_ = zolhost::openProject(*old);
            zolhost::restoreState(*session_, oldState);
        });
    lastError_ = why;
    // Rebuilds the panel and timeline for whatever session_ now holds: the old one restored, or
    // none if that failed too.
    sessionChanged();
    return nullptr;
}

bool ViewWindow::newProject(const std::string& effect, const zolhost::Composition& comp) {
    // A Cancel here leaves everything as it was.
    if (!askToKeepChanges()) return false;
    std::unique_ptr<zolhost::Session> s = replaceSession([&] { return zolhost::newSession(effect, comp); });
    if (!s) return false;
    // Set before adopt, whose sessionChanged clamps frame_ to the new duration.
    frame_ = 0;
    adopt(std::move(s), {});
    note(tr("New %1 project").arg(q(session_->plugin->name())));
    return true;
}

bool ViewWindow::openFile(const QString& path) {
    zolhost::ProjectData data;
    if (!runGuarded([&] { data = zolhost::readProject(path.toStdString()); })) return false;
    // An autosave newer than the project holds changes that were never saved.
    bool recovered = false;
    const QString auto_ = autosavePath(path);
    // An autosave counts only when it is newer than the project and a user can be asked; otherwise
    // the project file is opened as it is.
    if (QFileInfo::exists(auto_) && QFileInfo(auto_).lastModified() > QFileInfo(path).lastModified() && interactive_) {
        auto answer = QMessageBox::question(
            this, tr("Recover"),
            tr("%1 has unsaved changes from an earlier session (%2). Recover them?").arg(path, auto_),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            recovered = runGuarded([&] { data = zolhost::readProject(auto_.toStdString()); });
    }
    std::unique_ptr<zolhost::Session> s = replaceSession([&] {
        try {
            return zolhost::openProject(data);
        } catch (const zolhost::Error& e) {
            // Puts the project's path in front of the error so the message says which file failed.
            throw zolhost::Error("project " + path.toStdString() + ": " + e.what());
        }
    });
    if (!s) return false;
    adopt(std::move(s), QFileInfo(path).absoluteFilePath());
    // A recovered project differs from the disk while its undo stack is empty, so forcedDirty_
    // keeps it marked unsaved.
    forcedDirty_ = recovered;
    updateTitle();
    note(recovered ? tr("Recovered the autosave of %1; save to keep it").arg(path) : tr("Opened %1").arg(path));
    return true;
}

bool ViewWindow::saveFile(const QString& path) {
    if (!session_) return false;
    if (!runGuarded([&] { zolhost::saveProject(*session_, path.toStdString()); })) return false;
    const QString old = path_;
    path_ = QFileInfo(path).absoluteFilePath();
    // The autosave under the old name, or the untitled one, is now stale, and so is any autosave
    // under the new name; both are removed.
    QFile::remove(old.isEmpty() ? untitledAutosavePath() : autosavePath(old));
    QFile::remove(autosavePath(path_));
    // Marks the current undo index as saved, so undoing past it makes the window dirty again.
    undo_->setClean();
    forcedDirty_ = false;
    // The baseline is taken before watching, so events from this window's own write find equal
    // bytes and are ignored.
    rememberDisk();
    watch(path_);
    addRecent(path_);
    updateTitle();
    note(tr("Saved %1").arg(path_));
    return true;
}

bool ViewWindow::save() { return path_.isEmpty() ? saveAs() : saveFile(path_); }

bool ViewWindow::saveAs() {
    auto f = chooseFile(true, tr("Save project"), tr("Projects (*.zolproj)"), path_);
    if (!f) return false;
    QString path = q(*f);
    // A name typed without a suffix gets .zolproj; a name with any other suffix is kept.
    if (QFileInfo(path).suffix().isEmpty()) path += ".zolproj";
    return saveFile(path);
}

void ViewWindow::newDialog() {
    NewDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) newProject(dialog.effect(), dialog.composition());
}

void ViewWindow::openDialog() {
    auto f = chooseFile(false, tr("Open project"), tr("Projects (*.zolproj);;All files (*)"),
                        path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath());
    // The file is chosen first, so cancelling the file dialog asks nothing about unsaved changes.
    if (f && askToKeepChanges()) openFile(q(*f));
}

QString ViewWindow::autosavePath(const QString& project) {
    QFileInfo info(project);
    // A hidden file beside the project: /a/b/p.zolproj gives /a/b/.p.zolproj.autosave.
    return info.absolutePath() + "/." + info.fileName() + ".autosave";
}

bool ViewWindow::autosave() {
    // Skipped during a plug-in call or a render.
    if (!dirty() || busy_) return false;
    QString target;
    if (path_.isEmpty()) {
        target = untitledAutosavePath();
        // The application's data folder may not exist yet.
        QDir().mkpath(QFileInfo(target).absolutePath());
    } else {
        target = autosavePath(path_);
    }
    try {
        // Failures go only to the status line, so a save made by the timer never opens a message
        // box.
        zolhost::writeProject(target.toStdString(), zolhost::captureProject(*session_));
        note(tr("Autosaved to %1").arg(target));
        return true;
    } catch (const std::exception& e) {
        note(tr("Autosave failed: %1").arg(q(e.what())));
        return false;
    }
}

// True when the user may go on: nothing unsaved, saved, or thrown away.
bool ViewWindow::askToKeepChanges() {
    if (!dirty()) return true;
    if (!interactive_) {
        // Nobody to ask: the changes stay in the autosave.
        autosave();
        return true;
    }
    auto answer = QMessageBox::question(this, tr("Unsaved changes"),
                                        tr("The project has changes that are not saved. Save them?"),
                                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    // Save may go through Save As; if that is cancelled or fails, the caller stops.
    if (answer == QMessageBox::Save) return save();
    // Discard also deletes the autosave, so it is not offered for recovery later.
    QFile::remove(path_.isEmpty() ? untitledAutosavePath() : autosavePath(path_));
    return true;
}

void ViewWindow::closeEvent(QCloseEvent* event) {
    play(false);
    // Closing is refused during a render or plug-in call, which run inside nested event loops.
    if (busy_ || !askToKeepChanges()) {
        event->ignore();
        return;
    }
    event->accept();
}

QStringList ViewWindow::recentProjects() const { return QSettings("zol", "zolview").value("recent").toStringList(); }

void ViewWindow::addRecent(const QString& path) {
    QSettings settings("zol", "zolview");
    QStringList list = settings.value("recent").toStringList();
    // Moving an existing path to the front keeps the list free of duplicates.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kRecentCount) list.removeLast();
    settings.setValue("recent", list);
    rebuildRecentMenu();
}

void ViewWindow::rebuildRecentMenu() {
    recentMenu_->clear();
    for (const QString& path : recentProjects())
        recentMenu_->addAction(path, this, [this, path] {
            if (askToKeepChanges()) openFile(path);
        });
    // Disabled when there are no recent projects.
    recentMenu_->setEnabled(!recentMenu_->isEmpty());
}

void ViewWindow::watch(const QString& path) {
    // Drops every watched path first, so at most the current project and its folder are watched.
    if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    if (path.isEmpty()) return;
    // The project is replaced by a rename when written: its folder tells.
    watcher_->addPath(path);
    watcher_->addPath(QFileInfo(path).absolutePath());
}

void ViewWindow::rememberDisk() { diskBytes_ = path_.isEmpty() ? QByteArray() : fileBytes(path_); }

void ViewWindow::checkOutsideChange() {
    // Only a saved project with a session is checked, and not during a plug-in call or render.
    if (path_.isEmpty() || busy_ || !session_) return;
    if (!QFileInfo::exists(path_)) {
        note(tr("%1 is gone from the disk; Save writes it again").arg(path_));
        return;
    }
    const QByteArray now = fileBytes(path_);
    // Equal bytes mean the event came from this window's own save or from another file in the
    // folder.
    if (now == diskBytes_) return;
    // With no unsaved changes the file reloads without asking; with changes, only a user's Yes
    // reloads.
    if (dirty()) {
        bool reload = false;
        if (interactive_)
            reload = QMessageBox::question(this, tr("Changed on disk"),
                                           tr("%1 was changed by another program. Reload it and lose your changes "
                                              "here?")
                                               .arg(path_),
                                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        if (!reload) {
            // Taking the new bytes as the baseline stops the same change from being reported
            // again.
            diskBytes_ = now;
            note(tr("%1 changed on disk; your changes here are kept").arg(path_));
            return;
        }
    }
    const int32_t keep = frame_;
    const QString path = path_;
    undo_->clear();  // the changes are thrown away knowingly
    forcedDirty_ = false;
    if (openFile(path)) {
        // Goes back to the frame that was shown, clamped to the reloaded duration, and schedules
        // its render.
        setFrame(keep);
        note(tr("Reloaded %1: it was changed outside").arg(path));
    }
    // Sets the watch again even when the reload failed, because a file replaced by a rename drops
    // out of the watcher.
    watch(path_);
}

// ---------------------------------------------------------------- frames

void ViewWindow::setFrame(int32_t f) {
    const int32_t last = session_ ? session_->instance->composition().duration - 1 : 0;
    // Clamps to the composition; without a session only frame 0 is possible.
    frame_ = std::clamp(f, 0, std::max(0, last));
    timeline_->setFrame(frame_);
    panel_->refresh();
    // The render is deferred, so a run of frame changes in one pass of the event loop renders
    // once.
    scheduleRender();
}

void ViewWindow::setDownsample(int downsample) {
    // Anything but 2 or 4 falls back to full resolution; the cached input is dropped because its
    // size changes.
    downsample_ = downsample == 2 || downsample == 4 ? downsample : 1;
    input_.reset();
    scheduleRender();
}

void ViewWindow::setFit(bool fit) {
    viewerScroll_->setWidgetResizable(fit);
    viewer_->setFit(fit);
    // Checks the menu action only when it differs, so a call made by the action itself does not
    // loop.
    if (fitAction_ && fitAction_->isChecked() != fit) fitAction_->setChecked(fit);
}

bool ViewWindow::setInputFile(const QString& path) {
    inputPath_ = path;
    input_.reset();
    // Renders at once and returns whether that succeeded.
    return renderNow();
}

void ViewWindow::scheduleRender() {
    renderPending_ = true;
    // A zero timeout runs after the pending events, so several requests in one pass render once.
    renderTimer_->start(0);
}

bool ViewWindow::renderNow() {
    // Cleared first, so this render also covers any request still waiting on the timer.
    renderPending_ = false;
    if (!session_) {
        image_ = QImage();
        viewer_->setFrame(image_, 0, 0);
        return false;
    }
    const zolhost::Composition& comp = session_->instance->composition();
    // Each side is scaled down by the chosen factor, and the buffers are sized for that, not for
    // the composition.
    const int32_t w = zolhost::renderSideBy(comp.width, downsample_), h = zolhost::renderSideBy(comp.height, downsample_);
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    pixels_.resize(count);
    // The input world is zeroed each time, so without an input file the plug-in receives all-zero
    // pixels.
    inputBytes_.assign(count * 4, 0);
    // Each row is w × 4 bytes with no padding, which toImage relies on.
    PF_LayerDef world{w, h, w * 4, pixels_.data()};
    PF_LayerDef input{w, h, w * 4, reinterpret_cast<PF_Pixel*>(inputBytes_.data())};
    const bool ok = runGuarded([&] {
        if (!inputPath_.isEmpty()) {
            // The input layer is opened on first use and kept across frames; changing the file or
            // the resolution drops it.
            if (!input_) input_ = std::make_unique<zolhost::InputLayer>(inputPath_.toStdString(), w, h, comp);
            input_->frameAt(frame_, input);
        }
        zolhost::FrameRequest request;
        request.frame = frame_;
        request.downsample = downsample_;
        request.input = &input;
        zolhost::renderFrame(*session_, request, world);
    });
    if (!ok) {
        // A failed render stops playback, so the error is not reported again on every tick.
        if (playing_) play(false);
        return false;
    }
    image_ = toImage(pixels_, w, h);
    viewer_->setFrame(image_, comp.width, comp.height);
    return true;
}

void ViewWindow::play(bool on) {
    // A call with the current state does nothing; play cannot start without a session or while
    // busy.
    if (on == playing_) return;
    if (on && (!session_ || busy_)) return;
    playing_ = on;
    timeline_->setPlaying(on);
    if (on) {
        // The clock and playFrom_ anchor playback: the frame due at t seconds is playFrom_ +
        // floor(t × fps).
        clock_->start();
        playFrom_ = frame_;
        shownWhilePlaying_ = 0;
        achievedFps_ = 0;
        playTimer_->start(0);
    } else {
        playTimer_->stop();
        // The achieved rate stays on the label after pausing, but only if at least one frame was
        // shown.
        if (shownWhilePlaying_ > 0)
            timeline_->setRate(tr("paused; played at %1 fps").arg(achievedFps_, 0, 'f', 1));
    }
}

// Each tick shows the frame that is due now: when rendering is slower than
// the project's rate, the frames in between are dropped.
void ViewWindow::playTick() {
    if (!playing_ || !session_) return;
    const zolhost::Composition& comp = session_->instance->composition();
    const double t = clock_->nsecsElapsed() / 1e9;
    // At 30 fps with 0.51 s elapsed, due = floor(15.3) = 15. Starting from frame 100 in a
    // 110-frame project, f = 115 % 110 = 5, so playback loops.
    const auto due = static_cast<int64_t>(std::floor(t * comp.fps));
    const auto f = static_cast<int32_t>((playFrom_ + due) % comp.duration);
    // The first tick always renders, even when the due frame is the one already shown.
    if (f != frame_ || shownWhilePlaying_ == 0) {
        frame_ = f;
        timeline_->setFrame(f);
        panel_->refresh();
        // A failed render has already stopped playback, so no next tick is scheduled.
        if (!renderNow()) return;
        ++shownWhilePlaying_;
    }
    const double elapsed = clock_->nsecsElapsed() / 1e9;
    achievedFps_ = elapsed > 0 ? shownWhilePlaying_ / elapsed : 0;
    // By now due + 1 frames have been due, counting the first; those not shown were dropped. With
    // due 15 and 12 shown, 4 were dropped.
    const int64_t dropped = std::max<int64_t>(0, due + 1 - shownWhilePlaying_);
    timeline_->setRate(tr("%1 fps of %2 (%3 dropped)").arg(achievedFps_, 0, 'f', 1).arg(comp.fps, 0, 'g', 6).arg(dropped));
    // Waits until the next frame is due: with due 15 at 30 fps and 0.51 s elapsed, 16/30 − 0.51 ≈
    // 0.023 s, so 23 ms. A late tick starts at once.
    const double next = (static_cast<double>(due) + 1) / comp.fps - elapsed;
    playTimer_->start(std::max(0, static_cast<int>(next * 1000)));
}

// ---------------------------------------------------------------- the user's changes

void ViewWindow::push(const QString& text, zolhost::InstanceState before, zolhost::InstanceState after,
                      int64_t mergeKey) {
    // The stack takes the command and calls its redo, which does nothing this first time.
    undo_->push(new StateCommand(this, text, std::move(before), std::move(after), mergeKey));
}

void ViewWindow::restore(const zolhost::InstanceState& state) {
    if (!session_) return;
    // Even if restoring fails, the views are refreshed to show the instance as it now is.
    runGuarded([&] { zolhost::restoreState(*session_, state); });
    afterChange();
}

void ViewWindow::afterChange() {
    panel_->refresh();
    // Recomputes the timeline's marks, since the change may have added or removed keys.
    selectParam(selected_);
    updateTitle();
    scheduleRender();
}

void ViewWindow::selectParam(int32_t index) {
    selected_ = index;
    std::vector<int32_t> marks;
    // Index 0, a negative index or one out of range gives no marks.
    if (session_ && index > 0 && static_cast<size_t>(index) < session_->instance->params().size())
        for (const zolhost::Keyframe& k : session_->instance->params()[static_cast<size_t>(index)].keys)
            marks.push_back(k.frame);
    timeline_->setMarks(std::move(marks));
}

bool ViewWindow::changeValue(int32_t index, const zolhost::Value& v) {
    if (!session_ || busy_) return false;
    zolhost::Instance& inst = *session_->instance;
    const bool animated = !inst.params()[static_cast<size_t>(index)].keys.empty();
    // Nothing is done when the value is unchanged, unless the parameter is animated and has no key
    // here; then setting the same value adds one.
    if (inst.valueAt(index, frame_) == v && (!animated || hasKeyAt(index, frame_))) return true;
    // The state before the change, restored if any step below fails.
    zolhost::InstanceState before = zolhost::captureState(*session_, false);
    const bool ok = runGuarded([&] {
        const PF_ParamDef def = inst.params()[static_cast<size_t>(index)].def;
        try {
            zolhost::checkRange(def, v);
        } catch (const zolhost::ValueError& e) {
            // Range errors get the parameter's shown name in front.
            throw zolhost::Error("parameter " + zolhost::shownName(def) + ": " + e.what());
        }
        // An animated parameter gets a key at the current frame; a static one gets its single
        // value.
        if (animated)
            inst.setKeyframe(index, frame_, v);
        else
            inst.setValue(index, v);
        // The plug-in is told of the change at this frame, and checkResult judges its result; any
        // throw in this block rolls the change back.
        zolhost::checkResult(inst.userChangedParam(index, frame_), *session_->plugin, PF_Cmd_USER_CHANGED_PARAM, &inst);
    });
    if (!ok) {
        restore(before);
        return false;
    }
    // A drag of a slider is one step; a choice or a value typed is one each.
    const zolhost::Kind kind = zolhost::kindOf(inst.params()[static_cast<size_t>(index)].def);
    const bool drags = kind == zolhost::Kind::Slider || kind == zolhost::Kind::FloatSlider ||
                       kind == zolhost::Kind::Angle || kind == zolhost::Kind::Point;
    // The merge key holds the frame in the high 32 bits and the index in the low 32: frame 3 and
    // index 5 give 0x0000000300000005. A drag on one control at one frame merges, anything else
    // does not, and −1 never merges.
    const int64_t key = drags ? (int64_t{frame_} << 32) | index : -1;
    push(tr("Change %1").arg(paramName(*session_, index)), std::move(before), zolhost::captureState(*session_, false),
         key);
    // The changed parameter becomes the one whose keys the timeline marks.
    selected_ = index;
    afterChange();
    return true;
}

bool ViewWindow::hasKeyAt(int32_t index, int32_t frame) const {
    if (!session_) return false;
    for (const zolhost::Keyframe& k : session_->instance->params()[static_cast<size_t>(index)].keys)
        if (k.frame == frame) return true;
    return false;
}

bool ViewWindow::toggleKeyframe(int32_t index) {
    if (!session_ || busy_) return false;
    zolhost::Instance& inst = *session_->instance;
    zolhost::InstanceState before = zolhost::captureState(*session_, false);
    // Decided before anything changes: a key at this frame is removed; otherwise one is added with
    // the value shown here.
    const bool removing = hasKeyAt(index, frame_);
    const bool ok = runGuarded([&] {
        // The keys are edited in a copy that is set back as a whole.
        std::vector<zolhost::Keyframe> keys = inst.params()[static_cast<size_t>(index)].keys;
        const zolhost::Value here = inst.valueAt(index, frame_);
        if (removing) {
            std::erase_if(keys, [this](const zolhost::Keyframe& k) { return k.frame == frame_; });
            // The last key gone: the parameter keeps the value it had here.
            if (keys.empty())
                inst.setValue(index, here);
            else
                inst.setKeyframes(index, std::move(keys));
        } else {
            inst.setKeyframe(index, frame_, here);
        }
        zolhost::checkResult(inst.userChangedParam(index, frame_), *session_->plugin, PF_Cmd_USER_CHANGED_PARAM, &inst);
    });
    if (!ok) {
        restore(before);
        return false;
    }
    push((removing ? tr("Remove keyframe of %1") : tr("Add keyframe of %1")).arg(paramName(*session_, index)),
         std::move(before), zolhost::captureState(*session_, false), -1);
    selected_ = index;
    afterChange();
    return true;
}

void ViewWindow::goToKey(int32_t index, bool next) {
    if (!session_) return;
    selectParam(index);
    const auto& keys = session_->instance->params()[static_cast<size_t>(index)].keys;
    std::optional<int32_t> to;
    // Finds the nearest key strictly after the current frame, or before it; if there is none, the
    // frame stays.
    for (const zolhost::Keyframe& k : keys) {
        if (next && k.frame > frame_ && (!to || k.frame < *to)) to = k.frame;
        if (!next && k.frame < frame_ && (!to || k.frame > *to)) to = k.frame;
    }
    if (to) setFrame(*to);
}

bool ViewWindow::editText(const std::string& script) {
    if (!session_ || busy_) return false;
    // Playback stops, and busy_ blocks other changes, autosave and closing until the edit returns.
    play(false);
    zolhost::InstanceState before;
    // If the state cannot be captured, nothing is edited.
    if (!runGuarded([&] { before = zolhost::captureState(*session_, true); })) return false;
    busy_ = true;
    bool changed = false;
    const bool ok = runGuarded([&] {
        zolhost::EditWindows how;
        how.windows = true;
        changed = zolhost::editProject(*session_, script, how).changed;
    });
    busy_ = false;
    if (!ok) {
        restore(before);
        return false;
    }
    // An edit that changed nothing pushes no step, so a clean window stays clean.
    if (changed) {
        zolhost::InstanceState after;
        // If the state after cannot be captured, the change stays but gets no undo step.
        if (runGuarded([&] { after = zolhost::captureState(*session_, true); }))
            push(tr("Edit Text"), std::move(before), std::move(after), -1);
    }
    afterChange();
    return true;
}

bool ViewWindow::setTextFromFiles(const QString& file, const QString& second) {
    if (!session_ || busy_) return false;
    zolhost::InstanceState before, after;
    const bool ok = runGuarded([&] {
        before = zolhost::captureState(*session_, true);
        // The record is replaced in a copy of the current state, and the copy is then restored
        // into the session.
        zolhost::InstanceState wanted = before;
        std::optional<std::string> secondFile;
        if (!second.isEmpty()) secondFile = second.toStdString();
        wanted.record = zolhost::recordWithTextFiles(session_->plugin->name(), *before.record, file.toStdString(),
                                                     secondFile);
        zolhost::restoreState(*session_, wanted);
        after = zolhost::captureState(*session_, true);
    });
    if (!ok) {
        // before.record is empty only if the first capture failed, and then there is nothing to
        // roll back to.
        if (before.record) restore(before);
        return false;
    }
    push(tr("Text from %1").arg(QFileInfo(file).fileName()), std::move(before), std::move(after), -1);
    afterChange();
    return true;
}

std::optional<std::string> ViewWindow::chooseFile(bool save, const QString& title, const QString& filter,
                                                  const QString& dir) {
    // A set fileAnswer_ replaces the file dialog, and an empty answer counts as cancelled.
    if (fileAnswer_) {
        if (fileAnswer_->isEmpty()) return std::nullopt;
        return fileAnswer_->toStdString();
    }
    // With nobody to ask and no fileAnswer_, every file choice is cancelled.
    if (!interactive_) return std::nullopt;
    const QString f = save ? QFileDialog::getSaveFileName(this, title, dir, filter)
                           : QFileDialog::getOpenFileName(this, title, dir, filter);
    if (f.isEmpty()) return std::nullopt;
    return f.toStdString();
}

bool ViewWindow::clickControl(int32_t index, int x) {
    if (!session_ || busy_) return false;
    zolhost::InstanceState before = zolhost::captureState(*session_, false);
    zolhost::ClickOutcome o;
    busy_ = true;
    const bool ok = runGuarded([&] {
        auto choose = [this](const ZolFileDialogRecord& d) {
            // The plug-in's file request becomes a Qt file dialog, with its filter rewritten by
            // qtFilter.
            return chooseFile(d.save, q(d.title), qtFilter(d.filter), q(d.initialDir));
        };
        // A user sees the plug-in's about box; nobody to ask, it is cancelled.
        std::optional<RealDialogs> real;
        // The driver is installed for this click only; the optional's destructor at the end of the
        // lambda restores the previous one.
        if (interactive_) real.emplace(this, session_->plugin->loadedPath());
        o = zolhost::clickControlAsking(*session_, index, x, choose);
    });
    busy_ = false;
    if (!ok) return false;
    // Each note replaces the last one, so the status line shows only the final message.
    for (const std::string& doc : o.opened) note(tr("Asked the desktop to open %1").arg(q(doc)));
    if (o.dialogs > 0) note(tr("Showed the about box of %1").arg(q(session_->plugin->name())));
    // Only a click that changed values becomes an undo step.
    if (!o.changed.empty()) {
        push(tr("Load preset"), std::move(before), zolhost::captureState(*session_, false), -1);
        note(tr("Loaded a preset: %1 values changed").arg(o.changed.size()));
        afterChange();
    }
    panel_->refresh(true);
    return true;
}

void ViewWindow::pickPoint(int32_t index) {
    note(tr("Click in the viewer to place %1").arg(session_ ? paramName(*session_, index) : QString()));
    viewer_->pickPoint([this, index](double x, double y) {
        zolhost::Value v;
        // Viewer coordinates become 16.16 fixed point, so 12.5 gives 819200. Only x and y are set;
        // the other fields of Value keep their defaults.
        v.x = static_cast<PF_Fixed>(std::lround(x * 65536.0));
        v.y = static_cast<PF_Fixed>(std::lround(y * 65536.0));
        changeValue(index, v);
    });
}

// ---------------------------------------------------------------- render to a file

void ViewWindow::showRenderDialog() {
    if (!session_) return;
    RenderDialog dialog(this, this);
    dialog.exec();
}

bool ViewWindow::renderToFile(const zolhost::RenderOptions& opts, int jobs) {
    if (!session_ || busy_) return false;
    // "-" means standard output, which this window does not render to.
    if (opts.output == "-") {
        fail(tr("raw frames on standard output are for zolhost render in a pipe; give a file"));
        return false;
    }
    play(false);
    // The maximum stays 1 until the first progress report gives the frame count.
    QProgressDialog progress(tr("Rendering..."), tr("Cancel"), 0, 1, this);
    progress.setObjectName("renderProgress");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    bool cancelled = false;
    auto onProgress = [&](int32_t done, int32_t total, double seconds) {
        progress.setMaximum(total);
        progress.setValue(done);
        progress.setLabelText(tr("Frame %1 of %2, %3 fps").arg(done).arg(total).arg(seconds > 0 ? done / seconds : 0.0, 0, 'f', 1));
        // Processing events lets the Cancel button work; the throw ends the render, and runGuarded
        // reports it.
        QApplication::processEvents();
        if (progress.wasCanceled()) {
            cancelled = true;
            throw zolhost::Error("the render was cancelled");
        }
    };
    // Set for the whole render, so edits, autosave, playback and closing wait for it.
    busy_ = true;
    zolhost::RenderSummary summary;
    std::string temp;
    const bool ok = runGuarded([&] {
        if (jobs > 1) {
            // The workers read the project from a file: the window's state
            // as it is now, in this process's private folder.
            temp = session_->plugin->workFolder().path() + "/render.zolproj";
            // The temporary project is removed afterwards, whether or not the render succeeded.
            zolhost::saveProject(*session_, temp);
            summary = zolhost::renderInWorkers(zolhostProgram().toStdString(), temp, opts, jobs, onProgress);
        } else {
            summary = zolhost::renderProject(*session_, opts, onProgress);
        }
    });
    busy_ = false;
    if (!temp.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
    }
    progress.reset();
    if (!ok) {
        // runGuarded has already shown the error; this note then replaces it on the status line.
        if (cancelled) note(tr("The render was cancelled"));
        return false;
    }
    // Shows a rate of 0 when no time passed; 120 frames in 4.0 s shows 30.0 fps.
    note(tr("Rendered %1 frames in %2 s (%3 fps) to %4")
             .arg(summary.frames)
             .arg(summary.seconds, 0, 'f', 1)
             .arg(summary.seconds > 0 ? summary.frames / summary.seconds : 0.0, 0, 'f', 1)
             .arg(q(summary.output)));
    return true;
}

bool ViewWindow::screenshot(const QString& path) {
    // grab paints the window's widgets into a pixmap; a failed save sets lastError_ without
    // showing a message box.
    QPixmap picture = grab();
    if (picture.isNull() || !picture.save(path, "PNG")) {
        lastError_ = tr("cannot write %1").arg(path);
        return false;
    }
    return true;
}

}  // namespace zolview
