#include "dirdisplay/XmlDocument.h"

#include "common/Escaping.h"
#include "common/FileSystem.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace parvane {

namespace {

const xmlChar* Chars(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

// A text node whose short content sits inside the node itself, as libxml2's parser makes them
// in its compact mode (XML_PARSE_COMPACT): a large document has several such values per file,
// and each saved allocation counts. libxml2 recognises such content when it frees the node.
xmlNode* NewText(xmlDoc* document, std::string_view value)
{
    constexpr size_t kInline = 2 * sizeof(void*); // the properties and nsDef fields
    if (value.size() >= kInline)
        return xmlNewDocTextLen(document, reinterpret_cast<const xmlChar*>(value.data()),
            static_cast<int>(value.size()));
    xmlNode* text = xmlNewDocText(document, nullptr);
    if (!text)
        return nullptr;
    auto* inside = reinterpret_cast<xmlChar*>(&text->properties);
    std::memcpy(inside, value.data(), value.size());
    inside[value.size()] = '\0';
    text->content = inside;
    return text;
}

// What libxml2 and libxslt report while one transformation runs on this thread.
struct ErrorCapture {
    int code = 0;
    std::string message;
};
thread_local ErrorCapture* tCapture = nullptr;

void AppendMessage(const char* format, va_list args)
{
    char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    if (tCapture) {
        if (tCapture->message.size() < 4000)
            tCapture->message += buffer;
    } else {
        std::fputs(buffer, stderr);
    }
}

void CaptureGeneric(void*, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendMessage(format, args);
    va_end(args);
}

void CaptureStructured(void*, xmlErrorPtr error)
{
    if (!tCapture || !error)
        return;
    if (tCapture->code == 0)
        tCapture->code = error->code;
    if (error->message && tCapture->message.size() < 4000)
        tCapture->message += error->message;
}

// Routes this thread's libxml2 errors (its handlers are per thread) into a capture, and back.
class CaptureScope {
public:
    explicit CaptureScope(ErrorCapture& capture)
        : previous_(tCapture)
        , generic_(xmlGenericError)
        , genericContext_(xmlGenericErrorContext)
        , structured_(xmlStructuredError)
        , structuredContext_(xmlStructuredErrorContext)
    {
        tCapture = &capture;
        xmlSetGenericErrorFunc(nullptr, CaptureGeneric);
        xmlSetStructuredErrorFunc(nullptr, CaptureStructured);
    }
    ~CaptureScope()
    {
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
        xmlSetGenericErrorFunc(genericContext_, generic_);
        tCapture = previous_;
    }
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;

private:
    ErrorCapture* previous_;
    xmlGenericErrorFunc generic_;
    void* genericContext_;
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
};

void InitializeLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xsltInit();
        // libxslt's handler is one for the whole process; it follows each thread's capture.
        xsltSetGenericErrorFunc(nullptr, CaptureGeneric);
    });
}

XslFailure FailureFrom(const ErrorCapture& capture, const char* fallback)
{
    XslFailure failure;
    failure.number = capture.code != 0 ? capture.code : XML_ERR_INTERNAL_ERROR;
    std::string text = capture.message.empty() ? std::string(fallback) : capture.message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    failure.description = text;
    return failure;
}

struct StylesheetFree {
    void operator()(xsltStylesheet* style) const { xsltFreeStylesheet(style); }
};
struct ContextFree {
    void operator()(xsltTransformContext* context) const { xsltFreeTransformContext(context); }
};
struct PrefsFree {
    void operator()(xsltSecurityPrefs* prefs) const { xsltFreeSecurityPrefs(prefs); }
};

int AppendToString(void* context, const char* bytes, int length)
{
    static_cast<std::string*>(context)->append(bytes, static_cast<size_t>(length));
    return length;
}

// Serializes the transformation's output as its xsl:output asks, straight into text: no
// buffer of the whole output is made on the way. Returns the bytes written, or -1.
int SaveOutput(xmlDoc* output, xsltStylesheet* style, std::string& text)
{
    const xmlChar* encoding = nullptr;
    XSLT_GET_IMPORT_PTR(encoding, style, encoding)
    xmlCharEncodingHandler* encoder = nullptr;
    if (encoding) {
        encoder = xmlFindCharEncodingHandler(reinterpret_cast<const char*>(encoding));
        if (encoder
            && xmlStrEqual(reinterpret_cast<const xmlChar*>(encoder->name),
                reinterpret_cast<const xmlChar*>("UTF-8")))
            encoder = nullptr; // the text is UTF-8 already
    }
    xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(AppendToString, nullptr, &text, encoder);
    if (!buffer)
        return -1;
    const int written = xsltSaveResultTo(buffer, output, style);
    const int closed = xmlOutputBufferClose(buffer);
    return written < 0 || closed < 0 ? -1 : written;
}

} // namespace

