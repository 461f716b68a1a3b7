#include "compare/frmCompareInfo.h"

#include "compare/CompareWorkers.h"

#include "common/FileSystem.h"
#include "common/FormStuff.h"

#include <QDateTime>
#include <QFile>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStorageInfo>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <vector>

namespace parvane {

namespace {

enum Column { SourceColumn, PropertyColumn, TargetColumn };

// In grid order; a file has all but the two counts.
const QStringList kFolderProperties {
    QStringLiteral("Attributes"),
    QStringLiteral("DateCreated"),
    QStringLiteral("DateLastAccessed"),
    QStringLiteral("DateLastModified"),
    QStringLiteral("Drive"),
    QStringLiteral("Files"),
    QStringLiteral("Name"),
    QStringLiteral("ParentFolder"),
    QStringLiteral("Path"),
    QStringLiteral("ShortName"),
    QStringLiteral("ShortPath"),
    QStringLiteral("Size"),
    QStringLiteral("Subfolders"),
    QStringLiteral("Type"),
};

QStringList FileProperties()
{
    QStringList names = kFolderProperties;
    names.removeOne(QStringLiteral("Files"));
    names.removeOne(QStringLiteral("Subfolders"));
    return names;
}
const QStringList kFileProperties = FileProperties();

// folder + "/" + name, whether or not the name starts with "/".
std::string JoinBelow(const std::string& folder, std::string_view name)
{
    while (name.starts_with('/'))
        name.remove_prefix(1);
    return JoinPath(folder, name);
}

std::string BaseName(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

std::string ParentOf(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

QString FromBytes(const std::string& text)
{
    return QString::fromUtf8(text);
}

QString DateText(int64_t nanoseconds)
{
    if (nanoseconds == 0)
        return {};
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(nanoseconds / 1000000);
    return QLocale::system().toString(when, QLocale::ShortFormat);
}

struct FolderSize {
    int64_t bytes = 0;
    bool incomplete = false;
};

// Everything below a folder; links to folders are not followed (no loops). Parts that cannot
// be read are left out and reported as incomplete.
FolderSize SumBelow(const std::string& root, const std::atomic<bool>& cancel)
{
    FolderSize total;
    std::vector<std::string> pending {root};
    while (!pending.empty() && !cancel.load(std::memory_order_relaxed)) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        FolderListing listing;
        try {
            listing = gFSO().ListFolder(folder, ListDetail::Full);
        } catch (const std::exception&) {
            total.incomplete = true;
            continue;
        }
        for (const EntryInfo& file : listing.files) {
            if (file.error != 0)
                total.incomplete = true;
            else
                total.bytes += file.size;
        }
        for (const EntryInfo& sub : listing.folders) {
            if (!sub.isLink)
                pending.push_back(JoinPath(folder, sub.name));
        }
    }
    return total;
}

QString SizeText(const FolderSize& size)
{
    const QString bytes = QString::number(size.bytes);
    return size.incomplete ? bytes + QStringLiteral(" (incomplete)") : bytes;
}

} // namespace

struct FolderSizeRun {
    std::atomic<bool> cancel {false};
};

frmCompareInfo::frmCompareInfo(const CompareInfoItem& item, QWidget* parent)
    : QDialog(parent)
    , item_(item)
    , sizeCancel_(std::make_shared<FolderSizeRun>())
{
    setObjectName(QStringLiteral("frmCompareInfo"));
    setWindowTitle(QStringLiteral("Comparison Object Details"));

    auto* hdgObject = new QLabel(QStringLiteral("Object"), this);
    hdgObject->setObjectName(QStringLiteral("hdgObject"));
    QFont bold = hdgObject->font();
    bold.setBold(true);
    hdgObject->setFont(bold);
    lblObject_ = new QLabel(this);
    lblObject_->setObjectName(QStringLiteral("lblObject"));
    lblObject_->setTextFormat(Qt::PlainText);
    lblObject_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblObject_->setAccessibleName(hdgObject->text());

    const double twips = TwipsPerPixel(this);
    grdProperties_ = new QTableWidget(this);
    grdProperties_->setObjectName(QStringLiteral("grdProperties"));
    grdProperties_->setAccessibleName(QStringLiteral("Properties"));
    grdProperties_->setFixedSize(qRound(9165 / twips), qRound(4290 / twips));
    grdProperties_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdProperties_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdProperties_->verticalHeader()->hide();
    // All fourteen rows fit without scrolling.
    grdProperties_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdProperties_->verticalHeader()->setDefaultSectionSize(
        grdProperties_->fontMetrics().height() + 6);
    grdProperties_->horizontalHeader()->setStretchLastSection(false);
    grdProperties_->setWordWrap(false);

    cmdClose_ = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    cmdClose_->setFont(bold);
    QPalette palette = cmdClose_->palette();
    palette.setColor(QPalette::Button, QColor(255, 128, 128));
    cmdClose_->setPalette(palette);
    cmdClose_->setAutoFillBackground(true);
    cmdClose_->setDefault(true);
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::close);

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(cmdClose_);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // the window keeps its size
    layout->addWidget(hdgObject);
    layout->addWidget(lblObject_);
    layout->addSpacing(8);
    layout->addWidget(grdProperties_);
    layout->addLayout(closeRow);

