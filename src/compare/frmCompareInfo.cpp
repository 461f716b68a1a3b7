/*
 * Builds a dialog that sets the properties of one file or folder on the source side beside those
 * of its counterpart on the target side, and puts differing values in bold. The constructor makes
 * the widgets, then fills the grid column by column from the file system and marks the
 * differences. Folder sizes are summed by background runs that write into their cells later, and
 * the last of them to end marks the differences again. The grid cells hold the values being
 * compared; the modification times are also kept as numbers, so that they can be judged under the
 * options of the comparison.
 */
#include "compare/frmCompareInfo.h"

#include "common/FileSystem.h"
#include "common/FolderSize.h"
#include "common/FormStuff.h"
#include "common/General.h"
#include "common/MountPoints.h"
#include "common/Teardown.h"
#include "common/Utf8.h"
#include "controls/BackgroundRun.h"
#include "controls/ToolWindow.h"

#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <vector>

namespace parvane {

namespace {

// These values serve as grid column numbers and as indexes into the alignment table in SetCell, so
// the order must match in both places.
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

// Removing from a copy keeps the grid order: fourteen folder rows become twelve file rows.
QStringList FileProperties()
{
    QStringList names = kFolderProperties;
    names.removeOne(QStringLiteral("Files"));
    names.removeOne(QStringLiteral("Subfolders"));
    return names;
}
// Must stay below kFolderProperties: namespace-scope objects in one source file are initialised in
// the order of their definition, and this one copies the other.
const QStringList kFileProperties = FileProperties();

// folder + "/" + name, whether or not the name starts with "/".
std::string JoinBelow(const std::string& folder, std::string_view name)
{
    // Shortens only the view, not the caller's string: "//a/b" becomes "a/b".
    while (name.starts_with('/'))
        name.remove_prefix(1);
    return JoinPath(folder, name);
}

// Trailing slashes are dropped first, so "/a/b/" gives "b". The root stays "/".
std::string BaseName(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    // Without the test for a length of one, the root would come out as an empty name.
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

// "/a/b/" gives "/a", "/a" gives "/", and the root is its own parent. A path without a slash gives
// an empty string.
std::string ParentOf(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The short date and the long time, as the program writes dates everywhere: two sides that differ
// by seconds must not read the same.
QString DateText(int64_t nanoseconds)
{
    // The division drops whatever is below a millisecond: 1,500,999,999 ns becomes 1500 ms.
    return NullToText(QDateTime::fromMSecsSinceEpoch(nanoseconds / 1000000));
}

// Not every file system records when a file was made.
QString CreatedText(int64_t nanoseconds)
{
    // Zero stands for a missing creation time, so it must not be turned into a date.
    return nanoseconds == 0 ? QStringLiteral("(not recorded by the file system)")
                            : DateText(nanoseconds);
}

// The properties that tell where an item lies: on two sides they always differ.
bool IsLocation(const QString& property)
{
    // MarkDifferences leaves these rows plain, since bold there would tell the reader nothing.
    return property == QStringLiteral("Path") || property == QStringLiteral("ShortPath")
        || property == QStringLiteral("ParentFolder") || property == QStringLiteral("Drive");
}

QString SizeText(const FolderSizeResult& size)
{
    const QString bytes = QString::number(size.total.bytes);
    // An incomplete sum is labelled so that it does not pass for the full size.
    return size.total.complete ? bytes : bytes + QStringLiteral(" (incomplete)");
}

} // namespace

// Gives ten characters: the kind of entry, then three for each class of user. A regular file with
// octal mode 644 reads "-rw-r--r--", a folder with 1777 reads "drwxrwxrwt".
QString ModeLetters(uint32_t mode)
{
    QString letters;
    // The kind is a number within the masked field, not a set of separate flags, so it has to be
    // compared whole; testing single bits would confuse some kinds with others.
    switch (mode & S_IFMT) {
    case S_IFDIR:
        letters += QLatin1Char('d');
        break;
    case S_IFLNK:
        letters += QLatin1Char('l');
        break;
    case S_IFIFO:
        letters += QLatin1Char('p');
        break;
    case S_IFSOCK:
        letters += QLatin1Char('s');
        break;
    case S_IFCHR:
        letters += QLatin1Char('c');
        break;
    case S_IFBLK:
        letters += QLatin1Char('b');
        break;
    default:
        letters += QLatin1Char('-');
        break;
    }
    // Owner, group, others; the set-ID and sticky bits take the place of x (capital without x).
    const struct {
        uint32_t read, write, execute, special;
        char specialLetter;
    } kWho[] = {
        {S_IRUSR, S_IWUSR, S_IXUSR, S_ISUID, 's'},
        {S_IRGRP, S_IWGRP, S_IXGRP, S_ISGID, 's'},
        {S_IROTH, S_IWOTH, S_IXOTH, S_ISVTX, 't'},
    };
    for (const auto& who : kWho) {
        letters += QLatin1Char(mode & who.read ? 'r' : '-');
        letters += QLatin1Char(mode & who.write ? 'w' : '-');
        const bool execute = mode & who.execute;
        // The capital shows that the special bit is set but execute is not: octal 2644 on a
        // regular file reads "-rw-r-Sr--", while 2755 reads "-rwxr-sr-x".
        if (mode & who.special)
            letters += QLatin1Char(
                execute ? who.specialLetter : static_cast<char>(who.specialLetter - 'a' + 'A'));
        else
            letters += QLatin1Char(execute ? 'x' : '-');
    }
    return letters;
}

frmCompareInfo::frmCompareInfo(const CompareInfoItem& item, QWidget* parent)
    : QDialog(parent)
    , item_(item)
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
    ShowsData(lblObject_, hdgObject->text());
    lblObject_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    const double twips = TwipsPerPixel(this);
    grdProperties_ = new QTableWidget(this);
    grdProperties_->setObjectName(QStringLiteral("grdProperties"));
    grdProperties_->setAccessibleName(QStringLiteral("Properties"));
    // The sizes are in twips: at 15 twips per pixel the grid becomes 611 by 286 pixels.
    grdProperties_->setFixedSize(qRound(9165 / twips), qRound(4290 / twips));
    grdProperties_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdProperties_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdProperties_->verticalHeader()->hide();
    // All fourteen rows fit without scrolling.
    grdProperties_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdProperties_->verticalHeader()->setDefaultSectionSize(
        grdProperties_->fontMetrics().height() + 6);
    // A stretched last section would take its width from the header instead of from
    // FlexGrid_ColumnResize.
    grdProperties_->horizontalHeader()->setStretchLastSection(false);
    grdProperties_->setWordWrap(false);

    cmdClose_ = MakeToolButton(
        QStringLiteral("&Close"), QStringLiteral("cmdClose"), this, QColor(255, 128, 128));
    // Enter closes the window too.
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

    // The filling comes last because it needs the finished grid and, for a folder, starts the size
    // runs that write into it.
    lblObject_->setText(FromUtf8(item_.objectName));
    InitPropertyGrid();
    FillProperties();
}

// Closing the window deletes its size runs, which stops them.
frmCompareInfo::~frmCompareInfo()
{
    // Done here in the body because Qt deletes the child objects later, in the base class
    // destructor, when this class's own members are already gone.
    DisconnectChildren(this);
}

// Applies the same widths as InitPropertyGrid at every show, once the base class has handled the
// event; change both lists together.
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

// The grid owns the new item and deletes the one it replaces, together with its font. Any bold is
// lost that way, so MarkDifferences has to run after the last SetCell. Source text is aligned
// right and target text left, so both stand against the property name between them.
void frmCompareInfo::SetCell(int row, int column, const QString& text)
{
    static const Qt::Alignment kAlignment[] = {Qt::AlignRight | Qt::AlignTop,
        Qt::AlignHCenter | Qt::AlignTop, Qt::AlignLeft | Qt::AlignTop};
    auto* cell = new QTableWidgetItem(text);
    cell->setTextAlignment(kAlignment[column]);
    grdProperties_->setItem(row, column, cell);
}

// The type is matched without regard to case; for anything but a file or a folder the grid stays
// without rows. Every cell is created empty first, so a side that lacks the item keeps blank
// cells.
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
    // Folder sizes still being summed show the same waiting text on both sides and so are not
    // marked yet.
    MarkDifferences();
}

// Can be run repeatedly, as it also takes bold away from rows that no longer differ. A row with an
// empty side is not marked: there is nothing to compare.
void frmCompareInfo::MarkDifferences()
{
    const auto text = [this](int row, int column) {
        const QTableWidgetItem* cell = grdProperties_->item(row, column);
        return cell ? cell->text() : QString();
    };
    for (int row = 0; row < grdProperties_->rowCount(); ++row) {
        const QString property = text(row, PropertyColumn);
        const QString source = text(row, SourceColumn);
        const QString target = text(row, TargetColumn);
        bool differs
            = !source.isEmpty() && !target.isEmpty() && source != target && !IsLocation(property);
        // With both times known, NewerOf decides under the comparison's options and overrules the
        // text, so the bold here agrees with those options even where the dates read differently.
        // If either time is missing, the text comparison stands.
        if (property == QStringLiteral("DateLastModified") && modifiedNs_[0] && modifiedNs_[1])
            differs = NewerOf(*modifiedNs_[0], *modifiedNs_[1], item_.options) != Newer::Neither;
        for (const int column : {SourceColumn, TargetColumn}) {
            if (QTableWidgetItem* cell = grdProperties_->item(row, column)) {
                QFont font = cell->font();
                font.setBold(differs);
                cell->setFont(font);
            }
        }
    }
}

// Fills one side in separate steps, so that a failure to read the attributes does not keep the
// folder counts or the size from being shown.
void frmCompareInfo::FillColumn(int column, const std::string& path, bool isFolder)
{
    FileSystem& fs = gFSO();
    if (isFolder ? !fs.FolderExists(path) : !fs.FileExists(path))
        return; // the item is not on this side
    const QStringList& names = isFolder ? kFolderProperties : kFileProperties;
    // The name must be in the list for this kind of item, since indexOf gives -1 otherwise. That
    // is why Files and Subfolders are set only after files have returned.
    auto set = [&](const QString& name, const QString& text) {
        SetCell(static_cast<int>(names.indexOf(name)), column, text);
    };

    // Qt needs the path in its own file name decoding to look at the file; the cells show the
    // UTF-8 reading instead.
    const QString qtPath = QFile::decodeName(QByteArray::fromStdString(path));
    set(QStringLiteral("Path"), FromUtf8(path));
    set(QStringLiteral("ShortPath"), FromUtf8(path)); // there are no short forms here
    set(QStringLiteral("ParentFolder"), FromUtf8(ParentOf(path)));
    set(QStringLiteral("Drive"), FromUtf8(MountPointOf(path)));
    const QMimeDatabase mimes;
    set(QStringLiteral("Type"),
        isFolder ? mimes.mimeTypeForName(QStringLiteral("inode/directory")).comment()
                 : mimes.mimeTypeForFile(qtPath).comment());

    const QString name = FromUtf8(BaseName(path));
    set(QStringLiteral("Name"), name);
    set(QStringLiteral("ShortName"), name);
    try {
        const EntryInfo info = fs.GetInfo(path);
        set(QStringLiteral("Attributes"),
            QStringLiteral("%1 (%2)").arg(QString::number(info.mode), ModeLetters(info.mode)));
        // Stays unset when GetInfo throws, which MarkDifferences checks before using it.
        modifiedNs_[column == SourceColumn ? 0 : 1] = info.modifiedNs;
        set(QStringLiteral("DateCreated"), CreatedText(info.createdNs));
        set(QStringLiteral("DateLastAccessed"), DateText(info.accessedNs));
        set(QStringLiteral("DateLastModified"), DateText(info.modifiedNs));
        // A folder's size cell is left to ShowFolderSize.
        if (!isFolder)
            set(QStringLiteral("Size"), QString::number(info.size));
    } catch (const FsError& error) {
        // The rest of the column still says what could be read.
        set(QStringLiteral("Attributes"),
            QStringLiteral("(cannot be read: %1)").arg(FromUtf8(error.description())));
    }
    if (!isFolder)
        return;

    try {
        const FolderListing listing = fs.ListFolder(path, ListDetail::Kinds);
        set(QStringLiteral("Files"), QString::number(listing.files.size()));
        set(QStringLiteral("Subfolders"), QString::number(listing.folders.size()));
    } catch (const FsError& error) {
        const QString text
            = QStringLiteral("(cannot be listed: %1)").arg(FromUtf8(error.description()));
        set(QStringLiteral("Files"), text);
        set(QStringLiteral("Subfolders"), text);
    }
    ShowFolderSize(static_cast<int>(names.indexOf(QStringLiteral("Size"))), column, path);
}

void frmCompareInfo::ShowFolderSize(int row, int column, const std::string& path)
{
    // A big tree takes a while: the window stays usable and closing it stops the sum.
    SetCell(row, column, QStringLiteral("(adding up…)"));
    // Counted before the run starts, so its end always finds itself included.
    ++sizeRuns_;
    RunInBackground<FolderSizeResult>(
        this,
        [path](RunContext& context) {
            // The work uses only its own copy of the path and touches no widget; the stop token
            // lets the sum be broken off early.
            RunHooks hooks;
            hooks.stop = context.StopToken();
            return SumFolderSize(path, hooks);
        },
        [this, row, column](const RunEnd<FolderSizeResult>& end) {
            SetCell(row, column, SizeText(end.result));
            // With folders on both sides the count goes from 2 to 1 to 0, and only the last end
            // marks the rows. Marking after the first would compare a finished size with the
            // waiting text and show a false difference.
            if (--sizeRuns_ == 0) {
                MarkDifferences();
                Q_EMIT SizeShown();
            }
        });
}

} // namespace parvane
