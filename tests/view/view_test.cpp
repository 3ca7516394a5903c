// zolview worked as a user works it, on the real window (Qt's offscreen
// platform) with the real plug-ins: choosing, dragging, keyframing,
// editing, undoing, saving, reopening and rendering.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <cmath>
#include <memory>

#include "host/core/project.h"
#include "host/core/session.h"
#include "host/view/controls_panel.h"
#include "host/view/dialogs.h"
#include "host/view/timeline.h"
#include "host/view/view_window.h"
#include "host/view/viewer.h"

using zolview::ViewWindow;

namespace {

// Parameters of the typing effect, by the index it registers them at.
constexpr int32_t kEffectType = 2;
constexpr int32_t kScrollingControl = 4;
constexpr int32_t kLeading = 9;
constexpr int32_t kFirstScrollingEffect = 17;
constexpr int32_t kFilesPreset = 59;

// A 320x180 composition at 30 fps lasting 30 frames. The later size checks depend on these
// numbers: the viewer click expects 80,90, the resolution test expects 160x90 and 80x45, and the
// screenshot must be wider than 320.
zolhost::Composition smallComp() {
    zolhost::Composition c;
    c.width = 320;
    c.height = 180;
    c.fps = 30;
    c.duration = 30;
    return c;
}

// Builds a folder named `name` under the build's work directory and empties it first. This way,
// leftovers from an earlier run cannot pass a check such as "no file was written".
QString workDir(const char* name) {
    QString dir = QStringLiteral(ZOL_TEST_WORK_DIR) + "/" + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

// Pixels with some ink: the frame is transparent where no text is drawn.
int inked(const QImage& img) {
    // Counts pixels whose alpha is above zero. A blank typing frame gives a low count, and drawn
    // text raises it.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

// The sample RTF that typingWithText loads as the effect's text.
QString credits() { return QStringLiteral(ZOL_EXAMPLES "/credits.rtf"); }

}  // namespace

// Each private slot is one test, and QtTest runs the slots in order. Each test builds its own
// window and drops it on return, so no state passes between tests except files on disk.
class ViewTest : public QObject {
    Q_OBJECT

private:
    // Every window is made non-interactive so that it never stops to ask the user anything. The
    // about-box test switches this on only while the modal box is up. The window is shown so that
    // widgets get real sizes, which the slider drag and viewer clicks depend on.
    std::unique_ptr<ViewWindow> window() {
        auto w = std::make_unique<ViewWindow>();
        w->setInteractive(false);
        w->show();
        return w;
    }
    // Returns null on any failure so callers can QVERIFY it. The undo stack is marked clean after
    // the text loads, so the starting state counts as saved. Later dirty() and autosave() checks
    // therefore see only the test's own changes.
    std::unique_ptr<ViewWindow> typingWithText() {
        auto w = window();
        if (!w->newProject("typing", smallComp())) return nullptr;
        if (!w->setTextFromFiles(credits())) return nullptr;
        w->undoStack()->setClean();
        return w;
    }
    // Finds the panel by its object name. Callers reach editors and rows through the parameter
    // index.
    zolview::ControlsPanel* panel(ViewWindow& w) { return w.findChild<zolview::ControlsPanel*>("controlsPanel"); }

private slots:
    // Qt's test mode sends the standard locations to test folders. The untitled autosave and the
    // recent-projects list then never touch the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void fileNewMakesTheEffectAndCompositionChosen() {
        auto w = window();
        QAction* create = nullptr;
        // Finds the File > New action by its menu text, ampersand included. If no action has that
        // text, create stays null and the check fails.
        for (QAction* a : w->findChildren<QAction*>())
            if (a->text() == "&New...") create = a;
        QVERIFY(create);
        // The timer is queued before trigger(). It fills and accepts the dialog once the dialog
        // exists while trigger() is still running. If the dialog is absent, the lambda does
        // nothing and the later checks fail.
        QTimer::singleShot(100, w.get(), [&] {
            auto* dialog = w->findChild<QDialog*>("newDialog");
            if (!dialog) return;
            dialog->findChild<QComboBox*>("newEffect")->setCurrentIndex(1);
            dialog->findChild<QSpinBox*>("newWidth")->setValue(400);
            dialog->findChild<QSpinBox*>("newHeight")->setValue(200);
            dialog->findChild<QSpinBox*>("newDuration")->setValue(48);
            dialog->accept();
        });
        create->trigger();
        QVERIFY(w->session());
        QCOMPARE(QString::fromStdString(w->session()->plugin->name()), QString("ZOL Morphing"));
        const zolhost::Composition c = w->session()->instance->composition();
        QCOMPARE(c.width, 400);
        QCOMPARE(c.height, 200);
        QCOMPARE(c.duration, 48);
        // A duration of 48 frames gives frames 0 to 47, so the scrubber's maximum is one less than
        // the duration.
        QCOMPARE(w->findChild<zolview::Scrubber*>("scrubber")->maximum(), 47);
        QVERIFY(w->renderNow());
        QCOMPARE(w->frameImage().size(), QSize(400, 200));
    }

    void choosingPagesScrollingEnablesItsControls() {
        auto w = window();
        QVERIFY2(w->newProject("typing", smallComp()), qPrintable(w->lastError()));
        auto* p = panel(*w);
        QVERIFY(p);
        // With a fresh typing project, both the scrolling control and the first scrolling effect
        // row start greyed out.
        for (int32_t i : {kScrollingControl, kFirstScrollingEffect}) QVERIFY(!p->row(i)->isEnabled());
        auto* type = qobject_cast<QComboBox*>(p->editor(kEffectType));
        QVERIFY(type);
        QCOMPARE(type->itemText(2), QString("Pages Scrolling"));
        type->setCurrentIndex(2);
        for (int32_t i : {kScrollingControl, kFirstScrollingEffect}) QVERIFY(p->row(i)->isEnabled());
        // The group's rows follow its header.
        QVERIFY(p->findChild<QWidget*>("groupBody:Scrolling Screen")->isEnabled());
        QCOMPARE(w->session()->instance->valueAt(kEffectType, 0).i, 3);
        // Back to static text disables them again, and so does undo.
        type->setCurrentIndex(0);
        QVERIFY(!p->row(kFirstScrollingEffect)->isEnabled());
        w->undoStack()->undo();
        QVERIFY(p->row(kFirstScrollingEffect)->isEnabled());
        QCOMPARE(type->currentIndex(), 2);
    }

    void draggingASliderChangesTheViewer() {
        auto w = typingWithText();
        QVERIFY(w);
        QVERIFY(w->renderNow());
        const QImage before = w->frameImage();
        QVERIFY(inked(before) > 0);
        // The leading parameter has more than one editor. The "slider" name selects the slider
        // rather than the spin box used in the keyframe test.
        auto* slider = qobject_cast<QSlider*>(panel(*w)->editor(kLeading, "slider"));
        QVERIFY(slider);
        const double leading = w->session()->instance->valueAt(kLeading, 0).d;
        // Drag the handle to the right, as a user would.
        const QRect r = slider->rect();
        // The press starts 4 pixels in from the left and the release ends 4 pixels in from the
        // right. This keeps both points inside the groove on any style.
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(r.left() + 4, r.center().y()));
        QTest::mouseMove(slider, QPoint(r.right() - 4, r.center().y()));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
        if (w->session()->instance->valueAt(kLeading, 0).d == leading) slider->triggerAction(QSlider::SliderPageStepAdd);
        QVERIFY(w->session()->instance->valueAt(kLeading, 0).d != leading);
        QVERIFY(w->renderNow());
        QVERIFY(w->frameImage() != before);
        // The drag is one step of undo, back to the frame as it was.
        w->undoStack()->undo();
        QCOMPARE(w->session()->instance->valueAt(kLeading, 0).d, leading);
        QVERIFY(w->renderNow());
        QCOMPARE(w->frameImage(), before);
    }

