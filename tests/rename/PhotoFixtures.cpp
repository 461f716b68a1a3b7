/*
 * Qt encodes a plain filled image to the given path, and exiv2 then reopens that file to add the
 * tags; both makers share this one path and differ only in the format name.
 */
#include "PhotoFixtures.h"

#include <QColor>
#include <QImage>
#include <exiv2/exiv2.hpp>
#include <stdexcept>

namespace parvane::test {

namespace {

void Make(const std::string& path, const char* format, int width, int height,
    const std::optional<std::string>& taken)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    if (!image.save(QString::fromStdString(path), format))
        throw std::runtime_error("Qt could not write " + path);
    if (!taken)
        return;
    // The image has to be on disk first, as exiv2 edits an existing file. The tags set below stay
    // in memory until writeMetadata.
    const auto photo = Exiv2::ImageFactory::open(path);
    photo->readMetadata();
    Exiv2::ExifData& exif = photo->exifData();
    exif["Exif.Image.Make"] = "Parvane";
    exif["Exif.Image.Model"] = "Test Camera";
    exif["Exif.Photo.DateTimeOriginal"] = *taken;
    photo->writeMetadata();
}

} // namespace

void MakeJpeg(
    const std::string& path, int width, int height, const std::optional<std::string>& taken)
{
    Make(path, "JPEG", width, height, taken);
}

void MakePng(
    const std::string& path, int width, int height, const std::optional<std::string>& taken)
{
    Make(path, "PNG", width, height, taken);
}

} // namespace parvane::test
