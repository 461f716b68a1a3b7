#include "common/Messages.h"
#include "compare/CompareTools.h"
#include "replace/ReplaceTools.h"
#include "shell/frmMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    parvane::SetMessages(parvane::MakeMessageBoxService());
    parvane::RegisterCompareTools();
    parvane::RegisterReplaceTools();
    parvane::frmMain window;
    window.Start();
    return QApplication::exec();
}
