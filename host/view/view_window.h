// The preview window: one effect instance of the host core, its frame in a
// viewer, a timeline and the effect's controls. Everything it changes goes
// through the core as zolhost changes it (values, keyframes, texts,
// projects, renders); every change is an undoable command.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/core/render.h"
#include "host/core/session.h"
#include "host/core/values.h"

class QAction;
class QElapsedTimer;
class QScrollArea;
class QFileSystemWatcher;
class QLabel;
class QMenu;
class QTimer;
class QUndoStack;

namespace zolview {

class Viewer;
class Timeline;
class ControlsPanel;

class ViewWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ViewWindow(QWidget* parent = nullptr);
    ~ViewWindow() override;

    // Interactive windows ask the user (message boxes, file dialogs);
    // otherwise (tests, screenshots) failures only land in lastError() and
    // the status bar, and questions take their default answer.
    void setInteractive(bool on) { interactive_ = on; }
    bool interactive() const { return interactive_; }
    // Answers the next file dialogs without showing them (tests): an empty
    // string cancels.
    void setFileAnswer(std::optional<QString> answer) { fileAnswer_ = std::move(answer); }

    // ---------------------------------------------------------------- files
    bool newProject(const std::string& effect, const zolhost::Composition& comp);
    bool openFile(const QString& path);
    bool saveFile(const QString& path);
    bool save();
    bool saveAs();
    const QString& projectPath() const { return path_; }
    bool dirty() const;
    QStringList recentProjects() const;
    // Where the autosave of `project` goes: a hidden file beside it.
    static QString autosavePath(const QString& project);
    // A project never saved autosaves in the user's data folder, under a
    // name of this window's own, so that two windows never write one file.
    const QString& untitledAutosavePath() const { return untitledAutosave_; }
    // Writes the autosave now (when there are unsaved changes).
    bool autosave();
    // Reads the project again when the file changed on disk and differs
    // from what was last loaded or saved here.
    void checkOutsideChange();

    // ---------------------------------------------------------------- frame
    int32_t frame() const { return frame_; }
    void setFrame(int32_t f);
    void setDownsample(int downsample);  // 1, 2 or 4
    int downsample() const { return downsample_; }
    void setFit(bool fit);
    bool setInputFile(const QString& path);
    // Renders the current frame now; false (and lastError) on failure.
    bool renderNow();
    const QImage& frameImage() const { return image_; }
    void play(bool on);
    bool playing() const { return playing_; }
    double achievedFps() const { return achievedFps_; }
    int32_t framesShown() const { return shownWhilePlaying_; }

    // ---------------------------------------------------------------- the user's changes
    zolhost::Session* session() { return session_.get(); }
    // A value from a control: the static value, or a keyframe at the current
    // frame when the parameter is animated; the plug-in's rules follow.
    bool changeValue(int32_t index, const zolhost::Value& v);
    bool toggleKeyframe(int32_t index);
    bool hasKeyAt(int32_t index, int32_t frame) const;
    void goToKey(int32_t index, bool next);
    void selectParam(int32_t index);
    int32_t selectedParam() const { return selected_; }
    // The effect's editor in real windows; a script works it by input events.
    bool editText(const std::string& script = {});
    // The text from files, as `zolhost text` sets it.
    bool setTextFromFiles(const QString& file, const QString& second = {});
    bool clickControl(int32_t index, int x);
    // The next click in the viewer sets the point parameter `index`.
    void pickPoint(int32_t index);
    QUndoStack* undoStack() { return undo_; }

    // ---------------------------------------------------------------- render
    // Renders to a file as `zolhost render` does; jobs > 1 splits it over
    // zolhost worker processes. A progress dialog with Cancel is shown.
    bool renderToFile(const zolhost::RenderOptions& opts, int jobs);
    void showRenderDialog();

    // A picture of the whole window.
    bool screenshot(const QString& path);

    const QString& lastError() const { return lastError_; }
    // Restores an instance state (undo and redo).
    void restore(const zolhost::InstanceState& state);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void adopt(std::unique_ptr<zolhost::Session> s, const QString& path);
    // The new session `make` gives, the old one set down first; when `make`
    // fails the old one is back as it was and null is returned.
    std::unique_ptr<zolhost::Session> replaceSession(const std::function<std::unique_ptr<zolhost::Session>()>& make);
    void sessionChanged();
    void afterChange();
    void scheduleRender();
    void fail(const QString& what);
    void note(const QString& what);
    bool askToKeepChanges();
    void addRecent(const QString& path);
    void rebuildRecentMenu();
    void watch(const QString& path);
    void playTick();
    void updateTitle();
    bool runGuarded(const std::function<void()>& body);
    // Consecutive changes with the same `mergeKey` (>= 0) close together
    // in time are one step of undo.
    void push(const QString& text, zolhost::InstanceState before, zolhost::InstanceState after, int64_t mergeKey);
    std::optional<std::string> chooseFile(bool save, const QString& title, const QString& filter,
                                          const QString& dir);
    void openDialog();
    void newDialog();
    void rememberDisk();

    std::unique_ptr<zolhost::Session> session_;
    QString path_;
    QString untitledAutosave_;
    QByteArray diskBytes_;
    bool forcedDirty_ = false;  // a recovered autosave not yet saved
    QElapsedTimer* clock_ = nullptr;
    QScrollArea* viewerScroll_ = nullptr;
    int32_t frame_ = 0;
    int downsample_ = 1;
    int32_t selected_ = -1;
    bool interactive_ = true;
    bool busy_ = false;
    bool renderPending_ = false;
    std::optional<QString> fileAnswer_;
    QString lastError_;
    QString inputPath_;
    std::unique_ptr<zolhost::InputLayer> input_;
    std::vector<uint8_t> inputBytes_;
    std::vector<PF_Pixel> pixels_;
    QImage image_;

    bool playing_ = false;
    double playStart_ = 0;
    int32_t playFrom_ = 0;
    int32_t shownWhilePlaying_ = 0;
    double achievedFps_ = 0;
    QTimer* playTimer_ = nullptr;
    QTimer* autosaveTimer_ = nullptr;
    QTimer* renderTimer_ = nullptr;
    QTimer* watchTimer_ = nullptr;

    Viewer* viewer_ = nullptr;
    Timeline* timeline_ = nullptr;
    ControlsPanel* panel_ = nullptr;
    QUndoStack* undo_ = nullptr;
    QFileSystemWatcher* watcher_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QLabel* status_ = nullptr;
    QAction* fitAction_ = nullptr;
};

}  // namespace zolview
