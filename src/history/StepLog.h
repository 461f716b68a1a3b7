#pragma once
// The steps of a running entry, appended to a file in the entry's folder before the change each
// one records: a write of a few hundred bytes where a transaction of the database would be, so
// that a run of 100,000 new copies does not wait for 100,000 transactions. The database gets the
// steps in batches; a kill leaves every step in the log, and the next start takes the log of an
// entry that did not end into the database before it looks at the files. Against a power cut it
// is as good as the database's log (neither is flushed for these steps).

#include "common/FsPosix.h"
#include "history/HistoryStore.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parvane {

class StepLog {
public:
    static constexpr char kName[] = ".steps";

    // The log of the entry whose folder is entryFolder (kept open by the caller); the file is
    // made with the first step.
    explicit StepLog(int entryFolder)
        : folder_(entryFolder)
    { }

    // Appends the step; false when it could not be written whole (the log is then cut back to
    // its last whole step and takes no more: the caller records in the database instead).
    bool Append(const StepRecord& step);
    // Every step is in the database and the run has ended: the log and the folders noted go.
    void Remove();
    // The log of the entry whose folder is entryFolder, once the database has its steps (a run
    // that did not end; its noted folders stay for the recovery to look in).
    static void RemoveSteps(int entryFolder);

    // The folders where the run names temporaries, each noted before its first: a kill may
    // leave one in a folder none of its steps reached yet, and the recovery looks there too.
    static constexpr char kFoldersName[] = ".folders";
    void NoteFolder(std::string_view folder);
    // The folders noted in entryFolder (a folder cut short by a kill ends them).
    static std::vector<std::string> NotedFolders(int entryFolder);

    // The whole steps of the log in entryFolder, in the order they were written (none when
    // there is no log); a step cut short by a kill or a full disk ends it.
    static std::vector<StepRecord> Read(int entryFolder);

private:
    int folder_;
    fs::Fd file_;
    int64_t size_ = 0; // bytes of whole steps
    fs::Fd folders_;
    int64_t foldersSize_ = 0;
    bool broken_ = false;
    std::string record_; // reused for each step
};

} // namespace parvane
