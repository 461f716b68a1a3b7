#pragma once
// Dates as the directory document writes them: the user's locale's short date, a blank and
// its long time without the zone; the date alone at midnight. A display writes one or more
// dates per file, so the texts are made without going through Qt's formatter each time: the
// dates are kept per day, and a time format made of hours, minutes, seconds and AM/PM is
// written directly (checked against Qt's own text once, else Qt writes every time).

#include <QLocale>
#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace parvane {

class DateTexts {
public:
    explicit DateTexts(const QLocale& locale = QLocale());

    // Appends the text of a time given in nanoseconds since the epoch (in local time).
    void Append(std::string& out, int64_t nanoseconds);

    // The locale's long time format without its zone ("h:mm:ss AP" for US English).
    const QString& TimeFormat() const { return timeFormat_; }

private:
    struct Piece {
        enum Kind { Literal, Hour12, Hour24, Minute, Second, AmPm } kind = Literal;
        bool twoDigits = false;
        std::string text; // Literal
    };
    bool ParseFormat();
    void AppendTime(std::string& out, int hour, int minute, int second);

    QLocale locale_;
    QString timeFormat_;
    std::vector<Piece> pieces_; // empty: Qt formats each time
    std::string am_;
    std::string pm_;
    int32_t lastDay_ = -1;
    std::string lastDate_;
    std::unordered_map<int32_t, std::string> dates_;
    std::unordered_map<int32_t, std::string> times_; // by second of the day, when Qt formats
};

} // namespace parvane
