#include "replace/frmReplace.h"

#include "common/FileSystem.h"
#include "common/FormStuff.h"
#include "common/Html.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "common/TextCase.h"
#include "controls/frmImages.h"
#include "controls/uctSelectDir.h"
#include "replace/ReplaceReport.h"
#include "replace/ReplaceResultsModel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace parvane {

namespace {

const QString kCaption = QStringLiteral("Find and Replace");
const QString kSection = QStringLiteral("Replace");

// How often a run refreshes what the window shows; in between, rows and texts are only gathered.
constexpr qint64 kRefreshMs = 40;

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* MakeHeading(const QString& text, const char* name, QWidget* buddy, QWidget* parent)
{
    auto* heading = new QLabel(text, parent);
    heading->setObjectName(QLatin1String(name));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return heading;
}

QPushButton* MakeButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* AddPanel(QStatusBar* bar, const char* key, int stretch, int minimumWidth)
{
    auto* panel = new QLabel(bar);
    panel->setObjectName(QLatin1String(key));
    panel->setMinimumWidth(minimumWidth);
    bar->addWidget(panel, stretch);
    return panel;
}

// The busy pointer for the length of a run, taken away while a message waits for the user.
class WaitCursor {
public:
    WaitCursor() { Resume(); }
    ~WaitCursor() { Suspend(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void Suspend()
    {
        if (active_)
            QGuiApplication::restoreOverrideCursor();
        active_ = false;
    }
    void Resume()
    {
        if (!active_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        active_ = true;
    }

private:
    bool active_ = false;
};

} // namespace

// Shows a run's notifications in the window. Rows and texts are gathered as they come and put
// on screen at most every kRefreshMs, so a run over many small files is not spent repainting.
// The window may go away while events are processed; from then on nothing touches it and the
// run is asked to stop.
class ReplaceRunView final : public ReplaceProgress {
public:
    ReplaceRunView(frmReplace* window, WaitCursor& cursor)
        : window_(window)
        , cursor_(cursor)
    {
        sinceRefresh_.start();
    }

    void StatusChanged(const std::string& text) override
    {
        message_ = FromUtf8(text);
        messageChanged_ = true;
        RefreshWhenDue();
    }

    void FolderSkipped(const std::string& path, const std::string& description) override
    {
        (void)path;
        skippedFolders_.push_back(FromUtf8(description));
    }

    void FileListed(const std::string& path) override
    {
        if (window_)
            window_->results_->Append(path);
        RefreshWhenDue();
    }

    void FileStarted(int32_t index) override
    {
        number_ = index;
        numberChanged_ = true;
    }

    void FileResult(int32_t index, const std::string& text) override
    {
        if (text.starts_with(kUnreadableText))
            ++unreadableFiles_;
        if (window_)
            window_->results_->SetResult(index, text);
    }

    void RewriteFailed(const std::string& path, const std::string& description) override
    {
        (void)description;
        Refresh();
        cursor_.Suspend();
        ShowMessage(window_, kCaption,
            QStringLiteral("Can't open %1. It is possibly open in another application or "
                           "you don't have permissions to modify the file.")
                .arg(FromUtf8(path)),
            MsgIcon::Exclamation);
        cursor_.Resume();
    }

    void FileDone(int32_t index) override
    {
        (void)index;
        if (sinceRefresh_.elapsed() >= kRefreshMs)
            Refresh();
        QCoreApplication::processEvents();
    }

    bool StopRequested() override { return !window_ || window_->stopRequested_; }

    // What the run had to leave out, for the message at its end; empty when nothing was.
    QString LeftOut() const
    {
        constexpr qsizetype kShown = 10;
        QStringList lines;
        if (!skippedFolders_.isEmpty()) {
            lines << QStringLiteral("%1 folder(s) could not be searched:")
                         .arg(skippedFolders_.size());
            lines << skippedFolders_.mid(0, kShown);
            if (skippedFolders_.size() > kShown)
                lines << QStringLiteral("and %1 more.").arg(skippedFolders_.size() - kShown);
        }
        if (unreadableFiles_ > 0)
            lines << QStringLiteral("%1 file(s) could not be read; their rows say why.")
                         .arg(unreadableFiles_);
        return lines.join(QLatin1Char('\n'));
    }

    // Puts everything gathered on screen.
    void Refresh()
    {
        sinceRefresh_.restart();
        if (!window_)
            return;
        window_->results_->Publish();
        if (messageChanged_)
            window_->panelMessage_->setText(message_);
        if (numberChanged_)
            window_->panelNum1_->setText(QString::number(number_));
        messageChanged_ = numberChanged_ = false;
    }

private:
    // During the scan there is no per-file step, so the window is kept alive from here.
    void RefreshWhenDue()
    {
        if (sinceRefresh_.elapsed() < kRefreshMs)
            return;
        Refresh();
        QCoreApplication::processEvents();
    }

    QPointer<frmReplace> window_;
    WaitCursor& cursor_;
    QElapsedTimer sinceRefresh_;
    QString message_;
    QStringList skippedFolders_;
    int unreadableFiles_ = 0;
    int32_t number_ = 0;
    bool messageChanged_ = false;
    bool numberChanged_ = false;
};

frmReplace::frmReplace(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmReplace"));
    setWindowTitle(kCaption);
    setWindowIcon(frmImages::instance().GetIcon(QStringLiteral("Replace")));
    BuildControls();
    LoadSettings();

    const double twips = TwipsPerPixel(this);
    resize(qRound(9585 / twips), qRound(6930 / twips));
}

frmReplace::~frmReplace() = default;

void frmReplace::BuildControls()
{
    const double twips = TwipsPerPixel(this);
    const auto px = [twips](int lengthTwips) { return qRound(lengthTwips / twips); };

    // Created in tab order: the list comes after the buttons, the status bar last.
    uctSelectDir_ = new uctSelectDir(this);
    uctSelectDir_->setObjectName(QStringLiteral("uctSelectDir"));
    uctSelectDir_->SetCaption(QStringLiteral("Select folder to search"));

    chkSubdir_ = new QCheckBox(QStringLiteral("Scan subdirectories?"), this);
    chkSubdir_->setObjectName(QStringLiteral("chkSubdir"));
    chkSubdir_->setChecked(true);

    txtExtensions_ = new QLineEdit(this);
    txtExtensions_->setObjectName(QStringLiteral("txtExtensions"));
    txtExtensions_->setToolTip(
        QStringLiteral("Do not include the dot and separate each extension with a semi-colon."));
    auto* hdgExtensions = MakeHeading(QStringLiteral("Search in files with these extensions"),
        "hdgExtensions", txtExtensions_, this);

    txtExclude_ = new QLineEdit(this);
    txtExclude_->setObjectName(QStringLiteral("txtExclude"));
    txtExclude_->setToolTip(QStringLiteral("Separate values with semi-colons"));
    auto* hdgExclude = MakeHeading(QStringLiteral("Exclude files/subfolders that begin with"),
        "hdgExclude", txtExclude_, this);

    txtFind_ = new QLineEdit(this);
    txtFind_->setObjectName(QStringLiteral("txtFind"));
    auto* hdgFind
        = MakeHeading(QStringLiteral("Enter the phrase that you want to find within the files."),
            "hdgFind", txtFind_, this);

    txtReplace_ = new QLineEdit(this);
    txtReplace_->setObjectName(QStringLiteral("txtReplace"));
    auto* hdgReplace = MakeHeading(
        QStringLiteral("Enter the phrase that you want to replace the found text with"),
        "hdgReplace", txtReplace_, this);

    cmdFind_ = MakeButton(QStringLiteral("&Find Only"), "cmdFind", this);
    cmdReplace_ = MakeButton(QStringLiteral("Find and &Replace"), "cmdReplace", this);
    cmdClose_ = MakeButton(QStringLiteral("&Close"), "cmdClose", this);
    cmdFind_->setMinimumSize(px(1935), px(375));
    cmdReplace_->setMinimumSize(px(1935), px(375));
    cmdClose_->setMinimumSize(px(1185), px(375));

    results_ = new ReplaceResultsModel(this);
    lvwResults_ = new QTreeView(this);
    lvwResults_->setObjectName(QStringLiteral("lvwResults"));
    lvwResults_->setAccessibleName(QStringLiteral("Results"));
    lvwResults_->setRootIsDecorated(false);
    lvwResults_->setItemsExpandable(false);
    lvwResults_->setUniformRowHeights(true);
    lvwResults_->setAllColumnsShowFocus(true);
    lvwResults_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwResults_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwResults_->setTextElideMode(Qt::ElideMiddle);
    lvwResults_->setModel(results_);
    // The column rule sets both widths; a stretching last column would undo it.
    lvwResults_->header()->setStretchLastSection(false);
    lvwResults_->installEventFilter(this);

    stbReplace_ = new QStatusBar(this);
    stbReplace_->setObjectName(QStringLiteral("stbReplace"));
    stbReplace_->setSizeGripEnabled(false);
    panelMessage_ = AddPanel(stbReplace_, "MESSAGE", 1, 0);
    AddPanel(stbReplace_, "", 0, px(300));
    panelNum1_ = AddPanel(stbReplace_, "NUM1", 0, px(600));
    panelNum1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AddPanel(stbReplace_, "OF", 0, 0)->setText(QStringLiteral("of"));
    panelNum2_ = AddPanel(stbReplace_, "NUM2", 0, px(600));

    setTabOrder(chkSubdir_, txtExtensions_);
    setTabOrder(txtExtensions_, txtExclude_);
    setTabOrder(txtExclude_, txtFind_);
    setTabOrder(txtFind_, txtReplace_);
    setTabOrder(txtReplace_, cmdFind_);
    setTabOrder(cmdFind_, cmdReplace_);
    setTabOrder(cmdReplace_, cmdClose_);
    setTabOrder(cmdClose_, lvwResults_);

    // Layout: fields side by side, the list takes the spare height, buttons at the bottom right.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(px(240));
    fields->setVerticalSpacing(px(15));
    fields->addWidget(hdgExtensions, 0, 0);
    fields->addWidget(hdgExclude, 0, 1);
    fields->addWidget(txtExtensions_, 1, 0);
    fields->addWidget(txtExclude_, 1, 1);
    fields->setColumnStretch(0, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(px(240));
    buttons->addStretch(1);
    buttons->addWidget(cmdFind_);
    buttons->addWidget(cmdReplace_);
    buttons->addWidget(cmdClose_);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(px(75), px(75), px(75), px(120));
    content->setSpacing(px(15));
    content->addWidget(uctSelectDir_);
    content->addWidget(chkSubdir_, 0, Qt::AlignRight);
    content->addLayout(fields);
    content->addSpacing(px(75));
    content->addWidget(hdgFind);
    content->addWidget(txtFind_);
    content->addSpacing(px(75));
    content->addWidget(hdgReplace);
    content->addWidget(txtReplace_);
    content->addSpacing(px(75));
    content->addWidget(lvwResults_, 1);
    content->addSpacing(px(60));
    content->addLayout(buttons);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addLayout(content, 1);
    form->addWidget(stbReplace_);

    connect(cmdFind_, &QPushButton::clicked, this, [this] {
        if (!running_ && CheckInput(ReplaceMode::FindOnly))
            Run(ReplaceMode::FindOnly);
    });
    connect(cmdReplace_, &QPushButton::clicked, this, [this] {
        if (!running_ && CheckInput(ReplaceMode::FindAndReplace))
            Run(ReplaceMode::FindAndReplace);
    });
    connect(cmdClose_, &QPushButton::clicked, this, &frmReplace::CloseWindow);

    // Esc is the window's cancel key; it must not reach the other windows of the frame.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cmdClose_, &QPushButton::click);
}

void frmReplace::LoadSettings()
{
    uctSelectDir_->SetFolder(ReadSetting(kSection, QStringLiteral("Folder"), QString()));
    txtExtensions_->setText(ReadSetting(kSection, QStringLiteral("Extensions"), QString()));
    txtExclude_->setText(ReadSetting(kSection, QStringLiteral("Exclude"), QString()));
    openMaximized_ = SettingEqualsOne(
        ReadSetting(QStringLiteral("General"), QStringLiteral("ChildMaximized"), 0));

    // Connected only now, so restoring the texts writes nothing back.
    connect(txtExtensions_, &QLineEdit::textChanged, this,
        [this](const QString& text) { SaveFormValue(QStringLiteral("Extensions"), text); });
    connect(txtExclude_, &QLineEdit::textChanged, this,
        [this](const QString& text) { SaveFormValue(QStringLiteral("Exclude"), text); });
}

void frmReplace::SaveFormValue(const QString& key, const QString& value)
{
    // Read before every write: the options dialog may have changed it while the window is open.
    if (SettingTrueFalse(ReadSetting(kSection, QStringLiteral("SaveFormValues"), 1)))
        WriteSetting(kSection, key, value);
}

void frmReplace::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    auto* subWindow = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* outer = subWindow ? static_cast<QWidget*>(subWindow) : (isWindow() ? this : nullptr);
    if (!outer)
        return;
    outer->setMinimumSize(600, 400);
    if (openMaximized_)
        outer->setWindowState(outer->windowState() | Qt::WindowMaximized);
}

void frmReplace::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // The engine is still on the stack: let it finish the current file, then close.
        stopRequested_ = true;
        closePending_ = true;
        event->ignore();
        return;
    }
    SaveFormValue(QStringLiteral("Folder"), uctSelectDir_->Folder());
    event->accept();
}

bool frmReplace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvwResults_ && event->type() == QEvent::Resize)
        ListView_ColumnResize(lvwResults_, {0.6, 0.4});
    return QWidget::eventFilter(watched, event);
}

