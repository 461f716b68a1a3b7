#pragma once
// The folder selector: a bold heading, the folder in an editable field and a "Select..." button
// at the right. A double-click on the field does what the button does. A folder can also be
// typed or pasted (checked on Enter or when the field loses the focus) or dropped from a file
// manager; a path that is not an existing folder is shown in red.

#include <QWidget>

class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;

namespace parvane {

class uctSelectDir : public QWidget {
    Q_OBJECT
public:
    explicit uctSelectDir(QWidget* parent = nullptr);
    ~uctSelectDir() override;

    QString Caption() const;
    void SetCaption(const QString& caption);
    QString Folder() const; // what the field holds, as typed
    void SetFolder(const QString& folder); // shown unchanged

    // The field's description: what typing and Enter do (Enter only checks the folder).
    static const QString kEnterHint;

    // Whether the field shows a path that is not an existing folder (drawn in red).
    bool FolderMissing() const { return missing_; }

    // Opens the chooser ("Select Folder", "Select the {caption}"); an accepted folder is shown
    // with one "/" appended when it has none.
    void ChooseFolder();

Q_SIGNALS:
    // The user chose, dropped or typed another folder (not raised by SetFolder).
    void FolderChanged(const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ShowFolder(const QString& folder);
    void CheckFolder();
    void ShowMissing(bool missing);
    void FinishTyping();
    void TakeFolder(const QString& folder);

    // A drag over the selector: whether it brings one local folder, and then takes it.
    bool AcceptDrag(QDropEvent* event);
    bool TakeDrop(QDropEvent* event);

    QLabel* hdgDirectory_;
    QLineEdit* lblDirectory_;
    QPushButton* cmdSelect_;
    QString shown_; // the folder last set, chosen or typed, to tell a change
    QString dragged_; // the folder the drag in progress brings, or empty
    bool missing_ = false;
};

// The folder a drag brings: exactly one local folder, with one "/" appended as the chooser does;
// empty for anything else (a file, several items, a remote place).
QString DroppedFolder(const QMimeData* data);

} // namespace parvane
