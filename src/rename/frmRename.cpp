#include "rename/frmRename.h"

#include "common/Cores.h"
#include "common/FileSystem.h"
#include "common/FormStuff.h"
#include "common/Teardown.h"
#include "common/Utf8.h"
#include "controls/ControlBuilder.h"
#include "controls/FolderTree.h"
#include "controls/StopButton.h"
#include "controls/frmImages.h"
#include "history/HistoryRun.h"
#include "history/WindowHistory.h"
#include "rename/PhotoFacts.h"
#include "rename/RenameListModel.h"
#include "rename/ThumbnailStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace parvane {

namespace {

// The extension boxes fill the frame's grid column by column: BMP to FPX, GIF to PCD, PCX to
// PSD, PSP to WMF.
constexpr std::array<int, 4> kColumnStarts {0, 6, 12, 16};
constexpr int kBoxRows = 6;
// The most lines of skipped files a status tooltip lists.
constexpr size_t kMostSkippedShown = 20;
// The side of a thumbnail, in twips.
constexpr int kThumbnailSide = 480;

// The drop-downs' entries, in the order of their enums.
const char* const kOrderTexts[]
    = {"Name", "Name, numbers in order", "Date taken", "Date modified", "Size"};
const char* const kExtensionCaseTexts[] = {"Upper case", "Lower case", "As it is"};

// Designed lengths, in twips.
constexpr int kInnerWidth = 10920;
constexpr int kInnerHeight = 6975;
constexpr int kLeftWidth = 3465;
constexpr int kFrameHeight = 1815;
constexpr int kSmallButtonSide = 390;

ToolWindowDesign Design()
{
    ToolWindowDesign design;
    design.objectName = QStringLiteral("frmRename");
    design.caption = QString::fromLatin1(kRenameCaption);
    design.iconKey = QStringLiteral("RenImages");
    design.innerSize = QSize(TwipsToPixels(kInnerWidth), TwipsToPixels(kInnerHeight));
    design.followChildMaximized = true;
    design.defaultButton = QStringLiteral("cmdSetNames");
    design.cancelButton = QStringLiteral("cmdClose");
    return design;
}

bool SameSelection(const ExtensionSelection& a, const ExtensionSelection& b)
{
    return a.known == b.known && a.other == b.other;
}

// The controls in tab order. This window's headings are in the regular face.
const ControlDesign kControls[] = {
    Control("FolderTree").Named("Folders"),
    Control("fraExtension").Text("Include these extensions"),
    Control("chkExtension_*"),
    Control("txtOtherExtension_0")
        .Heading("hdgOtherExtension", "Other")
        .PlainHeading()
        .Named("Other extension 1"),
    Control("txtOtherExtension_1").Named("Other extension 2"),
    Control("txtPrefix").Heading("hdgPrefix", "Filename Prefix").PlainHeading(),
    Control("txtStartNum").Text("001").Heading("hdgStartNum", "Starting Number").PlainHeading(),
    Control("chkPreserve").Text("Preserve original files"),
    Control("txtPattern")
        .Heading("hdgPattern", "Pattern")
        .PlainHeading()
        .Tip("The name before the extension, of text and {prefix}, {n}, {name}, "
             "{date:yyyy-MM-dd_HHmmss}, {width} and {height}; empty, the prefix and the number"),
    Control("cboExtensionCase").Heading("hdgExtensionCase", "Extension").PlainHeading(),
    Control("cmdSetNames").Text("Set New Names").Least(990, 540),
    Control("cboOrder").Heading("hdgOrder", "Order").PlainHeading(),
    Control("chkThumbnails").Text("Thumbnails"),
    Control("lvwFiles").Heading("hdgFiles", "Files").PlainHeading(),
    Control("cmdCheck_0").Tip("Check All").Icon("CheckAll"),
    Control("cmdCheck_1").Tip("Uncheck All").Icon("UncheckAll"),
    Control("cmdMoveItem_0").Tip("Move selected item up"),
    Control("cmdMoveItem_1").Tip("Move selected item down"),
    Control("cmdStop")
        .Text("&Stop")
        .Tip("Stop the renaming or the undo after the file in hand")
        .Least(1065, 390),
    Control("cmdUndoLast")
        .Text("&Undo last run")
        .Tip("Put back what this window's last renaming changed")
        .Least(1065, 390),
    Control("cmdRename").Text("&Rename").Least(1065, 390),
    Control("cmdClose").Text("&Close").Least(1065, 390),
};

} // namespace

