#pragma once
// The main window: the multiple-document frame that hosts the tool windows.

#include <QMainWindow>
#include <QPointer>
#include <map>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace parvane {

class frmHelp;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up: reads the window state, sets the caption and the help pages, gives the toolbar
    // its icons, shows the window.
    void Start();

    // Enables or disables the toolbar button of a key; "Print" (in any case) also sets the
    // File menu's Print item.
    void tlbMain_ENABLE(const QString& buttonName, bool enable);

    QMdiArea* mdiArea() const { return mdiArea_; }
    QString helpFile() const { return helpFile_; } // the contents page of the help

public Q_SLOTS:
    // Every toolbar button and Tools menu item ends here, by key (compared exactly).
    void tlbMain_ButtonClick(const QString& key);
    void PrintActiveChild();
    void CloseActiveChild();
    void CloseAll();
    void ShowHelpContents();
    void ShowHelpSearch();
    void ShowHelpForActiveTool();
    void ShowOptions();
    void ShowAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenus();
    void CreateToolbar();
    void KeepOnScreen();
    void OpenTool(const QString& key);
    void UpdatePrintState();
    void UpdateEmptyHint();
    void RebuildWindowList();
    void CloseOtherWindows();
    bool HelpAvailable();
    frmHelp* Help();

    QMdiArea* mdiArea_;
    QLabel* lblEmptyHint_ = nullptr; // what an empty workspace says
    QToolBar* tlbMain_ = nullptr;
    QAction* mnuFilePrint_ = nullptr;
    QMenu* mnuWindow_ = nullptr;
    QList<QAction*> windowListActions_;
    std::map<QString, QPointer<QMdiSubWindow>> sharedWindows_;
    QPointer<frmHelp> help_;
    QString helpFile_;
};

} // namespace parvane
