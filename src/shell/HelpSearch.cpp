/*
 * Reads the help pages from disk on each search and keeps no index between calls. The query is
 * split into words, each page is reduced to plain text and tested for all of them, and the pages
 * that pass are listed under a title taken from their raw HTML, then sorted by it.
 */
#include "shell/HelpSearch.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <algorithm>

namespace parvane {

namespace {

QString PageTitle(const QString& html, const QString& fallback)
{
    // The lazy group stops at the first closing tag, and the dot option lets a title run over
    // several lines.
    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = title.match(html);
    const QString text = match.hasMatch() ? match.captured(1).simplified() : QString();
    // Parsing the title as HTML turns entities such as &amp; into plain characters.
    return text.isEmpty() ? fallback : QTextDocumentFragment::fromHtml(text).toPlainText();
}

} // namespace

std::vector<HelpPage> SearchHelpPages(const QString& folder, const QString& query)
{
    std::vector<HelpPage> found;
    const QStringList words
        = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return found;

    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        if (name == QStringLiteral("search.html"))
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString html = QString::fromUtf8(file.readAll());
        const QString text = QTextDocumentFragment::fromHtml(html).toPlainText();
        // Words match as substrings in any order, so "print" also finds "Printing".
        const bool all = std::all_of(words.begin(), words.end(),
            [&](const QString& word) { return text.contains(word, Qt::CaseInsensitive); });
        if (all)
            found.push_back({dir.filePath(name), PageTitle(html, name)});
    }
    std::sort(found.begin(), found.end(), [](const HelpPage& a, const HelpPage& b) {
        return QString::localeAwareCompare(a.title, b.title) < 0;
    });
    return found;
}

} // namespace parvane
