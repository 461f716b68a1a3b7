#include "FaultyFileSystem.h"

#include <system_error>

namespace parvane::test {

namespace {

bool Covers(const std::string& rulePath, bool below, const std::string& path)
{
    if (path == rulePath)
        return true;
    if (!below || path.size() <= rulePath.size() || path.compare(0, rulePath.size(), rulePath) != 0)
        return false;
    return rulePath.ends_with('/') || path[rulePath.size()] == '/';
}

} // namespace

FaultyFileSystem::FaultyFileSystem(std::unique_ptr<FileSystem> inner)
    : inner_(std::move(inner))
{ }

void FaultyFileSystem::Fail(FsOp op, const std::string& path, int error)
{
    std::lock_guard lock(mutex_);
    rules_.push_back({op, path, false, error});
}

void FaultyFileSystem::FailBelow(FsOp op, const std::string& path, int error)
{
    std::lock_guard lock(mutex_);
    rules_.push_back({op, path, true, error});
}

void FaultyFileSystem::Clear()
{
    std::lock_guard lock(mutex_);
    rules_.clear();
}

std::vector<FaultyFileSystem::Call> FaultyFileSystem::Calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

int FaultyFileSystem::Match(FsOp op, const std::string& path) const
{
    for (const Rule& rule : rules_)
        if ((rule.op == op || rule.op == FsOp::Any) && Covers(rule.path, rule.below, path))
            return rule.error;
    return 0;
}

int FaultyFileSystem::Check(FsOp op, const std::string& path, const std::string* second)
{
    std::lock_guard lock(mutex_);
    calls_.push_back({op, path});
    if (const int error = Match(op, path))
        return error;
    return second ? Match(op, *second) : 0;
}

void FaultyFileSystem::Throw(int error, const char* verb, const std::string& path) const
{
    throw FsError(error,
        std::string("cannot ") + verb + " " + path + ": " + std::generic_category().message(error));
}

bool FaultyFileSystem::FileExists(const std::string& path)
{
    return Check(FsOp::FileExists, path) == 0 && inner_->FileExists(path);
}

bool FaultyFileSystem::FolderExists(const std::string& path)
{
    return Check(FsOp::FolderExists, path) == 0 && inner_->FolderExists(path);
}

EntryInfo FaultyFileSystem::GetInfo(const std::string& path)
{
    if (const int error = Check(FsOp::GetInfo, path))
        Throw(error, "read the properties of", path);
    return inner_->GetInfo(path);
}

FolderListing FaultyFileSystem::ListFolder(const std::string& path, ListDetail detail)
{
    if (const int error = Check(FsOp::ListFolder, path))
        Throw(error, "open folder", path);
    FolderListing listing = inner_->ListFolder(path, detail);
    if (detail != ListDetail::Full)
        return listing;
    std::lock_guard lock(mutex_);
    for (auto* list : {&listing.files, &listing.folders}) {
        for (EntryInfo& entry : *list) {
            if (const int error = Match(FsOp::GetInfo, JoinPath(path, entry.name))) {
                EntryInfo failed;
                failed.name = std::move(entry.name);
                failed.isFolder = entry.isFolder;
                failed.isLink = entry.isLink;
                failed.error = error;
                entry = std::move(failed);
            }
        }
    }
    return listing;
}

std::string FaultyFileSystem::ReadFile(const std::string& path)
{
    if (const int error = Check(FsOp::ReadFile, path))
        Throw(error, "read file", path);
    return inner_->ReadFile(path);
}

void FaultyFileSystem::WriteFile(const std::string& path, std::string_view bytes, bool overwrite)
{
    if (const int error = Check(FsOp::WriteFile, path))
        Throw(error, "write file", path);
    inner_->WriteFile(path, bytes, overwrite);
}

void FaultyFileSystem::RewriteFile(const std::string& path, std::string_view bytes)
{
    if (const int error = Check(FsOp::RewriteFile, path))
        Throw(error, "rewrite file", path);
    inner_->RewriteFile(path, bytes);
}

void FaultyFileSystem::CopyFile(const std::string& from, const std::string& to, bool overwrite)
{
    if (const int error = Check(FsOp::CopyFile, from, &to))
        Throw(error, "copy", from + " to " + to);
    inner_->CopyFile(from, to, overwrite);
}

void FaultyFileSystem::CopyFolder(const std::string& from, const std::string& to, bool overwrite)
{
    if (const int error = Check(FsOp::CopyFolder, from, &to))
        Throw(error, "copy", from + " to " + to);
    inner_->CopyFolder(from, to, overwrite);
}

void FaultyFileSystem::MoveFile(const std::string& from, const std::string& to)
{
    if (const int error = Check(FsOp::MoveFile, from, &to))
        Throw(error, "move", from + " to " + to);
    inner_->MoveFile(from, to);
}

void FaultyFileSystem::CreateFolder(const std::string& path)
{
    if (const int error = Check(FsOp::CreateFolder, path))
        Throw(error, "create folder", path);
    inner_->CreateFolder(path);
}

} // namespace parvane::test