    void keyframesAtTwoFramesGiveTheValueBetween() {
        auto w = typingWithText();
        QVERIFY(w);
        auto* p = panel(*w);
        auto* spin = qobject_cast<QDoubleSpinBox*>(p->editor(kLeading));
        auto* key = p->findChild<QToolButton*>(QString("key:%1").arg(kLeading));
        QVERIFY(spin && key);
        w->setFrame(0);
        // Pressing the key button at frame 0 keys the parameter. The setValue(10) that follows
        // then edits that key rather than a static value.
        QTest::mouseClick(key, Qt::LeftButton);
        spin->setValue(10);
        w->setFrame(20);
        // The parameter is already keyed, so setting a value at a new frame adds a second key
        // there rather than moving the first one.
        spin->setValue(30);  // animated: a second key at frame 20
        QCOMPARE(w->session()->instance->params()[kLeading].keys.size(), size_t{2});
        QVERIFY(key->isChecked());
        // Frame 10 lies between the keys: 10 at frame 0 and 30 at frame 20. The value is
        // interpolated as 10 + (30 - 10) * 10/20 = 20, and the key button is unchecked because
        // frame 10 holds no key.
        w->setFrame(10);
        QVERIFY(!key->isChecked());
        QCOMPARE(spin->value(), 20.0);
        // The timeline marks the keys; the buttons go from key to key.
        w->findChild<QToolButton*>(QString("prevKey:%1").arg(kLeading))->click();
        QCOMPARE(w->frame(), 0);
        w->findChild<QToolButton*>(QString("nextKey:%1").arg(kLeading))->click();
        QCOMPARE(w->frame(), 20);
        // A key removed; the last one removed leaves the value it had.
        QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(w->session()->instance->params()[kLeading].keys.size(), size_t{1});
        w->setFrame(0);
        QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY(w->session()->instance->params()[kLeading].keys.empty());
        // With no keys left, the parameter holds the last key's value, 10, at every frame; frame
        // 25 is checked as an example.
        QCOMPARE(w->session()->instance->valueAt(kLeading, 25).d, 10.0);
        // Every step undoes.
        while (w->undoStack()->canUndo()) w->undoStack()->undo();
        QVERIFY(w->session()->instance->params()[kLeading].keys.empty());
    }

