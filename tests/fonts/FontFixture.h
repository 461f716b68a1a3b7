#pragma once
// A fontconfig configuration of its own over a temporary folder of font files, copied from the
// DejaVu fonts the machine has (fonts-dejavu-core and fonts-dejavu-extra), so a test knows
// exactly which faces there are.

#include "SystemFile.h"
#include "TestDir.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace parvane::test {

inline constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// The package that brings a DejaVu face: the core one has the six plain and bold faces.
inline const char* DejaVuPackage(std::string_view file)
{
    for (std::string_view core : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
             "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"})
        if (file == core)
            return "fonts-dejavu-core";
    return "fonts-dejavu-extra";
}

class FontFixture {
public:
    // files: names in the DejaVu folder, copied as they are.
    explicit FontFixture(std::initializer_list<const char*> files)
    {
        dir_.MakeFolder("fonts");
        for (const char* file : files)
            std::filesystem::copy_file(
                RequireSystemFile(std::string(kDejaVuFolder) + file, DejaVuPackage(file)),
                dir_("fonts/") + file);
        dir_.MakeFile("fonts.conf",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>"
            "<dir>"
                + dir_("fonts") + "</dir><cachedir>" + dir_("cache")
                + "</cachedir></fontconfig>\n");
    }

    std::string ConfigFile() const { return dir_("fonts.conf"); }
    std::string FontFolder() const { return dir_("fonts"); }

private:
    TestDir dir_;
};

} // namespace parvane::test
