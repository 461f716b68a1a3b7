#include "Version.h"
#include "common/MessageBoxService.h"
#include "common/Messages.h"
#include "history/WindowHistory.h"
#include "shell/StopSignals.h"
#include "shell/frmMain.h"
#include "toolset/ToolSet.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void Name(QCoreApplication& app)
{
    app.setApplicationName(QStringLiteral("Parvane"));
    app.setApplicationVersion(QStringLiteral(PARVANE_VERSION_STRING));
}

// The program's own options, --help and --version, and Qt's (-platform, -style), which
// QApplication takes out of the arguments when it is made; Qt reads "-platform" and "--platform"
// alike, as one word.
void DeclareOptions(QCommandLineParser& options)
{
    options.setApplicationDescription(QStringLiteral(
        "Compare folder trees, list folders, find and replace in files, sample fonts, rename "
        "images and list drives."));
    options.addHelpOption();
    options.addVersionOption();
    options.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const auto qtOption = [&options](const char* name, bool takesValue) {
        QCommandLineOption option(QString::fromLatin1(name));
        if (takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        options.addOption(option);
    };
    // QGuiApplication, QApplication, QCoreApplication and the X11 platform plugin.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin",
             "qwindowgeometry", "geometry", "qwindowicon", "icon", "qwindowtitle", "title",
             "session", "style", "stylesheet", "qmljsdebugger", "display", "name", "visual"})
        qtOption(name, true);
    for (const char* name :
        {"reverse", "testability", "widgetcount", "nograb", "dograb", "qdevel", "qdebug"})
        qtOption(name, false);
}

// Answers --help and --version, and refuses an unknown option (exit 1).
void ReadOptions(QCoreApplication& app)
{
    QCommandLineParser options;
    DeclareOptions(options);
    options.process(app);
}

// An unknown option is refused before QApplication is made: without a display Qt would end the
// program first, and the message would never be seen.
bool RefusesUnknownOption(int argc, char** argv)
{
    QCommandLineParser options;
    DeclareOptions(options);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (options.parse(arguments))
        return false;
    std::fprintf(stderr, "Parvane: %s\n", qPrintable(options.errorText()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (RefusesUnknownOption(argc, argv))
        return 1;
    // Asked only for the help or the version: answered without a display.
    if (std::any_of(argv + 1, argv + argc, [](const char* arg) {
            for (const char* only : {"-h", "--help", "--help-all", "-v", "--version"})
                if (std::strcmp(arg, only) == 0)
                    return true;
            return false;
        })) {
        QCoreApplication app(argc, argv);
        Name(app);
        ReadOptions(app);
    }
    QApplication app(argc, argv);
    Name(app);
    QApplication::setDesktopFileName(QStringLiteral("org.parvane.Parvane"));
    ReadOptions(app);

    parvane::SetMessages(parvane::MakeMessageBoxService());
    parvane::RegisterAllTools();
    parvane::frmMain window;
    QApplication::setWindowIcon(window.windowIcon());
    window.Start();
    // What a kill left half done is finished or rolled back before any tool can write.
    parvane::RecoverAtStart(&window);
    parvane::CloseOnStopSignals(&window);
    const int status = QApplication::exec();
    // Closed by a signal: the status a shell gives a program that signal ended.
    const int signal = parvane::StopSignalReceived();
    return signal != 0 ? 128 + signal : status;
}
