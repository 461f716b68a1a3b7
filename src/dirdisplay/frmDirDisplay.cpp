#include "dirdisplay/frmDirDisplay.h"

#include "common/FormStuff.h"
#include "common/Shell.h"
#include "common/Utf8.h"
#include "controls/FolderTree.h"
#include "dirdisplay/PropertyListModel.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace parvane {

namespace {

constexpr std::array<const char*, 3> kFormatCaptions {"Text", "HTML Table", "XML"};
constexpr std::array<const char*, 2> kMoveTips {"Move selected item up", "Move selected item down"};

// Designed sizes, in twips.
constexpr int kInnerWidth = 11700;
constexpr int kInnerHeight = 7800;
constexpr int kTreeWidth = 3600;
constexpr int kListWidth = 2850;
constexpr int kListHeight = 2900;
constexpr int kMoveButtonSide = 360;
constexpr int kMargin = 120;

ToolWindowDesign Design()
{
    ToolWindowDesign design;
    design.objectName = QStringLiteral("frmDirDisplay");
    design.caption = QString::fromLatin1(kDirDisplayCaption);
    design.iconKey = QStringLiteral("DirDisplay");
    design.innerSize = QSize(TwipsToPixels(kInnerWidth), TwipsToPixels(kInnerHeight));
    // Every control keeps its designed size, so the frame may not shrink below them.
    design.leastOuterSize = QSize(TwipsToPixels(kInnerWidth), TwipsToPixels(kInnerHeight - 300));
    return design;
}

} // namespace

frmDirDisplay::frmDirDisplay(QWidget* parent)
    : ToolWindow(Design(), parent)
{
    BuildControls();
    LoadSettings();
    folderTree_->Reveal(QDir::homePath());
}

frmDirDisplay::~frmDirDisplay() = default;

void frmDirDisplay::BuildControls()
{
    folderTree_ = new FolderTree(this);
    folderTree_->setObjectName(QStringLiteral("FolderTree"));
    folderTree_->setFixedWidth(TwipsToPixels(kTreeWidth));
    hdgDirectory_ = MakeHeading(
        QStringLiteral("&Select Directory"), QStringLiteral("hdgDirectory"), folderTree_, this);
    folderTree_->setAccessibleName(QStringLiteral("Select Directory"));

    lblDirectory_ = new QLabel(this);
    lblDirectory_->setObjectName(QStringLiteral("lblDirectory"));
    lblDirectory_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    lblDirectory_->setIndent(3);
    // A long path is clipped rather than widening the window; the tooltip shows it all.
    lblDirectory_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblDirectory_->setMinimumHeight(TwipsToPixels(315));
    ShowsData(lblDirectory_, QStringLiteral("Directory to display"));

    QGroupBox* fraFolders = BuildFoldersFrame();
    QGroupBox* fraFiles = BuildFilesFrame();
    QGroupBox* fraFormat = BuildFormatFrame();

    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ShowsData(lblStatus_, QStringLiteral("Status"));
    cmdDisplay_ = MakeToolButton(QStringLiteral("&Display"), QStringLiteral("cmdDisplay"), this);
    cmdClose_ = MakeToolButton(QStringLiteral("&Close"), QStringLiteral("cmdClose"), this);
    cmdDisplay_->setMinimumSize(TwipsToPixels(1185), TwipsToPixels(375));
    cmdClose_->setMinimumSize(TwipsToPixels(1185), TwipsToPixels(375));

    // The tree runs down to the bottom edge; the frames keep their place at the top right and
    // the two buttons sit in the bottom-right corner.
    auto* left = new QVBoxLayout;
    left->setSpacing(TwipsToPixels(30));
    left->addWidget(hdgDirectory_);
    left->addWidget(folderTree_, 1);

    auto* frames = new QHBoxLayout;
    frames->setSpacing(TwipsToPixels(120));
    frames->addWidget(fraFolders, 0, Qt::AlignTop);
    frames->addWidget(fraFiles, 0, Qt::AlignTop);
    frames->addStretch(1);

    auto* format = new QHBoxLayout;
    format->addWidget(fraFormat);
    format->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(TwipsToPixels(kMargin));
    buttons->addWidget(lblStatus_, 1);
    buttons->addWidget(cmdDisplay_);
    buttons->addWidget(cmdClose_);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, TwipsToPixels(kMargin));
    right->setSpacing(TwipsToPixels(120));
    right->addWidget(lblDirectory_);
    right->addLayout(frames);
    right->addLayout(format);
    right->addStretch(1);
    right->addLayout(buttons);

    auto* form = new QHBoxLayout(this);
    form->setContentsMargins(TwipsToPixels(75), TwipsToPixels(75), TwipsToPixels(kMargin), 0);
    form->setSpacing(TwipsToPixels(kMargin));
    form->addLayout(left);
    form->addLayout(right, 1);

    QWidget* previous = folderTree_;
    for (QWidget* next : std::initializer_list<QWidget*> {chkIncludeFolders_, chkSubfolders_,
             folderInfo_.view, folderInfo_.move[0], folderInfo_.move[1], chkIncludeFiles_,
             fileInfo_.view, fileInfo_.move[0], fileInfo_.move[1], optFormat_[0], optFormat_[1],
             optFormat_[2], cmdDisplay_, cmdClose_}) {
        setTabOrder(previous, next);
        previous = next;
    }

    connect(folderTree_, &FolderTree::FolderSelected, this, [this](const QString& folder) {
        lblDirectory_->setText(folder);
        lblDirectory_->setToolTip(folder);
    });
    connect(cmdDisplay_, &QPushButton::clicked, this, &frmDirDisplay::Display);
    connect(cmdClose_, &QPushButton::clicked, this, &frmDirDisplay::CloseWindow);
}