frmRename::frmRename(QWidget* parent)
    : ToolWindow(Design(), parent)
{
    BuildControls();
    LayOut();
    LoadSettings();
    folderTree_->Reveal(QDir::homePath());
}

frmRename::~frmRename()
{
    DisconnectChildren(this); // the list, its model and the fields report as they go
}

void frmRename::BuildControls()
{
    ControlBuilder ui(this, kControls);
    folderTree_ = new FolderTree(this);
    ui.Apply(folderTree_, "FolderTree");
    fraExtension_ = BuildExtensionFrame(ui);
    folderTree_->setFixedWidth(fraExtension_->width());

    txtPrefix_ = ui.Make<QLineEdit>("txtPrefix");
    txtPrefix_->setFixedWidth(TwipsToPixels(1140));
    hdgPrefix_ = ui.HeadingOf("txtPrefix");
    txtStartNum_ = ui.Make<QLineEdit>("txtStartNum");
    txtStartNum_->setFixedWidth(TwipsToPixels(990));
    hdgStartNum_ = ui.HeadingOf("txtStartNum");
    chkPreserve_ = ui.Make<QCheckBox>("chkPreserve");
    txtPattern_ = ui.Make<QLineEdit>("txtPattern");
    hdgPattern_ = ui.HeadingOf("txtPattern");
    cboExtensionCase_ = ui.Make<QComboBox>("cboExtensionCase");
    for (const char* text : kExtensionCaseTexts)
        cboExtensionCase_->addItem(QString::fromLatin1(text));
    hdgExtensionCase_ = ui.HeadingOf("cboExtensionCase");
    cmdSetNames_ = ui.Make<QPushButton>("cmdSetNames");
    cboOrder_ = ui.Make<QComboBox>("cboOrder");
    for (const char* text : kOrderTexts)
        cboOrder_->addItem(QString::fromLatin1(text));
    hdgOrder_ = ui.HeadingOf("cboOrder");
    chkThumbnails_ = ui.Make<QCheckBox>("chkThumbnails");

    files_ = new RenameListModel(this);
    lvwFiles_ = ui.Make<QTreeView>("lvwFiles");
    lvwFiles_->setModel(files_);
    ShapeAsList(lvwFiles_, ListRows::Whole); // 100,000 rows stay cheap to lay out
    lvwFiles_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwFiles_->setTextElideMode(Qt::ElideMiddle);
    lvwFiles_->installEventFilter(this);
    // A row is dragged to another place (after the order was chosen, as Up and Down move it).
    lvwFiles_->setDragEnabled(true);
    lvwFiles_->setAcceptDrops(true);
    lvwFiles_->setDropIndicatorShown(true);
    lvwFiles_->setDragDropMode(QAbstractItemView::InternalMove);
    lvwFiles_->setDefaultDropAction(Qt::MoveAction);
    lvwFiles_->setColumnHidden(RenameListModel::DateColumn, true);
    thumbnails_ = new ThumbnailStore(
        QSize(TwipsToPixels(kThumbnailSide), TwipsToPixels(kThumbnailSide)), this);
    hdgFiles_ = ui.HeadingOf("lvwFiles");

    const int side = TwipsToPixels(kSmallButtonSide);
    const std::array<QStyle::StandardPixmap, 2> arrows {QStyle::SP_ArrowUp, QStyle::SP_ArrowDown};
    for (size_t i = 0; i < 2; ++i) {
        cmdCheck_[i] = ui.Make<QToolButton>(QStringLiteral("cmdCheck_%1").arg(i));
        cmdMoveItem_[i] = ui.Make<QToolButton>(QStringLiteral("cmdMoveItem_%1").arg(i));
        cmdMoveItem_[i]->setIcon(style()->standardIcon(arrows[i]));
        for (QToolButton* button : {cmdCheck_[i], cmdMoveItem_[i]})
            button->setFixedSize(side, side);
    }
    cmdStop_ = ui.Make<QPushButton>("cmdStop");
    stop_ = new StopButton(cmdStop_);
    cmdUndoLast_ = ui.Make<QPushButton>("cmdUndoLast");
    undoLast_ = new UndoLastRun(this, cmdUndoLast_);
    undoLast_->StopWith(stop_);
    cmdRename_ = ui.Make<QPushButton>("cmdRename");
    cmdClose_ = ui.Make<QPushButton>("cmdClose");
    BuildStatusBar();
    ui.SetTabOrder();

    connect(folderTree_, &FolderTree::FolderSelected, this, &frmRename::FolderChosen);
    connect(files_, &RenameListModel::CheckChanged, this, &frmRename::AssignNewNames);
    connect(files_, &RenameListModel::EntryDropped, this, [this](int row) {
        const QModelIndex dropped = files_->index(row, RenameListModel::OriginalColumn);
        lvwFiles_->setCurrentIndex(dropped);
        AssignNewNames();
        UpdateMoveButtons();
    });
    connect(lvwFiles_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &frmRename::UpdateMoveButtons);
    for (size_t i = 0; i < cmdCheck_.size(); ++i)
        connect(cmdCheck_[i], &QToolButton::clicked, this, [this, i] {
            files_->SetAllChecked(i == 0);
            AssignNewNames();
        });
    for (size_t i = 0; i < cmdMoveItem_.size(); ++i)
        connect(cmdMoveItem_[i], &QToolButton::clicked, this, [this, i] { MoveSelected(i); });
    connect(cmdSetNames_, &QPushButton::clicked, this, &frmRename::SetNames);
    connect(cmdRename_, &QPushButton::clicked, this, &frmRename::Rename);
    // An undo of the last renaming holds the window as a renaming does; the folder is listed
    // again once it has put the names back.
    connect(undoLast_, &UndoLastRun::BusyChanged, this, &frmRename::UpdateBusy);
    connect(undoLast_, &UndoLastRun::Progress, panelMessage_, &QLabel::setText);
    connect(undoLast_, &UndoLastRun::Undone, this, &frmRename::ListFiles);
    connect(cmdClose_, &QPushButton::clicked, this, &frmRename::CloseWindow);
}

