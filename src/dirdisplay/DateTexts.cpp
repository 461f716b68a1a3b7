/*
 * Turns file times into local date and time text, by one of two routes that the constructor
 * chooses. ParseFormat cuts the locale's time format into pieces, which stay only if AppendTime
 * then gives Qt's text for the sample times. Otherwise pieces_ is emptied, and that alone sends
 * Append to Qt's formatter, with times_ as its cache. The caches live in the object, so reusing
 * one object for many files is what saves the work.
 */
#include "dirdisplay/DateTexts.h"

#include "common/Utf8.h"

#include <QDate>
#include <QTime>

#include <ctime>

namespace parvane {

namespace {

// Qt's long time formats end in the zone ("t"), which the document's dates do not carry.
// Quoted literal text is kept as it is.
QString TimeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        kept += c;
    }
    // A zone in brackets leaves an empty pair behind: "HH:mm:ss (t)" has become "HH:mm:ss ()" and
    // ends as "HH:mm:ss". simplified() then takes the blank before a bare "t".
    kept.remove(QStringLiteral("()"));
    kept.remove(QStringLiteral("[]"));
    return kept.simplified();
}

// For values from 0 to 99 only, as the tens must be a single digit: 5 gives "05" with twoDigits
// and "5" without.
void AppendNumber(std::string& out, int value, bool twoDigits)
{
    if (twoDigits || value >= 10)
        out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

} // namespace

DateTexts::DateTexts(const QLocale& locale)
    : locale_(locale)
    , timeFormat_(TimeFormatWithoutZone(locale))
{
    if (!ParseFormat()) {
        pieces_.clear();
        return;
    }
    // The direct path must write what Qt writes; a few times of the day decide.
    for (const QTime sample :
        {QTime(0, 0, 1), QTime(9, 5, 7), QTime(12, 0, 0), QTime(13, 59, 59), QTime(23, 10, 40)}) {
        // The samples cover one- and two-digit values, both halves of the day, and the hours 0 and
        // 12, where a 12-hour clock is special.
        std::string mine;
        AppendTime(mine, sample.hour(), sample.minute(), sample.second());
        if (mine != ToUtf8(locale_.toString(sample, timeFormat_))) {
            pieces_.clear();
            return;
        }
    }
}

// Splits the format into pieces the direct path knows; false when it has anything else.
bool DateTexts::ParseFormat()
{
    // AppendNumber writes ASCII digits, so a locale with other digits is left to Qt.
    if (locale_.zeroDigit() != QLatin1Char('0'))
        return false;
    const QString& f = timeFormat_;
    bool twelveHour = false;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        qsizetype run = 1;
        while (i + run < f.size() && f[i + run] == c)
            ++run;
        Piece piece;
        if (c == QLatin1Char('\'')) {
            const qsizetype end = f.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                return false;
            // Two quotes side by side stand for one quote character; otherwise the text between
            // the quotes is taken without them.
            piece.text = end == i + 1 ? std::string("'") : ToUtf8(f.mid(i + 1, end - i - 1));
            pieces_.push_back(piece);
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
            // Replaces the run counted above, since the marker is "a" or "ap" and its two letters
            // differ.
            run = i + 1 < f.size() && (f[i + 1] == QLatin1Char('p') || f[i + 1] == QLatin1Char('P'))
                ? 2
                : 1;
            if (run == 2 && f[i + 1].isUpper() != c.isUpper())
                return false; // mixed case: the locale's own spelling, left to Qt
            piece.kind = Piece::AmPm;
            const bool upper = c.isUpper();
            am_ = ToUtf8(upper ? locale_.amText().toUpper() : locale_.amText().toLower());
            pm_ = ToUtf8(upper ? locale_.pmText().toUpper() : locale_.pmText().toLower());
            twelveHour = true;
        } else if (c == QLatin1Char('h') || c == QLatin1Char('H')) {
            piece.kind = c == QLatin1Char('h') ? Piece::Hour12 : Piece::Hour24;
        } else if (c == QLatin1Char('m')) {
            piece.kind = Piece::Minute;
        } else if (c == QLatin1Char('s')) {
            piece.kind = Piece::Second;
        } else if (c.isLetter()) {
            // An unquoted letter not handled above, such as "z" for milliseconds, gives the whole
            // format to Qt.
            return false;
        } else {
            piece.text = ToUtf8(f.mid(i, run));
        }
        if (piece.kind != Piece::Literal && piece.kind != Piece::AmPm) {
            if (run > 2)
                return false;
            piece.twoDigits = run == 2;
        }
        pieces_.push_back(piece);
        i += run;
    }
    // "h" counts to 12 only beside AM/PM.
    for (Piece& piece : pieces_) {
        // Settled after the loop because the marker usually follows the hour: in "h:mm:ss AP" the
        // "h" is read before AM/PM is known.
        if (piece.kind == Piece::Hour12 && !twelveHour)
            piece.kind = Piece::Hour24;
    }
    return !pieces_.empty();
}

void DateTexts::AppendTime(std::string& out, int hour, int minute, int second)
{
    for (const Piece& piece : pieces_) {
        switch (piece.kind) {
        case Piece::Literal:
            out += piece.text;
            break;
        case Piece::Hour12:
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            AppendNumber(out, hour % 12 == 0 ? 12 : hour % 12, piece.twoDigits);
            break;
        case Piece::Hour24:
            AppendNumber(out, hour, piece.twoDigits);
            break;
        case Piece::Minute:
            AppendNumber(out, minute, piece.twoDigits);
            break;
        case Piece::Second:
            AppendNumber(out, second, piece.twoDigits);
            break;
        case Piece::AmPm:
            out += hour < 12 ? am_ : pm_;
            break;
        }
    }
}

void DateTexts::Append(std::string& out, int64_t nanoseconds)
{
    constexpr int64_t kBillion = 1000000000;
    // Rounds down, also before the epoch: -1 nanosecond divides to 0 with a negative remainder and
    // becomes second -1, where plain division would move it into the next second.
    const int64_t seconds = nanoseconds / kBillion - (nanoseconds % kBillion < 0 ? 1 : 0);
    const auto when = static_cast<time_t>(seconds);
    struct tm local { };
    if (!::localtime_r(&when, &local))
        return;
    // Month and day fit in 4 and 5 bits, so each date has its own number: 5 March 2024 is (2024 *
    // 16 + 3) * 32 + 5 = 1036389.
    const int32_t day = ((local.tm_year + 1900) * 16 + local.tm_mon + 1) * 32 + local.tm_mday;
    // Files in a row often share a day; then even the map lookup is skipped.
    if (day != lastDay_) {
        auto known = dates_.find(day);
        if (known == dates_.end()) {
            const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
            known = dates_.emplace(day, ToUtf8(locale_.toString(date, QLocale::ShortFormat))).first;
        }
        lastDay_ = day;
        lastDate_ = known->second;
    }
    out += lastDate_;
    const int32_t second = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
    if (second == 0)
        return; // midnight: the date alone
    out += ' ';
    if (!pieces_.empty()) {
        AppendTime(out, local.tm_hour, local.tm_min, local.tm_sec);
        return;
    }
    auto time = times_.find(second);
    if (time == times_.end()) {
        const QTime value(local.tm_hour, local.tm_min, local.tm_sec);
        time = times_.emplace(second, ToUtf8(locale_.toString(value, timeFormat_))).first;
    }
    out += time->second;
}

} // namespace parvane