QGroupBox* frmDirDisplay::BuildFoldersFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Folders"), this);
    frame->setObjectName(QStringLiteral("fraFolders"));
    chkIncludeFolders_ = new QCheckBox(QStringLiteral("Include folders in display?"), frame);
    chkIncludeFolders_->setObjectName(QStringLiteral("chkIncludeFolders"));
    chkSubfolders_ = new QCheckBox(QStringLiteral("Include subfolders?"), frame);
    chkSubfolders_->setObjectName(QStringLiteral("chkSubfolders"));
    BuildPropertyList(
        folderInfo_, "lvwFolderInfo", "cmdMoveFolderInfo", "Show this folder data", frame);

    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(chkIncludeFolders_);
    layout->addWidget(chkSubfolders_);
    layout->addLayout(PropertyListLayout(folderInfo_));
    return frame;
}

QGroupBox* frmDirDisplay::BuildFilesFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Files"), this);
    frame->setObjectName(QStringLiteral("fraFiles"));
    chkIncludeFiles_ = new QCheckBox(QStringLiteral("Include files in display?"), frame);
    chkIncludeFiles_->setObjectName(QStringLiteral("chkIncludeFiles"));
    BuildPropertyList(fileInfo_, "lvwFileInfo", "cmdMoveFileInfo", "Show this file data", frame);

    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(chkIncludeFiles_);
    // Where the folders frame has its second check box, so the two lists line up.
    layout->addSpacing(chkIncludeFiles_->sizeHint().height() + layout->spacing());
    layout->addLayout(PropertyListLayout(fileInfo_));
    return frame;
}

