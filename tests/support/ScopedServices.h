#pragma once
// Test stand-ins for the program's services, each installed for the lifetime of one object and
// the previous service put back afterwards:
//
//     test::ScopedScriptedMessages messages;        // messages() answers from a script
//     test::ScopedFaultyFileSystem fs;              // gFSO() fails chosen calls
//     fs->Fail(FsOp::CopyFile, path, ENOSPC);

#include "common/FileSystem.h"
#include "common/ServiceSlot.h"

#include <memory>
#include <utility>

namespace parvane::test {

// A Fake made with args and installed through set; -> reaches it.
template<class Fake, class Service> class ScopedFake : public ScopedService<Service> {
public:
    template<class... Args>
    explicit ScopedFake(typename ScopedService<Service>::Setter set, Args&&... args)
        : ScopedService<Service>(set, std::make_unique<Fake>(std::forward<Args>(args)...))
    { }
    Fake* operator->() const { return static_cast<Fake*>(this->get()); }
    Fake& operator*() const { return *operator->(); }
};

// A file-system layer of the test's making, installed as gFSO().
class ScopedFileSystem : public ScopedService<FileSystem> {
public:
    explicit ScopedFileSystem(std::unique_ptr<FileSystem> fs)
        : ScopedService<FileSystem>(SetFileSystem, std::move(fs))
    { }
};

} // namespace parvane::test