void frmReplace::CloseWindow()
{
    if (auto* subWindow = qobject_cast<QMdiSubWindow*>(parentWidget()))
        subWindow->close();
    else
        close();
}

bool frmReplace::Refuse(const QString& text, QWidget* focusTo)
{
    ShowMessage(this, windowTitle(), text, MsgIcon::Exclamation);
    if (focusTo)
        focusTo->setFocus(Qt::OtherFocusReason);
    return false;
}

bool frmReplace::CheckInput(ReplaceMode mode)
{
    const bool findOnly = mode == ReplaceMode::FindOnly;
    const QString folder = uctSelectDir_->Folder();
    const QString extensions = txtExtensions_->text();
    const QString find = txtFind_->text();
    const QString replacement = txtReplace_->text();

    if (folder.isEmpty())
        return Refuse(QStringLiteral("Please select the path to find files in."));
    if (!gFSO().FolderExists(Utf8(folder)))
        return Refuse(QStringLiteral("Please path you selected does not exist."));
    if (extensions.isEmpty())
        return Refuse(
            QStringLiteral("Please select the extensions of the files you want to search in."),
            txtExtensions_);
    if (findOnly && extensions.contains(QLatin1Char('*')))
        return Refuse(
            QStringLiteral("Do not use the asterisk wildcard when specifying extensions."),
            txtExtensions_);
    if (findOnly && extensions.contains(QLatin1Char(',')))
        return Refuse(
            QStringLiteral("Separate multiple file extensions with semi-colons, not commas."),
            txtExtensions_);
    if (find.isEmpty())
        return Refuse(QStringLiteral("Please specify the text string to find."), txtFind_);
    if (findOnly)
        return true;

    if (replacement.isEmpty()
        && ShowMessage(this, windowTitle(),
               QStringLiteral("Are you sure you want to replace the 'find string' with nothing?"),
               MsgIcon::Question, MsgButtons::YesNo)
            != MsgAnswer::Yes)
        return false;
    // The same lower-case mapping the engine matches with.
    if (ToLowerUtf8(Utf8(find)) == ToLowerUtf8(Utf8(replacement)))
        return Refuse(
            QStringLiteral("Your find and replace text strings are the same."), txtReplace_);
    return ShowMessage(this, windowTitle(),
               QStringLiteral("Please verify that you want to do the replacement."),
               MsgIcon::Question, MsgButtons::OkCancel)
        == MsgAnswer::Ok;
}

