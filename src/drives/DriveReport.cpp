/*
 * Turns drives into the texts of the list and into the report page. DescribeDriveList makes each
 * row with DriveRowCells, which formats sizes and type names, and BuildDriveReport puts the
 * described table into a document. Cells and headings are matched by position alone, so
 * DriveRowCells must keep the order of kDriveColumns.
 */
#include "drives/DriveReport.h"

#include "common/Utf8.h"

namespace parvane {

namespace {

// The window's designed column widths in twips: 700 for the drive, then 9 per cent each of
// what a list of this width leaves.
constexpr double kDesignedListWidth = 12000;
constexpr double kDriveColumnWidth = 700;
constexpr double kPropertyColumnShare = 0.09;

} // namespace

std::string DriveTypeName(int code)
{
    // Indexed by the value of DriveType, so the names must stand in the order of that enum.
    static const char* const names[]
        = {"Unknown", "Removable", "Fixed", "Network", "CD-ROM", "RAM Disk"};
    if (code < 0 || code >= static_cast<int>(std::size(names)))
        return {};
    return names[code];
}

std::string FormatDriveSize(double bytes, const QLocale& locale)
{
    double number = bytes;
    const char* unit = " bytes";
    // The comparisons are strict: 1,024,000 bytes is still "1000.00 KB" and one byte more is "1.00
    // MB", while 1536 bytes is "1.50 KB" (with a point as decimal sign).
    if (bytes > 1024000000.0) {
        number = bytes / 1024000000.0;
        unit = " GB";
    } else if (bytes > 1024000.0) {
        number = bytes / 1024000.0;
        unit = " MB";
    } else if (bytes > 1024.0) {
        number = bytes / 1024.0;
        unit = " KB";
    }
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return ToUtf8(plain.toString(number, 'f', 2)) + unit;
}

std::vector<std::string> DriveRowCells(const DriveInfo& drive, const QLocale& locale)
{
    const std::string type = DriveTypeName(static_cast<int>(drive.type));
    // The sizes are left blank, so that an unknown size does not read as "0.00 bytes".
    if (!drive.isReady)
        return {
            drive.drive, "", type, "", "", "False", drive.path, "", "", drive.shareName, "", ""};
    const auto size
        = [&locale](uint64_t bytes) { return FormatDriveSize(static_cast<double>(bytes), locale); };
    return {drive.drive, size(drive.availableBytes), type, drive.fileSystem, size(drive.freeBytes),
        "True", drive.path, drive.RootFolder(),
        drive.serialNumber ? std::to_string(*drive.serialNumber) : std::string(), drive.shareName,
        size(drive.totalBytes), drive.volumeName};
}

ListViewDescription DescribeDriveList(const std::vector<DriveInfo>& drives,
    std::vector<double> widths, double outerWidth, const QLocale& locale)
{
    ListViewDescription list;
    // Widths of the wrong count are replaced as a whole, together with the outer width, so that
    // both stay in one unit. Each property column gets (12000 - 700) * 0.09 = 1017; with the first
    // column that makes 11887 of 12000.
    if (widths.size() != kDriveColumns.size()) {
        outerWidth = kDesignedListWidth;
        const double property = (kDesignedListWidth - kDriveColumnWidth) * kPropertyColumnShare;
        widths.assign(kDriveColumns.size(), property);
        widths[0] = kDriveColumnWidth;
    }
    list.outerWidth = outerWidth;
    for (size_t i = 0; i < kDriveColumns.size(); ++i)
        list.columns.push_back({kDriveColumns[i].text, widths[i]});
    list.rows.reserve(drives.size());
    for (const DriveInfo& drive : drives)
        list.rows.push_back(DriveRowCells(drive, locale));
    return list;
}

std::string BuildDriveReport(const ListViewDescription& list)
{
    return BuildReportDocument(kDriveCaption, HtmlListViewTable(list));
}

} // namespace parvane
