// What the renamer reads of photos made by Qt and exiv2: the EXIF date taken, else the
// modification time, and the width and height, alike on one thread and on many.

#include "rename/PhotoFacts.h"
#include "PhotoFixtures.h"
#include "TestDir.h"
#include "rename/RenameList.h"

#include <ctime>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace parvane::test {
namespace {

// Milliseconds of a wall-clock time, as the facts keep it.
int64_t WallClock(int year, int month, int day, int hour, int minute, int second)
{
    // tm counts years from 1900 and months from 0, so July 2019 goes in as 119 and 6; the braces
    // zero the fields not set here.
    struct tm t { };
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm takes the fields as UTC, so one clock reading gives one number whatever time zone the
    // test runs in.
    return static_cast<int64_t>(::timegm(&t)) * 1000;
}

TEST(PhotoFacts, DateTakenElseModifiedAndTheSizeFromTheHeader)
{
    TestDir dir;
    MakeJpeg(dir("taken.jpg"), 64, 48, "2019:07:14 18:30:05");
    MakeJpeg(dir("plain.jpg"), 32, 16);
    MakePng(dir("taken.png"), 20, 10, "2020:01:02 03:04:05");
    dir.MakeFile("text.jpg", "not a photo at all", 1600000000);
    // The start of a JPEG whose EXIF segment promises 0x1000 bytes, yet the file ends after
    // twelve. The length is passed because the literal holds NULs, and the literal is split
    // because the E of Exif would else be read as a hex digit of the escape before it.
    dir.MakeFile("cut.jpg",
        std::string("\xFF\xD8\xFF\xE1\x10\x00"
                    "Exif\0\0",
            12));
    // Set only after the photo is written, as writing it would move the time again.
    dir.SetModified("plain.jpg", 1500000000);
    ASSERT_EQ(::symlink("gone.jpg", dir("dangling.jpg").c_str()), 0);

    // The checks below go by position in this list, so a new name belongs at the end.
    const std::vector<std::string> names
        = {"taken.jpg", "plain.jpg", "taken.png", "text.jpg", "cut.jpg", "dangling.jpg"};
    RenameList first;
    for (unsigned threads : {1u, 4u}) {
        RenameList list;
        for (const std::string& name : names)
            list.emplace_back(name);
        ASSERT_TRUE(ReadPhotoFacts(dir.path(), list, kNeedTaken | kNeedDimensions, threads));

        const PhotoFacts& taken = list[0].facts;
        EXPECT_EQ(taken.takenFrom, TakenFrom::Exif);
        EXPECT_EQ(taken.takenMs, WallClock(2019, 7, 14, 18, 30, 5));
        EXPECT_EQ(taken.width, 64);
        EXPECT_EQ(taken.height, 48);
        EXPECT_GT(taken.size, 0);

        const PhotoFacts& plain = list[1].facts;
        EXPECT_EQ(plain.takenFrom, TakenFrom::Modified);
        const time_t modified = 1500000000;
        // A modification time is an instant, while the facts keep a clock reading, so the expected
        // value goes through local time: 1500000000 is 02:40:00 UTC on 2017-07-14, and two hours
        // east of that the facts hold 04:40:00.
        struct tm local { };
        ::localtime_r(&modified, &local);
        EXPECT_EQ(plain.takenMs,
            WallClock(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec));
        // The factor is widened first, since the product, 1.5e18, does not fit an int.
        EXPECT_EQ(plain.modifiedNs, int64_t {1500000000} * 1000000000);
        EXPECT_EQ(plain.width, 32);

        EXPECT_EQ(list[2].facts.takenMs, WallClock(2020, 1, 2, 3, 4, 5));
        EXPECT_EQ(list[2].facts.width, 20);
        EXPECT_EQ(list[2].facts.height, 10);

        // Neither file can be parsed as a photo, but both exist and have a modification time to
        // fall back on. The dangling link has not even that.
        for (const size_t damaged : {3u, 4u}) {
            EXPECT_EQ(list[damaged].facts.takenFrom, TakenFrom::Modified) << names[damaged];
            EXPECT_EQ(list[damaged].facts.width, 0) << names[damaged];
        }
        EXPECT_FALSE(list[5].facts.readable);
        EXPECT_EQ(list[5].facts.takenFrom, TakenFrom::Unknown);

        if (threads == 1) {
            first = list;
            continue;
        }
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i].facts.takenMs, first[i].facts.takenMs) << names[i];
    }
}

TEST(PhotoFacts, ReadsOnlyWhatIsMissingAndStopsWhenAsked)
{
    TestDir dir;
    MakeJpeg(dir("a.jpg"), 8, 8, "2019:07:14 18:30:05");
    RenameList list = {RenameEntry("a.jpg")};
    ASSERT_TRUE(ReadPhotoFacts(dir.path(), list, kNeedFileTimes));
    EXPECT_EQ(list[0].facts.width, 0); // not asked for
    EXPECT_EQ(list[0].facts.takenFrom, TakenFrom::Unknown);
    // The second call works on the same list and adds the size that the first call left out.
    ASSERT_TRUE(ReadPhotoFacts(dir.path(), list, kNeedDimensions));
    EXPECT_EQ(list[0].facts.width, 8);

    std::stop_source stop;
    stop.request_stop();
    RenameList more = {RenameEntry("a.jpg")};
    // The stop is requested before the call, so the outcome does not hang on timing: nothing is
    // read, and the entry is not marked as read either.
    EXPECT_FALSE(ReadPhotoFacts(dir.path(), more, kNeedTaken, 1, {{}, stop.get_token()}));
    EXPECT_EQ(more[0].facts.read, kNeedNothing);
}

} // namespace
} // namespace parvane::test
