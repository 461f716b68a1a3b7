#include "Version.h"
#include "common/MessageBoxService.h"
#include "common/Messages.h"
#include "history/WindowHistory.h"
#include "shell/frmMain.h"
#include "toolset/ToolSet.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <algorithm>
#include <cstring>

namespace {

void Name(QCoreApplication& app)
{
    app.setApplicationName(QStringLiteral("Parvane"));
    app.setApplicationVersion(QStringLiteral(PARVANE_VERSION_STRING));
}

// --help and --version; Qt's own options (-platform, -style) are taken by QApplication.
void ReadOptions(QCoreApplication& app)
{
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Compare folder trees, list folders, find and replace in files, sample fonts, rename "
        "images and list drives."));
    options.addHelpOption();
    options.addVersionOption();
    options.process(app);
}

} // namespace

int main(int argc, char** argv)
{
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
    return QApplication::exec();
}
