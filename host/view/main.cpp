// zolview: the preview window. Applies one effect to a composition, shows
// its frames, sets its controls and keyframes, plays and renders it, all
// through the host core that zolhost uses.
//
//   zolview [PROJECT]
//   zolview PROJECT --frame N --screenshot FILE.png   (a picture of the window, then exit)
//   zolview PROJECT --play SECONDS [--resolution full|half|quarter]   (plays, prints the rate reached)
//   ... --input FILE   (a picture or video as the input layer)
//
// Failures of the command line are one line on standard error and exit 1.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "host/core/interrupts.h"
#include "host/view/view_window.h"

namespace {

// Qt's remarks (what the offscreen platform cannot do and the like) would
// break the rule of one line per failure; ZOL_QT_MESSAGES=1 shows them.
void qtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    const char* show = std::getenv("ZOL_QT_MESSAGES");
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "zolview: no window can be shown: %s\n", text.simplified().toLocal8Bit().constData());
        std::_Exit(1);
    }
    if (show && *show == '1') std::fprintf(stderr, "qt: %s\n", text.toLocal8Bit().constData());
}

int failed(const QString& what) {
    std::fprintf(stderr, "zolview: %s\n", what.simplified().toLocal8Bit().constData());
    return 1;
}

int run(int argc, char** argv) {
    qInstallMessageHandler(qtMessage);
    QApplication app(argc, argv);
    QApplication::setApplicationName("zolview");
    QApplication::setOrganizationName("zol");
    QApplication::setWindowIcon(QIcon(QApplication::applicationDirPath() + "/zolview.png"));
    QCommandLineParser parser;
    parser.setApplicationDescription("zolview: applies a ZOL effect to a composition, shows and plays its frames, "
                                     "sets its controls and keyframes and renders it");
    parser.addHelpOption();
    parser.addPositionalArgument("PROJECT", "Project file (.zolproj) to open");
    QCommandLineOption frameOpt("frame", "Show frame N", "N");
    QCommandLineOption shotOpt("screenshot", "Save a picture of the whole window to FILE.png and exit", "FILE.png");
    QCommandLineOption playOpt("play", "Play for SECONDS, print the rate reached and exit", "SECONDS");
    QCommandLineOption resOpt("resolution", "full, half or quarter (full)", "LEVEL", "full");
    QCommandLineOption inputOpt("input", "A picture or video as the input layer under the effect", "FILE");
    parser.addOptions({frameOpt, shotOpt, playOpt, resOpt, inputOpt});
    if (!parser.parse(QApplication::arguments())) return failed(parser.errorText());
    if (parser.isSet("help")) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    const QStringList args = parser.positionalArguments();
    if (args.size() > 1) return failed("give one project at most");
    const bool batch = parser.isSet(shotOpt) || parser.isSet(playOpt);
    if (batch && args.isEmpty()) return failed("--screenshot and --play need a PROJECT");

    zolview::ViewWindow window;
    window.setInteractive(!batch);
    const QString level = parser.value(resOpt);
    if (level == "half")
        window.setDownsample(2);
    else if (level == "quarter")
        window.setDownsample(4);
    else if (level != "full")
        return failed("--resolution must be full, half or quarter, not \"" + level + "\"");
    if (!args.isEmpty() && !window.openFile(args[0])) {
        if (batch) return failed(window.lastError());
    }
    if (parser.isSet(frameOpt)) {
        bool ok = false;
        const int frame = parser.value(frameOpt).toInt(&ok);
        const int duration = window.session() ? window.session()->instance->composition().duration : 0;
        if (!ok || frame < 0 || (window.session() && frame >= duration))
            return failed(QString("--frame must be a frame of the project, 0 to %1").arg(duration - 1));
        window.setFrame(frame);
    }
    if (parser.isSet(inputOpt) && !window.setInputFile(parser.value(inputOpt)) && batch)
        return failed(window.lastError());
    window.show();
    if (parser.isSet(shotOpt)) {
        if (!window.renderNow()) return failed(window.lastError());
        // Let the window lay itself out and paint before the picture.
        for (int k = 0; k < 5; ++k) QApplication::processEvents();
        if (!window.screenshot(parser.value(shotOpt))) return failed(window.lastError());
        return 0;
    }
    if (parser.isSet(playOpt)) {
        bool ok = false;
        const double seconds = parser.value(playOpt).toDouble(&ok);
        if (!ok || seconds <= 0 || seconds > 3600) return failed("--play must be a number of seconds, up to 3600");
        QElapsedTimer clock;
        QTimer::singleShot(0, &window, [&] {
            clock.start();
            window.play(true);
        });
        QTimer::singleShot(static_cast<int>(seconds * 1000), &window, [&] {
            window.play(false);
            app.quit();
        });
        app.exec();
        if (!window.lastError().isEmpty()) return failed(window.lastError());
        const auto& comp = window.session()->instance->composition();
        std::printf("played %d frames in %.1f s: %.1f fps of %g at %dx%d (resolution %s)\n", window.framesShown(),
                    clock.elapsed() / 1000.0, window.achievedFps(), comp.fps, comp.width / window.downsample(),
                    comp.height / window.downsample(), level.toLocal8Bit().constData());
        return 0;
    }
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Ctrl-C or a SIGTERM removes the private folder and partial outputs.
    zolhost::interrupts::installHandler();
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return failed(e.what());
    } catch (...) {
        return failed("unexpected failure");
    }
}
