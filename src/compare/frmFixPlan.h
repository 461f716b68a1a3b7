#pragma once
// The plan of a repair, shown before Fix: what each side receives, the copies that would put an
// older file over a NEWER one first and with a warning, the bytes and the room on each disk.
// OK goes on with the repair (when everything fits); Cancel changes nothing.

#include "compare/ComparePlan.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

namespace parvane {

class frmFixPlan : public QDialog {
    Q_OBJECT
public:
    explicit frmFixPlan(FixPlan plan, QWidget* parent = nullptr);
    ~frmFixPlan() override;

    const FixPlan& Plan() const { return plan_; }

private:
    FixPlan plan_;
    QLabel* lblNewer_ = nullptr;
    QTableView* lvwPlan_ = nullptr;
    QLabel* lblSourcePlan_ = nullptr;
    QLabel* lblTargetPlan_ = nullptr;
    QLabel* lblProblems_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

} // namespace parvane
