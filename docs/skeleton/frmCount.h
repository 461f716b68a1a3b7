#pragma once
// The skeleton tool's window: a folder selector, Count and Close, and the closing text. The
// count runs in the background; closing the window stops it.

#include "controls/BackgroundRun.h"
#include "controls/ToolWindow.h"
#include "count/CountRequest.h"

class QLabel;
class QPushButton;

namespace parvane {

class uctSelectDir;

class frmCount : public ToolWindow {
    Q_OBJECT
public:
    explicit frmCount(QWidget* parent = nullptr);
    static ToolWindowDesign Design();

    bool IsCounting() const { return run_.IsBusy(); }

Q_SIGNALS:
    void CountFinished(); // the closing text is shown

protected:
    void Unload() override;

private:
    void Count();

    uctSelectDir* uctFolder_;
    QPushButton* cmdCount_;
    QPushButton* cmdClose_;
    QLabel* lblResult_;
    RunSlot run_;
};

} // namespace parvane
