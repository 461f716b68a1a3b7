#include "shell/frmMain.h"

namespace parvane {

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Parvane"));
    resize(1000, 700);
}

void frmMain::Start()
{
    show();
}

} // namespace parvane
