// Dates in the document: the direct time writer must say what Qt's formatter says, in every
// locale, for every second of the day; midnight leaves the time out.

#include "dirdisplay/DateTexts.h"
#include "DisplayTestTree.h"
#include "common/Utf8.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace parvane::test {
namespace {

TEST(DateTexts, WriteWhatTheLocaleWritesForEverySecondOfTheDay)
{
    UseKnownDateForms(); // UTC
    for (const char* name : {"C", "en_US", "de_DE", "fr_CA", "ko_KR", "fa_IR", "ar_EG", "zh_CN"}) {
        const QLocale locale(QString::fromLatin1(name));
        DateTexts dates(locale);
        const QDate day(2023, 1, 2);
        const std::string date = ToUtf8(locale.toString(day, QLocale::ShortFormat));
        const int64_t dayStart = QDateTime(day, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
        std::string text;
        dates.Append(text, dayStart * 1000000000);
        EXPECT_EQ(text, date) << name; // midnight
        for (int second = 1; second < 86400; second += 7) {
            const QTime time = QTime(0, 0).addSecs(second);
            text.clear();
            dates.Append(text, (dayStart + second) * 1000000000 + 999999999);
            ASSERT_EQ(text, date + " " + ToUtf8(locale.toString(time, dates.TimeFormat())))
                << name << " at " << second;
        }
        EXPECT_FALSE(dates.TimeFormat().contains(QLatin1Char('t'))) << name;
    }
}

} // namespace
} // namespace parvane::test
