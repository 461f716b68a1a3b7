#include "controls/FolderField.h"

#include "common/FileSystem.h"
#include "common/Utf8.h"

#include <QDir>
#include <QDropEvent>
#include <QMetaMethod>
#include <QMimeData>
#include <QUrl>

namespace parvane {

const QString FolderField::kEnterHint
    = QStringLiteral("Type or paste a folder; Enter checks that it exists and starts nothing.");

namespace {

bool IsFolder(const QString& path)
{
    return !path.isEmpty() && gFSO().FolderExists(ToUtf8(path));
}

} // namespace

QString DroppedFolder(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    // A file is refused rather than taken for its folder: a search or repair over the whole
    // folder around it is more than the user pointed at.
    QString path = urls.front().toLocalFile();
    if (!IsFolder(path))
        return {};
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

FolderField::FolderField(QWidget* parent)
    : QLineEdit(parent)
{
    setAccessibleDescription(kEnterHint);
    connect(this, &QLineEdit::editingFinished, this, &FolderField::FinishTyping);
    // Unchecked while typing: red would speak of the text before the last key.
    connect(this, &QLineEdit::textEdited, this, [this] { ShowMissing(false); });
}

FolderField::~FolderField()
{
    // ~QWidget clears the focus after this destructor, and the field would then report the end
    // of typing to a half-destroyed object.
    disconnect(this, nullptr, this, nullptr);
}

void FolderField::SetFolder(const QString& folder)
{
    shown_ = folder;
    if (text() != folder)
        setText(folder);
    setCursorPosition(0); // a long path shows its beginning
    CheckFolder();
}

void FolderField::TakeFolder(const QString& folder)
{
    SetFolder(folder);
    Q_EMIT FolderChanged(folder);
}

void FolderField::CheckFolder()
{
    const QString folder = Folder();
    ShowMissing(!folder.isEmpty() && !IsFolder(folder));
}

void FolderField::ShowMissing(bool missing)
{
    missing_ = missing;
    QPalette look; // only what is set here; the rest follows the window
    if (missing)
        look.setColor(QPalette::Text, Qt::red);
    setPalette(look);
    // Not by colour alone: the tooltip and a screen reader say it too. What Enter does is said,
    // as the window around may have a button that Enter would be expected to press.
    const QString warning = missing ? QStringLiteral("This folder does not exist.") : QString();
    setAccessibleDescription((missing ? warning + QLatin1Char(' ') : QString()) + kEnterHint);
    const QString folder = Folder(); // the tooltip shows a long path whole
    setToolTip(missing ? folder + QLatin1Char('\n') + warning : folder);
}

namespace {

// The folder a typed or pasted text means. A text that names an existing folder is taken as it
// stands (names may begin or end with blanks). Otherwise: a copy from a terminal or a file
// manager brings a line break or blanks around the path, a file manager's copied folder often
// pastes as a file: URL, and "~" is the home folder as in a shell; the tidied text is taken when
// it names a folder (a URL always, as its path).
QString MeantFolder(const QString& typed)
{
    if (typed.isEmpty() || IsFolder(typed))
        return typed;
    QString meant = typed.trimmed();
    bool address = false;
    if (meant.startsWith(QStringLiteral("file:"))) {
        const QUrl url(meant);
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            meant = url.toLocalFile();
            address = true;
        }
    }
    if (meant == QStringLiteral("~") || meant.startsWith(QStringLiteral("~/")))
        meant = QDir::homePath() + meant.mid(1);
    return address || IsFolder(meant) ? meant : typed;
}

} // namespace

void FolderField::FinishTyping()
{
    const QString typed = MeantFolder(Folder());
    if (typed == shown_) {
        CheckFolder();
        return;
    }
    TakeFolder(typed);
}

bool FolderField::AcceptDrag(QDropEvent* event)
{
    // Looked up once as the drag comes in, not on every move of the mouse.
    if (event->type() == QEvent::DragEnter)
        dragged_ = DroppedFolder(event->mimeData());
    const Qt::DropActions possible = event->possibleActions();
    const Qt::DropAction action = possible.testFlag(Qt::CopyAction) ? Qt::CopyAction
        : possible.testFlag(Qt::LinkAction)                         ? Qt::LinkAction
                                                                    : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction || dragged_.isEmpty()) {
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

bool FolderField::TakeDrop(QDropEvent* event)
{
    if (!AcceptDrag(event))
        return false;
    TakeFolder(dragged_);
    dragged_.clear();
    return true;
}

void FolderField::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&FolderField::DoubleClicked)))
        Q_EMIT DoubleClicked();
    else
        QLineEdit::mouseDoubleClickEvent(event);
}

// Links are the field's; plain text is dropped into it as a line edit does.
void FolderField::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        AcceptDrag(event);
    else
        QLineEdit::dragEnterEvent(event);
}

void FolderField::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        AcceptDrag(event);
    else
        QLineEdit::dragMoveEvent(event);
}

void FolderField::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasUrls())
        TakeDrop(event);
    else
        QLineEdit::dropEvent(event);
}

} // namespace parvane
