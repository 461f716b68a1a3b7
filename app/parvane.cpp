#include "Version.h"
#include "common/MessageBoxService.h"
#include "common/Messages.h"
#include "history/WindowHistory.h"
#include "shell/frmMain.h"
#include "toolset/ToolSet.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    QApplication::setApplicationVersion(QStringLiteral(PARVANE_VERSION_STRING));
    QApplication::setDesktopFileName(QStringLiteral("org.parvane.Parvane"));
    // --help and --version; Qt's own options (-platform, -style) are taken by QApplication.
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Compare folder trees, list folders, find and replace in files, sample fonts, rename "
        "images and list drives."));
    options.addHelpOption();
    options.addVersionOption();
    options.process(app);

    parvane::SetMessages(parvane::MakeMessageBoxService());
    parvane::RegisterAllTools();
    parvane::frmMain window;
    QApplication::setWindowIcon(window.windowIcon());
    window.Start();
    // What a kill left half done is finished or rolled back before any tool can write.
    parvane::RecoverAtStart(&window);
    return QApplication::exec();
}