void frmDirDisplay::BuildPropertyList(PropertyListControls& list, const char* listName,
    const char* buttonName, const char* heading, QGroupBox* frame)
{
    list.model = new PropertyListModel(this);
    list.view = new QTreeView(frame);
    list.view->setObjectName(QLatin1String(listName));
    list.view->setModel(list.model);
    list.view->setHeaderHidden(true);
    list.view->setRootIsDecorated(false);
    list.view->setItemsExpandable(false);
    list.view->setUniformRowHeights(true);
    list.view->setSelectionMode(QAbstractItemView::SingleSelection);
    list.view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.view->setFixedSize(TwipsToPixels(kListWidth), TwipsToPixels(kListHeight));
    // The column rule sets the width; a stretching last column would undo it.
    list.view->header()->setStretchLastSection(false);
    list.view->installEventFilter(this);
    const QString name = QString::fromLatin1(listName);
    list.heading = MakeHeading(
        QString::fromLatin1(heading), QStringLiteral("hdg") + name.mid(3), list.view, frame);

    const std::array<QStyle::StandardPixmap, 2> arrows {QStyle::SP_ArrowUp, QStyle::SP_ArrowDown};
    for (size_t i = 0; i < list.move.size(); ++i) {
        auto* button = new QPushButton(frame);
        button->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(buttonName)).arg(i));
        button->setIcon(style()->standardIcon(arrows[i]));
        button->setToolTip(QString::fromLatin1(kMoveTips[i]));
        button->setAccessibleName(button->toolTip());
        button->setAutoDefault(false);
        button->setFixedSize(TwipsToPixels(kMoveButtonSide), TwipsToPixels(kMoveButtonSide));
        list.move[i] = button;
        connect(button, &QPushButton::clicked, this,
            [this, &list, i] { MoveSelected(list, static_cast<int>(i)); });
    }
    connect(list.view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this, &list] { UpdateMoveButtons(list); });
}

QLayout* frmDirDisplay::PropertyListLayout(const PropertyListControls& list)
{
    // The up button beside the top of the list, the down button beside its bottom.
    auto* moves = new QVBoxLayout;
    moves->addWidget(list.move[0]);
    moves->addStretch(1);
    moves->addWidget(list.move[1]);

    auto* row = new QHBoxLayout;
    row->setSpacing(TwipsToPixels(60));
    row->addWidget(list.view);
    row->addLayout(moves);

    auto* column = new QVBoxLayout;
    column->setSpacing(TwipsToPixels(30));
    column->addWidget(list.heading);
    column->addLayout(row);
    return column;
}

QGroupBox* frmDirDisplay::BuildFormatFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Display Format"), this);
    frame->setObjectName(QStringLiteral("fraFormat"));
    auto* layout = new QHBoxLayout(frame);
    layout->setSpacing(TwipsToPixels(240));
    for (size_t i = 0; i < optFormat_.size(); ++i) {
        optFormat_[i] = new QRadioButton(QString::fromLatin1(kFormatCaptions[i]), frame);
        optFormat_[i]->setObjectName(QStringLiteral("optFormat_%1").arg(i));
        layout->addWidget(optFormat_[i]);
    }
    return frame;
}

void frmDirDisplay::LoadSettings()
{
    const DirDisplayRequest start = DirDisplayRequest::FromSettings();
    if (start.formatIndex >= 0 && start.formatIndex < static_cast<int>(optFormat_.size()))
        optFormat_[static_cast<size_t>(start.formatIndex)]->setChecked(true);
    chkIncludeFolders_->setChecked(start.includeFolders);
    chkIncludeFiles_->setChecked(start.includeFiles);
    chkSubfolders_->setChecked(start.includeSubfolders);
    folderInfo_.model->SetProperties(start.folderProperties);
    fileInfo_.model->SetProperties(start.fileProperties);
    UpdateMoveButtons(folderInfo_);
    UpdateMoveButtons(fileInfo_);
}

DirDisplayRequest frmDirDisplay::RequestFromControls() const
{
    DirDisplayRequest request;
    request.folder = ToUtf8(lblDirectory_->text());
    request.formatIndex = GetSelectedOptionIndex({optFormat_.begin(), optFormat_.end()});
    request.includeFolders = chkIncludeFolders_->isChecked();
    request.includeSubfolders = chkSubfolders_->isChecked();
    request.includeFiles = chkIncludeFiles_->isChecked();
    request.folderProperties = folderInfo_.model->Properties();
    request.fileProperties = fileInfo_.model->Properties();
    return request;
}

