/*
 * Shows the lines of one file that match a search. The constructor builds the controls and starts
 * a background read at once; when that ends, Show turns the lines found into one HTML page and
 * puts their number, or the error, in the label below. LinesShown is emitted after either result.
 */
#include "replace/frmMatches.h"

#include "common/Html.h"
#include "common/Utf8.h"
#include "controls/BackgroundRun.h"
#include "controls/ToolWindow.h"
#include "replace/MatchingLines.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <memory>

namespace parvane {

namespace {

// The line with every match marked, escaped for the page.
QString MarkedLine(const MatchingLine& line)
{
    std::string html;
    size_t from = 0;
    // The marks are offsets into the raw text, so the slices are cut first and escaped afterwards.
    // They must come in ascending order without overlap, since each gap is measured from the end
    // of the mark before.
    for (const auto& [start, end] : line.marks) {
        html += EscapeHtml(std::string_view(line.text).substr(from, start - from));
        html += "<span style=\"background-color:#ffe066\">"
            + EscapeHtml(std::string_view(line.text).substr(start, end - start)) + "</span>";
        from = end;
    }
    // substr throws when it starts past the end, so the start is held to the length of the text.
    html += EscapeHtml(std::string_view(line.text).substr(std::min(from, line.text.size())));
    return FromUtf8(html);
}

} // namespace

frmMatches::frmMatches(const std::string& path, const SearchSpec& spec, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMatches"));
    // The view deletes itself when closed, so the opener need not keep or free it.
    setAttribute(Qt::WA_DeleteOnClose);
    const QString file = FromUtf8(path);
    setWindowTitle(QStringLiteral("Matches in %1").arg(file.section(QLatin1Char('/'), -1)));

    lblFile_ = new QLabel(file, this);
    lblFile_->setObjectName(QStringLiteral("lblFile"));
    ShowsData(lblFile_, QStringLiteral("File"));
    lblCount_ = new QLabel(QStringLiteral("Reading the file..."), this);
    lblCount_->setObjectName(QStringLiteral("lblCount"));
    ShowsData(lblCount_, QStringLiteral("Matching lines"));
    txtMatches_ = new QTextBrowser(this);
    txtMatches_->setObjectName(QStringLiteral("txtMatches"));
    txtMatches_->setAccessibleName(QStringLiteral("Matching lines"));
    txtMatches_->setLineWrapMode(QTextEdit::NoWrap);
    txtMatches_->setOpenLinks(false);
    auto* close = MakeToolButton(QStringLiteral("&Close"), QStringLiteral("cmdClose"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblCount_, 1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFile_);
    layout->addWidget(txtMatches_, 1);
    layout->addLayout(buttons);
    resize(720, 420);

    // The job takes its own copies of path and spec, because it runs while the caller's objects
    // may already be gone.
    RunInBackground<MatchingLines>(
        this,
        [path, spec](RunContext& context) {
            RunHooks hooks;
            hooks.stop = context.StopToken();
            return FindMatchingLines(path, spec, hooks);
        },
        [this](const RunEnd<MatchingLines>& end) {
            // Cleared before Show, so that a handler of LinesShown already finds IsReading false.
            reading_ = false;
            if (!end.stopped && end.error.empty())
                Show(end.result);
        });
}

void frmMatches::Show(const MatchingLines& found)
{
    if (!found.error.empty()) {
        lblCount_->setText(FromUtf8(found.error));
        Q_EMIT LinesShown();
        return;
    }
    const QLocale locale;
    QString html = QStringLiteral("<html><body style=\"font-family:monospace\">");
    // Both values go into one arg call, which replaces them in a single pass. With two chained
    // calls, a "%2" inside a file's line could be taken for a place to fill.
    for (const MatchingLine& line : found.lines)
        html += QStringLiteral("<div><b>%1</b>: %2</div>")
                    .arg(locale.toString(line.number), MarkedLine(line));
    html += QStringLiteral("</body></html>");
    txtMatches_->setHtml(html);
    // This counts lines, not matches: a line with three marks adds one.
    const QString count = locale.toString(static_cast<qlonglong>(found.lines.size()));
    if (found.lines.empty())
        lblCount_->setText(QStringLiteral("No line holds the phrase."));
    else if (found.moreLines)
        lblCount_->setText(QStringLiteral("The first %1 matching lines").arg(count));
    else
        lblCount_->setText(QStringLiteral("%1 matching line(s)").arg(count));
    Q_EMIT LinesShown();
}

} // namespace parvane
