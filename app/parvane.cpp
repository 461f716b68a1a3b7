#include "common/MessageBoxService.h"
#include "common/Messages.h"
#include "shell/frmMain.h"
#include "toolset/ToolSet.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    QApplication::setDesktopFileName(QStringLiteral("parvane"));
    parvane::SetMessages(parvane::MakeMessageBoxService());
    parvane::RegisterAllTools();
    parvane::frmMain window;
    QApplication::setWindowIcon(window.windowIcon());
    window.Start();
    return QApplication::exec();
}
