// Makes COUNT photos in FOLDER as a camera leaves them for the renamer's benchmarks: JPEGs of
// 640 x 480 pixels written by Qt, with a make, a model, exposure figures and a DateTimeOriginal
// (spread over a year, not in name order) written by exiv2; every tenth has no EXIF at all.
//
//   parvane_bench_make_photos FOLDER COUNT

#include <QColor>
#include <QDir>
#include <QImage>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: parvane_bench_make_photos FOLDER COUNT\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int count = std::stoi(argv[2]);
    QDir().mkpath(QString::fromStdString(folder));
    QImage image(640, 480, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        image.fill(QColor::fromHsv(i % 360, 160, 200));
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%06d.jpg", i);
        const std::string path = folder + name;
        if (!image.save(QString::fromStdString(path), "JPEG", 80)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        if (i % 10 == 9)
            continue;
        const auto photo = Exiv2::ImageFactory::open(path);
        photo->readMetadata();
        Exiv2::ExifData& exif = photo->exifData();
        char date[32];
        std::snprintf(date, sizeof date, "2021:%02d:%02d %02d:%02d:%02d", 1 + (i * 7) % 12,
            1 + (i * 3) % 28, (i * 5) % 24, (i * 11) % 60, (i * 13) % 60);
        exif["Exif.Image.Make"] = "Parvane";
        exif["Exif.Image.Model"] = "Bench Camera";
        exif["Exif.Image.DateTime"] = date;
        exif["Exif.Photo.DateTimeOriginal"] = date;
        exif["Exif.Photo.ExposureTime"] = Exiv2::Rational(1, 125);
        exif["Exif.Photo.FNumber"] = Exiv2::Rational(28, 10);
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
        photo->writeMetadata();
    }
    return 0;
}