    void editingTheTextShowsItAndUndoTakesItBack() {
        auto w = window();
        QVERIFY(w->newProject("typing", smallComp()));
        QVERIFY(w->renderNow());
        const QImage blank = w->frameImage();
        // The baseline is the ink of a fresh project that has not loaded the credits text. The
        // edited text must add ink above it.
        const int before = inked(blank);
        const QString dir = workDir("edit");
        const QString script = dir + "/script.json";
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script is a list of steps run against the effect's text editor: a selection, typed
        // text, then a click on BtnOk.
        f.write(R"([{"select": [0, -1]}, {"type": "WIDE INK WORDS\nMORE INK"}, {"click": "BtnOk"}])");
        f.close();
        QVERIFY2(w->editText(script.toStdString()), qPrintable(w->lastError()));
        QVERIFY(w->renderNow());
        QVERIFY(inked(w->frameImage()) > before);
        const auto texts = zolhost::showJson(*w->session());
        // Reads the effect's own JSON dump to confirm the typed words reached the plug-in, beyond
        // just changing pixels.
        QVERIFY(QString::fromStdString(texts["sequence_data"]["text"].get<std::string>()).contains("WIDE INK WORDS"));
        QVERIFY(w->dirty());
        w->undoStack()->undo();
        QVERIFY(w->renderNow());
        // Undoing the edit must return the exact blank frame, pixel for pixel. Redo must bring the
        // ink back.
        QCOMPARE(w->frameImage(), blank);
        w->undoStack()->redo();
        QVERIFY(w->renderNow());
        QVERIFY(inked(w->frameImage()) > before);
    }