void frmReplace::Run(ReplaceMode mode)
{
    const bool findOnly = mode == ReplaceMode::FindOnly;
    running_ = true;
    stopRequested_ = false;
    QWidget* const focused = focusWidget();
    cmdFind_->setEnabled(false);
    cmdReplace_->setEnabled(false);

    results_->Clear();
    results_->SetCaption(ReplaceResultsModel::ResultColumn,
        findOnly ? QStringLiteral("Finds") : QStringLiteral("Replaces"));
    panelNum1_->clear();
    panelNum2_->clear();

    // The inputs are taken once: the user may edit the boxes while the run goes on.
    const std::string folder = Utf8(uctSelectDir_->Folder());
    const std::string find = Utf8(txtFind_->text());
    const std::string replacement = Utf8(txtReplace_->text());
    const std::vector<std::string> extensions = ParseValueList(Utf8(txtExtensions_->text()));
    const std::vector<std::string> exclusions = ParseValueList(Utf8(txtExclude_->text()));
    const bool subfolders = chkSubdir_->isChecked();

    const QPointer<frmReplace> alive(this);
    QString leftOut;
    {
        WaitCursor cursor;
        ReplaceRunView view(this, cursor);
        try {
            colFiles files;
            ScanFolder(folder, extensions, exclusions, subfolders, files, view);
            view.Refresh();
            if (alive)
                panelNum2_->setText(QString::number(files.Count()));
            if (!view.StopRequested())
                ProcessFiles(files, find, replacement, mode, view);
            view.Refresh();
            leftOut = view.LeftOut();
        } catch (const std::exception& error) {
            view.Refresh();
            cursor.Suspend();
            ShowMessage(alive, kCaption, QString::fromUtf8(error.what()), MsgIcon::Exclamation);
        }
    }
    if (!alive)
        return;
    if (!leftOut.isEmpty())
        ShowMessage(this, kCaption, leftOut, MsgIcon::Exclamation);
    if (!alive)
        return;

    running_ = false;
    cmdFind_->setEnabled(true);
    cmdReplace_->setEnabled(true);
    if (focused == cmdFind_ || focused == cmdReplace_)
        focused->setFocus(Qt::OtherFocusReason);
    if (closePending_) {
        closePending_ = false;
        CloseWindow();
    }
}

void frmReplace::PrintData()
{
    results_->Publish();
    ListViewDescription list;
    const QHeaderView* header = lvwResults_->header();
    for (int column = 0; column < results_->columnCount(); ++column)
        list.columns.push_back(
            {Utf8(results_->Caption(column)), static_cast<double>(header->sectionSize(column))});
    list.outerWidth = lvwResults_->width();
    list.rows.reserve(results_->Rows().size());
    for (const ReplaceResultsModel::Row& row : results_->Rows())
        list.rows.push_back({row.path, row.result});

    ReplaceReportInput report;
    report.title = Utf8(windowTitle());
    report.folder = Utf8(uctSelectDir_->Folder());
    report.extensions = Utf8(txtExtensions_->text());
    report.exclude = Utf8(txtExclude_->text());
    report.findPhrase = Utf8(txtFind_->text());
    report.replacement = Utf8(txtReplace_->text());
    report.results = std::move(list);
    PrintReport(this, BuildReplaceReport(report), kReplaceReportFile);
}

} // namespace parvane
