#pragma once
// The folder selector: a bold heading, the folder in an editable field (FolderField: typed,
// pasted or dropped, red when it is not a folder) and a "Select..." button at the right. A
// double-click on the field does what the button does; a folder dropped anywhere on the
// selector is taken.

#include "controls/FolderField.h"

#include <QWidget>

class QLabel;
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

    // Whether the field shows a path that is not an existing folder (drawn in red).
    bool FolderMissing() const;

    // Opens the chooser ("Select Folder", "Select the {caption}"); an accepted folder is shown
    // with one "/" appended when it has none.
    void ChooseFolder();

Q_SIGNALS:
    // The user chose, dropped or typed another folder (not raised by SetFolder).
    void FolderChanged(const QString& folder);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QLabel* hdgDirectory_;
    FolderField* lblDirectory_;
    QPushButton* cmdSelect_;
};

} // namespace parvane
