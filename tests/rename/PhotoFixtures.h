#pragma once
// Photos for the renamer's tests, made as a camera would leave them: Qt writes the image, exiv2
// the EXIF date it was taken.

#include <optional>
#include <string>

namespace parvane::test {

// A JPEG of width x height pixels at path; taken ("YYYY:MM:DD HH:MM:SS") becomes its EXIF
// DateTimeOriginal, beside a camera make and model. Without it the photo has no EXIF at all.
void MakeJpeg(const std::string& path, int width, int height,
    const std::optional<std::string>& taken = std::nullopt);

// A PNG of width x height pixels, with the EXIF date when given.
void MakePng(const std::string& path, int width, int height,
    const std::optional<std::string>& taken = std::nullopt);

} // namespace parvane::test