QGroupBox* frmRename::BuildExtensionFrame(ControlBuilder& ui)
{
    auto* frame = ui.Make<QGroupBox>("fraExtension");
    auto* grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(TwipsToPixels(60));
    grid->setVerticalSpacing(0);
    for (size_t column = 0; column < kColumnStarts.size(); ++column) {
        const size_t end = column + 1 < kColumnStarts.size() ? kColumnStarts[column + 1]
                                                             : kKnownExtensions.size();
        for (size_t i = kColumnStarts[column]; i < end; ++i) {
            auto* box = ui.Make<QCheckBox>(QStringLiteral("chkExtension_%1").arg(i), frame);
            box->setText(FromUtf8(kKnownExtensions[i]));
            grid->addWidget(
                box, static_cast<int>(i - kColumnStarts[column]), static_cast<int>(column));
            chkExtension_[i] = box;
        }
    }
    // Below the shorter third and fourth columns.
    for (size_t k = 0; k < txtOtherExtension_.size(); ++k) {
        auto* box = ui.Make<QLineEdit>(QStringLiteral("txtOtherExtension_%1").arg(k), frame);
        // As wide as its column, which the boxes above it set.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        box->setMinimumWidth(TwipsToPixels(690));
        box->installEventFilter(this);
        grid->addWidget(box, kBoxRows - 1, 2 + static_cast<int>(k));
        txtOtherExtension_[k] = box;
    }
    hdgOtherExtension_ = ui.HeadingOf("txtOtherExtension_0");
    grid->addWidget(hdgOtherExtension_, kBoxRows - 2, 2, 1, 2, Qt::AlignBottom);
    // The designed size, or what the captions need in the face they are shown in.
    frame->setFixedSize(frame->sizeHint().expandedTo(
        QSize(TwipsToPixels(kLeftWidth), TwipsToPixels(kFrameHeight))));
    return frame;
}

void frmRename::BuildStatusBar()
{
    stbRename_ = new QStatusBar(this);
    stbRename_->setObjectName(QStringLiteral("stbRename"));
    stbRename_->setSizeGripEnabled(false);
    panelFolder_ = new QLabel(stbRename_);
    panelFolder_->setObjectName(QStringLiteral("FOLDER"));
    ShowsData(panelFolder_, QStringLiteral("Selected folder"));
    panelMessage_ = new QLabel(stbRename_);
    panelMessage_->setObjectName(QStringLiteral("MESSAGE"));
    ShowsData(panelMessage_, QStringLiteral("Status"));
    for (QLabel* panel : {panelFolder_, panelMessage_}) {
        // A long path is clipped rather than widening the window; the tooltip shows it all.
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        stbRename_->addWidget(panel, 1);
    }
}