namespace {

// The selected entry's row, or -1.
int SelectedRow(const QTreeView* view)
{
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

} // namespace

void frmDirDisplay::UpdateMoveButtons(const PropertyListControls& list)
{
    const int row = SelectedRow(list.view);
    const int last = list.model->rowCount() - 1;
    list.move[0]->setEnabled(row >= 1);
    list.move[1]->setEnabled(row >= 0 && row != last);
}

void frmDirDisplay::MoveSelected(const PropertyListControls& list, int buttonIndex)
{
    const int row = SelectedRow(list.view);
    const int step = buttonIndex == 0 ? -1 : 1;
    if (row >= 0 && list.model->MoveEntry(row, step)) {
        const QModelIndex moved = list.model->index(row + step);
        list.view->setCurrentIndex(moved);
        list.view->scrollTo(moved);
    }
    UpdateMoveButtons(list);
    // At the end of the list the pressed button goes off; the list keeps the keyboard.
    if (!list.move[static_cast<size_t>(buttonIndex)]->isEnabled())
        list.view->setFocus(Qt::OtherFocusReason);
}

void frmDirDisplay::Display()
{
    if (run_)
        return;
    DirDisplayRequest request = RequestFromControls();
    if (const CheckResult refusal = request.Check()) {
        ShowRefusal(*refusal);
        return;
    }
    // The options dialog may have changed these since the window opened.
    request.ReadOutputSettings();

    BackgroundRun* run = RunInBackground<DisplayOutput>(
        this, run_, RunCursor::Busy,
        [options = request.Options(), format = request.Format(), xmlType = request.xmlType,
            delimiter = request.Delimiter()](RunContext& context) {
            return WriteDirectoryDisplay(options, format, xmlType, delimiter, context.Hooks());
        },
        [this](const RunEnd<DisplayOutput>& end) {
            SetRunning(false);
            if (end.error.empty() && !end.stopped && end.result.outcome != DisplayOutcome::Stopped)
                FinishDisplay(end.result);
        });
    connect(run, &BackgroundRun::Progress, this, [this](const QString& folder) {
        const QString text = QStringLiteral("Reading ") + folder;
        lblStatus_->setText(
            lblStatus_->fontMetrics().elidedText(text, Qt::ElideMiddle, lblStatus_->width()));
        lblStatus_->setToolTip(text);
    });
    SetRunning(true);
}

void frmDirDisplay::SetRunning(bool running)
{
    const bool hadFocus = cmdDisplay_->hasFocus();
    cmdDisplay_->setEnabled(!running);
    if (running) {
        if (hadFocus)
            cmdClose_->setFocus(Qt::OtherFocusReason);
        return;
    }
    lblStatus_->clear();
    lblStatus_->setToolTip(QString());
    if (cmdClose_->hasFocus())
        cmdDisplay_->setFocus(Qt::OtherFocusReason);
}

void frmDirDisplay::FinishDisplay(const DisplayOutput& output)
{
    const QPointer<frmDirDisplay> alive(this);
    if (output.outcome == DisplayOutcome::WriteFailed) {
        Notify(WriteFailedMessage(output.writeError));
    } else {
        if (output.xslFailure)
            Notify(XslFailureMessage(*output.xslFailure));
        if (!alive)
            return;
        ShellOpenFile(this, output.path);
        if (!output.unreadable.empty())
            Notify(UnreadablePathsMessage(output.unreadable));
    }
    if (alive)
        Q_EMIT DisplayFinished();
}

void frmDirDisplay::Notify(const NoticeMessage& notice)
{
    const QString title = notice.title.empty() ? windowTitle() : FromUtf8(notice.title);
    ShowMessage(this, title, FromUtf8(notice.text), notice.icon);
}

bool frmDirDisplay::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize
        && (watched == folderInfo_.view || watched == fileInfo_.view))
        ListView_ColumnResize(static_cast<QTreeView*>(watched), {0.99999});
    return ToolWindow::eventFilter(watched, event);
}

void frmDirDisplay::Unload()
{
    // The walk stops at its next folder and then writes and opens nothing.
    run_.RequestStop();
    if (DirDisplayRequest::SaveFormValues())
        RequestFromControls().SaveToSettings();
}

} // namespace parvane