    lblObject_->setText(FromBytes(item_.objectName));
    InitPropertyGrid();
    FillProperties();
}

frmCompareInfo::~frmCompareInfo()
{
    sizeCancel_->cancel = true;
}

void frmCompareInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FlexGrid_ColumnResize(grdProperties_, {0.5, 2000, 0.5});
}

void frmCompareInfo::InitPropertyGrid()
{
    grdProperties_->clear();
    grdProperties_->setRowCount(0);
    grdProperties_->setColumnCount(3);
    grdProperties_->setHorizontalHeaderLabels({QStringLiteral("Source ") + item_.objectType,
        QStringLiteral("Property"), QStringLiteral("Target ") + item_.objectType});
    FlexGrid_ColumnResize(grdProperties_, {0.5, 2000, 0.5});
}

void frmCompareInfo::SetCell(int row, int column, const QString& text)
{
    static const Qt::Alignment kAlignment[] = {Qt::AlignRight | Qt::AlignTop,
        Qt::AlignHCenter | Qt::AlignTop, Qt::AlignLeft | Qt::AlignTop};
    auto* cell = new QTableWidgetItem(text);
    cell->setTextAlignment(kAlignment[column]);
    grdProperties_->setItem(row, column, cell);
}

void frmCompareInfo::FillProperties()
{
    const QString type = item_.objectType.toUpper();
    const bool isFolder = type == QStringLiteral("FOLDER");
    if (!isFolder && type != QStringLiteral("FILE"))
        return;
    const QStringList& names = isFolder ? kFolderProperties : kFileProperties;
    grdProperties_->setRowCount(static_cast<int>(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        SetCell(row, SourceColumn, QString());
        SetCell(row, PropertyColumn, names[row]);
        SetCell(row, TargetColumn, QString());
    }
    FillColumn(SourceColumn, JoinBelow(item_.sourceDir, item_.objectName), isFolder);
    FillColumn(TargetColumn, JoinBelow(item_.targetDir, item_.objectName), isFolder);
}

void frmCompareInfo::FillColumn(int column, const std::string& path, bool isFolder)
{
    FileSystem& fs = gFSO();
    if (isFolder ? !fs.FolderExists(path) : !fs.FileExists(path))
        return; // the item is not on this side
    const QStringList& names = isFolder ? kFolderProperties : kFileProperties;
    auto set = [&](const QString& name, const QString& text) {
        SetCell(static_cast<int>(names.indexOf(name)), column, text);
    };

    const QString qtPath = QFile::decodeName(QByteArray::fromStdString(path));
    set(QStringLiteral("Path"), FromBytes(path));
    set(QStringLiteral("ShortPath"), FromBytes(path)); // there are no short forms here
    set(QStringLiteral("ParentFolder"), FromBytes(ParentOf(path)));
    set(QStringLiteral("Drive"), QStorageInfo(qtPath).rootPath());
    const QMimeDatabase mimes;
    set(QStringLiteral("Type"),
        isFolder ? mimes.mimeTypeForName(QStringLiteral("inode/directory")).comment()
                 : mimes.mimeTypeForFile(qtPath).comment());

    const QString name = FromBytes(BaseName(path));
    set(QStringLiteral("Name"), name);
    set(QStringLiteral("ShortName"), name);
    try {
        const EntryInfo info = fs.GetInfo(path);
        set(QStringLiteral("Attributes"), QString::number(info.mode));
        set(QStringLiteral("DateCreated"), DateText(info.createdNs));
        set(QStringLiteral("DateLastAccessed"), DateText(info.accessedNs));
        set(QStringLiteral("DateLastModified"), DateText(info.modifiedNs));
        if (!isFolder)
            set(QStringLiteral("Size"), QString::number(info.size));
    } catch (const FsError& error) {
        // The rest of the column still says what could be read.
        set(QStringLiteral("Attributes"),
            QStringLiteral("(cannot be read: %1)").arg(FromBytes(error.description())));
    }
    if (!isFolder)
        return;

    try {
        const FolderListing listing = fs.ListFolder(path, ListDetail::Kinds);
        set(QStringLiteral("Files"), QString::number(listing.files.size()));
        set(QStringLiteral("Subfolders"), QString::number(listing.folders.size()));
    } catch (const FsError& error) {
        const QString text
            = QStringLiteral("(cannot be listed: %1)").arg(FromBytes(error.description()));
        set(QStringLiteral("Files"), text);
        set(QStringLiteral("Subfolders"), text);
    }
    SumFolderSize(static_cast<int>(names.indexOf(QStringLiteral("Size"))), column, path);
}

void frmCompareInfo::SumFolderSize(int row, int column, const std::string& path)
{
    // A big tree takes a while: the window stays usable and closing it stops the sum.
    SetCell(row, column, QStringLiteral("(adding up…)"));
    ++sizeRuns_;
    auto* watcher = new QFutureWatcher<FolderSize>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, row, column] {
        SetCell(row, column, SizeText(watcher->result()));
        watcher->deleteLater();
        if (--sizeRuns_ == 0)
            Q_EMIT SizeShown();
    });
    const std::shared_ptr<FolderSizeRun> run = sizeCancel_;
    watcher->setFuture(
        QtConcurrent::run(&CompareWorkers(), [run, path] { return SumBelow(path, run->cancel); }));
}

} // namespace parvane
