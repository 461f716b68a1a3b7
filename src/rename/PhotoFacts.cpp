#include "rename/PhotoFacts.h"

#include "common/FileSystem.h"
#include "common/OrderedWork.h"
#include "rename/RenameList.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string_view>

namespace parvane {

namespace {

// exiv2's settings for the whole program, made once before the first file: no warnings on the
// standard error stream (a damaged photo is simply one without a date), HEIF and AVIF on, and
// the XMP parser ready before threads use it.
void PrepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

int64_t WallClockMs(
    int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second)
{
    return ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000
        + int64_t {second} * 1000;
}

// "YYYY:MM:DD HH:MM:SS", as EXIF writes dates; nothing for blanks or a date that is no date.
std::optional<int64_t> ParseExifDate(std::string_view text)
{
    if (text.size() < 19)
        return std::nullopt;
    unsigned field[6] = {};
    static constexpr size_t kStart[6] = {0, 5, 8, 11, 14, 17};
    static constexpr size_t kWidth[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
        for (size_t k = 0; k < kWidth[i]; ++k) {
            const char c = text[kStart[i] + k];
            if (c < '0' || c > '9')
                return std::nullopt;
            field[i] = field[i] * 10 + static_cast<unsigned>(c - '0');
        }
    if (field[0] == 0 || field[1] < 1 || field[1] > 12 || field[2] < 1 || field[2] > 31
        || field[3] > 23 || field[4] > 59 || field[5] > 60)
        return std::nullopt;
    return WallClockMs(field[0], field[1], field[2], field[3], field[4], field[5]);
}

// The modification time on this computer's clock.
int64_t LocalWallClockMs(int64_t modifiedNs)
{
    const time_t seconds = static_cast<time_t>(modifiedNs / 1000000000);
    struct tm local { };
    if (!::localtime_r(&seconds, &local))
        return modifiedNs / 1000000;
    return WallClockMs(int64_t {local.tm_year} + 1900, static_cast<unsigned>(local.tm_mon + 1),
               static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
               static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec))
        + (modifiedNs % 1000000000) / 1000000;
}

std::optional<int64_t> DateTaken(const Exiv2::ExifData& exif)
{
    static const Exiv2::ExifKey kKey("Exif.Photo.DateTimeOriginal");
    const auto found = exif.findKey(kKey);
    if (found == exif.end())
        return std::nullopt;
    return ParseExifDate(found->toString());
}

// The start of a file, read as far as it is asked for.
class FileHead {
public:
    FileHead(ReadHandle& file, std::string& buffer)
        : file_(file)
        , bytes_(buffer)
    {
        bytes_.clear();
    }

    // Whether the file holds at least `end` bytes; reads on until it does or ends.
    bool Has(size_t end)
    {
        while (bytes_.size() < end && !ended_) {
            const size_t have = bytes_.size();
            const size_t want = std::max<size_t>(end - have, have == 0 ? kFirstPiece : kPiece);
            bytes_.resize(have + want);
            const size_t got = file_.Read(bytes_.data() + have, want);
            bytes_.resize(have + got);
            ended_ = got == 0;
        }
        return bytes_.size() >= end;
    }