XmlDocument NewXmlDocument()
{
    InitializeLibraries();
    XmlDocument document(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    document->dict = xmlDictCreate();
    return document;
}

void XmlAddProperty(xmlDoc* document, xmlNode* element, const std::string& name,
    std::string_view given, int16_t xmlType)
{
    const std::string value = ShownText(given);
    if (xmlType == 1) {
        xmlAttr* attribute = xmlNewProp(element, Chars(name), nullptr);
        if (!attribute || value.empty())
            return;
        xmlNode* text = NewText(document, value);
        text->parent = reinterpret_cast<xmlNode*>(attribute);
        attribute->children = attribute->last = text;
        return;
    }
    xmlNode* property = xmlNewDocNode(document, nullptr, Chars(name), nullptr);
    xmlAddChild(element, property);
    if (!value.empty())
        xmlAddChild(property, NewText(document, value));
}

XslResult XmlApplyXsl(
    XmlDocument document, const std::string& stylesheetPath, const XslParameters& parameters)
{
    std::string bytes;
    try {
        bytes = gFSO().ReadFile(stylesheetPath);
    } catch (const FsError& error) {
        XslResult result;
        result.failure = XslFailure {error.number(), error.description(), 0, {}};
        return result;
    }
    return XmlApplyXslBytes(std::move(document), bytes, stylesheetPath, parameters);
}

XslResult XmlApplyXslBytes(XmlDocument document, const std::string& bytes,
    const std::string& stylesheetPath, const XslParameters& parameters)
{
    InitializeLibraries();
    XslResult result;
    ErrorCapture capture;
    CaptureScope scope(capture);
    // libxml2 gives every string it builds (each value the stylesheet reads) a buffer of this
    // size; at its 4 KiB default each one is a large allocation, which makes malloc tidy all
    // its small free blocks every time, and that costs more than the whole transformation.
    const int bufferSize = xmlDefaultBufferSize;
    xmlDefaultBufferSize = 256;
    struct RestoreBufferSize {
        int size;
        ~RestoreBufferSize() { xmlDefaultBufferSize = size; }
    } restoreBufferSize {bufferSize};
    xmlDoc* styleDoc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()),
        stylesheetPath.c_str(), nullptr, XSLT_PARSE_OPTIONS | XML_PARSE_NONET);
    if (!styleDoc) {
        result.failure = FailureFrom(capture, "the stylesheet is not well-formed");
        return result;
    }
    std::unique_ptr<xsltStylesheet, StylesheetFree> style(xsltParseStylesheetDoc(styleDoc));
    if (!style) {
        xmlFreeDoc(styleDoc); // on failure the stylesheet did not take it over
        result.failure = FailureFrom(capture, "the file is not an XSLT stylesheet");
        return result;
    }

    xmlDoc* output = nullptr;
    {
        std::unique_ptr<xsltTransformContext, ContextFree> context(
            xsltNewTransformContext(style.get(), document.get()));
        if (!context) {
            result.failure = FailureFrom(capture, "the transformation could not be started");
            return result;
        }
        // The stylesheets are data beside the program: they transform, nothing more.
        std::unique_ptr<xsltSecurityPrefs, PrefsFree> prefs(xsltNewSecurityPrefs());
        for (const xsltSecurityOption option :
            {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
                XSLT_SECPREF_WRITE_NETWORK})
            xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid);
        xsltSetCtxtSecurityPrefs(prefs.get(), context.get());
        xsltSetTransformErrorFunc(context.get(), nullptr, CaptureGeneric);
        for (const auto& [name, value] : parameters)
            xsltQuoteOneUserParam(context.get(), reinterpret_cast<const xmlChar*>(name.c_str()),
                reinterpret_cast<const xmlChar*>(value.c_str()));
        output = xsltApplyStylesheetUser(
            style.get(), document.get(), nullptr, nullptr, nullptr, context.get());
        if (output && context->state == XSLT_STATE_ERROR) {
            xmlFreeDoc(output);
            output = nullptr;
        }
    }
    document.reset();
    if (!output) {
        result.failure = FailureFrom(capture, "the transformation did not complete");
        return result;
    }
    const int saved = SaveOutput(output, style.get(), result.text);
    xmlFreeDoc(output);
    if (saved < 0) {
        result.text.clear();
        result.failure = FailureFrom(capture, "the output could not be written out");
    }
    return result;
}

std::string XslFailureText(const XslFailure& failure)
{
    std::string text = "There was an error in XmlApplyXsl:\r\n";
    text += "Error: " + std::to_string(failure.number) + "\r\n";
    text += "Description: " + failure.description + "\r\n";
    text += "XML Error Code: " + std::to_string(failure.xmlErrorCode) + "\r\n";
    text += "XML Error Reason: " + failure.xmlErrorReason + "\r\n";
    return text;
}

} // namespace parvane
