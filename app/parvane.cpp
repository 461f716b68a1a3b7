/*
 * Starts the Qt program: the message service and the five groups of tools are registered before
 * the main window is built, then the event loop runs and its result becomes the exit status.
 */
#include "common/MessageBoxService.h"
#include "common/Messages.h"
#include "compare/CompareTools.h"
#include "dirdisplay/DirDisplayTools.h"
#include "drives/DriveTools.h"
#include "fonts/FontTools.h"
#include "replace/ReplaceTools.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    QApplication::setDesktopFileName(QStringLiteral("parvane"));
    parvane::SetMessages(parvane::MakeMessageBoxService());
    parvane::RegisterCompareTools();
    parvane::RegisterReplaceTools();
    parvane::RegisterDirDisplayTools();
    parvane::RegisterFontTools();
    parvane::RegisterDriveTools();
    // Declared after app, so it is destroyed first: no widget may outlive the QApplication.
    parvane::frmMain window;
    QApplication::setWindowIcon(window.windowIcon());
    window.Start();
    return QApplication::exec();
}
