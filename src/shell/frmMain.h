#pragma once
// The main window: the multiple-document frame that hosts the tool windows.

#include <QMainWindow>

namespace parvane {

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    // Start-up: reads the window state, sets the caption, shows the window.
    void Start();
};

} // namespace parvane
