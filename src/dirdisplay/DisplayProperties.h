#pragma once
// The folder and file properties a directory display can show: the two catalogues in their
// default order, and the name each property gets in the directory document.

#include <string>
#include <string_view>
#include <vector>

namespace parvane {

// One entry of a property list.
struct DisplayProperty {
    std::string displayName; // shown to the user; the document name is made from it
    std::string key; // the property read (compared without regard to case)
    bool checked = false; // whether the property appears in the document

    bool operator==(const DisplayProperty&) const = default;
};

// In list order, which is the order of the properties in the output.
using PropertyList = std::vector<DisplayProperty>;

// The default lists, every entry unchecked.
const PropertyList& FolderPropertyCatalogue();
const PropertyList& FilePropertyCatalogue();

// The property's name in the document: the display name with every blank turned into "_", then
// lower-cased ("Date Last Accessed" gives date_last_accessed).
std::string DocumentName(std::string_view displayName);

// Whether the name can stand as an XML element or attribute name (a display name restored from
// the settings store could hold anything).
bool IsXmlName(std::string_view name);

// The checked entries, in list order.
PropertyList CheckedProperties(const PropertyList& list);

} // namespace parvane
