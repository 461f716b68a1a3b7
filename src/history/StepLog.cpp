/*
 * Keeps a run's steps in an append-only file of framed records and reads back the longest unbroken
 * run of whole ones. Append builds a record in record_ and writes it at size_, which moves on only
 * after a full write, so size_ marks the end of the last whole step. Read takes the same frames
 * from the start and stops at the first whose length, check or fields do not fit. A second file
 * holds plain folder names without a check, and failing to write it does not stop the run.
 */
#include "history/StepLog.h"

#include "common/ContentHash.h"
#include "history/PackedBytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parvane {

namespace {

using namespace packed;

// A step: its length (4 bytes), its fields, and the first 8 bytes of their hash, so that a step
// cut short is told from a whole one.
constexpr size_t kLengthBytes = 4;
constexpr size_t kCheckBytes = 8;

// Negative values survive the unsigned count: -1 is stored as 2^64-1, and the cast in GetNumber
// turns it back into -1.
void PutNumber(std::string& out, int64_t value)
{
    PutCount(out, static_cast<uint64_t>(value));
}

bool GetNumber(std::string_view& in, int64_t& value)
{
    uint64_t raw = 0;
    if (!GetCount(in, raw))
        return false;
    value = static_cast<int64_t>(raw);
    return true;
}

// Narrows back to the field's own type without a range check, so each field must be read as the
// type it was written from.
template<typename T> bool GetAs(std::string_view& in, T& value)
{
    int64_t raw = 0;
    if (!GetNumber(in, raw))
        return false;
    value = static_cast<T>(raw);
    return true;
}

void PutStep(std::string& out, const StepRecord& step)
{
    // The order here is the file format: GetStep must read the same fields in the same order, and
    // a field added to one must be added to the other.
    for (const int64_t number :
        {step.entry, step.seq, static_cast<int64_t>(step.kind), static_cast<int64_t>(step.state),
            int64_t {step.wasLink}, int64_t {step.mode}, int64_t {step.owner}, int64_t {step.group},
            step.accessedNs, step.modifiedNs, step.size, static_cast<int64_t>(step.device),
            static_cast<int64_t>(step.inode), static_cast<int64_t>(step.left.device),
            static_cast<int64_t>(step.left.inode), step.left.size, step.left.modifiedNs})
        PutNumber(out, number);
    for (const std::string* text : {&step.path, &step.kept, &step.keptHow, &step.notKept})
        PutBytes(out, *text);
    // The hash goes last and without a length, as its size is fixed; GetStep relies on it being
    // all that remains.
    out.append(reinterpret_cast<const char*>(step.hash.data()), step.hash.size());
}

bool GetStep(std::string_view in, StepRecord& step)
{
    // The && chain reads strictly from left to right and stops at the first number that is
    // missing, leaving step partly filled.
    bool ok = GetAs(in, step.entry) && GetAs(in, step.seq) && GetAs(in, step.kind)
        && GetAs(in, step.state) && GetAs(in, step.wasLink) && GetAs(in, step.mode)
        && GetAs(in, step.owner) && GetAs(in, step.group) && GetAs(in, step.accessedNs)
        && GetAs(in, step.modifiedNs) && GetAs(in, step.size) && GetAs(in, step.device)
        && GetAs(in, step.inode) && GetAs(in, step.left.device) && GetAs(in, step.left.inode)
        && GetAs(in, step.left.size) && GetAs(in, step.left.modifiedNs);
    for (std::string* text : {&step.path, &step.kept, &step.keptHow, &step.notKept})
        ok = ok && GetBytes(in, *text);
    // Too few bytes and too many are both refused, so a body with other fields than these is not
    // taken for a step.
    if (!ok || in.size() != step.hash.size())
        return false;
    std::memcpy(step.hash.data(), in.data(), step.hash.size());
    return true;
}

void PutCheck(std::string& out, std::string_view body)
{
    // The digest is complete before out grows: Append passes a body that is a view into out
    // itself, and the append may move that memory.
    const ContentDigest digest = HashBytes(body);
    out.append(reinterpret_cast<const char*>(digest.data()), kCheckBytes);
}

} // namespace