void frmRename::LayOut()
{
    // The tree runs down to the frame, which sits above the status bar; the list takes the
    // spare room to the right, with its small buttons against its bottom edge and Rename and
    // Close in the bottom-right corner.
    auto* frameRow = new QHBoxLayout;
    frameRow->setContentsMargins(TwipsToPixels(75), 0, 0, 0);
    frameRow->addWidget(fraExtension_);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, TwipsToPixels(60));
    left->setSpacing(TwipsToPixels(60));
    left->addWidget(folderTree_, 1);
    left->addLayout(frameRow);

    auto* naming = new QGridLayout;
    naming->setContentsMargins(0, 0, TwipsToPixels(60), 0);
    naming->setHorizontalSpacing(TwipsToPixels(60));
    naming->setVerticalSpacing(TwipsToPixels(15));
    naming->addWidget(hdgPrefix_, 0, 0);
    naming->addWidget(txtPrefix_, 1, 0);
    naming->addWidget(hdgStartNum_, 0, 1);
    naming->addWidget(txtStartNum_, 1, 1);
    naming->addWidget(chkPreserve_, 1, 2);
    naming->addWidget(hdgPattern_, 2, 0, 1, 2, Qt::AlignBottom);
    naming->addWidget(txtPattern_, 3, 0, 1, 2);
    naming->addWidget(hdgExtensionCase_, 2, 2, Qt::AlignBottom);
    naming->addWidget(cboExtensionCase_, 3, 2, Qt::AlignLeft);
    naming->setColumnStretch(3, 1);
    naming->addWidget(cmdSetNames_, 1, 4, 2, 1, Qt::AlignTop);
    // Above the list: its heading, and how it is ordered and shown.
    auto* listOptions = new QHBoxLayout;
    listOptions->setSpacing(TwipsToPixels(60));
    listOptions->addWidget(hdgFiles_, 0, Qt::AlignBottom);
    listOptions->addStretch(1);
    listOptions->addWidget(hdgOrder_);
    listOptions->addWidget(cboOrder_);
    listOptions->addSpacing(TwipsToPixels(120));
    listOptions->addWidget(chkThumbnails_);
    naming->addLayout(listOptions, 4, 0, 1, 5);
    naming->setColumnMinimumWidth(2, chkPreserve_->sizeHint().width() + TwipsToPixels(150));

    auto* closing = new QHBoxLayout;
    closing->setContentsMargins(0, TwipsToPixels(120), TwipsToPixels(60), 0);
    closing->setSpacing(TwipsToPixels(120));
    closing->addWidget(cmdStop_);
    closing->addWidget(cmdUndoLast_);
    closing->addWidget(cmdRename_);
    closing->addWidget(cmdClose_);

    auto* below = new QHBoxLayout;
    below->setContentsMargins(TwipsToPixels(75), 0, 0, 0);
    below->setSpacing(0);
    below->addWidget(cmdCheck_[0], 0, Qt::AlignTop);
    below->addWidget(cmdCheck_[1], 0, Qt::AlignTop);
    below->addSpacing(TwipsToPixels(210));
    below->addWidget(cmdMoveItem_[0], 0, Qt::AlignTop);
    below->addWidget(cmdMoveItem_[1], 0, Qt::AlignTop);
    below->addStretch(1);
    below->addLayout(closing);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, TwipsToPixels(75), TwipsToPixels(60), TwipsToPixels(120));
    right->setSpacing(0);
    right->addLayout(naming);
    right->addSpacing(TwipsToPixels(30));
    right->addWidget(lvwFiles_, 1);
    right->addLayout(below);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(TwipsToPixels(135));
    body->addLayout(left);
    body->addLayout(right, 1);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addLayout(body, 1);
    form->addWidget(stbRename_);
}

void frmRename::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    // Never smaller than the controls need, so none is cut off or overlaps another.
    QWidget* frame = Frame();
    const QSize border = frame == this ? QSize() : frame->size() - frame->contentsRect().size();
    frame->setMinimumSize(frame->minimumSize().expandedTo(layout()->minimumSize() + border));
}

