#pragma once
// A folder in an editable field: typed or pasted (checked on Enter or when the field loses the
// focus; a file manager's "file:" address is taken as its path, and a text that names no folder
// is tidied first: the line break or blanks a copy brings, "~" for the home folder), or dropped
// from a file manager (one local folder). A path that is not an existing folder is shown in red,
// and the tooltip and the description a screen reader reads say so. The folder selector's field
// and the directory display's are this control.

#include <QLineEdit>

class QDropEvent;
class QMimeData;

namespace parvane {

class FolderField : public QLineEdit {
    Q_OBJECT
public:
    explicit FolderField(QWidget* parent = nullptr);
    ~FolderField() override;

    // The field's description: what typing and Enter do (Enter only checks the folder).
    static const QString kEnterHint;

    QString Folder() const { return text(); }
    // Shown unchanged and checked; FolderChanged is not raised.
    void SetFolder(const QString& folder);
    // Shown and checked, and FolderChanged raised (a folder chosen, dropped or typed).
    void TakeFolder(const QString& folder);

    // Takes what was typed as Enter does (a "file:" address as its path), for a command started
    // while the field still has the focus (an access key).
    void FinishTyping();

    // Whether the field shows a path that is not an existing folder (drawn in red).
    bool FolderMissing() const { return missing_; }

    // A drag over the field or its host: whether it brings one local folder (never moved: the
    // file manager would remove it), and at a drop the folder taken.
    bool AcceptDrag(QDropEvent* event);
    bool TakeDrop(QDropEvent* event);

Q_SIGNALS:
    void FolderChanged(const QString& folder);
    // A double-click, when anything listens to it (the selector opens its chooser); else the
    // field selects a word as fields do.
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CheckFolder();
    void ShowMissing(bool missing);

    QString shown_; // the folder last set, chosen or typed, to tell a change
    QString dragged_; // the folder the drag in progress brings, or empty
    bool missing_ = false;
};

// The folder a drag brings: exactly one local folder, with one "/" appended as the chooser does;
// empty for anything else (a file, several items, a remote place).
QString DroppedFolder(const QMimeData* data);

} // namespace parvane
