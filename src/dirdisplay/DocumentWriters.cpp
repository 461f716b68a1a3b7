/*
 * Writes a directory tree as XML or JSON text while the tree is being walked. Both entry functions
 * write the head of the document, build a sink over the same string, let WalkAndEmit drive it, and
 * then write the closing part. The sinks keep just enough state to finish what is open: the XML
 * one a depth and a flag for an unfinished start tag, the JSON one a stack of open folders. Values
 * are matched to the chosen properties by position. BeginFolder and EndFolder have to pair up, and
 * a File call belongs to the innermost open folder.
 */
#include "dirdisplay/DocumentWriters.h"

#include "common/Escaping.h"
#include "dirdisplay/DirectoryDocument.h"

namespace parvane {

namespace {

// A folder's start tag can stay unfinished until it is known whether a child follows, which
// decides between "/>" and ">". The sink keeps references to the text and the chosen properties,
// so both must outlive it.
class XmlStreamSink final : public DocumentSink {
public:
    XmlStreamSink(std::string& out, const ChosenProperties& chosen, int16_t xmlType)
        : out_(out)
        , chosen_(chosen)
        , attributes_(xmlType == 1)
    { }

    void Prepare(size_t folders, size_t files) override
    {
        // About what each element takes, so the text grows without copying itself over.
        const auto room = [this](const std::vector<ChosenProperty>& properties) {
            // A name counts twice because the element form writes it in the start and the end tag.
            // With the properties Name and Size this gives 32 + 2 * (8 + 32) = 112 bytes per
            // element. It is an estimate: longer values make the string grow as usual.
            size_t bytes = 32;
            for (const ChosenProperty& property : properties)
                bytes += 2 * property.name.size() + 32;
            return bytes;
        };
        out_.reserve(out_.size() + folders * room(chosen_.folder) + files * room(chosen_.file));
    }

    void BeginFolder(const std::vector<std::string>& values) override
    {
        // The parent's start tag has to end before any text of the child is added.
        OpenChild();
        Element("folder", chosen_.folder, values);
        ++depth_;
        // In these two cases Element leaves the tag without its ">". Otherwise the property
        // elements have already ended it, and the folder needs a full end tag even if it has no
        // entries.
        pendingOpen_ = attributes_ || chosen_.folder.empty();
    }
    void File(const std::vector<std::string>& values) override
    {
        OpenChild();
        Element("file", chosen_.file, values);
        // The same two cases as in BeginFolder, but a file has no children, so its tag can be
        // ended at once.
        if (attributes_ || chosen_.file.empty()) {
            out_ += "/>\n";
        } else {
            Indent(depth_);
            out_ += "</file>\n";
        }
    }
    void EndFolder() override
    {
        // Lowered first, so that the end tag lines up with the start tag. If the tag is still
        // pending, no child came.
        --depth_;
        if (pendingOpen_) {
            out_ += "/>\n";
            pendingOpen_ = false;
            return;
        }
        Indent(depth_);
        out_ += "</folder>\n";
    }

private:
    void Indent(int depth) { out_.append(static_cast<size_t>(depth) * 2, ' '); }

    // The open folder gets its first child: its start tag ends.
    void OpenChild()
    {
        if (pendingOpen_) {
            out_ += ">\n";
            pendingOpen_ = false;
        }
    }

    // Writes "<name" with the properties: as attributes, the tag is left open for the caller;
    // as elements, the start tag and the property elements are written.
    void Element(const char* name, const std::vector<ChosenProperty>& properties,
        const std::vector<std::string>& values)
    {
        Indent(depth_);
        out_ += '<';
        out_ += name;
        if (attributes_) {
            // values is indexed without a check, so it needs an entry for each property. An empty
            // value keeps its attribute, as in Name="".
            for (size_t i = 0; i < properties.size(); ++i) {
                out_ += ' ';
                out_ += properties[i].name;
                out_ += "=\"";
                AppendXmlEscaped(out_, values[i], true);
                out_ += '"';
            }
            return;
        }
        // Leaves "<name" unfinished, just as the attribute form does; the callers test for this.
        if (properties.empty())
            return;
        out_ += ">\n";
        for (size_t i = 0; i < properties.size(); ++i) {
            Indent(depth_ + 1);
            out_ += '<';
            out_ += properties[i].name;
            if (values[i].empty()) {
                out_ += "/>\n";
                continue;
            }
            out_ += '>';
            AppendXmlEscaped(out_, values[i], false);
            out_ += "</";
            out_ += properties[i].name;
            out_ += ">\n";
        }
    }