void frmRename::LoadSettings()
{
    const RenameRequest start = RenameRequest::FromSettings();
    for (size_t i = 0; i < chkExtension_.size(); ++i)
        chkExtension_[i]->setChecked(start.extensions.known[i]);
    for (size_t k = 0; k < txtOtherExtension_.size(); ++k)
        txtOtherExtension_[k]->setText(FromUtf8(start.extensions.other[k]));
    cboOrder_->setCurrentIndex(static_cast<int>(start.order));
    chkThumbnails_->setChecked(start.thumbnails);
    ShowThumbnails(start.thumbnails);
    UpdateDateColumn();
    UpdateMoveButtons();

    // Connected only now, so restoring the choices writes nothing back.
    for (size_t i = 0; i < chkExtension_.size(); ++i)
        connect(chkExtension_[i], &QCheckBox::clicked, this, [this, i](bool checked) {
            RenameRequest::SaveKnownExtension(i, checked);
            ListFiles();
        });
    connect(cboOrder_, &QComboBox::currentIndexChanged, this, &frmRename::OrderChosen);
    connect(chkThumbnails_, &QCheckBox::toggled, this, [this](bool shown) {
        RenameRequest::SaveThumbnails(shown);
        ShowThumbnails(shown);
    });
    connect(cboExtensionCase_, &QComboBox::currentIndexChanged, this, &frmRename::AssignNewNames);
    connect(txtPattern_, &QLineEdit::textChanged, this, &frmRename::UpdateDateColumn);
    // A key's release saves the box (eventFilter); an edit made without a key (a paste from
    // the menu, a drop) saves it at once.
    for (size_t k = 0; k < txtOtherExtension_.size(); ++k)
        connect(txtOtherExtension_[k], &QLineEdit::textEdited, this, [this, k] {
            if (!otherKeyDown_[k])
                OtherExtensionChanged(k);
        });
}

RenameRequest frmRename::RequestFromControls() const
{
    RenameRequest request;
    request.folder = ToUtf8(folder_);
    for (size_t i = 0; i < chkExtension_.size(); ++i)
        request.extensions.known[i] = chkExtension_[i]->isChecked();
    for (size_t k = 0; k < txtOtherExtension_.size(); ++k)
        request.extensions.other[k] = ToUtf8(txtOtherExtension_[k]->text());
    request.prefix = ToUtf8(txtPrefix_->text());
    request.startNumber = ToUtf8(txtStartNum_->text());
    request.preserve = chkPreserve_->isChecked();
    request.pattern = ToUtf8(txtPattern_->text());
    request.extensionCase
        = static_cast<ExtensionCase>(std::max(0, cboExtensionCase_->currentIndex()));
    request.order = static_cast<RenameOrder>(std::max(0, cboOrder_->currentIndex()));
    request.thumbnails = chkThumbnails_->isChecked();
    return request;
}

void frmRename::FolderChosen(const QString& folder)
{
    if (folder != folder_)
        thumbnails_->SetFolder(folder); // the pictures kept are of the folder listed
    folder_ = folder;
    panelFolder_->setText(folder);
    panelFolder_->setToolTip(folder);
    ListFiles();
}

void frmRename::OtherExtensionChanged(size_t index)
{
    RenameRequest::SaveOtherExtension(index, ToUtf8(txtOtherExtension_[index]->text()));
    // A key that changed nothing (an arrow, Shift) keeps the list and the user's work on it.
    if (!SameSelection(RequestFromControls().extensions, listedWith_.extensions))
        ListFiles();
}

void frmRename::ListFiles()
{
    const RenameRequest request = RequestFromControls();
    if (request.folder.empty() || rename_)
        return; // no folder chosen yet: the list keeps its entries; a rename lists it at its end
    if (listing_ && listedWith_.folder == request.folder) {
        // A listing of this folder is still out (on a slow mount, a few keystrokes must not
        // start a listing each): the newest choices are listed when it is back.
        relistWanted_ = true;
        return;
    }
    relistWanted_ = false;
    listedWith_ = {request.folder, request.extensions};
    listing_.Abandon(); // a listing of another folder stops, and its rows are never shown
    facts_.Abandon();
    files_->SetList({});
    panelMessage_->clear();
    panelMessage_->setToolTip(QString());

    struct Listing {
        ListResult result;
        RenameList list;
        size_t maxNameLength = 255;
    };
    BackgroundRun* run = RunInBackground<Listing>(
        this, listing_, RunCursor::Busy,
        [folder = request.folder, extensions = request.extensions, detail = request.ListingDetail(),
            needs = request.FactsNeeded(), order = request.order,
            limit = listingLimit_](RunContext& context) {
            Listing listing;
            const RunHooks hooks = context.Hooks();
            listing.result = ListImageFiles(folder, extensions, listing.list, hooks, detail, limit);
            if (listing.result.outcome != ListOutcome::Listed)
                return listing;
            listing.maxNameLength = gFSO().MaxNameLength(folder);
            ReadPhotoFacts(folder, listing.list, needs, UsableCores(), hooks);
            SortList(listing.list, order);
            return listing;
        },
        [this, folder = request.folder](RunEnd<Listing>& end) {
            UpdateBusy();
            panelMessage_->clear();
            if (end.stopped || !end.error.empty())
                return;
            const QPointer<frmRename> alive(this);
            maxNameLength_ = end.result.maxNameLength;
            ShowListing(end.result.result, std::move(end.result.list), folder);
            if (!alive)
                return;
            if (relistWanted_)
                return ListFiles(); // choices made while it was out
            Q_EMIT ListingFinished();
        });
    connect(run, &BackgroundRun::Progress, this, [this](const QString& folder) {
        panelMessage_->setText(QStringLiteral("Reading ") + folder);
    });
    UpdateBusy();
}

