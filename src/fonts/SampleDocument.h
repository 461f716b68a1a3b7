#pragma once
// The sample page as the window shows it, made on a worker thread: the page's HTML parsed into
// a document, and the sample text of each font shown in the face the font's name stands for.
// The name alone will not do: "DejaVu Sans Bold" names no family (the style words are even read
// as keywords: the text engine asks for "DejaVu Sans 13"), and every name that names no family
// is looked up through all installed fonts, which for thousands of faces takes minutes. What
// the page sets itself (the chosen styles, the size) stays; the page file is not touched.

#include <QString>
#include <vector>

class QTextDocument;
class QThread;
class QUrl;

namespace parvane {

struct FontListItem;

// The document of the page at address, built for these faces in this order, handed over to the
// thread shownOn (the caller's thread may be any); the caller owns it.
QTextDocument* ParseSamplePage(const QString& html, const QUrl& address,
    const std::vector<const FontListItem*>& faces, QThread* shownOn);

} // namespace parvane
