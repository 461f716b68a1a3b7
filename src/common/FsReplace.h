#pragma once
// Inside the real file-system layer: giving a new file what another had (owner, group, mode,
// ACL, extended attributes, times), and replacing an existing file's content without losing
// any of that: by a rename when the temporary could be given everything, else in place with a
// copy of the original kept in the user's private folder.

#include "common/FsJournal.h"
#include "common/FsPosix.h"

#include <functional>
#include <sys/stat.h>

namespace parvane::fs {

// Whose properties a new file gets: the source of a copy, or the original of a rewrite.
struct Model {
    int fd = -1; // open on it (its extended attributes are read from here)
    struct stat st { };
};

// What could be given to a file.
struct Kept {
    bool owner = false;
    bool group = false;
    bool attributes = false; // every extended attribute and the ACL, and no others
    uid_t ownerNow = 0; // what fd has now
    gid_t groupNow = 0;
};

// Gives fd the model's owner and group (where the process may), its extended attributes and
// ACL, then its permission bits; the set-user-ID bit only with the owner kept, set-group-ID
// only with owner and group kept. Returns what was kept; an errno in chmodError when the bits
// could not be set.
Kept ApplyMetadata(int fd, const Model& model, const RealLayerSeams* seams, int& chmodError);

// The permission bits the model's mode gives a file with these owner and group.
mode_t SafeMode(const struct stat& model, uid_t owner, gid_t group);

// The existing file a copy or rewrite replaces.
struct Existing {
    int fd = -1; // open O_RDWR
    struct stat st { };
};

// How the new content goes in: a temporary file beside the original, already given the
// model's properties (Rename), or in place.
struct Prepared {
    RewriteWay way = RewriteWay::Rename;
    Fd temp;
    std::string tempName; // in place.dir; empty for an unnamed temporary (LinkUnnamed names it)
};

// Chooses the way. With no existing file, always a temporary (its properties best effort):
// with `unnamed` one without a name where the file system has them (CreateUnnamedBeside), so
// that placing it makes one entry of the folder instead of two. Throws FsError when no
// temporary can be made for a new file.
Prepared Prepare(const Place& place, const Existing* existing, const Model& model,
    const RealLayerSeams* seams, std::string_view verb, bool unnamed = false);

// Writes the file's new content in place: keeps a copy of the original in the private
// folder, calls `verify` (which throws to stop before anything is written), then `write`
// (returns 0 or an errno), cuts the file to newSize and flushes it. On any failure the
// original is put back from the copy and FsError is thrown; when even that fails, the copy is
// left in the private folder and the message names it.
//
// With a journal (record given), the copy of the original is made in the history instead, and
// the journal hears, before the first byte is written, what the new content will be: a kill
// in the middle is then rolled back on the next start, and the copy stays as the original.
struct InPlaceRecord {
    JournaledChange& change;
    const Place& place;
    ContentDigest newHash;
};
void WriteInPlace(const Existing& file, const std::function<void()>& verify,
    const std::function<int(int fd)>& write, int64_t newSize, const std::string& shown,
    std::string_view verb, const InPlaceRecord* record = nullptr);

// Opens the existing regular file at place for replacing its content: no link (LinkRefused),
// nothing but a regular file (NotRegular), and only when the user may write it (EACCES,
// FsStep::File). Opened for reading only, it can hold a read lease until the commit, when the
// new content comes by rename. Throws FsError.
enum class Opened { ForWriting, ForReading };
// The lstat of the entry at place, refused as OpenForReplace refuses it (a link, not a regular
// file). Throws FsError.
struct stat NamedForReplace(const Place& place, std::string_view verb);
Fd OpenForReplace(
    const Place& place, struct stat& st, std::string_view verb, Opened opened = Opened::ForWriting);

} // namespace parvane::fs
