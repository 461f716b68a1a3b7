/*
 * Turns a sample request into the finished content of a page and serves it to a view as a list
 * model. MakeSampleContent does the slow search for missing characters; SetContent then replaces
 * the model's content whole, so rows are not edited singly.
 */
#include "fonts/SampleRows.h"

#include "common/Utf8.h"
#include "fonts/FontList.h"
#include "fonts/FontSampleRequest.h"

#include <QLocale>

namespace parvane {

namespace {

// The pair goes first: replacing a lone CR before it would turn one CR LF into two line ends.
// QTextLayout breaks lines at the separator.
QString WithLineSeparators(QString text)
{
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Reads the number by the default locale, so "10,5" is 10.5 where the comma is the decimal sign.
// Empty text, words, zero and negatives give 12.
double PointsOf(const std::string& sizeText)
{
    bool number = false;
    const double points = QLocale().toDouble(FromUtf8(sizeText).trimmed(), &number);
    return number && points > 0 ? points : 12;
}

} // namespace

std::optional<SampleContent> MakeSampleContent(const FontSampleRequest& request,
    std::shared_ptr<const FontList> fonts, const std::vector<const FontListItem*>& faces,
    const RunHooks& hooks)
{
    SampleContent content;
    content.text = WithLineSeparators(FromUtf8(request.text));
    content.points = PointsOf(request.sizeText);
    content.style = request.style;
    content.captionFamily = FromUtf8(fonts->CaptionFamily());
    std::optional<std::vector<std::u32string>> missing
        = fonts->MissingCharacters(request.text, faces, hooks);
    // A stopped search leaves no partial page.
    if (!missing)
        return std::nullopt;
    content.rows.reserve(faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        content.rows.push_back(
            {faces[i], FromUtf8(faces[i]->text), FromUtf8(LacksNote((*missing)[i]))});
    // Moved last, as the list is used above; holding it keeps the rows' face pointers valid.
    content.fonts = std::move(fonts);
    return content;
}

int SampleRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(content_.rows.size());
}

QVariant SampleRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SampleContent::Row& row = content_.rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.name + QStringLiteral(": ") + content_.text;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return row.lacks.isEmpty() ? QVariant() : QVariant(row.lacks);
    default:
        return {};
    }
}

void SampleRowsModel::SetContent(SampleContent content)
{
    beginResetModel();
    content_ = std::move(content);
    endResetModel();
}

} // namespace parvane