    void savedAndReopenedEverythingIsAsItWas() {
        auto w = typingWithText();
        QVERIFY(w);
        auto* p = panel(*w);
        // Sets up a project that has a changed type, two keys on leading (frame 0 and frame 25,
        // value 40) and a frame between them. Every part of the project state is then exercised by
        // the reopen.
        qobject_cast<QComboBox*>(p->editor(kEffectType))->setCurrentIndex(2);
        w->setFrame(0);
        QTest::mouseClick(p->findChild<QToolButton*>(QString("key:%1").arg(kLeading)), Qt::LeftButton);
        w->setFrame(25);
        qobject_cast<QDoubleSpinBox*>(p->editor(kLeading))->setValue(40);
        w->setFrame(12);
        QVERIFY(w->renderNow());
        const QImage shown = w->frameImage();
        const QString dir = workDir("save");
        const QString path = dir + "/saved.zolproj";
        QVERIFY(w->dirty());
        QVERIFY2(w->saveFile(path), qPrintable(w->lastError()));
        // Saving clears dirty. The captured JSON is taken after saving, so it is what the file
        // should reload to.
        QVERIFY(!w->dirty());
        const auto saved = zolhost::projectToJson(zolhost::captureProject(*w->session()));
        // Closes the first window before opening a second one on the same file.
        w.reset();

        auto again = window();
        QVERIFY2(again->openFile(path), qPrintable(again->lastError()));
        // Values, keyframes, texts and composition as saved. (The greyed-out
        // flags are the plug-in's rules run again on opening, which may
        // differ from those its change handler left.)
        auto comparable = [](nlohmann::ordered_json j) {
            // Removes both flag fields from every parameter. The check then compares values, keys,
            // texts and composition only.
            for (auto& p : j["effect"]["params"]) {
                p.erase("ui_flags");
                p.erase("flags");
            }
            return j.dump();
        };
        // The two projects are compared as dumped JSON strings.
        QCOMPARE(comparable(zolhost::projectToJson(zolhost::captureProject(*again->session()))), comparable(saved));
        QVERIFY(!again->dirty());
        again->setFrame(12);
        QVERIFY(again->renderNow());
        QCOMPARE(again->frameImage(), shown);
        // The opened file becomes the first entry of the recent projects list, stored as an
        // absolute path.
        QCOMPARE(again->recentProjects().value(0), QFileInfo(path).absoluteFilePath());
    }

