#pragma once
// A tree of the computer's folders (no files), for windows that describe or work on one folder.
// It loads lazily, so a huge folder or a slow mount never holds up the window, and a folder that
// vanishes simply leaves the tree.

#include <QTreeView>

class QFileSystemModel;

namespace parvane {

class FolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);
    ~FolderTree() override;

    // The full path of the selected folder; empty when none is selected.
    QString SelectedFolder() const;
    // The tree's entry of a folder (its parents are read as needed); invalid when it is not one.
    QModelIndex IndexOf(const QString& path) const;
    // Opens the tree down to the folder and scrolls it into view, without selecting it.
    void Reveal(const QString& path);
    // Selects the folder and shows it (FolderSelected is raised); clears the selection when the
    // path is not a folder.
    void Select(const QString& path);

Q_SIGNALS:
    // Another folder was selected (by the user, or by setting the current index).
    void FolderSelected(const QString& path);

private:
    QFileSystemModel* model_;
    QString reported_; // the folder FolderSelected last named; empty when none is selected
};

} // namespace parvane