void frmRename::ShowListing(const ListResult& result, RenameList list, const std::string& folder)
{
    listedFolder_ = folder;
    if (result.outcome == ListOutcome::NoAnswer) {
        const CheckMessage message = RenameRequest::FolderNoAnswerMessage(folder);
        panelMessage_->setText(FromUtf8(message.text));
        panelMessage_->setToolTip(FromUtf8(message.text));
        // Told once a folder: every key typed would say it again.
        if (toldNoAnswer_ != FromUtf8(folder)) {
            toldNoAnswer_ = FromUtf8(folder);
            ShowRefusal(message);
        }
        return;
    }
    toldNoAnswer_.clear();
    if (result.outcome == ListOutcome::FolderUnreadable) {
        // The box says what the user can do; the panel keeps the system's reason.
        panelMessage_->setText(FromUtf8(result.error));
        panelMessage_->setToolTip(FromUtf8(result.error));
        ShowRefusal(RenameRequest::FolderUnreadableMessage());
        return;
    }
    files_->SetList(std::move(list));
    UpdateMoveButtons();
    if (result.skipped.empty())
        return;
    const size_t count = result.skipped.size();
    panelMessage_->setText(count == 1
            ? QStringLiteral("1 file could not be read and is not listed.")
            : QStringLiteral("%1 files could not be read and are not listed.").arg(count));
    QStringList lines;
    for (size_t i = 0; i < count && i < kMostSkippedShown; ++i)
        lines << FromUtf8(result.skipped[i]);
    if (count > kMostSkippedShown)
        lines << QStringLiteral("... and %1 more.").arg(count - kMostSkippedShown);
    panelMessage_->setToolTip(lines.join(QLatin1Char('\n')));
}

int frmRename::SelectedRow() const
{
    const QModelIndexList selected = lvwFiles_->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void frmRename::UpdateMoveButtons()
{
    const bool idle = !listing_ && !facts_ && !rename_;
    const int row = SelectedRow();
    const int last = files_->rowCount() - 1;
    cmdMoveItem_[0]->setEnabled(idle && row >= 1);
    cmdMoveItem_[1]->setEnabled(idle && row >= 0 && row != last);
}

void frmRename::MoveSelected(size_t buttonIndex)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const std::optional<int> moved
        = files_->MoveEntry(row, buttonIndex == 0 ? MoveDirection::Up : MoveDirection::Down);
    if (!moved)
        return;
    const QModelIndex target = files_->index(*moved, RenameListModel::OriginalColumn);
    lvwFiles_->setCurrentIndex(target);
    lvwFiles_->scrollTo(target);
    AssignNewNames();
    UpdateMoveButtons();
    // At the end of the list the pressed button goes off; the list keeps the keyboard.
    if (!cmdMoveItem_[buttonIndex]->isEnabled())
        lvwFiles_->setFocus(Qt::OtherFocusReason);
}

void frmRename::AssignNewNames()
{
    files_->AssignNewNames(RequestFromControls().Naming());
}

uint8_t frmRename::FactsNeeded() const
{
    return RequestFromControls().FactsNeeded();
}

void frmRename::ReadFacts(uint8_t needs, bool sort, std::function<void()> then)
{
    const RenameRequest request = RequestFromControls();
    BackgroundRun* run = RunInBackground<RenameList>(
        this, facts_, RunCursor::Busy,
        [folder = listedFolder_, list = files_->List(), needs, sort, order = request.order](
            RunContext& context) mutable {
            ReadPhotoFacts(folder, list, needs, UsableCores(), context.Hooks());
            if (sort)
                SortList(list, order);
            return std::move(list);
        },
        [this, sort, then = std::move(then)](RunEnd<RenameList>& end) {
            UpdateBusy();
            panelMessage_->clear();
            if (end.stopped || !end.error.empty())
                return;
            if (sort)
                files_->SetList(std::move(end.result));
            else
                files_->TakeFacts(end.result);
            UpdateMoveButtons();
            const QPointer<frmRename> alive(this);
            if (then)
                then();
            if (alive)
                Q_EMIT FactsRead();
        });
    connect(run, &BackgroundRun::Progress, this,
        [this](const QString& name) { panelMessage_->setText(QStringLiteral("Reading ") + name); });
    UpdateBusy();
}

