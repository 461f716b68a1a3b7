#pragma once
// Small pictures of the listed files for the renamer's list, read in the background for the
// rows the view asks about (the rows in view) and kept while the folder stays listed. The
// view never waits: a row without its picture yet shows none, and gets it when it is read.
// The latest asked for are read first; asks that have waited behind many newer ones (rows
// scrolled past) are dropped, and asked again should their rows come back into view.

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <memory>

namespace parvane {

class ThumbnailStore : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailStore(QSize size, QObject* parent = nullptr);
    ~ThumbnailStore() override;

    QSize Size() const { return size_; }
    // The files are those of this folder from now on; the pictures kept so far go.
    void SetFolder(const QString& folder);
    // The picture of the file of that name, or a null pixmap while it is read (asked for now)
    // or when it cannot be read.
    QPixmap Picture(const QString& name);

    struct Shared; // what the reading threads and the store share
    // On the store's thread: keeps the pictures read meanwhile and tells of each.
    void TakeReadPictures();

Q_SIGNALS:
    // Pictures asked for have been read (null ones for files that could not be).
    void PicturesRead();

private:
    QSize size_;
    QString folder_;
    QHash<QString, QPixmap> pictures_; // read, null for a file that is no picture
    std::shared_ptr<Shared> shared_;
};

} // namespace parvane