bool StepLog::Append(const StepRecord& step)
{
    if (broken_)
        return false;
    // The file is opened with the first step, and O_TRUNC drops whatever stood under the name,
    // which matches size_ being 0 at that point.
    if (!file_.ok()) {
        file_ = fs::Fd(::openat(folder_, kName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!file_.ok()) {
            broken_ = true;
            return false;
        }
    }
    // Room for the length, which is known only once the fields are packed behind it.
    record_.assign(kLengthBytes, '\0');
    PutStep(record_, step);
    const auto length = static_cast<uint32_t>(record_.size() - kLengthBytes);
    // Lowest byte first, whatever the machine's own order: a length of 300 is stored as the bytes
    // 44, 1, 0, 0.
    for (size_t i = 0; i < kLengthBytes; ++i)
        record_[i] = static_cast<char>(length >> (8 * i));
    PutCheck(record_, std::string_view(record_).substr(kLengthBytes));
    if (fs::WriteAll(file_.get(), record_, size_) != 0) {
        // What was written of it is cut off (a reader would stop at it anyway: it takes no
        // more steps after it).
        [[maybe_unused]] const int cut = ::ftruncate(file_.get(), size_);
        broken_ = true;
        return false;
    }
    size_ += static_cast<int64_t>(record_.size());
    return true;
}

void StepLog::Remove()
{
    // Only a file this object opened is deleted; size_ goes back to 0 because a later Append would
    // start a new file and write at that offset.
    if (file_.ok()) {
        file_ = fs::Fd();
        RemoveSteps(folder_);
        size_ = 0;
    }
    if (folders_.ok()) {
        folders_ = fs::Fd();
        ::unlinkat(folder_, kFoldersName, 0);
        foldersSize_ = 0;
    }
}

void StepLog::RemoveSteps(int entryFolder)
{
    ::unlinkat(entryFolder, kName, 0);
}

void StepLog::NoteFolder(std::string_view folder)
{
    if (!folders_.ok())
        folders_ = fs::Fd(
            ::openat(folder_, kFoldersName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!folders_.ok())
        return; // only leftovers are at stake: the run goes on
    std::string record;
    PutBytes(record, folder);
    // The offset moves on only after a full write, so the next folder is written from where a
    // failed one began.
    if (fs::WriteAll(folders_.get(), record, foldersSize_) == 0)
        foldersSize_ += static_cast<int64_t>(record.size());
}

std::vector<std::string> StepLog::NotedFolders(int entryFolder)
{
    std::vector<std::string> folders;
    const fs::Fd file(::openat(entryFolder, kFoldersName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.ok())
        return folders;
    std::string bytes;
    char buffer[65536];
    // An interrupted read is tried again; any other error ends the loop, and the folders read so
    // far still count.
    for (ssize_t n; (n = ::read(file.get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    std::string_view rest(bytes);
    std::string folder;
    while (!rest.empty() && GetBytes(rest, folder))
        folders.push_back(folder);
    return folders;
}

std::vector<StepRecord> StepLog::Read(int entryFolder)
{
    std::vector<StepRecord> steps;
    const fs::Fd file(::openat(entryFolder, kName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // Only a regular file is read, and only as far as its size at this moment.
    struct stat st;
    if (!file.ok() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return steps;
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n
            = ::pread(file.get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file became shorter since fstat; only the bytes that arrived are parsed
        // below.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    std::string_view rest(bytes.data(), got);
    std::string check;
    while (rest.size() >= kLengthBytes) {
        uint32_t length = 0;
        for (size_t i = 0; i < kLengthBytes; ++i)
            length |= static_cast<uint32_t>(static_cast<unsigned char>(rest[i])) << (8 * i);
        // Tested before the body is cut out, so a damaged length cannot reach past the end. A body
        // of 300 bytes needs 4 + 300 + 8 = 312; with 311 left, the step counts as cut short.
        if (rest.size() < kLengthBytes + length + kCheckBytes)
            break;
        const std::string_view body = rest.substr(kLengthBytes, length);
        check.clear();
        PutCheck(check, body);
        StepRecord step;
        // The fields are unpacked only when the check matches. A bad record ends the reading
        // instead of being skipped, since the next one can be found only through this one's
        // length.
        if (check != rest.substr(kLengthBytes + length, kCheckBytes) || !GetStep(body, step))
            break;
        steps.push_back(std::move(step));
        rest.remove_prefix(kLengthBytes + length + kCheckBytes);
    }
    return steps;
}

} // namespace parvane