    const unsigned char* At(size_t offset) const
    {
        return reinterpret_cast<const unsigned char*>(bytes_.data()) + offset;
    }
    size_t Size() const { return bytes_.size(); }

private:
    // The first read takes the markers at the start of most photos (an EXIF block without a
    // thumbnail); a camera's larger block is read on in bigger pieces.
    static constexpr size_t kFirstPiece = 4 * 1024;
    static constexpr size_t kPiece = 16 * 1024;
    ReadHandle& file_;
    std::string& bytes_;
    bool ended_ = false;
};

unsigned BigEndian16(const unsigned char* at)
{
    return (unsigned {at[0]} << 8) | at[1];
}

// A JPEG's markers up to the image data: the EXIF block (APP1 "Exif") to exiv2 for the date,
// the frame header (SOFn) for the size. Nothing past them is read.
void ReadJpeg(FileHead& head, uint8_t needs, PhotoFacts& facts)
{
    bool wantTaken = needs & kNeedTaken;
    bool wantSize = needs & kNeedDimensions;
    size_t at = 2;
    while ((wantTaken || wantSize) && head.Has(at + 4)) {
        const unsigned char* marker = head.At(at);
        if (marker[0] != 0xFF)
            return; // not a marker: a damaged file
        if (marker[1] == 0xFF) {
            ++at; // fill byte
            continue;
        }
        const unsigned type = marker[1];
        if (type == 0xD9 || type == 0xDA)
            return; // the end, or the image data
        if (type == 0x01 || (type >= 0xD0 && type <= 0xD7)) {
            at += 2; // markers without a length
            continue;
        }
        const size_t length = BigEndian16(marker + 2);
        if (length < 2)
            return;
        const size_t payload = at + 4;
        const size_t payloadSize = length - 2;
        const bool frame
            = type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC;
        if (frame && wantSize) {
            if (!head.Has(payload + 5))
                return;
            facts.height = static_cast<int32_t>(BigEndian16(head.At(payload + 1)));
            facts.width = static_cast<int32_t>(BigEndian16(head.At(payload + 3)));
            wantSize = false;
        } else if (type == 0xE1 && wantTaken && payloadSize > 6) {
            if (!head.Has(payload + 6))
                return;
            if (std::memcmp(head.At(payload), "Exif\0\0", 6) == 0) {
                if (!head.Has(payload + payloadSize))
                    return;
                Exiv2::ExifData exif;
                Exiv2::ExifParser::decode(
                    exif, head.At(payload + 6), static_cast<uint32_t>(payloadSize - 6));
                if (const std::optional<int64_t> taken = DateTaken(exif)) {
                    facts.takenMs = *taken;
                    facts.takenFrom = TakenFrom::Exif;
                }
                wantTaken = false;
            }
        }
        at = payload + payloadSize;
    }
}

// Any other image exiv2 knows (PNG, TIFF and camera raw files, WebP, HEIF, AVIF, GIF, BMP ...),
// from the start of the file: their metadata sits near it.
void ReadOther(FileHead& head, uint8_t needs, PhotoFacts& facts)
{
    constexpr size_t kMostRead = 1024 * 1024;
    head.Has(kMostRead);
    Exiv2::Image::AutoPtr image
        = Exiv2::ImageFactory::open(head.At(0), static_cast<long>(head.Size()));
    if (!image.get())
        return;
    image->readMetadata();
    if (needs & kNeedTaken)
        if (const std::optional<int64_t> taken = DateTaken(image->exifData())) {
            facts.takenMs = *taken;
            facts.takenFrom = TakenFrom::Exif;
        }
    if (needs & kNeedDimensions) {
        facts.width = std::max(image->pixelWidth(), 0);
        facts.height = std::max(image->pixelHeight(), 0);
    }
}

void ReadOne(const std::string& folder, RenameEntry& entry, uint8_t needs, std::string& buffer)
{
    PhotoFacts& facts = entry.facts;
    const uint8_t missing = static_cast<uint8_t>(needs & ~facts.read);
    if (missing == 0)
        return;
    facts.read |= needs;
    if (!facts.readable)
        return;
    std::unique_ptr<ReadHandle> file;
    try {
        file = gFSO().OpenReadAt(TreePath {folder, entry.OriginalName}, FinalLink::Follow);
    } catch (const FsError&) {
        facts.readable = false;
        return;
    }
    SetFileTimes(facts, file->Info().size, file->Info().modifiedNs);
    if (!(missing & (kNeedTaken | kNeedDimensions)))
        return;
    try {
        FileHead head(*file, buffer);
        if (head.Has(2) && head.At(0)[0] == 0xFF && head.At(0)[1] == 0xD8)
            ReadJpeg(head, missing, facts);
        else
            ReadOther(head, missing, facts);
    } catch (const FsError&) {
        // A read that fails midway leaves what was found.
    } catch (const std::exception&) {
        // exiv2 refuses damaged metadata: the photo has no date or size then.
    }
    if (facts.takenFrom != TakenFrom::Exif)
        facts.takenFrom = TakenFrom::Modified;
}

} // namespace

void SetFileTimes(PhotoFacts& facts, int64_t size, int64_t modifiedNs)
{
    facts.read |= kNeedFileTimes;
    facts.size = size;
    facts.modifiedNs = modifiedNs;
    if (facts.takenFrom != TakenFrom::Exif)
        facts.takenMs = LocalWallClockMs(modifiedNs);
}

bool ReadPhotoFacts(const std::string& folder, std::vector<RenameEntry>& list, uint8_t needs,
    unsigned threads, const RunHooks& hooks)
{
    if (needs & kNeedTaken)
        needs |= kNeedFileTimes;
    std::vector<size_t> rows;
    for (size_t row = 0; row < list.size(); ++row)
        if ((needs & ~list[row].facts.read) != 0)
            rows.push_back(row);
    if (rows.empty())
        return true;
    if (needs & (kNeedTaken | kNeedDimensions))
        PrepareExiv2();
    threads = std::max(threads, 1u);
    std::vector<std::string> buffers(threads);
    OpenFolders folders(threads); // the folder opened once a worker, not once a file
    // Read on the workers a run of files at a time (a file is quick: handing each over alone
    // would cost more than reading it); told in list order on this thread.
    constexpr size_t kRun = 64;
    const size_t runs = (rows.size() + kRun - 1) / kRun;
    const size_t done = RunInOrder<bool>(
        runs, threads,
        [&](size_t run, unsigned worker) {
            const OpenFolders::Use use(folders, worker);
            const size_t end = std::min(rows.size(), (run + 1) * kRun);
            for (size_t item = run * kRun; item < end; ++item) {
                if (hooks.StopRequested())
                    return false;
                ReadOne(folder, list[rows[item]], needs, buffers[worker]);
            }
            return true;
        },
        [&](size_t run, bool&) { hooks.Report(list[rows[run * kRun]].OriginalName); }, hooks.stop);
    return done == runs && !hooks.StopRequested();
}

} // namespace parvane
