/*
 * Turns values into display text, takes extensions from names, counts phrases and passes text
 * files on to the file-system service. NullToText picks a format by the variant's type id and
 * shares one adjusted system locale with TimeText, so numbers, dates and times follow the same
 * settings. The functions keep no state between calls, and the locale is fetched anew for each
 * conversion.
 */
#include "common/General.h"

#include "common/FileSystem.h"
#include "common/TextCase.h"

#include <QDateTime>
#include <QLocale>

#include <cstring>
#include <limits>
#include <stdexcept>

namespace parvane {

// Only the last dot counts: "a.tar.gz" gives "GZ", and ".profile" gives "PROFILE".
std::string GetFileExtension(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return ToUpperUtf8(name.substr(dot + 1));
}

namespace {

// Numbers as the user writes them: the locale's decimal sign, no thousands separators, so a
// size reads 1234567 and not 1,234,567.
QLocale UserLocale()
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// The locale's time with seconds, without the zone name that Qt's long format adds.
QString TimeText(const QLocale& locale, const QTime& time)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // A format such as "HH:mm:ss t" becomes "HH:mm:ss " here, and trimming drops the blank left
    // behind.
    format.remove(QLatin1Char('t'));
    return locale.toString(time, format.trimmed());
}

} // namespace

QString NullToText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const QLocale locale = UserLocale();
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        // Widening to 64 bits lets one call serve every signed type; the char types come out as
        // numbers, not letters.
        return locale.toString(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // Unsigned values need their own branch, since the upper half of the 64-bit range does not
        // fit a signed number.
        return locale.toString(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Gives the fewest digits that still read back as the same double, so 0.1 stays 0.1.
        return locale.toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return TimeText(locale, value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + TimeText(locale, when.time());
    }
    default:
        break;
    }
    // Types without a case above get their text from Qt's own conversion, which does not use the
    // locale set up here.
    if (value.canConvert<QString>())
        return value.toString();
    throw std::invalid_argument(
        std::string("a value of type ") + value.typeName() + " has no text form");
}

void WriteTextFile(const std::string& path, bool overwrite, const std::string& text)
{
    gFSO().WriteFile(path, text, overwrite);
}

int32_t CountOccurrences(std::string_view text, std::string_view phrase)
{
    // An empty phrase would match at every position, so it must not reach the search.
    if (text.empty() || phrase.empty() || phrase.size() > text.size())
        return 0;
    int64_t count = 0;
    const char* start = text.data();
    const char* const end = text.data() + text.size();
    while (const void* hit
        = ::memmem(start, static_cast<size_t>(end - start), phrase.data(), phrase.size())) {
        ++count;
        start = static_cast<const char*>(hit) + 1; // one byte on: overlapping matches count
    }
    // Counting in 64 bits lets a huge result stop at 2147483647 instead of wrapping to a negative
    // number.
    constexpr int64_t most = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(count < most ? count : most);
}

} // namespace parvane
