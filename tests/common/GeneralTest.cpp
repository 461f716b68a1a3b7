/*
 * Pins down the small text and file helpers by their edge cases: overlapping matches, names
 * without an extension, null and unconvertible values, and writes that fail. Expected texts that
 * depend on the locale are built from the system locale, so the tests hold under any regional
 * settings.
 */
#include "common/General.h"
#include "FaultyFileSystem.h"
#include "TestDir.h"
#include "common/FileSystem.h"

#include <QDateTime>
#include <QPoint>
#include <gtest/gtest.h>

namespace parvane {
namespace {

// Matches may overlap: "aa" is found in "aaaa" at 0, 1 and 2. An empty phrase counts as 0. The
// views with explicit lengths carry NUL bytes, which must not end the text.
TEST(GeneralTest, CountOccurrences)
{
    const struct {
        std::string_view text, phrase;
        int32_t count;
    } cases[] = {
        {"", "a", 0}, {"abc", "", 0}, {"aaaa", "aa", 3}, {"ababa", "aba", 2},
        {"Abc abc", "abc", 1}, // exact case
        {"abc", "abcd", 0}, {"xyz", "q", 0}, {"aaa", "a", 3},
        {std::string_view("a\0b a\0b", 7), std::string_view("a\0b", 3), 2},
        {"\xC3\xA9\xC3\xA9", "\xA9\xC3", 1}, // bytes, not characters
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountOccurrences(c.text, c.phrase), c.count) << c.text << " / " << c.phrase;
}

// The extension is what follows the last dot, in upper case, accented letters included; with no
// dot, or nothing after it, the result is empty.
TEST(GeneralTest, GetFileExtension)
{
    const struct {
        const char *name, *extension;
    } cases[] = {
        {"photo.jpeg", "JPEG"},
        {"x.Tar.gz", "GZ"},
        {".profile", "PROFILE"},
        {"README", ""},
        {"ends.", ""},
        {"v1.2/notes", "2/NOTES"}, // separators are not considered
        {"caf\xC3\xA9.\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileExtension(c.name), c.extension) << c.name;
}

TEST(GeneralTest, NullToText)
{
    EXPECT_EQ(NullToText(QVariant()), "");
    EXPECT_EQ(NullToText(QVariant::fromValue(nullptr)), "");
    EXPECT_EQ(NullToText(QString("R\u00e9sum\u00e9")), "R\u00e9sum\u00e9");
    // Numbers come out in the locale's form but without group separators, so those are removed
    // from the expected text.
    EXPECT_EQ(NullToText(qlonglong(1234567)),
        QLocale::system().toString(1234567).remove(QLocale::system().groupSeparator()));
    EXPECT_EQ(NullToText(true), "True");
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QString text = NullToText(when);
    EXPECT_TRUE(text.contains(QLocale::system().toString(when.date(), QLocale::ShortFormat)))
        << text.toStdString();
    // The hour may be written as 14 or 2 depending on the locale, so only the minutes are looked
    // for; the date contains no "07" that could match instead.
    EXPECT_TRUE(text.contains("07")) << text.toStdString();
    EXPECT_THROW(NullToText(QPoint(1, 2)), std::invalid_argument);
}

TEST(GeneralTest, WriteTextFileWritesBytesThroughTheLayer)
{
    test::TestDir dir;
    const std::string text = "caf\xC3\xA9\r\n<p>";
    WriteTextFile(dir("report.htm"), true, text);
    // With true an existing file is replaced, not appended to; with false, below, it raises an
    // error.
    WriteTextFile(dir("report.htm"), true, text + text);
    EXPECT_EQ(dir.Read("report.htm"), text + text);
    EXPECT_THROW(WriteTextFile(dir("report.htm"), false, text), FsError);

    test::ScopedFaultyFileSystem faulty;
    // The simulated full disk must reach the caller as FsError and leave no partial file behind.
    faulty->Fail(test::FsOp::WriteFile, dir("full.htm"), ENOSPC);
    EXPECT_THROW(WriteTextFile(dir("full.htm"), true, text), FsError);
    EXPECT_FALSE(dir.Exists("full.htm"));
}

} // namespace
} // namespace parvane
