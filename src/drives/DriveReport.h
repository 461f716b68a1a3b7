#pragma once
// The drive list as the window and its report show it: the twelve columns, the type names,
// the size texts and the report page.

#include "common/Html.h"
#include "drives/DriveList.h"

#include <QLocale>
#include <array>
#include <string>
#include <vector>

namespace parvane {

inline constexpr const char* kDriveCaption = "Disk Drive Information";
inline constexpr const char* kDriveReportFile = "drive_info.htm";

struct DriveColumn {
    const char* text;
    const char* key; // the drive property's name; empty for the first column
};
inline constexpr std::array<DriveColumn, 12> kDriveColumns = {{
    {"Drive", ""},
    {"Available Space", "AvailableSpace"},
    {"Drive Type", "DriveType"},
    {"File System", "FileSystem"},
    {"Free Space", "FreeSpace"},
    {"Is Ready", "IsReady"},
    {"Path", "Path"},
    {"Root Folder", "RootFolder"},
    {"Serial Number", "SerialNumber"},
    {"Share Name", "ShareName"},
    {"Total Size", "TotalSize"},
    {"Volume Name", "VolumeName"},
}};
inline constexpr int kFreeSpaceColumn = 4; // the cell the used share is painted behind

// "Unknown", "Removable", "Fixed", "Network", "CD-ROM", "RAM Disk" for the codes 0 to 5; the
// empty text for any other code.
std::string DriveTypeName(int code);

// A byte count with two decimals and the locale's decimal sign, no grouping, in units of
// 1024, 1,024,000 and 1,024,000,000 bytes; a boundary value falls into the smaller unit.
std::string FormatDriveSize(double bytes, const QLocale& locale = QLocale::system());

// The twelve cells of a drive's row; a drive that is not ready keeps only its name, type,
// "False", path and share name.
std::vector<std::string> DriveRowCells(
    const DriveInfo& drive, const QLocale& locale = QLocale::system());

// The list as the report's table sees it. widths: one per column in any unit, with the list's
// outer width in the same unit; none given: the window's designed proportions.
ListViewDescription DescribeDriveList(const std::vector<DriveInfo>& drives,
    std::vector<double> widths = {}, double outerWidth = 0,
    const QLocale& locale = QLocale::system());

// The report page: the caption as title, then the list's table.
std::string BuildDriveReport(const ListViewDescription& list);

} // namespace parvane
