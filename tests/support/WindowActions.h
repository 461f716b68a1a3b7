#pragma once
// What the window tests do with the mouse, as a user would, where a plain click is not enough.

#include "controls/FolderTree.h"

#include <QAbstractButton>
#include <QTest>

namespace parvane::test {

// A click on the box itself: a check box laid out wide takes clicks on its box and caption only.
inline void ClickBox(QAbstractButton* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// One click on the folder's row; false while the tree has not laid it out yet. Rows of a folder
// still being read can shift, so the caller tries again until the click lands:
//     QTRY_VERIFY(test::ClickFolderOnce(tree, path));
inline bool ClickFolderOnce(FolderTree* tree, const QString& path)
{
    const QModelIndex index = tree->IndexOf(path);
    if (!index.isValid())
        return false;
    tree->scrollTo(index);
    const QRect row = tree->visualRect(index);
    if (row.isEmpty())
        return false;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    return tree->SelectedFolder() == path;
}

} // namespace parvane::test
