#pragma once
// A layer that hands every call to another one: the base of layers that watch or change a few
// calls (the tests' fault layer, a gate that holds a walk) and pass the rest on.

#include "common/FileSystem.h"

namespace parvane {

class ForwardingFileSystem : public FileSystem {
public:
    // The layer passed in must not be null, because the forwarding calls dereference it without a
    // check.
    explicit ForwardingFileSystem(std::unique_ptr<FileSystem> inner = MakeRealFileSystem())
        : inner_(std::move(inner))
    { }

    bool FileExists(const std::string& p) override { return inner_->FileExists(p); }
    bool FolderExists(const std::string& p) override { return inner_->FolderExists(p); }
    EntryInfo GetInfo(const std::string& p) override { return inner_->GetInfo(p); }
    FolderListing ListFolder(const std::string& p, ListDetail d) override
    {
        return inner_->ListFolder(p, d);
    }
    std::string ReadFile(const std::string& p) override { return inner_->ReadFile(p); }
    void WriteFile(const std::string& p, std::string_view b, bool o) override
    {
        inner_->WriteFile(p, b, o);
    }
    void RewriteFile(const std::string& p, std::string_view b) override
    {
        inner_->RewriteFile(p, b);
    }
    void CopyFile(const std::string& f, const std::string& t, bool o) override
    {
        inner_->CopyFile(f, t, o);
    }
    void CopyFolder(const std::string& f, const std::string& t, bool o) override
    {
        inner_->CopyFolder(f, t, o);
    }
    void MoveFile(const std::string& f, const std::string& t) override { inner_->MoveFile(f, t); }
    void CreateFolder(const std::string& p) override { inner_->CreateFolder(p); }

    std::unique_ptr<ReadHandle> OpenRead(const std::string& p) override
    {
        return inner_->OpenRead(p);
    }
    std::unique_ptr<ReadHandle> OpenReadAt(const TreePath& p, FinalLink l) override
    {
        return inner_->OpenReadAt(p, l);
    }
    std::unique_ptr<RewriteHandle> OpenRewrite(const std::string& p, const FileIdentity& e) override
    {
        return inner_->OpenRewrite(p, e);
    }
    std::unique_ptr<RewriteHandle> OpenRewriteAt(
        const TreePath& p, const FileIdentity& e, ReadHandle* counted) override
    {
        return inner_->OpenRewriteAt(p, e, counted);
    }
    void CheckRewriteAt(const TreePath& p, const ReadHandle* counted) override
    {
        inner_->CheckRewriteAt(p, counted);
    }
    EntryInfo GetInfoAt(const TreePath& p) override { return inner_->GetInfoAt(p); }
    FolderListing ListFolderAt(const TreePath& p, ListDetail d) override
    {
        return inner_->ListFolderAt(p, d);
    }
    void WriteFileAt(const TreePath& p, std::string_view b, bool o) override
    {
        inner_->WriteFileAt(p, b, o);
    }
    void CopyFileAt(const TreePath& f, const TreePath& t, bool o) override
    {
        inner_->CopyFileAt(f, t, o);
    }
    void CopyFolderAt(const TreePath& f, const TreePath& t, bool o) override
    {
        inner_->CopyFolderAt(f, t, o);
    }
    void MoveFileAt(const TreePath& f, const TreePath& t) override { inner_->MoveFileAt(f, t); }
    void CreateFolderAt(const TreePath& p) override { inner_->CreateFolderAt(p); }
    bool CopyFileAsNewAt(const TreePath& f, const TreePath& t) override
    {
        return inner_->CopyFileAsNewAt(f, t);
    }
    size_t MaxNameLength(const std::string& p) override { return inner_->MaxNameLength(p); }
    uint64_t FreeBytes(const std::string& p) override { return inner_->FreeBytes(p); }
    std::optional<TreePath> LinkTargetInside(const TreePath& p) override
    {
        return inner_->LinkTargetInside(p);
    }
    std::unique_ptr<RewriteHandle> OpenWrite(const std::string& p, bool o) override
    {
        return inner_->OpenWrite(p, o);
    }

protected:
    // The reference is valid only as long as this object lives.
    FileSystem& inner() { return *inner_; }

private:
    std::unique_ptr<FileSystem> inner_;
};

} // namespace parvane
