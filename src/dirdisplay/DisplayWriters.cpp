/*
 * Turns the walk of a directory tree into XML, JSON, plain text or HTML, adding text to one output
 * buffer that hands it on in pieces. StreamDisplay picks the writer for the format, writes the
 * opening part, lets WalkDisplay drive the writer, then writes the closing part where the format
 * has one. File rows take a separate path: FormatFiles builds them on the listing threads from
 * state that stays fixed after construction, and Files later appends the finished text in document
 * order. State that changes during the walk, such as an unfinished start tag or an open array,
 * belongs to the walk's thread.
 */
#include "dirdisplay/DisplayWriters.h"

#include "common/Escaping.h"
#include "dirdisplay/DirectoryDocument.h"
#include "dirdisplay/PropertyReader.h"
#include "dirdisplay/TextFields.h"

#include <charconv>

namespace parvane {

namespace {

using Properties = std::vector<ChosenProperty>;

// The returned reference is the reading's own scratch list, parallel to properties. The next
// FolderValues or FileValues call with the same reading overwrites it, so use the values before
// reading another entry.
const std::vector<std::string>& FolderValues(
    EntryReading& reading, const WalkedFolder& folder, const Properties& properties)
{
    reading.values.resize(properties.size());
    for (size_t i = 0; i < properties.size(); ++i)
        reading.reader.ReadFolderProperty(folder, properties[i].key, reading.values[i]);
    return reading.values;
}

// Shares reading.values with FolderValues, so each file's values must be written out before the
// next file is read.
const std::vector<std::string>& FileValues(EntryReading& reading, const WalkedFolder& folder,
    const EntryInfo& file, const Properties& properties)
{
    reading.values.resize(properties.size());
    for (size_t i = 0; i < properties.size(); ++i)
        reading.reader.ReadFileProperty(folder, file, properties[i].key, reading.values[i]);
    return reading.values;
}

void Indent(std::string& out, int depth)
{
    // Two blanks per level, so depth 3 gives six. The depth must not be negative: the cast would
    // turn it into an enormous length.
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

void AppendNumber(std::string& out, size_t number)
{
    // The largest 64-bit number has 20 digits, so 24 characters are enough and to_chars cannot run
    // out of room. It writes no terminating zero; the returned ptr marks the end of the digits.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Whether a folder becomes "<folder .../>" or gets a separate end tag depends on whether a child
// follows, which is unknown when its start tag is written. The tag is therefore left unfinished,
// and the next child or EndFolder completes it.
class XmlWriter final : public DisplayWriter {
public:
    XmlWriter(OutputBuffer& out, const ChosenProperties& chosen, int16_t xmlType)
        : out_(out)
        , chosen_(chosen)
        , attributes_(xmlType == 1)
    { }

    void Begin(int16_t xmlType, const std::string& rootPath)
    {
        std::string& out = out_.text();
        out += "<directory_display style=\"";
        out += DocumentStyle(xmlType);
        out += "\" path=\"";
        AppendEscaped(out, rootPath, Markup::XmlAttribute);
        out += "\">\n";
    }
    void End() { out_.text() += "</directory_display>\n"; }

    bool FormatFiles(const WalkedFolder& folder, const std::vector<EntryInfo>& files,
        EntryReading& reading, std::string& text) const override
    {
        // The document element is at level 0 and the chosen folder, with depth 0, at level 1, so
        // its files are at level 2, indented by four blanks.
        const int depth = folder.depth + 2;
        for (const EntryInfo& file : files) {
            Element(
                text, "file", chosen_.file, FileValues(reading, folder, file, chosen_.file), depth);
            // The same condition under which Element leaves the tag without its ">". Otherwise
            // Element has written the start tag and the properties, and the end tag is due.
            if (attributes_ || chosen_.file.empty()) {
                text += "/>\n";
            } else {
                Indent(text, depth);
                text += "</file>\n";
            }
        }
        return true;
    }

    void BeginFolder(const WalkedFolder& folder, EntryReading& reading) override
    {
        // Ends the parent's start tag if this is its first child. It must come before Element, or
        // the new tag would land inside the parent's.
        OpenChild();
        Element(out_.text(), "folder", chosen_.folder,
            FolderValues(reading, folder, chosen_.folder), folder.depth + 1);
        // From here the flag speaks for this folder; the parent's tag was ended above.
        pendingOpen_ = attributes_ || chosen_.folder.empty();
    }
    void Files(const WalkedFolder&, const std::vector<EntryInfo>&, std::string_view formatted,
        EntryReading&) override
    {
        // Files is also called for folders without files. Returning before OpenChild keeps the
        // start tag unfinished, so a folder with no children can still end as "/>".
        if (formatted.empty())
            return;
        OpenChild();
        out_.text() += formatted;
        out_.MaybeFlush();
    }
    void EndFolder(const WalkedFolder& folder) override
    {
        std::string& out = out_.text();
        // Still pending means that no child was written. A sub-folder clears the flag when it
        // begins and leaves it cleared when it ends, so a parent with children gets a full end
        // tag.
        if (pendingOpen_) {
            out += "/>\n";
            pendingOpen_ = false;
        } else {
            Indent(out, folder.depth + 1);
            out += "</folder>\n";
        }
        out_.MaybeFlush();
    }

private:
    // The open folder gets its first child: its start tag ends.
    void OpenChild()
    {
        if (pendingOpen_) {
            out_.text() += ">\n";
            pendingOpen_ = false;
        }
    }

    // Writes "<name" with the properties: as attributes, the tag is left open for the caller;
    // as elements, the start tag and the property elements are written.
    void Element(std::string& out, const char* name, const Properties& properties,
        const std::vector<std::string>& values, int depth) const
    {
        Indent(out, depth);
        out += '<';
        out += name;
        if (attributes_) {
            for (size_t i = 0; i < properties.size(); ++i) {
                out += ' ';
                out += properties[i].name;
                out += "=\"";
                AppendEscaped(out, values[i], Markup::XmlAttribute);
                out += '"';
            }
            return;
        }
        // Without properties, "<name" stays open just as in the attribute form, and the caller
        // finishes it.
        if (properties.empty())
            return;
        out += ">\n";
        for (size_t i = 0; i < properties.size(); ++i) {
            Indent(out, depth + 1);
            out += '<';
            out += properties[i].name;
            // An empty value becomes "<name/>" rather than a start and end tag with nothing
            // between them.
            if (values[i].empty()) {
                out += "/>\n";
                continue;
            }
            out += '>';
            AppendEscaped(out, values[i], Markup::XmlContent);
            out += "</";
            out += properties[i].name;
            out += ">\n";
        }
    }

    OutputBuffer& out_;
    // Held by reference, so the chosen properties must outlive the writer; StreamDisplay declares
    // them before it.
    const ChosenProperties& chosen_;
    const bool attributes_;
    // The last folder start tag written still lacks its ">". One flag serves all depths because a
    // parent's tag is ended before a child's begins. It also works when the buffer has been
    // flushed in between, since no earlier text has to be changed.
    bool pendingOpen_ = false;
};

// Each folder object holds its properties, then "folders", then "files". This needs the default
// order of the walk, with sub-folders before files: the "folders" array is closed as soon as Files
// is called. The stack has one entry per folder between the chosen one and the current one.
class JsonWriter final : public DisplayWriter {
public:
    JsonWriter(
        OutputBuffer& out, const ChosenProperties& chosen, const DirectoryDisplayOptions& options)
        : out_(out)
        , chosen_(chosen)
        , includeSubfolders_(options.includeSubfolders)
    { }

    // Stops right after the "folder" key, so the chosen folder's object becomes its value; End
    // then closes the outer object.
    void Begin(const std::string& rootPath)
    {
        std::string& out = out_.text();
        out += "{\"path\": ";
        AppendJsonString(out, rootPath);
        out += ", \"folder\": ";
    }
    void End() { out_.text() += "}\n"; }

    bool FormatFiles(const WalkedFolder& folder, const std::vector<EntryInfo>& files,
        EntryReading& reading, std::string& text) const override
    {
        for (size_t i = 0; i < files.size(); ++i) {
            // The separator goes before each entry, so no comma follows the last one. The line
            // break after the last entry is left to Files.
            text += i > 0 ? ",\n" : "\n";
            Indent(text, folder.depth + 2);
            text += '{';
            Properties(text, chosen_.file, FileValues(reading, folder, files[i], chosen_.file));
            text += '}';
        }
        return true;
    }

    void BeginFolder(const WalkedFolder& folder, EntryReading& reading) override
    {
        std::string& out = out_.text();
        // The chosen folder has no parent entry and directly follows its key. Others are items of
        // the parent's "folders" array: the first gets a line break, later ones a comma as well.
        // The parent reference must not be used after the emplace_back below, which may move the
        // entries.
        if (!open_.empty()) {
            Open& parent = open_.back();
            out += parent.items++ > 0 ? ",\n" : "\n";
            Indent(out, folder.depth + 1);
        }
        out += '{';
        Properties(out, chosen_.folder, FolderValues(reading, folder, chosen_.folder));
        Open& opened = open_.emplace_back();
        // The array is opened before it is known whether sub-folders follow, so a folder without
        // them shows "folders": [].
        if (includeSubfolders_) {
            Key(out, !chosen_.folder.empty(), "folders");
            opened.folders = true;
        }
    }
    void Files(const WalkedFolder& folder, const std::vector<EntryInfo>&,
        std::string_view formatted, EntryReading&) override
    {
        std::string& out = out_.text();
        // Sub-folders are complete by now, so their array must end before the "files" key is
        // written.
        CloseFolders(folder);
        // A comma is needed if properties or the "folders" array came before it in this object.
        Key(out, !chosen_.folder.empty() || includeSubfolders_, "files");
        out += formatted;
        // With no files the bracket closes on the same line, giving "files": []; otherwise it gets
        // its own line at the folder's indentation.
        if (!formatted.empty()) {
            out += '\n';
            Indent(out, folder.depth + 1);
        }
        out += ']';
        out_.MaybeFlush();
    }
    void EndFolder(const WalkedFolder& folder) override
    {
        // Needed when files are not included and Files is not called. If Files has already closed
        // the array, this does nothing.
        CloseFolders(folder);
        out_.text() += '}';
        open_.pop_back();
        out_.MaybeFlush();
    }

private:
    struct Open {
        bool folders = false; // its "folders" array is open
        size_t items = 0; // in that array
    };

    // Clears open.folders once the bracket is written, which lets both Files and EndFolder call it
    // without closing the array twice.
    void CloseFolders(const WalkedFolder& folder)
    {
        Open& open = open_.back();
        if (!open.folders)
            return;
        std::string& out = out_.text();
        if (open.items > 0) {
            out += '\n';
            Indent(out, folder.depth + 1);
        }
        out += ']';
        open.folders = false;
    }
    // Writes the key together with its array's opening bracket; the caller must supply the closing
    // one.
    static void Key(std::string& out, bool comma, const char* name)
    {
        if (comma)
            out += ", ";
        out += '"';
        out += name;
        out += "\": [";
    }
    // This function's name hides the alias Properties inside the class, hence the qualified
    // parameter type. The values must be parallel to the properties.
    static void Properties(std::string& out, const parvane::Properties& properties,
        const std::vector<std::string>& values)
    {
        for (size_t i = 0; i < properties.size(); ++i) {
            if (i > 0)
                out += ", ";
            AppendJsonString(out, properties[i].name);
            out += ": ";
            AppendJsonString(out, values[i]);
        }
    }

    OutputBuffer& out_;
    const ChosenProperties& chosen_;
    const bool includeSubfolders_;
    std::vector<Open> open_;
};

// The pages of the shipped stylesheets: a folder's files come right after its own line, and
// they are written as the threads formatted them.
class PageWriter : public DisplayWriter {
public:
    explicit PageWriter(OutputBuffer& out)
        : out_(out)
    { }

    bool FilesFirst() const override { return true; }
    void Files(const WalkedFolder&, const std::vector<EntryInfo>&, std::string_view formatted,
        EntryReading&) override
    {
        out_.text() += formatted;
        out_.MaybeFlush();
    }
    // Folder lines are appended without a flush check, so when files are not included this is
    // where the buffer gets emptied during the walk.
    void EndFolder(const WalkedFolder&) override { out_.MaybeFlush(); }

protected:
    OutputBuffer& out_;
};

// The shipped text stylesheet's output: a heading line, then each folder's line followed by its
// files' lines, then its sub-folders. Folder lines leave the file columns empty, file lines the
// folder columns.
class TextWriter final : public PageWriter {
public:
    TextWriter(OutputBuffer& out, const ChosenProperties& chosen, std::string_view separator)
        : PageWriter(out)
        , chosen_(chosen)
        , separator_(separator)
    { }

    void Begin()
    {
        std::string& out = out_.text();
        bool first = true;
        // Folder columns come first, then file columns; the folder and file lines below rely on
        // this order.
        for (const Properties* list : {&chosen_.folder, &chosen_.file}) {
            for (const ChosenProperty& property : *list) {
                if (!first)
                    out += separator_;
                first = false;
                AppendTextField(out, property.heading, separator_);
            }
        }
        // With no properties chosen at all, not even an empty heading line is written.
        if (!first)
            out += '\n';
    }

    bool FormatFiles(const WalkedFolder& folder, const std::vector<EntryInfo>& files,
        EntryReading& reading, std::string& text) const override
    {
        for (const EntryInfo& file : files) {
            // One separator per folder column keeps file values under their headings. With 2
            // folder and 3 file properties the heading has 4 separators; a file line has 2 here
            // plus 2 between its values, and a folder line has 1 between its values plus 3 after
            // them.
            for (size_t i = 0; i < chosen_.folder.size(); ++i)
                text += separator_;
            Fields(text, FileValues(reading, folder, file, chosen_.file));
            text += '\n';
        }
        return true;
    }

    void BeginFolder(const WalkedFolder& folder, EntryReading& reading) override
    {
        if (chosen_.folder.empty())
            return;
        std::string& out = out_.text();
        Fields(out, FolderValues(reading, folder, chosen_.folder));
        for (size_t i = 0; i < chosen_.file.size(); ++i)
            out += separator_;
        out += '\n';
    }

private:
    void Fields(std::string& out, const std::vector<std::string>& values) const
    {
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                out += separator_;
            AppendTextField(out, values[i], separator_);
        }
    }

    const ChosenProperties& chosen_;
    const std::string separator_;
};

// What the shipped HTML stylesheet writes around the rows, up to the table's body.
constexpr std::string_view kHtmlStyle
    = "<style>\n"
      "body { font-family: system-ui, \"DejaVu Sans\", sans-serif; font-size: 14px; color: "
      "#1d2330; margin: 1.5em 2em; }\n"
      "h1 { font-size: 1.4em; margin: 0 0 0.2em; }\n"
      "p.path, p.summary { color: #5a6375; margin: 0 0 1em; }\n"
      "p.summary { margin-top: 1em; }\n"
      "table { border-collapse: collapse; width: 100%; }\n"
      "th, td { padding: 0.25em 0.6em; text-align: left; vertical-align: top; border-bottom: "
      "1px solid #e3e6ec; }\n"
      "td { word-break: break-word; }\n"
      "thead th { position: sticky; top: 0; background: #2f4a7a; color: #fff; font-weight: "
      "600; white-space: nowrap; }\n"
      "tr.folder th { background: #e8eef8; color: #1f3356; font-weight: normal; border-top: "
      "1px solid #b9c7e0; }\n"
      "tr.folder .label { font-weight: 600; margin-right: 0.35em; }\n"
      "tr.folder .property { margin-right: 1.6em; display: inline-block; }\n"
      "td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }\n"
      "thead th.n { text-align: right; }\n"
      "</style>\n";

// Sizes and counts, which the page aligns on the right.
bool IsNumeric(const std::string& name)
{
    // Compares the document's names exactly, so a heading has to pass through AsciiDocumentName
    // first: "File Quantity" becomes "file_quantity".
    return name == "size" || name == "file_quantity" || name == "subfolder_quantity"
        || name == "attributes";
}

// A heading as the stylesheet names it to tell a size or a count: blanks to "_", ASCII letters in
// lower case (the document's name, for a name in ASCII).
std::string AsciiDocumentName(std::string_view heading)
{
    // Works byte by byte and without the locale. The bytes of non-ASCII UTF-8 characters lie
    // outside A to Z and pass through unchanged.
    std::string name(heading);
    for (char& c : name) {
        if (c == ' ')
            c = '_';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// The shipped HTML stylesheet's page: a row per folder with its properties, then a row per file,
// then the sub-folders; the counts of folders and files after the table.
class HtmlWriter final : public PageWriter {
public:
    HtmlWriter(OutputBuffer& out, const ChosenProperties& chosen)
        : PageWriter(out)
        , chosen_(chosen)
    {
        // Decided once per column rather than for each cell. The list stays parallel to
        // chosen_.file and is not changed afterwards, so several threads can read it in
        // FormatFiles.
        for (const ChosenProperty& property : chosen_.file)
            cellStarts_.push_back(IsNumeric(property.name) ? "<td class=\"n\">" : "<td>");
    }

    void Begin(const std::string& rootPath)
    {
        std::string& out = out_.text();
        out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<title>Directory Display - ";
        AppendEscaped(out, rootPath, Markup::HtmlContent);
        out += "</title>\n";
        out += kHtmlStyle;
        out += "</head>\n<body>\n<h1>Directory Display</h1>\n<p class=\"path\">";
        AppendEscaped(out, rootPath, Markup::HtmlContent);
        out += "</p>\n<table>\n";
        if (!chosen_.file.empty()) {
            out += "<thead><tr>";
            for (const ChosenProperty& property : chosen_.file) {
                // Judged by the heading, not by property.name as for the cells, because headings
                // are what the stylesheet receives as parameters.
                out += IsNumeric(AsciiDocumentName(property.heading))
                    ? "<th scope=\"col\" class=\"n\">"
                    : "<th scope=\"col\">";
                AppendEscaped(out, property.heading, Markup::HtmlContent);
                out += "</th>";
            }
            out += "</tr></thead>\n";
        }
        out += "<tbody>\n";
    }

    // The counts are known only after the walk, which is why the summary stands below the table
    // and needs the outcome.
    void End(const WalkOutcome& walked)
    {
        std::string& out = out_.text();
        out += "</tbody>\n</table>\n<p class=\"summary\">";
        Count(out, walked.folders, "folder");
        out += ", ";
        Count(out, walked.files, "file");
        out += "</p>\n</body>\n</html>\n";
    }

    bool FormatFiles(const WalkedFolder& folder, const std::vector<EntryInfo>& files,
        EntryReading& reading, std::string& text) const override
    {
        for (const EntryInfo& file : files) {
            const std::vector<std::string>& values
                = FileValues(reading, folder, file, chosen_.file);
            text += "<tr>";
            for (size_t i = 0; i < values.size(); ++i) {
                text += cellStarts_[i];
                AppendEscaped(text, values[i], Markup::HtmlContent);
                text += "</td>";
            }
            text += "</tr>\n";
        }
        return true;
    }

    void BeginFolder(const WalkedFolder& folder, EntryReading& reading) override
    {
        if (chosen_.folder.empty())
            return;
        std::string& out = out_.text();
        out += "<tr class=\"folder\"><th colspan=\"";
        // The folder's single cell spans all file columns. Without file properties the span is
        // still 1, since a colspan of 0 is not valid.
        AppendNumber(out, std::max<size_t>(chosen_.file.size(), 1));
        // Shows the depth as indentation: depth 2 gives 2 * 1.5em + 0.6em = 3.6em. The 0.6em
        // equals the side padding of the other cells in kHtmlStyle.
        out += "\" style=\"padding-left: calc(";
        AppendNumber(out, static_cast<size_t>(folder.depth));
        out += " * 1.5em + 0.6em)\">";
        const std::vector<std::string>& values = FolderValues(reading, folder, chosen_.folder);
        for (size_t i = 0; i < values.size(); ++i) {
            out += "<span class=\"property\"><span class=\"label\">";
            AppendEscaped(out, chosen_.folder[i].heading, Markup::HtmlContent);
            // No blank is written between label and value; the gap comes from the label's right
            // margin in kHtmlStyle.
            out += "</span>";
            AppendEscaped(out, values[i], Markup::HtmlContent);
            out += "</span>";
        }
        out += "</th></tr>\n";
    }

private:
    static void Count(std::string& out, size_t number, const char* noun)
    {
        AppendNumber(out, number);
        out += ' ';
        out += noun;
        // Gives "1 folder", but "0 folders" and "2 folders".
        if (number != 1)
            out += 's';
    }

    const ChosenProperties& chosen_;
    std::vector<const char*> cellStarts_; // by file property
};

} // namespace

OutputBuffer::OutputBuffer(OutputPiece write)
    : write_(std::move(write))
{
    // Flushing is checked after text has been appended, so the buffer regularly passes kPiece. The
    // extra quarter lets it reach 1,310,720 bytes before the string has to grow.
    text_.reserve(kPiece + kPiece / 4);
}

void OutputBuffer::Flush()
{
    if (text_.empty())
        return;
    // The receiver gets a view of text_, which is cleared right afterwards, so it must use or copy
    // the bytes during the call. Should it throw, the text stays in the buffer.
    write_(text_);
    text_.clear();
}

WalkOutcome StreamDisplay(const DirectoryDisplayOptions& options, DisplayFormat format,
    int16_t xmlType, std::string_view separator, OutputBuffer& out, const RunHooks& hooks)
{
    // Shared by the walk and the writer, so the values read and the columns or names written come
    // from the same lists.
    const ChosenProperties chosen = ChooseProperties(options);
    WalkOutcome walked;
    switch (format) {
    case DisplayFormat::Xml: {
        XmlWriter writer(out, chosen, xmlType);
        writer.Begin(xmlType, options.rootPath);
        walked = WalkDisplay(options, chosen, writer, hooks);
        writer.End();
        break;
    }
    case DisplayFormat::Json: {
        JsonWriter writer(out, chosen, options);
        writer.Begin(options.rootPath);
        walked = WalkDisplay(options, chosen, writer, hooks);
        writer.End();
        break;
    }
    case DisplayFormat::Text: {
        TextWriter writer(out, chosen, separator);
        writer.Begin();
        walked = WalkDisplay(options, chosen, writer, hooks);
        break;
    }
    case DisplayFormat::Html: {
        HtmlWriter writer(out, chosen);
        writer.Begin(options.rootPath);
        walked = WalkDisplay(options, chosen, writer, hooks);
        writer.End(walked);
        break;
    }
    }
    // A stopped walk leaves the last text in the buffer. Earlier pieces may already have been
    // handed on, so the caller has to check stopped before treating the output as complete.
    if (!walked.stopped)
        out.Flush();
    return walked;
}

std::vector<std::pair<std::string, std::string>> StylesheetParameters(
    const ChosenProperties& chosen, DisplayFormat format, std::string_view separator)
{
    const auto headings = [&](const Properties& properties) {
        std::string list;
        for (const ChosenProperty& property : properties) {
            // The "|" also follows the last heading: two headings give "A|B|", and an empty list
            // gives an empty string.
            list += format == DisplayFormat::Text
                ? ProtectFromPlaceholder(TextField(property.heading, separator))
                : ShownText(property.heading);
            list += '|';
        }
        return list;
    };
    return {{"folder-headings", headings(chosen.folder)}, {"file-headings", headings(chosen.file)}};
}

} // namespace parvane