void frmRename::OrderChosen()
{
    const RenameRequest request = RequestFromControls();
    RenameRequest::SaveOrder(request.order);
    UpdateDateColumn();
    if (listing_) {
        relistWanted_ = true; // listed again in the new order when the listing is back
        return;
    }
    if (files_->rowCount() == 0 || rename_)
        return;
    // The names follow the new order once it is in place.
    ReadFacts(FactsNeeded(), true, [this] { AssignNewNames(); });
}

void frmRename::ShowThumbnails(bool shown)
{
    const int side = TwipsToPixels(kThumbnailSide);
    lvwFiles_->setIconSize(shown ? QSize(side, side) : QSize());
    files_->SetThumbnails(shown ? thumbnails_ : nullptr);
}

void frmRename::UpdateDateColumn()
{
    const bool shown = (FactsNeeded() & kNeedTaken) != 0;
    if (shown == !lvwFiles_->isColumnHidden(RenameListModel::DateColumn))
        return;
    lvwFiles_->setColumnHidden(RenameListModel::DateColumn, !shown);
    ListView_ColumnResize(
        lvwFiles_, shown ? std::vector {0.4, 0.4, 0.2} : std::vector {0.5, 0.5, 0.0});
}

void frmRename::SetNames()
{
    if (listing_ || facts_ || rename_)
        return;
    if (const CheckResult refusal = RequestFromControls().CheckSetNames()) {
        ShowRefusal(*refusal);
        return;
    }
    const uint8_t needs = FactsNeeded();
    const RenameList& list = files_->List();
    if (std::any_of(list.begin(), list.end(),
            [needs](const RenameEntry& entry) { return (needs & ~entry.facts.read) != 0; }))
        return ReadFacts(needs, false, [this] { FinishSetNames(); });
    FinishSetNames();
}

void frmRename::FinishSetNames()
{
    const RenameRequest request = RequestFromControls();
    if (const CheckResult refusal
        = request.CheckSetNames(files_->List(), Asker(), maxNameLength_)) {
        ShowRefusal(*refusal);
        return;
    }
    AssignNewNames();
}

void frmRename::Rename()
{
    if (listing_ || facts_ || rename_ || undoLast_->IsBusy())
        return;
    const RenameRequest request = RequestFromControls();
    if (const CheckResult refusal = request.CheckRename(files_->List(), Asker())) {
        ShowRefusal(*refusal);
        return;
    }
    focusedAtRename_ = focusWidget();
    // The run works on a copy: the list on screen is the user's until the run has ended. The
    // folder is listed again for the clash check, as it may have changed since it was listed.
    auto notes = std::make_shared<HistoryNotes>();
    const QPointer<ToolWindow> asker(this);
    BackgroundRun* run = RunInBackground<RenameRunResult>(
        this, rename_, RunCursor::Busy,
        [folder = listedFolder_, list = files_->List(), preserve = request.preserve, notes, asker,
            options = "prefix " + request.prefix + ", starting number " + request.startNumber](
            RunContext& context) {
            // The renaming is recorded in the history, from before its first move or copy.
            HistoryRun history;
            if (preserve
                && !GoOnDespite(
                    context, asker, history.Room(CopiesPreserveWouldReplace(folder, list), 1))) {
                notes->declined = true;
                return RenameRunResult {};
            }
            history.Begin({"rename", folder, {folder}, options, 0});
            RenameRunResult result = RenameFiles(folder, list, preserve, context.Hooks());
            notes->Take(history, result.outcome == RunOutcome::Stopped);
            return result;
        },
        [this, notes](const RunEnd<RenameRunResult>& end) {
            UpdateBusy();
            panelMessage_->clear();
            if (notes->entry != 0)
                undoLast_->SetLastRun(notes->entry);
            if (notes->declined)
                return;
            // A stop comes only from Stop here (a closing window takes the run with it): the
            // closing message says how far it got.
            if (end.error.empty())
                FinishRename(end.result, notes->told);
            else
                ListFiles(); // what was renamed before it stopped shows in the list
        });
    connect(run, &BackgroundRun::Progress, this, [this](const QString& name) {
        panelMessage_->setText(QStringLiteral("Renaming ") + name);
    });
    stop_->Watch(run);
    UpdateBusy();
}

