#include "controls/uctSelectDir.h"

#include "common/FileSystem.h"
#include "common/Teardown.h"
#include "common/Utf8.h"
#include "controls/FolderChooser.h"

#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace parvane {

uctSelectDir::uctSelectDir(QWidget* parent)
    : QWidget(parent)
    , hdgDirectory_(new QLabel(this))
    , lblDirectory_(new FolderField(this))
    , cmdSelect_(new QPushButton(QStringLiteral("Select..."), this))
{
    hdgDirectory_->setObjectName(QStringLiteral("hdgDirectory"));
    QFont bold = hdgDirectory_->font();
    bold.setBold(true);
    hdgDirectory_->setFont(bold);

    lblDirectory_->setObjectName(QStringLiteral("lblDirectory"));
    lblDirectory_->setMinimumHeight(21);
    hdgDirectory_->setBuddy(lblDirectory_);
    connect(lblDirectory_, &FolderField::FolderChanged, this, &uctSelectDir::FolderChanged);
    connect(lblDirectory_, &FolderField::DoubleClicked, this, &uctSelectDir::ChooseFolder);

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
    return lblDirectory_->Folder();
}

void uctSelectDir::SetFolder(const QString& folder)
{
    lblDirectory_->SetFolder(folder);
}

bool uctSelectDir::FolderMissing() const
{
    return lblDirectory_->FolderMissing();
}

void uctSelectDir::ChooseFolder()
{
    FolderChoiceRequest request;
    request.parent = window();
    request.title = QStringLiteral("Select Folder");
    request.prompt = QStringLiteral("Select the ") + Caption();
    const QString current = Folder();
    if (!current.isEmpty() && gFSO().FolderExists(ToUtf8(current)))
        request.startFolder = current;

    const std::optional<QString> chosen = folderChooser().Choose(request);
    if (!chosen || chosen->isEmpty())
        return;
    QString folder = *chosen;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    lblDirectory_->TakeFolder(folder);
}

// A folder dropped on the heading or the button is the field's too.
void uctSelectDir::dragEnterEvent(QDragEnterEvent* event)
{
    lblDirectory_->AcceptDrag(event);
}

void uctSelectDir::dragMoveEvent(QDragMoveEvent* event)
{
    lblDirectory_->AcceptDrag(event);
}

void uctSelectDir::dropEvent(QDropEvent* event)
{
    lblDirectory_->TakeDrop(event);
}

} // namespace parvane