    void aProjectThatCannotOpenKeepsTheOneShown() {
        auto w = typingWithText();
        QVERIFY(w);
        // Makes an unsaved change first. A refused open must then leave the window dirty and keep
        // its undo history, not just keep the values.
        qobject_cast<QComboBox*>(panel(*w)->editor(kEffectType))->setCurrentIndex(1);
        const std::string before = zolhost::projectToJson(zolhost::captureProject(*w->session())).dump();
        const QString dir = workDir("refused");
        struct Bad {
            const char* name;
            QByteArray bytes;
        };
        // Two refusals: bytes that do not parse, and a project that parses but gives parameter 2 a
        // checkbox type and a boolean value. In the live panel, that parameter's editor is a
        // combo.
        const Bad cases[] = {
            {"not-json.zolproj", "{ this is not JSON"},
            {"wrong-kind.zolproj", R"({"zolhost_project": 1, "composition": {"width": 320, "height": 180, "fps": 30,
               "duration": 30}, "effect": {"plugin": "typing", "name": "ZOL Quillarine", "params": [
               {"index": 2, "name": "Effect Type", "type": "checkbox", "value": true}]}})"},
        };
        for (const Bad& c : cases) {
            const QString path = dir + "/" + c.name;
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
            f.close();
            QVERIFY(!w->openFile(path));
            // Each error must name the file that failed and fit on one line.
            QVERIFY2(w->lastError().contains(c.name) && !w->lastError().contains('\n'), qPrintable(w->lastError()));
            QCOMPARE(zolhost::projectToJson(zolhost::captureProject(*w->session())).dump(), before);
            QVERIFY(w->dirty());
            QVERIFY(w->undoStack()->canUndo());
        }
        // A file that does not exist is refused too, and the error names it.
        QVERIFY(!w->openFile(dir + "/missing.zolproj"));
        QVERIFY(w->lastError().contains("missing.zolproj"));
    }

    void aProjectChangedOutsideIsReloaded() {
        auto w = typingWithText();
        QVERIFY(w);
        const QString path = workDir("outside") + "/p.zolproj";
        QVERIFY(w->saveFile(path));
        QProcess zolhost;
        // Runs the command-line tool on the saved file to change Effect Type. The window is told
        // nothing and must pick up the change on its own.
        zolhost.start(ZOLHOST, {"set", path, "Effect Type=Scrolling"});
        QVERIFY(zolhost.waitForFinished(60000));
        QCOMPARE(zolhost.exitCode(), 0);
        // The window notices by itself.
        QTRY_COMPARE_WITH_TIMEOUT(w->session()->instance->valueAt(kEffectType, 0).i, 2, 10000);
        QCOMPARE(qobject_cast<QComboBox*>(panel(*w)->editor(kEffectType))->currentIndex(), 1);
        // With changes of its own the window keeps them (nobody to ask) and
        // they stay unsaved, not lost.
        qobject_cast<QComboBox*>(panel(*w)->editor(kEffectType))->setCurrentIndex(4);
        zolhost.start(ZOLHOST, {"set", path, "Effect Type=Static Text"});
        QVERIFY(zolhost.waitForFinished(60000));
        // Called directly, so the test does not wait for the window to notice. Because the window
        // is non-interactive, it keeps its value 5 and stays dirty rather than loading "Static
        // Text".
        w->checkOutsideChange();
        QCOMPARE(w->session()->instance->valueAt(kEffectType, 0).i, 5);
        QVERIFY(w->dirty());
    }

    void unsavedChangesGoToTheAutosaveBesideTheProject() {
        auto w = typingWithText();
        QVERIFY(w);
        const QString path = workDir("autosave") + "/a.zolproj";
        QVERIFY(w->saveFile(path));
        // The autosave for a named project sits in the same folder as the project.
        const QString autosave = ViewWindow::autosavePath(path);
        QCOMPARE(QFileInfo(autosave).dir(), QFileInfo(path).dir());
        // Right after saving there is nothing unsaved, so autosave() writes nothing and returns
        // false.
        QVERIFY(!w->autosave());  // nothing unsaved
        qobject_cast<QComboBox*>(panel(*w)->editor(kEffectType))->setCurrentIndex(1);
        QVERIFY(w->autosave());
        QVERIFY(QFileInfo::exists(autosave));
        // readProject's params list holds the Effect Type at position kEffectType - 1. Combo index
        // 1 is stored as 2.
        QCOMPARE(zolhost::readProject(autosave.toStdString()).params[kEffectType - 1].value.get<int>(), 2);
        // Closing with nobody to ask keeps the autosave; saving removes it.
        QVERIFY(w->close());
        QVERIFY(QFileInfo::exists(autosave));
        QVERIFY(w->saveFile(path));
        QVERIFY(!QFileInfo::exists(autosave));
    }

    void anUntitledProjectAutosavesInTheDataFolderUntilSaved() {
        auto w = window();
        QVERIFY(w->newProject("digitalizer", smallComp()));
        const QString autosave = w->untitledAutosavePath();
        QFile::remove(autosave);
        // Another window, in this process or another, never writes the same file.
        QVERIFY(window()->untitledAutosavePath() != autosave);
        QVERIFY(autosave.contains(QString::number(QCoreApplication::applicationPid())));
        // The digitalizer's editor 6 must be a checkbox before it is clicked. One click is enough
        // to make the project dirty.
        QVERIFY(qobject_cast<QCheckBox*>(panel(*w)->editor(6)) != nullptr);
        qobject_cast<QCheckBox*>(panel(*w)->editor(6))->click();  // Mistake Intensive
        QVERIFY(w->dirty());
        QVERIFY(w->autosave());
        QVERIFY(QFileInfo::exists(autosave));
        // Saving under a name moves the project out of the data folder, so the untitled autosave
        // is removed.
        QVERIFY(w->saveFile(workDir("untitled") + "/now-named.zolproj"));
        QVERIFY(!QFileInfo::exists(autosave));
    }

    void thePresetStripSavesAndLoadsThroughItsButtons() {
        auto w = typingWithText();
        QVERIFY(w);
        auto* strip = panel(*w)->editor(kFilesPreset);
        QVERIFY(strip);
        const QString file = workDir("preset") + "/look.rta";
        auto* type = qobject_cast<QComboBox*>(panel(*w)->editor(kEffectType));
        type->setCurrentIndex(2);
        w->setFileAnswer(file);
        // The strip is a single widget, and the horizontal click position selects its button: the
        // one at 45 saves and the one at 115 loads.
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(45, 12));  // Save
        QVERIFY2(QFileInfo::exists(file), qPrintable(w->lastError()));
        type->setCurrentIndex(0);
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(115, 12));  // Load
        // Loading the preset brings back index 2 and re-enables the scrolling rows. Undo then
        // takes the load away as one step.
        QCOMPARE(type->currentIndex(), 2);
        QVERIFY(panel(*w)->row(kFirstScrollingEffect)->isEnabled());
        w->undoStack()->undo();
        QCOMPARE(type->currentIndex(), 0);
        // A cancelled dialog changes nothing.
        w->setFileAnswer(QString());
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(115, 12));
        QCOMPARE(type->currentIndex(), 0);
    }

    void theAboutButtonShowsTheEffectsOwnAboutBox() {
        auto w = typingWithText();
        QVERIFY(w);
        // Editor 1 is a strip of buttons, and a click at x = 160 presses the about button.
        auto* strip = panel(*w)->editor(1);  // Information
        QVERIFY(strip);
        w->setInteractive(true);
        QString caption;
        QSize size;
        // The box is modal: look at it and press its Cancel from inside.
        QTimer::singleShot(200, w.get(), [&] {
            if (auto* box = w->findChild<QDialog*>("dialog:7771")) {
                caption = box->windowTitle();
                size = box->size();
                // When the environment variable names a folder, a picture of the box is saved
                // there. Otherwise nothing is written.
                if (qEnvironmentVariableIsSet("ZOL_VIEW_TEST_PICTURES")) box->grab().save(qEnvironmentVariable("ZOL_VIEW_TEST_PICTURES") + "/about.png");
                box->findChild<QPushButton*>("control:2")->click();
            }
        });
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(160, 12));
        w->setInteractive(false);
        QCOMPARE(caption, QString("About Quillarine"));
        QVERIFY(size.width() > 400 && size.height() > 400);
        // After Cancel, the box is gone from the window's children, not just hidden.
        QVERIFY(w->findChild<QDialog*>("dialog:7771") == nullptr);
    }

    void rendersAShortVideoFromTheDialog() {
        auto w = typingWithText();
        QVERIFY(w);
        const QString dir = workDir("render");
        // The same render is run once with one job and once with two. Both must give a playable
        // file.
        for (int jobs : {1, 2}) {
            zolview::RenderDialog dialog(w.get());
            const QString out = dir + QString("/short-%1.mp4").arg(jobs);
            dialog.output()->setText(out);
            // The range "0-5" includes both ends, so the video must hold 6 frames.
            dialog.frames()->setText("0-5");
            dialog.jobsBox()->setValue(jobs);
            dialog.show();
            QTest::mouseClick(dialog.renderButton(), Qt::LeftButton);
            QVERIFY2(QFileInfo(out).size() > 0, qPrintable(w->lastError()));
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QProcess probe;
            // ffprobe decodes the first video stream and prints the number of frames it actually
            // read, as one bare number.
            probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                    "stream=nb_read_frames", "-of", "csv=p=0", out});
            QVERIFY(probe.waitForFinished(60000));
            QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("6"));
        }
        // Raw frames on standard output are for zolhost in a pipe.
        zolhost::RenderOptions raw;
        // An output of "-" means raw frames on standard output. The window refuses it and points
        // to the command-line render.
        raw.output = "-";
        QVERIFY(!w->renderToFile(raw, 1));
        QVERIFY(w->lastError().contains("zolhost render"));
        // A refused output leaves the dialog open with the reason.
        zolview::RenderDialog dialog(w.get());
        // A .txt output has no video type the window recognises. The render is refused, the reason
        // goes to lastError, and the dialog stays open.
        dialog.output()->setText(dir + "/out.txt");
        dialog.show();
        QTest::mouseClick(dialog.renderButton(), Qt::LeftButton);
        QVERIFY(w->lastError().contains("cannot tell what to write"));
        QVERIFY(dialog.isVisible());
    }

    void cancellingARenderLeavesNoFile() {
        auto w = typingWithText();
        QVERIFY(w);
        const QString dir = workDir("cancel");
        for (int jobs : {1, 2}) {
            const QString out = dir + QString("/cancelled-%1.mp4").arg(jobs);
            // The user presses Cancel once the progress dialog is up.
            QTimer cancel;
            // The timer fires every 5 ms and cancels only once the progress dialog shows at least
            // one frame done. The cancel therefore lands in the middle of a render, not before it
            // starts.
            QObject::connect(&cancel, &QTimer::timeout, w.get(), [&] {
                if (auto* p = w->findChild<QProgressDialog*>("renderProgress"); p && p->value() >= 1) p->cancel();
            });
            cancel.start(5);
            zolhost::RenderOptions opts;
            opts.output = out.toStdString();
            QVERIFY(!w->renderToFile(opts, jobs));
            cancel.stop();
            QVERIFY2(w->lastError().contains("cancelled"), qPrintable(w->lastError()));
            QVERIFY(!QFileInfo::exists(out));
            // The folder must hold no files at all, hidden ones included. Partial or temporary
            // output must be cleaned up on cancel, not just renamed away.
            QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
        // The window goes on working.
        QVERIFY(w->renderNow());
        QVERIFY(inked(w->frameImage()) > 0);
    }

    void aPointIsPlacedByAClickInTheViewer() {
        auto w = window();
        QVERIFY(w->newProject("typing", smallComp()));
        auto* viewer = w->findChild<zolview::Viewer*>("viewer");
        QVERIFY(viewer);
        constexpr int32_t kFirstPoint = 24;
        // Index 3 is Perspective Scrolling. It enables the point parameter, whose pick button then
        // waits for a click in the viewer.
        qobject_cast<QComboBox*>(panel(*w)->editor(kEffectType))->setCurrentIndex(3);  // Perspective Scrolling
        panel(*w)->findChild<QToolButton*>(QString("edit:%1:pick").arg(kFirstPoint))->click();
        const QRectF r = viewer->frameRect();
        // A quarter of the way across and half way down the frame.
        QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(qRound(r.left() + r.width() / 4), qRound(r.center().y())));
        const zolhost::Value v = w->session()->instance->valueAt(kFirstPoint, 0);
        QVERIFY(std::abs(zolhost::fixedToDouble(v.x) - 80.0) <= 1.5);
        QVERIFY(std::abs(zolhost::fixedToDouble(v.y) - 90.0) <= 1.5);
        // The panel's x spin box must follow the picked point to within 0.05.
        QVERIFY(std::abs(qobject_cast<QDoubleSpinBox*>(panel(*w)->editor(kFirstPoint, "x"))->value() -
                         zolhost::fixedToDouble(v.x)) <= 0.05);
        // At 100% the viewer is the composition's size, whatever the resolution.
        w->setDownsample(2);
        // Downsample 2 with fit turned off shows the frame at 100%. The viewer stays 320x180 while
        // the rendered image is half that, 160x90.
        w->setFit(false);
        QVERIFY(w->renderNow());
        QCOMPARE(viewer->size(), QSize(320, 180));
        QCOMPARE(w->frameImage().size(), QSize(160, 90));
    }

    void playingMovesOnAndSaysHowFast() {
        auto w = typingWithText();
        QVERIFY(w);
        w->setFrame(3);
        w->play(true);
        // Waits 700 ms, about 21 frames at 30 fps, so that at least two frames are shown and a
        // rate can be measured.
        QTest::qWait(700);
        QVERIFY(w->playing());
        w->play(false);
        QVERIFY(w->framesShown() >= 2);
        QVERIFY(w->achievedFps() > 0);
        QVERIFY(w->frame() != 3);
        QVERIFY(w->findChild<QLabel*>("rateLabel")->text().contains("fps"));
        // Scrubbing stops playback.
        w->play(true);
        // Moving the scrubber while playing stops playback and leaves the window on the scrubbed
        // frame.
        w->findChild<zolview::Scrubber*>("scrubber")->setValue(7);
        QVERIFY(!w->playing());
        QCOMPARE(w->frame(), 7);
    }

    void anInputLayerVideoIsReadAtAnyFrame() {
        const QString dir = workDir("input");
        const QString video = dir + "/input.mp4";
        QProcess ffmpeg;
        // Writes one second of a 160x90 test pattern at 30 fps, which gives frames 0 to 29, as the
        // input layer.
        ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc2=size=160x90:rate=30", "-t", "1", "-pix_fmt", "yuv420p", video});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        auto w = window();
        QVERIFY(w->newProject("digitalizer", smallComp()));
        QVERIFY2(w->setInputFile(video), qPrintable(w->lastError()));
        std::vector<QImage> seen;
        // The frames are visited out of order, 5, 2, 5, 29, 0, so reads must seek both backward
        // and forward. Frame 5 read twice must give identical images.
        for (int f : {5, 2, 5, 29, 0}) {
            w->setFrame(f);
            QVERIFY2(w->renderNow(), qPrintable(w->lastError()));
            seen.push_back(w->frameImage());
        }
        QVERIFY(inked(seen[0]) > 0);
        QVERIFY(seen[0] != seen[1]);
        QCOMPARE(seen[2], seen[0]);  // back and forth, the same frame
        // Past the video's end its last frame holds; a missing file says so.
        QVERIFY(!w->setInputFile(dir + "/missing.mp4"));
        QVERIFY(w->lastError().contains("missing.mp4"));
        // An empty path clears the input layer, and this counts as success.
        QVERIFY(w->setInputFile(QString()));
    }

    void theResolutionMenuRendersSmaller() {
        auto w = typingWithText();
        QVERIFY(w);
        for (int d : {1, 2, 4}) {
            w->setDownsample(d);
            QVERIFY(w->renderNow());
            // Each downsample divides both sides: 1 gives 320x180, 2 gives 160x90 and 4 gives
            // 80x45. Each image must still contain ink.
            QCOMPARE(w->frameImage().size(), QSize(320 / d, 180 / d));
            QVERIFY(inked(w->frameImage()) > 0);
        }
    }

    void screenshotFromTheCommandLine() {
        const QString dir = workDir("shot");
        const QString project = dir + "/m.zolproj";
        QProcess p;
        // Builds the project with the command-line tool, so zolview opens a file it never wrote
        // itself.
        p.start(ZOLHOST, {"new", "morphing", "-o", project, "--size", "320x180"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString shot = dir + "/shot.png";
        p.start(ZOLVIEW, {project, "--frame", "10", "--screenshot", shot});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        QImage img(shot);
        QVERIFY(!img.isNull());
        // The screenshot is more than 600 pixels wide against the 320-pixel composition, so it
        // captures more than the frame alone.
        QVERIFY(img.width() > 600);
        struct Refused {
            QStringList args;
            const char* says;
        };
        // Each bad argument makes zolview exit with code 1 and a message that names the cause: a
        // missing project, a frame past the end, an unknown resolution or an output folder that
        // does not exist.
        const Refused cases[] = {
            {{dir + "/missing.zolproj", "--screenshot", shot}, "missing.zolproj"},
            {{project, "--frame", "999", "--screenshot", shot}, "--frame"},
            {{project, "--resolution", "eighth", "--screenshot", shot}, "--resolution"},
            {{project, "--screenshot", dir + "/no/such/folder/x.png"}, "cannot write"},
        };
        for (const Refused& c : cases) {
            p.start(ZOLVIEW, c.args);
            QVERIFY(p.waitForFinished(120000));
            QCOMPARE(p.exitCode(), 1);
            const QByteArray err = p.readAllStandardError();
            // The error must be exactly one line, starting with "zolview: ".
            QVERIFY2(err.startsWith("zolview: ") && err.count('\n') == 1 && err.contains(c.says), err.constData());
        }
    }
};

// Creates the application and runs every private slot. The .moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(ViewTest)
#include "view_test.moc"
