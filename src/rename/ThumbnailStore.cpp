#include "rename/ThumbnailStore.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QRunnable>
#include <QSet>
#include <QThreadPool>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace parvane {

namespace {

// Threads of their own, so pictures never hold up the tools' runs. Never destroyed: a read
// still blocked on a slow drive at exit must not be waited for.
QThreadPool& PicturePool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(4);
        return made;
    }();
    return *pool;
}

// Asks that have waited behind this many newer ones are dropped (about two screens of rows).
constexpr size_t kMostWaiting = 96;

// The picture at path, at most size and in its own proportions, decoded at the reduced size
// where the format can (a JPEG is decoded at an eighth, a quarter or a half).
QImage ReadPicture(const QString& path, QSize size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty())
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > size.width() || image.height() > size.height()))
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

struct ThumbnailStore::Shared {
    std::mutex mutex;
    ThumbnailStore* owner = nullptr; // null once the store is gone
    QString folder;
    QSize size;
    std::deque<QString> waiting; // the newest first
    QSet<QString> asked; // waiting or being read
    std::vector<std::pair<QString, QImage>> read; // for the store to take
    int readers = 0;
    unsigned generation = 0; // a new folder: what was asked before is not for it
};

namespace {

// Reads pictures while any are asked for.
class PictureReader : public QRunnable {
public:
    explicit PictureReader(std::shared_ptr<ThumbnailStore::Shared> shared)
        : shared_(std::move(shared))
    { }

    void run() override
    {
        ThumbnailStore::Shared& shared = *shared_;
        while (true) {
            QString name;
            QString path;
            QSize size;
            unsigned generation = 0;
            {
                std::lock_guard lock(shared.mutex);
                if (shared.waiting.empty() || !shared.owner) {
                    --shared.readers;
                    return;
                }
                name = shared.waiting.front();
                shared.waiting.pop_front();
                path = QDir(shared.folder).filePath(name);
                size = shared.size;
                generation = shared.generation;
            }
            QImage image = ReadPicture(path, size);
            std::lock_guard lock(shared.mutex);
            if (generation != shared.generation || !shared.owner)
                continue;
            shared.read.emplace_back(name, std::move(image));
            if (shared.read.size() == 1) {
                // Posted while the store cannot go away (its destructor takes this lock).
                // A call queued on the store is dropped when the store goes first.
                ThumbnailStore* owner = shared.owner;
                QMetaObject::invokeMethod(
                    owner, [owner] { owner->TakeReadPictures(); }, Qt::QueuedConnection);
            }
        }
    }

private:
    std::shared_ptr<ThumbnailStore::Shared> shared_;
};

} // namespace

ThumbnailStore::ThumbnailStore(QSize size, QObject* parent)
    : QObject(parent)
    , size_(size)
    , shared_(std::make_shared<Shared>())
{
    shared_->owner = this;
    shared_->size = size;
}

ThumbnailStore::~ThumbnailStore()
{
    std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->waiting.clear();
}

void ThumbnailStore::SetFolder(const QString& folder)
{
    pictures_.clear();
    folder_ = folder;
    std::lock_guard lock(shared_->mutex);
    shared_->folder = folder;
    shared_->waiting.clear();
    shared_->asked.clear();
    shared_->read.clear();
    ++shared_->generation;
}

QPixmap ThumbnailStore::Picture(const QString& name)
{
    const auto found = pictures_.constFind(name);
    if (found != pictures_.constEnd())
        return *found;
    std::lock_guard lock(shared_->mutex);
    if (shared_->asked.contains(name))
        return {};
    shared_->asked.insert(name);
    shared_->waiting.push_front(name);
    if (shared_->waiting.size() > kMostWaiting) {
        shared_->asked.remove(shared_->waiting.back());
        shared_->waiting.pop_back();
    }
    if (shared_->readers < PicturePool().maxThreadCount()) {
        ++shared_->readers;
        PicturePool().start(new PictureReader(shared_));
    }
    return {};
}

void ThumbnailStore::TakeReadPictures()
{
    std::vector<std::pair<QString, QImage>> read;
    {
        std::lock_guard lock(shared_->mutex);
        read.swap(shared_->read);
        for (const auto& [name, image] : read)
            shared_->asked.remove(name);
    }
    for (auto& [name, image] : read)
        pictures_.insert(name, QPixmap::fromImage(std::move(image)));
    if (!read.empty())
        Q_EMIT PicturesRead();
}

} // namespace parvane
