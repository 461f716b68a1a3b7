#pragma once
// The about box: title, version, description, copyright, a logo, and a way to the system's
// information program.

#include <QDialog>

namespace parvane {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Starts the system information program ("General"/"SysInfoPath", else the first known one
    // on PATH), or says that there is none.
    void StartSysInfo();

    static QString VersionLine(); // "Version 1.0  Build 26"
    static QString Description();
    static QString Copyright();
};

} // namespace parvane
