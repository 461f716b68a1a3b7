/*
 * Supplies the properties a display can show and helps turn a chosen list into output. The
 * catalogues are built on first use and shared by reference; the functions below them return new
 * values and leave their arguments unchanged.
 */
#include "dirdisplay/DisplayProperties.h"

#include "common/TextCase.h"

#include <libxml/tree.h>

#include <algorithm>

namespace parvane {

const PropertyList& FolderPropertyCatalogue()
{
    static const PropertyList list {
        {"Full Name", "Path"},
        {"Date Created", "DateCreated"},
        {"Date Last Accessed", "DateLastAccessed"},
        {"Date Last Modified", "DateLastModified"},
        {"File Quantity", "Files"},
        {"Is Root", "IsRootFolder"},
        {"Parent Folder", "ParentFolder"},
        {"Short Name", "ShortName"},
        {"Short Path", "ShortPath"},
        {"Size", "Size"},
        {"Subfolder Quantity", "Subfolders"},
        {"Type", "Type"},
    };
    return list;
}

const PropertyList& FilePropertyCatalogue()
{
    static const PropertyList list {
        {"Name", "Name"},
        {"Date Created", "DateCreated"},
        {"Date Last Accessed", "DateLastAccessed"},
        {"Date Last Modified", "DateLastModified"},
        {"Path", "Path"},
        {"Short Name", "ShortName"},
        {"Short Path", "ShortPath"},
        {"Size", "Size"},
        {"Type", "Type"},
        {"Extension", "Extension"},
    };
    return list;
}

// Date Last Modified becomes date_last_modified. The result is not checked here; IsXmlName does
// that.
std::string DocumentName(std::string_view displayName)
{
    std::string name(displayName);
    std::replace(name.begin(), name.end(), ' ', '_');
    return ToLowerUtf8(name);
}

bool IsXmlName(std::string_view name)
{
    if (name.empty() || name.find(':') != std::string_view::npos)
        return false; // a colon would make it a namespace prefix
    // The view may not end in a null, which xmlValidateName needs; the 0 argument forbids
    // surrounding blanks, and a return of 0 means valid.
    const std::string text(name);
    return xmlValidateName(reinterpret_cast<const xmlChar*>(text.c_str()), 0) == 0;
}

PropertyList CheckedProperties(const PropertyList& list)
{
    // copy_if keeps the list order, which is the output order; with nothing checked the result is
    // empty.
    PropertyList checked;
    std::copy_if(list.begin(), list.end(), std::back_inserter(checked),
        [](const DisplayProperty& entry) { return entry.checked; });
    return checked;
}

} // namespace parvane
