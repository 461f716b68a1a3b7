#pragma once
// A small tree for the directory display tests, and the options that describe it.

#include "TestDir.h"
#include "dirdisplay/DisplayOptions.h"

#include <QLocale>
#include <libxml/xmlsave.h>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>

namespace parvane::test {

// 2023-01-02 15:04:05 and 2023-01-03 00:00:00 UTC.
inline constexpr int64_t kAfternoon = 1672671845;
inline constexpr int64_t kMidnight = 1672704000;

// Dates in a known form: UTC, and the locale's short date and long time of US English.
inline void UseKnownDateForms()
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

//   a.txt (5 bytes)  archive.tar.gz (3)  README (0)  .profile (2)
//   empty/
//   sub/ b.md (4)   sub/deep/ (empty)
struct DisplayTree {
    TestDir dir;
    std::string root;

    DisplayTree()
    {
        dir.MakeFile("a.txt", "hello", kAfternoon);
        dir.MakeFile("archive.tar.gz", "tgz", kAfternoon);
        dir.MakeFile("README", "", kAfternoon);
        dir.MakeFile(".profile", "pp", kMidnight);
        dir.MakeFolder("empty");
        dir.MakeFile("sub/b.md", "mark", kAfternoon);
        dir.MakeFolder("sub/deep");
        root = dir.path();
    }
};

// A list with exactly these keys checked, in this order, ahead of the rest.
inline PropertyList Checked(const PropertyList& catalogue, std::initializer_list<const char*> keys)
{
    PropertyList list;
    for (const char* key : keys) {
        bool found = false;
        for (const DisplayProperty& entry : catalogue) {
            if (entry.key == key) {
                list.push_back({entry.displayName, entry.key, true});
                found = true;
            }
        }
        if (!found)
            list.push_back({key, key, true}); // a key the catalogue does not offer
    }
    for (const DisplayProperty& entry : catalogue) {
        bool chosen = false;
        for (const DisplayProperty& taken : list)
            chosen = chosen || taken.key == entry.key;
        if (!chosen)
            list.push_back(entry);
    }
    return list;
}

// What libxml2 saves for a document: indented, no declaration.
inline std::string Saved(xmlDoc* document)
{
    xmlBuffer* buffer = xmlBufferCreate();
    xmlSaveCtxt* save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL);
    xmlSaveDoc(save, document);
    xmlSaveClose(save);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
        static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

inline DirectoryDisplayOptions OptionsFor(const std::string& root,
    std::initializer_list<const char*> folderKeys, std::initializer_list<const char*> fileKeys,
    int16_t xmlType = 1)
{
    DirectoryDisplayOptions options;
    options.rootPath = root;
    options.folderProperties = Checked(FolderPropertyCatalogue(), folderKeys);
    options.fileProperties = Checked(FilePropertyCatalogue(), fileKeys);
    options.xmlType = xmlType;
    return options;
}

} // namespace parvane::test
