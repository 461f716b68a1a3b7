/*
 * Turns the walk of a directory tree into a libxml2 document in memory. BuildDirectoryDocument
 * makes the root element and passes a DomWriter to WalkDisplay, which calls it as folders are
 * entered and left. The writer keeps a stack of open elements, so begin and end calls must come in
 * pairs, with a folder's files given between them. The two public Add functions share one helper
 * and need no walk.
 */
#include "dirdisplay/DirectoryDocument.h"

#include "common/Escaping.h"
#include "dirdisplay/PropertyReader.h"
#include "dirdisplay/TextFields.h"

namespace parvane {

namespace {

const xmlChar* Chars(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// Properties and values are read with the same index, so values must be at least as long as
// properties. The document's tree owns the element; the returned pointer is borrowed.
xmlNode* AddElement(xmlDoc* document, xmlNode* parent, const char* name,
    const std::vector<ChosenProperty>& properties, const std::vector<std::string>& values,
    int16_t xmlType)
{
    xmlNode* element = xmlNewDocNode(document, nullptr, Chars(name), nullptr);
    xmlAddChild(parent, element);
    for (size_t i = 0; i < properties.size(); ++i)
        XmlAddProperty(document, element, properties[i].name, values[i], xmlType);
    return element;
}

// A value as the document holds it.
std::string DocumentValue(std::string_view value, const std::optional<std::string>& textSeparator)
{
    // Tests whether a separator was given, not whether it is empty: an empty separator still
    // selects the text field form.
    if (!textSeparator)
        return ShownText(value);
    return ProtectFromPlaceholder(TextField(value, *textSeparator));
}

class DomWriter final : public DisplayWriter {
public:
    DomWriter(xmlDoc* document, xmlNode* root, const ChosenProperties& chosen, int16_t xmlType,
        const std::optional<std::string>& textSeparator)
        : document_(document)
        , chosen_(chosen)
        , xmlType_(xmlType)
        , textSeparator_(textSeparator)
        , open_ {root}
    { }

    void BeginFolder(const WalkedFolder& folder, EntryReading& reading) override
    {
        std::vector<std::string>& values = reading.values;
        // The buffer is reused from entry to entry. It is fitted to this list's length and each
        // slot is overwritten, so no value of an earlier entry remains.
        values.resize(chosen_.folder.size());
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = DocumentValue(
                reading.reader.GetFolderProperty(folder, chosen_.folder[i].key), textSeparator_);
        // The new element hangs under the last open one and then becomes the parent itself: inside
        // a/b the stack holds the document root, a and b.
        open_.push_back(AddFolderNode(document_, open_.back(), chosen_.folder, values, xmlType_));
    }
    void Files(const WalkedFolder& folder, const std::vector<EntryInfo>& files, std::string_view,
        EntryReading& reading) override
    {
        std::vector<std::string>& values = reading.values;
        values.resize(chosen_.file.size());
        for (const EntryInfo& file : files) {
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = DocumentValue(
                    reading.reader.GetFileProperty(folder, file, chosen_.file[i].key),
                    textSeparator_);
            AddFileNode(document_, open_.back(), chosen_.file, values, xmlType_);
        }
    }
    void EndFolder(const WalkedFolder&) override { open_.pop_back(); }

private:
    xmlDoc* document_;
    const ChosenProperties& chosen_;
    int16_t xmlType_;
    const std::optional<std::string>& textSeparator_;
    // Borrowed nodes; the last one takes the next child. The document root stays at the bottom,
    // below the folders.
    std::vector<xmlNode*> open_;
};

} // namespace

DirectoryDocumentResult BuildDirectoryDocument(const DirectoryDisplayOptions& options,
    const RunHooks& hooks, const std::optional<std::string>& textSeparator)
{
    DirectoryDocumentResult result;
    result.document = NewXmlDocument();
    xmlDoc* document = result.document.get();
    xmlNode* root = xmlNewDocNode(document, nullptr, Chars("directory_display"), nullptr);
    xmlDocSetRootElement(document, root);
    xmlNewProp(root, Chars("style"), Chars(DocumentStyle(options.xmlType)));
    // The path as the caller gave it, not the absolute form the walk uses. libxml2 copies
    // attribute values, so a local string is enough.
    const std::string path = DocumentValue(options.rootPath, textSeparator);
    xmlNewProp(root, Chars("path"), reinterpret_cast<const xmlChar*>(path.c_str()));

    const ChosenProperties chosen = ChooseProperties(options);
    DomWriter writer(document, root, chosen, options.xmlType, textSeparator);
    WalkOutcome walked = WalkDisplay(options, chosen, writer, hooks);
    result.unreadable = std::move(walked.unreadable);
    result.stopped = walked.stopped;
    return result;
}

xmlNode* AddFolderNode(xmlDoc* document, xmlNode* parent,
    const std::vector<ChosenProperty>& properties, const std::vector<std::string>& values,
    int16_t xmlType)
{
    return AddElement(document, parent, "folder", properties, values, xmlType);
}

void AddFileNode(xmlDoc* document, xmlNode* parent, const std::vector<ChosenProperty>& properties,
    const std::vector<std::string>& values, int16_t xmlType)
{
    AddElement(document, parent, "file", properties, values, xmlType);
}

} // namespace parvane
