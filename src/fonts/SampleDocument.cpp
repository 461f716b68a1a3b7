/*
 * Parses a sample page into a text document and puts the known face on each font's sample text. It
 * walks the paragraphs and the faces in step, notes the ranges to change, and applies them after
 * the walk. The faces must therefore come in the order the page was built in.
 */
#include "fonts/SampleDocument.h"

#include "common/Utf8.h"
#include "fonts/FontList.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QUrl>
#include <algorithm>

namespace parvane {

namespace {

struct Retouch {
    int start;
    int end;
    QTextCharFormat format;
};

// Where the sample text of a font's paragraph starts: after the line break that ends its
// caption; -1 when the paragraph has none (it is no font's).
int SampleStart(const QTextBlock& block)
{
    // A block at position 10 with the caption "Arial" has its break at index 5, so its sample
    // starts at 16.
    const int lineBreak = block.text().indexOf(QChar::LineSeparator);
    return lineBreak < 0 ? -1 : block.position() + lineBreak + 1;
}

} // namespace

QTextDocument* ParseSamplePage(const QString& html, const QUrl& address,
    const std::vector<const FontListItem*>& faces, QThread* shownOn)
{
    auto* document = new QTextDocument;
    document->setUndoRedoEnabled(false);
    document->setBaseUrl(address);
    document->setMetaInformation(QTextDocument::DocumentUrl, address.toString());
    document->setHtml(html);

    // One paragraph per font, in the order of the faces.
    std::vector<Retouch> retouches;
    size_t next = 0;
    for (QTextBlock block = document->begin(); block.isValid() && next < faces.size();
         block = block.next()) {
        const int sample = SampleStart(block);
        if (sample < 0)
            continue;
        // next moves on even if the face is then skipped for want of a family, which keeps later
        // paragraphs paired with their own faces.
        const FontListItem& face = *faces[next++];
        if (face.family.empty())
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int end = fragment.position() + fragment.length();
            // Fragments of the caption and its break end here at the latest and keep their font.
            if (end <= sample)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            QTextCharFormat retouch;
            retouch.setFontFamilies({FromUtf8(face.family)});
            // A weight the page set itself, such as bold, wins over the face's own; slant and
            // width follow the same rule.
            if (!format.hasProperty(QTextFormat::FontWeight))
                retouch.setFontWeight(face.weight);
            if (!format.hasProperty(QTextFormat::FontItalic))
                retouch.setFontItalic(face.italic);
            if (!format.hasProperty(QTextFormat::FontStretch))
                retouch.setFontStretch(face.width);
            retouches.push_back({std::max(sample, fragment.position()), end, retouch});
        }
    }
    QTextCursor cursor(document);
    // Merging formats can split or join fragments, which would upset the walk above. The noted
    // positions stay valid because no text changes.
    for (const Retouch& retouch : retouches) {
        cursor.setPosition(retouch.start);
        cursor.setPosition(retouch.end, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(retouch.format);
    }
    // A document can be pushed only from the thread it lives in, so this comes after the last
    // edit.
    document->moveToThread(shownOn);
    return document;
}

} // namespace parvane
