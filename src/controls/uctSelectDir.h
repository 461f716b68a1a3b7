#pragma once
// The folder selector: a bold heading, the chosen folder in a bordered label and a "Select..."
// button at the right. A double-click on the folder label does what the button does.

#include <QWidget>

class QLabel;
class QPushButton;

namespace parvane {

class uctSelectDir : public QWidget {
    Q_OBJECT
public:
    explicit uctSelectDir(QWidget* parent = nullptr);

    QString Caption() const;
    void SetCaption(const QString& caption);
    QString Folder() const;
    void SetFolder(const QString& folder); // shown unchanged

    // Opens the chooser ("Select Folder", "Select the {caption}"); an accepted folder is shown
    // with one "/" appended when it has none.
    void ChooseFolder();

Q_SIGNALS:
    // The user chose a folder (not raised by SetFolder).
    void FolderChanged(const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* hdgDirectory_;
    QLabel* lblDirectory_;
    QPushButton* cmdSelect_;
};

} // namespace parvane
