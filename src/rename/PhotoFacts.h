#pragma once
// What the order of the list and the name patterns read of a listed file: its size and
// modification time, the date the photo was taken (EXIF DateTimeOriginal, read with exiv2 from
// the metadata alone, never the image data) and its width and height from the image header.

#include "common/RunHooks.h"

#include <cstdint>

namespace parvane {

struct RenameEntry;

// Which facts to read, as bits.
enum FactNeeds : uint8_t {
    kNeedNothing = 0,
    kNeedFileTimes = 1, // size and modification time
    kNeedTaken = 2, // the date taken (and the file times, its fallback)
    kNeedDimensions = 4, // width and height
};

enum class TakenFrom : uint8_t {
    Unknown, // the file could not be read
    Exif, // the photo's DateTimeOriginal
    Modified, // the photo has none: its modification time stands in
};

struct PhotoFacts {
    uint8_t read = kNeedNothing; // the FactNeeds already looked for (found or not)
    TakenFrom takenFrom = TakenFrom::Unknown;
    bool readable = true; // false: the file could not be opened; only its name is known
    int32_t width = 0; // 0: not known
    int32_t height = 0;
    int64_t size = -1;
    int64_t modifiedNs = 0; // nanoseconds since the epoch
    // When it was taken, on the clock of the place it was taken (EXIF dates carry no zone):
    // milliseconds from 1970-01-01 00:00 of that clock. A modification time standing in is
    // the local time of this computer.
    int64_t takenMs = 0;
};

// The facts of a file as a listing found them (size and modification time of a full listing).
void SetFileTimes(PhotoFacts& facts, int64_t size, int64_t modifiedNs);

// Reads the facts `needs` asks for of every entry that lacks them, on `threads` threads (through
// gFSO(); a link is followed, as reading writes nothing). A file that cannot be read keeps
// readable false. Stops between files when asked. Returns false when it was stopped.
bool ReadPhotoFacts(const std::string& folder, std::vector<RenameEntry>& list, uint8_t needs,
    unsigned threads = 1, const RunHooks& hooks = {});

} // namespace parvane
