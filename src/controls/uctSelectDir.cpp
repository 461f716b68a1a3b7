#include "controls/uctSelectDir.h"

#include "common/FileSystem.h"
#include "common/Teardown.h"
#include "common/Utf8.h"
#include "controls/FolderChooser.h"

#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace parvane {

const QString uctSelectDir::kEnterHint
    = QStringLiteral("Type or paste a folder; Enter checks that it exists and starts nothing.");

namespace {

QString WithTrailingSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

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
    const QString path = urls.front().toLocalFile();
    return IsFolder(path) ? WithTrailingSlash(path) : QString();
}

uctSelectDir::uctSelectDir(QWidget* parent)
    : QWidget(parent)
    , hdgDirectory_(new QLabel(this))
    , lblDirectory_(new QLineEdit(this))
    , cmdSelect_(new QPushButton(QStringLiteral("Select..."), this))
{
    hdgDirectory_->setObjectName(QStringLiteral("hdgDirectory"));
    QFont bold = hdgDirectory_->font();
    bold.setBold(true);
    hdgDirectory_->setFont(bold);

    lblDirectory_->setObjectName(QStringLiteral("lblDirectory"));
    lblDirectory_->setMinimumHeight(21);
    lblDirectory_->setAccessibleDescription(kEnterHint);
    lblDirectory_->installEventFilter(this);
    hdgDirectory_->setBuddy(lblDirectory_);
    connect(lblDirectory_, &QLineEdit::editingFinished, this, &uctSelectDir::FinishTyping);
    // Unchecked while typing: red would speak of the text before the last key.
    connect(lblDirectory_, &QLineEdit::textEdited, this, [this] { ShowMissing(false); });

    cmdSelect_->setObjectName(QStringLiteral("cmdSelect"));
    cmdSelect_->setMinimumWidth(66);
    connect(cmdSelect_, &QPushButton::clicked, this, &uctSelectDir::ChooseFolder);

    // Tab enters at the field and leaves after the button, wherever the host puts the selector.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(lblDirectory_);
    setAcceptDrops(true);

    // The button sits at the right edge with a small margin; the field takes the rest.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(1);
    layout->addWidget(hdgDirectory_, 0, 0, 1, 2, Qt::AlignLeft);
    layout->addWidget(lblDirectory_, 1, 0);
    layout->addWidget(cmdSelect_, 1, 1);
    layout->setColumnStretch(0, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

uctSelectDir::~uctSelectDir()
{
    DisconnectChildren(this); // the field reports the end of typing when the focus goes
}

QString uctSelectDir::Caption() const
{
    return hdgDirectory_->text();
}

void uctSelectDir::SetCaption(const QString& caption)
{
    hdgDirectory_->setText(caption);
    // The heading is the field's label; a screen reader reads the path as the field's value.
    lblDirectory_->setAccessibleName(caption);
    cmdSelect_->setAccessibleDescription(QStringLiteral("Select the ") + caption);
}

QString uctSelectDir::Folder() const
{
    return lblDirectory_->text();
}

void uctSelectDir::SetFolder(const QString& folder)
{
    ShowFolder(folder);
}

void uctSelectDir::ShowFolder(const QString& folder)
{
    shown_ = folder;
    if (lblDirectory_->text() != folder)
        lblDirectory_->setText(folder);
    lblDirectory_->setCursorPosition(0); // a long path shows its beginning
    CheckFolder();
}

void uctSelectDir::CheckFolder()
{
    const QString folder = Folder();
    ShowMissing(!folder.isEmpty() && !IsFolder(folder));
}

void uctSelectDir::ShowMissing(bool missing)
{
    missing_ = missing;
    QPalette look; // only what is set here; the rest follows the window
    if (missing)
        look.setColor(QPalette::Text, Qt::red);
    lblDirectory_->setPalette(look);
    // Not by colour alone: the tooltip and a screen reader say it too. What Enter does is said,
    // as the window around may have a button that Enter would be expected to press.
    const QString warning = missing ? QStringLiteral("This folder does not exist.") : QString();
    lblDirectory_->setAccessibleDescription(
        (missing ? warning + QLatin1Char(' ') : QString()) + kEnterHint);
    const QString folder = Folder(); // the tooltip shows a long path whole
    lblDirectory_->setToolTip(missing ? folder + QLatin1Char('\n') + warning : folder);
}

void uctSelectDir::FinishTyping()
{
    QString typed = Folder();
    // A file manager's copied folder often pastes as a file: URL.
    if (typed.startsWith(QStringLiteral("file:"))) {
        const QUrl url(typed);
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            typed = url.toLocalFile();
    }
    if (typed == shown_) {
        CheckFolder();
        return;
    }
    TakeFolder(typed);
}

void uctSelectDir::TakeFolder(const QString& folder)
{
    ShowFolder(folder);
    Q_EMIT FolderChanged(folder);
}

void uctSelectDir::ChooseFolder()
{
    FolderChoiceRequest request;
    request.parent = window();
    request.title = QStringLiteral("Select Folder");
    request.prompt = QStringLiteral("Select the ") + Caption();
    const QString current = Folder();
    if (IsFolder(current))
        request.startFolder = current;

    const std::optional<QString> chosen = folderChooser().Choose(request);
    if (!chosen || chosen->isEmpty())
        return;
    TakeFolder(WithTrailingSlash(*chosen));
}

bool uctSelectDir::AcceptDrag(QDropEvent* event)
{
    // Looked up once as the drag comes in, not on every move of the mouse.
    if (event->type() == QEvent::DragEnter)
        dragged_ = DroppedFolder(event->mimeData());
    // Never a move: the file manager would remove what was dropped.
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

bool uctSelectDir::TakeDrop(QDropEvent* event)
{
    if (!AcceptDrag(event))
        return false;
    TakeFolder(dragged_);
    dragged_.clear();
    return true;
}

void uctSelectDir::dragEnterEvent(QDragEnterEvent* event)
{
    AcceptDrag(event);
}

void uctSelectDir::dragMoveEvent(QDragMoveEvent* event)
{
    AcceptDrag(event);
}

void uctSelectDir::dropEvent(QDropEvent* event)
{
    TakeDrop(event);
}

bool uctSelectDir::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != lblDirectory_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        ChooseFolder();
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Links are the selector's; plain text is dropped into the field as a line edit does.
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls())
            return false;
        if (event->type() == QEvent::Drop)
            TakeDrop(drop);
        else
            AcceptDrag(drop);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace parvane