    std::string& out_;
    const ChosenProperties& chosen_;
    bool attributes_;
    // The enclosing directory_display element stands at depth 0, so the top folder is indented by
    // two blanks.
    int depth_ = 1;
    bool pendingOpen_ = false;
};

// Each open folder has an entry in open_ telling which of its arrays is open and how many items
// that array holds. A folder's subfolders must come before its files: File closes "folders" for
// good, and BeginFolder does not check which array the parent has open.
class JsonSink final : public DocumentSink {
public:
    JsonSink(
        std::string& out, const ChosenProperties& chosen, const DirectoryDisplayOptions& options)
        : out_(out)
        , chosen_(chosen)
        , includeSubfolders_(options.includeSubfolders)
        , includeFiles_(options.includeFiles)
    { }

    void BeginFolder(const std::vector<std::string>& values) override
    {
        // The top folder follows the "folder" key directly, so it gets no line break or comma. The
        // reference to the parent must not be used after emplace_back below, which may move the
        // entries.
        if (!open_.empty()) {
            Folder& parent = open_.back();
            NextItem(parent);
        }
        out_ += '{';
        Properties(chosen_.folder, values);
        Folder& folder = open_.emplace_back();
        if (includeSubfolders_) {
            Key(!chosen_.folder.empty(), "folders");
            out_ += '[';
            folder.array = Array::Folders;
        }
    }
    void File(const std::vector<std::string>& values) override
    {
        Folder& folder = open_.back();
        // The first file ends the "folders" array, if there is one, and starts "files"; later
        // files just add items.
        if (folder.array != Array::Files) {
            CloseArray(folder);
            Key(!chosen_.folder.empty() || includeSubfolders_, "files");
            out_ += '[';
            folder.array = Array::Files;
        }
        NextItem(folder);
        out_ += '{';
        Properties(chosen_.file, values);
        out_ += '}';
    }
    void EndFolder() override
    {
        Folder& folder = open_.back();
        // When files are included but none came, the key is still written, with an empty array.
        // The entry is popped last because CloseArray counts this folder in its indentation.
        if (includeFiles_ && folder.array != Array::Files) {
            CloseArray(folder);
            Key(!chosen_.folder.empty() || includeSubfolders_, "files");
            out_ += "[]";
        } else {
            CloseArray(folder);
        }
        out_ += '}';
        open_.pop_back();
    }

private:
    enum class Array { None, Folders, Files };
    struct Folder {
        Array array = Array::None;
        size_t items = 0;
    };

    // Items stand two blanks deeper than the bracket closing their array: with one folder open,
    // items start after 4 blanks and "]" after 2.
    void Indent() { out_.append(open_.size() * 2 + 2, ' '); }
    void NextItem(Folder& folder)
    {
        if (folder.items++ > 0)
            out_ += ',';
        out_ += '\n';
        Indent();
    }
    void CloseArray(Folder& folder)
    {
        if (folder.array == Array::None)
            return;
        if (folder.items > 0) {
            out_ += '\n';
            out_.append(open_.size() * 2, ' ');
        }
        out_ += ']';
        folder.array = Array::None;
        // Starts the count afresh, so the first file gets no comma on account of the subfolders
        // before it.
        folder.items = 0;
    }
    void Key(bool comma, const char* name)
    {
        if (comma)
            out_ += ", ";
        out_ += '"';
        out_ += name;
        out_ += "\": ";
    }
    void Properties(
        const std::vector<ChosenProperty>& properties, const std::vector<std::string>& values)
    {
        for (size_t i = 0; i < properties.size(); ++i) {
            if (i > 0)
                out_ += ", ";
            AppendJsonString(out_, properties[i].name);
            out_ += ": ";
            AppendJsonString(out_, values[i]);
        }
    }

    std::string& out_;
    const ChosenProperties& chosen_;
    bool includeSubfolders_;
    bool includeFiles_;
    std::vector<Folder> open_;
};

} // namespace

StreamedDocument WriteDirectoryXml(const DirectoryDisplayOptions& options, const RunHooks& hooks)
{
    StreamedDocument result;
    std::string& out = result.text;
    out = "<directory_display style=\"";
    out += DocumentStyle(options.xmlType);
    out += "\" path=\"";
    AppendXmlEscaped(out, options.rootPath, true);
    out += "\">\n";
    // The sink and WalkAndEmit get the same object, which keeps the names written here in step
    // with the values delivered.
    const ChosenProperties chosen = ChooseProperties(options);
    XmlStreamSink sink(out, chosen, options.xmlType);
    result.emitted = WalkAndEmit(options, sink, chosen, hooks);
    out += "</directory_display>\n";
    return result;
}

StreamedDocument WriteDirectoryJson(const DirectoryDisplayOptions& options, const RunHooks& hooks)
{
    StreamedDocument result;
    std::string& out = result.text;
    out = "{\"path\": ";
    AppendJsonString(out, options.rootPath);
    // The top folder's object becomes the value of this key, so the walk has to deliver exactly
    // one top folder for the text to be valid JSON.
    out += ", \"folder\": ";
    const ChosenProperties chosen = ChooseProperties(options);
    JsonSink sink(out, chosen, options);
    result.emitted = WalkAndEmit(options, sink, chosen, hooks);
    out += "}\n";
    return result;
}

} // namespace parvane