void frmRename::FinishRename(
    const RenameRunResult& result, const std::vector<std::string>& historyNotes)
{
    if (focusedAtRename_ && focusedAtRename_->isEnabled())
        focusedAtRename_->setFocus(Qt::OtherFocusReason);
    KeepFolderInView();
    const QPointer<frmRename> alive(this);
    CheckMessage completion = RenameRequest::CompletionMessage(result);
    if (!historyNotes.empty() && result.outcome != RunOutcome::Refused)
        completion.text = ToUtf8(WithNotes(FromUtf8(completion.text), historyNotes));
    ShowRefusal(completion);
    if (!alive)
        return;
    // A refused plan moved nothing: the list stays as the user made it, to be put right.
    if (result.outcome != RunOutcome::Refused)
        ListFiles();
    Q_EMIT RenameFinished();
}

void frmRename::KeepFolderInView()
{
    const QModelIndex chosen = folderTree_->IndexOf(folder_);
    if (!chosen.isValid())
        return;
    // The same folder again: the tree tells of no new choice.
    if (folderTree_->currentIndex() != chosen)
        folderTree_->setCurrentIndex(chosen);
    folderTree_->scrollTo(chosen);
    // The tree hears of the rename's changes a moment later and sorts its folders again: until
    // the user scrolls it or chooses another folder, the chosen one is brought back into view.
    if (keepInView_)
        return;
    keepInView_ = new QObject(this);
    QAbstractItemModel* model = folderTree_->model();
    const auto again = [this] {
        if (const QModelIndex index = folderTree_->IndexOf(folder_); index.isValid())
            folderTree_->scrollTo(index);
    };
    connect(model, &QAbstractItemModel::layoutChanged, keepInView_, again);
    connect(model, &QAbstractItemModel::rowsInserted, keepInView_, again);
    connect(model, &QAbstractItemModel::rowsRemoved, keepInView_, again);
    const auto stop = [this] {
        if (keepInView_)
            keepInView_->deleteLater();
        keepInView_ = nullptr;
    };
    connect(folderTree_->verticalScrollBar(), &QScrollBar::actionTriggered, keepInView_, stop);
    connect(folderTree_, &FolderTree::FolderSelected, keepInView_, stop);
}

void frmRename::UpdateBusy()
{
    const bool renaming = rename_.IsBusy() || undoLast_->IsBusy();
    const bool busy = renaming || listing_.IsBusy() || facts_.IsBusy();
    undoLast_->SetWindowBusy(busy);
    // A new folder or extension choice replaces a listing, but not a rename.
    folderTree_->setEnabled(!renaming);
    fraExtension_->setEnabled(!renaming);
    for (QWidget* control : std::initializer_list<QWidget*> {
             lvwFiles_, cmdCheck_[0], cmdCheck_[1], cmdSetNames_, cmdRename_, cboOrder_})
        control->setEnabled(!busy);
    UpdateMoveButtons();
}

void frmRename::Unload()
{
    // A rename stops after the file in hand (a trade of names is finished or put back first).
    listing_.RequestStop();
    facts_.RequestStop();
    rename_.RequestStop();
    undoLast_->Stop();
}

bool frmRename::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvwFiles_ && event->type() == QEvent::Resize) {
        const bool dates = !lvwFiles_->isColumnHidden(RenameListModel::DateColumn);
        ListView_ColumnResize(
            lvwFiles_, dates ? std::vector {0.4, 0.4, 0.2} : std::vector {0.5, 0.5, 0.0});
    }
    if (watched == lvwFiles_ && event->type() == QEvent::KeyPress) {
        // Space ticks the row, whichever of its columns has the focus.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = lvwFiles_->currentIndex();
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier
            && current.isValid()) {
            const QModelIndex box = current.siblingAtColumn(RenameListModel::OriginalColumn);
            files_->setData(box,
                box.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                Qt::CheckStateRole);
            return true;
        }
    }
    for (size_t k = 0; k < txtOtherExtension_.size(); ++k) {
        if (watched != txtOtherExtension_[k])
            continue;
        if (event->type() == QEvent::KeyPress) {
            otherKeyDown_[k] = true;
        } else if (event->type() == QEvent::KeyRelease) {
            otherKeyDown_[k] = false;
            OtherExtensionChanged(k);
        } else if (event->type() == QEvent::FocusOut) {
            otherKeyDown_[k] = false; // the release goes to the box that has the focus now
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

} // namespace parvane
