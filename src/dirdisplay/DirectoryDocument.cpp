/*
 * Builds the directory document as a libxml2 tree in memory. BuildDirectoryDocument creates the
 * root, then WalkAndEmit drives a DomSink, whose calls append elements below whichever folder is
 * open. The same chosen properties go to the sink and the walk, so each value meets its own name.
 */
#include "dirdisplay/DirectoryDocument.h"

namespace parvane {

namespace {

const xmlChar* Chars(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// Pairs properties[i] with values[i], so values must hold at least as many entries as properties;
// an extra value is ignored.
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

class DomSink final : public DocumentSink {
public:
    DomSink(xmlDoc* document, xmlNode* root, const ChosenProperties& chosen, int16_t xmlType)
        : document_(document)
        , chosen_(chosen)
        , xmlType_(xmlType)
        , open_ {root}
    { }

    void BeginFolder(const std::vector<std::string>& values) override
    {
        open_.push_back(AddFolderNode(document_, open_.back(), chosen_.folder, values, xmlType_));
    }
    void File(const std::vector<std::string>& values) override
    {
        AddFileNode(document_, open_.back(), chosen_.file, values, xmlType_);
    }
    void EndFolder() override { open_.pop_back(); }

private:
    xmlDoc* document_;
    // Held by reference, so the caller's ChosenProperties must outlive the sink.
    const ChosenProperties& chosen_;
    int16_t xmlType_;
    // The path from the root to the open folder; the root stays in it as long as each EndFolder
    // answers a BeginFolder. It grows to root, A, B, and once B closes back() is A again, where
    // A's files belong.
    std::vector<xmlNode*> open_;
};

} // namespace

DirectoryDocumentResult BuildDirectoryDocument(
    const DirectoryDisplayOptions& options, const RunHooks& hooks)
{
    DirectoryDocumentResult result;
    result.document = NewXmlDocument();
    xmlDoc* document = result.document.get();
    xmlNode* root = xmlNewDocNode(document, nullptr, Chars("directory_display"), nullptr);
    xmlDocSetRootElement(document, root);
    xmlNewProp(root, Chars("style"), Chars(DocumentStyle(options.xmlType)));
    xmlNewProp(root, Chars("path"), reinterpret_cast<const xmlChar*>(options.rootPath.c_str()));

    const ChosenProperties chosen = ChooseProperties(options);
    DomSink sink(document, root, chosen, options.xmlType);
    EmittedDocument emitted = WalkAndEmit(options, sink, chosen, hooks);
    // Taken over even when the run was stopped, so a partial document comes with its reasons.
    result.unreadable = std::move(emitted.unreadable);
    result.stopped = emitted.stopped;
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
