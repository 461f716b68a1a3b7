// The drive list's texts: size texts, type names, the cells of ready and not-ready rows, and
// the report page.

#include "drives/DriveReport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parvane::test {
namespace {

using ::testing::ElementsAre;

// The tests turn hand-made DriveInfo values into text. FormatDriveSize and DriveTypeName make
// single cells, DriveRowCells sets twelve of them in column order, DescribeDriveList adds the
// column widths and BuildDriveReport writes the page from that description. HomeDrive and EmptyDvd
// feed both the row test and the page test, so a change to them changes the expected text of both.
// The locale is fixed so that the decimal mark does not depend on the machine.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(FormatDriveSize, DecimalMultiplesOf1024WithTwoDecimals)
{
    // One KB is 1024 bytes, but one MB is 1000 of those and one GB is 1000 MB, so 250000000000 /
    // 1024000000 gives 244.14 GB. A size exactly on a limit keeps the smaller unit: 1024 is still
    // in bytes, 1025 is the first in KB.
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0.00 bytes"},
        {500, "500.00 bytes"},
        {1024, "1024.00 bytes"},
        {1025, "1.00 KB"},
        {1024000, "1000.00 KB"},
        {1024001, "1.00 MB"},
        {1024000000, "1000.00 MB"},
        {1024000001, "1.00 GB"},
        {250000000000, "244.14 GB"},
        {5e15, "4882812.50 GB"}, // no grouping
        {-5, "-5.00 bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDriveSize(c.bytes, kEnglish), c.text) << c.bytes;
    // The locale changes the decimal mark and leaves the units alone.
    EXPECT_EQ(FormatDriveSize(250000000000, QLocale(QLocale::German)), "244,14 GB");
    EXPECT_EQ(FormatDriveSize(512, QLocale(QLocale::German)), "512,00 bytes");
}

TEST(DriveTypeName, TheSixCodesAndNothingElse)
{
    // The position in the array is the code. A code outside 0 to 5 gives empty text, not
    // "Unknown", which is the name of code 0.
    const char* const names[] = {"Unknown", "Removable", "Fixed", "Network", "CD-ROM", "RAM Disk"};
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(DriveTypeName(code), names[code]);
    EXPECT_EQ(DriveTypeName(6), "");
    EXPECT_EQ(DriveTypeName(-1), "");
}

// The free and available sizes lie one byte above a unit limit, and the label holds characters
// that HTML must escape.
DriveInfo HomeDrive()
{
    DriveInfo drive;
    drive.drive = "sda2";
    drive.path = "/home";
    drive.type = DriveType::Fixed;
    drive.isReady = true;
    drive.fileSystem = "ext4";
    drive.totalBytes = 250000000000;
    drive.freeBytes = 1024001;
    drive.availableBytes = 1025;
    drive.serialNumber = -123456;
    drive.volumeName = "Home & <Work>";
    return drive;
}

// Sets no sizes and leaves isReady alone, so the not-ready row relies on the defaults of
// DriveInfo.
DriveInfo EmptyDvd()
{
    DriveInfo drive;
    drive.drive = "sr0";
    drive.path = "/dev/sr0";
    drive.type = DriveType::CdRom;
    return drive;
}

TEST(DriveRowCells, ReadyAndNotReadyRowsInColumnOrder)
{
    // The label is still plain here; escaping is left to the page.
    EXPECT_THAT(DriveRowCells(HomeDrive(), kEnglish),
        ElementsAre("sda2", "1.00 KB", "Fixed", "ext4", "1.00 MB", "True", "/home", "/home/",
            "-123456", "", "244.14 GB", "Home & <Work>"));
    // Sizes that are not known become empty cells, not "0.00 bytes", and the root folder stays
    // empty as well.
    EXPECT_THAT(DriveRowCells(EmptyDvd(), kEnglish),
        ElementsAre("sr0", "", "CD-ROM", "", "", "False", "/dev/sr0", "", "", "", "", ""));
    // A share that is not ready keeps its share name, since that does not depend on reading the
    // mount.
    DriveInfo share;
    share.drive = "server:/export";
    share.path = "/net/share";
    share.type = DriveType::Network;
    share.shareName = "server:/export";
    EXPECT_THAT(DriveRowCells(share, kEnglish),
        ElementsAre("server:/export", "", "Network", "", "", "False", "/net/share", "", "",
            "server:/export", "", ""));
}

TEST(DriveReport, TheListAsATableUnderTheCaption)
{
    // Percentages are taken from the outer width of 200, not from the sum of the columns: 10 gives
    // 5, and 5 gives 2.5, which is written as 2.
    std::vector<double> widths(12, 10);
    widths[0] = 5;
    const std::string page
        = BuildDriveReport(DescribeDriveList({HomeDrive(), EmptyDvd()}, widths, 200, kEnglish));
    std::string expected = "<html><head><meta charset=\"utf-8\"><title>Disk Drive "
                           "Information</title></head><body>"
                           "<table width=\"100%\" border=\"1\" bordercolor=\"black\" "
                           "cellpadding=\"2\" cellspacing=\"0\"><tr>";
    const char* const headers[]
        = {"Drive", "Available Space", "Drive Type", "File System", "Free Space", "Is Ready",
            "Path", "Root Folder", "Serial Number", "Share Name", "Total Size", "Volume Name"};
    for (int i = 0; i < 12; ++i)
        expected += std::string("<td width=\"") + (i == 0 ? "2" : "5")
            + "%\" bgcolor=\"silver\" nowrap=\"nowrap\">" + headers[i] + "</td>";
    expected += "</tr><tr><td width=\"2%\" nowrap=\"nowrap\">sda2</td>";
    // Every cell after the first column ends in a non-breaking space, also when it is empty. The
    // drive cell has none.
    for (const char* cell : {"1.00 KB", "Fixed", "ext4", "1.00 MB", "True", "/home", "/home/",
             "-123456", "", "244.14 GB", "Home &amp; &lt;Work&gt;"})
        expected += std::string("<td width=\"5%\" nowrap=\"nowrap\">") + cell + "&nbsp;</td>";
    expected += "</tr><tr><td width=\"2%\" nowrap=\"nowrap\">sr0</td>";
    for (const char* cell : {"", "CD-ROM", "", "", "False", "/dev/sr0", "", "", "", "", ""})
        expected += std::string("<td width=\"5%\" nowrap=\"nowrap\">") + cell + "&nbsp;</td>";
    expected += "</tr></table></body></html>";
    // The whole page is compared, so any change to the markup has to be made here too.
    EXPECT_EQ(page, expected);

    // Without widths of the window's, the designed ones: 700 twips for the drive, 9 per cent
    // of the rest for each property.
    const ListViewDescription designed = DescribeDriveList({});
    // 700 / 120 is about 5.83 per cent, the share of 700 twips in a width of 12000.
    EXPECT_DOUBLE_EQ(designed.columns[0].width / designed.outerWidth * 100, 700.0 / 120);
    EXPECT_DOUBLE_EQ(designed.columns[1].width, designed.columns[11].width);
    EXPECT_TRUE(designed.rows.empty());
}

} // namespace
} // namespace parvane::test
