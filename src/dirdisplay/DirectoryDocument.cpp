#include "dirdisplay/DirectoryDocument.h"

#include "common/Escaping.h"
#include "dirdisplay/TextFields.h"

namespace parvane {

namespace {

const xmlChar* Chars(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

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
    if (!textSeparator)
        return ShownText(value);
    return ProtectFromPlaceholder(TextField(value, *textSeparator));
}

class DomSink final : public DocumentSink {
public:
    DomSink(xmlDoc* document, xmlNode* root, const ChosenProperties& chosen, int16_t xmlType,
        const std::optional<std::string>& textSeparator)
        : document_(document)
        , chosen_(chosen)
        , xmlType_(xmlType)
        , textSeparator_(textSeparator)
        , open_ {root}
    { }

    void BeginFolder(const std::vector<std::string>& values) override
    {
        open_.push_back(
            AddFolderNode(document_, open_.back(), chosen_.folder, Prepared(values), xmlType_));
    }
    void File(const std::vector<std::string>& values) override
    {
        AddFileNode(document_, open_.back(), chosen_.file, Prepared(values), xmlType_);
    }
    void EndFolder() override { open_.pop_back(); }

private:
    const std::vector<std::string>& Prepared(const std::vector<std::string>& values)
    {
        prepared_.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            prepared_[i] = DocumentValue(values[i], textSeparator_);
        return prepared_;
    }

    xmlDoc* document_;
    const ChosenProperties& chosen_;
    int16_t xmlType_;
    const std::optional<std::string>& textSeparator_;
    std::vector<xmlNode*> open_;
    std::vector<std::string> prepared_;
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
    const std::string path = DocumentValue(options.rootPath, textSeparator);
    xmlNewProp(root, Chars("path"), reinterpret_cast<const xmlChar*>(path.c_str()));

    const ChosenProperties chosen = ChooseProperties(options);
    DomSink sink(document, root, chosen, options.xmlType, textSeparator);
    EmittedDocument emitted = WalkAndEmit(options, sink, chosen, hooks);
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
