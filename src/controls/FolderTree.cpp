#include "controls/FolderTree.h"

#include "common/Teardown.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>

namespace parvane {

FolderTree::FolderTree(QWidget* parent)
    : QTreeView(parent)
    , model_(new QFileSystemModel(this))
{
    // Hidden folders too: the display describes whatever folder the user names.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    model_->setReadOnly(true);
    model_->setRootPath(QDir::rootPath());
    setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setUniformRowHeights(true); // a folder of many thousand sub-folders stays cheap
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);

    // The selection model also reports a selection kept through a re-sort of the tree (the
    // folders it holds change as they are read or changed on disk): only another folder counts.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QString folder = SelectedFolder();
        if (folder == reported_)
            return;
        reported_ = folder;
        if (!folder.isEmpty())
            Q_EMIT FolderSelected(folder);
    });
}

FolderTree::~FolderTree()
{
    DisconnectChildren(this); // its selection model, a child, reports to it
}

QString FolderTree::SelectedFolder() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? QString() : model_->filePath(selected.first());
}

QModelIndex FolderTree::IndexOf(const QString& path) const
{
    const QModelIndex index = model_->index(path);
    return index.isValid() && model_->isDir(index) ? index : QModelIndex();
}

void FolderTree::Reveal(const QString& path)
{
    const QModelIndex index = IndexOf(path);
    if (!index.isValid())
        return;
    scrollTo(index); // expands its parents
    // The folders beside it arrive later and push it down; once they are in, look again.
    const QString parent = model_->filePath(index.parent());
    auto* once = new QObject(this);
    connect(model_, &QFileSystemModel::directoryLoaded, once,
        [this, once, parent, target = QPersistentModelIndex(index)](const QString& loaded) {
            if (loaded != parent)
                return;
            if (target.isValid() && !selectionModel()->hasSelection())
                scrollTo(target);
            once->deleteLater();
        });
}

void FolderTree::Select(const QString& path)
{
    const QModelIndex index = IndexOf(path);
    if (!index.isValid()) {
        clearSelection();
        return;
    }
    setCurrentIndex(index);
    Reveal(path);
}

} // namespace parvane
