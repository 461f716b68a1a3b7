#pragma once
// The options dialog: the program-wide options, read from the settings store when it opens and
// written back on OK. Cancel and the close box store nothing.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace parvane {

class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget* parent = nullptr);

private:
    QWidget* CreateGeneralTab();
    QWidget* CreateCompareTab();
    QWidget* CreateReplaceTab();
    QWidget* CreateDirDisplayTab();
    void LoadSettings();
    void DelimiterChosen();
    void Accept();

    QTabWidget* sstOptions_;
    QCheckBox* chkAppMax_ = nullptr;
    QCheckBox* chkChildMax_ = nullptr;
    QSpinBox* spnHistorySpace_ = nullptr;
    QSpinBox* spnHistoryDays_ = nullptr;
    QCheckBox* chkCompareSaveFolders_ = nullptr;
    QCheckBox* chkCompareShowFullPath_ = nullptr;
    QCheckBox* chkCompareShowFixPlan_ = nullptr;
    QCheckBox* chkReplaceSaveForm_ = nullptr;
    QRadioButton* optDirDisplayXmlType_[2] = {};
    QCheckBox* chkDirDisplaySave_ = nullptr;
    QRadioButton* optDirDisplayTextDelim_[2] = {};
    QLineEdit* txtDirDisplayTextDelim_ = nullptr;
};

} // namespace parvane
