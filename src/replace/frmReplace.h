#pragma once
// The find and replace window: a folder, the extensions to search, name prefixes to leave out,
// a phrase and its replacement; Find Only counts the phrase in every listed file, Find and
// Replace rewrites the files that hold it. One row per listed file, progress in the status bar.

#include "replace/ReplaceEngine.h"
#include "shell/Printable.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTreeView;

namespace parvane {

class ReplaceResultsModel;
class ReplaceRunView;
class uctSelectDir;

class frmReplace : public QWidget, public Printable {
    Q_OBJECT
public:
    explicit frmReplace(QWidget* parent = nullptr);
    ~frmReplace() override;

    // Writes replace.htm (the five texts and the list as it stands) and opens it.
    void PrintData() override;

    bool IsRunning() const { return running_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ReplaceRunView;

    void BuildControls();
    void LoadSettings();
    void SaveFormValue(const QString& key, const QString& value);

    // The input checks in their fixed order; false after the first that fails.
    bool CheckInput(ReplaceMode mode);
    bool Refuse(const QString& text, QWidget* focusTo = nullptr);
    void Run(ReplaceMode mode);
    void CloseWindow();

    uctSelectDir* uctSelectDir_;
    QCheckBox* chkSubdir_;
    QLineEdit* txtExtensions_;
    QLineEdit* txtExclude_;
    QLineEdit* txtFind_;
    QLineEdit* txtReplace_;
    QTreeView* lvwResults_;
    ReplaceResultsModel* results_;
    QPushButton* cmdFind_;
    QPushButton* cmdReplace_;
    QPushButton* cmdClose_;
    QStatusBar* stbReplace_;
    QLabel* panelMessage_;
    QLabel* panelNum1_;
    QLabel* panelNum2_;

    bool openMaximized_ = false;
    bool shownOnce_ = false;
    bool running_ = false;
    bool stopRequested_ = false; // the run ends after the current file
    bool closePending_ = false; // close once the run has unwound
};

} // namespace parvane
