/*
 * Keeps the entries of writing runs in one SQLite database, with the steps and renames that belong
 * to each. Open sets state_, and a call that needs the database throws unless that is Ready. Work
 * on it is done with mutex_ held: a write in an immediate transaction, rolled back when something
 * in it throws, a read without one. A plan of renames is packed into a blob, and Renames joins it
 * again with older rows and with states set for single moves. FinishEntry and Recount refresh the
 * counts in an entry's row; the other writers leave them.
 */
#include "history/HistoryStore.h"

#include "history/PackedBytes.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>

namespace parvane {

namespace {

// Steps and renames go with their entry. Paths are blobs: names are bytes, not always UTF-8.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS entries(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  started INTEGER NOT NULL,
  finished INTEGER NOT NULL DEFAULT 0,
  tool TEXT NOT NULL,
  folder BLOB NOT NULL,
  roots BLOB NOT NULL,
  options BLOB NOT NULL,
  undoes INTEGER NOT NULL DEFAULT 0,
  state TEXT NOT NULL,
  kept_bytes INTEGER NOT NULL DEFAULT 0,
  files INTEGER NOT NULL DEFAULT 0,
  undone INTEGER NOT NULL DEFAULT 0,
  not_kept INTEGER NOT NULL DEFAULT 0,
  renamed INTEGER NOT NULL DEFAULT 0,
  renamed_back INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS steps(
  entry INTEGER NOT NULL REFERENCES entries(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  kind INTEGER NOT NULL,
  state INTEGER NOT NULL,
  path BLOB NOT NULL,
  kept BLOB NOT NULL,
  kept_how TEXT NOT NULL,
  not_kept TEXT NOT NULL,
  was_link INTEGER NOT NULL,
  mode INTEGER NOT NULL, owner INTEGER NOT NULL, grp INTEGER NOT NULL,
  atime INTEGER NOT NULL, mtime INTEGER NOT NULL, size INTEGER NOT NULL,
  dev INTEGER NOT NULL, ino INTEGER NOT NULL,
  left_dev INTEGER NOT NULL, left_ino INTEGER NOT NULL, left_size INTEGER NOT NULL,
  left_mtime INTEGER NOT NULL, hash BLOB NOT NULL,
  PRIMARY KEY(entry, seq)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS renames(
  entry INTEGER NOT NULL REFERENCES entries(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  folder BLOB NOT NULL,
  from_name BLOB NOT NULL,
  to_name BLOB NOT NULL,
  dev INTEGER NOT NULL, ino INTEGER NOT NULL,
  state INTEGER NOT NULL,
  PRIMARY KEY(entry, seq)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS entries_by_state ON entries(state);
CREATE INDEX IF NOT EXISTS entries_by_undoes ON entries(undoes);
)";

// Version 3 keeps a plan of renames as one row (a row a move cost a run of 100,000 renames a
// fifth of its time), its moves packed in a row of their own (an update of the plan's state
// rewrites only the small row), and the moves whose state differs from the plan's (an undo puts
// them back one by one) in rows of their own. Older entries keep their rows in `renames`.
const char* const kPlans = R"(
CREATE TABLE IF NOT EXISTS plans(
  entry INTEGER NOT NULL REFERENCES entries(id) ON DELETE CASCADE,
  first_seq INTEGER NOT NULL,
  count INTEGER NOT NULL,
  folder BLOB NOT NULL,
  dev INTEGER NOT NULL,
  state INTEGER NOT NULL,
  PRIMARY KEY(entry, first_seq)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS plan_moves(
  entry INTEGER NOT NULL,
  first_seq INTEGER NOT NULL,
  moves BLOB NOT NULL,
  PRIMARY KEY(entry, first_seq),
  FOREIGN KEY(entry, first_seq) REFERENCES plans(entry, first_seq) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS plan_states(
  entry INTEGER NOT NULL REFERENCES entries(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  state INTEGER NOT NULL,
  PRIMARY KEY(entry, seq)
) WITHOUT ROWID;
)";

// Version 1 counted an entry's files each time the entries were listed, and found the undo of
// each entry by a walk through all of them.
const char* const kFromVersion1 = R"(
ALTER TABLE entries ADD COLUMN files INTEGER NOT NULL DEFAULT 0;
ALTER TABLE entries ADD COLUMN undone INTEGER NOT NULL DEFAULT 0;
ALTER TABLE entries ADD COLUMN not_kept INTEGER NOT NULL DEFAULT 0;
ALTER TABLE entries ADD COLUMN renamed INTEGER NOT NULL DEFAULT 0;
ALTER TABLE entries ADD COLUMN renamed_back INTEGER NOT NULL DEFAULT 0;
CREATE INDEX IF NOT EXISTS entries_by_undoes ON entries(undoes);
)";

// The renames of an entry in a state (a condition on `state`): its rows in `renames`, the
// moves of its plans in such a state, corrected by the moves whose own state differs.
#define PARVANE_RENAMES_IN(condition)                                                              \
    "(SELECT count(*) FROM renames r WHERE r.entry=entries.id AND r.state" condition ") + "        \
    "(SELECT coalesce(sum(p.count),0) FROM plans p WHERE p.entry=entries.id AND p.state" condition \
    ") + "                                                                                         \
    "(SELECT coalesce(sum((o.state" condition ")-(p.state" condition ")),0) FROM plan_states o "   \
    "JOIN plans p ON p.entry=o.entry AND o.seq>=p.first_seq AND o.seq<p.first_seq+p.count "        \
    "WHERE o.entry=entries.id)"

// The counts an entry row keeps of its steps and renames (the files changed, those put back,
// those whose original was not kept; the renames made, those given back).
#define PARVANE_COUNTS                                                                             \
    "UPDATE entries SET "                                                                          \
    "files=(SELECT count(*) FROM steps s WHERE s.entry=entries.id AND s.kind IN (0,1,2) "          \
    "AND s.state<>0), "                                                                            \
    "undone=(SELECT count(*) FROM steps s WHERE s.entry=entries.id AND s.kind IN (0,1,2) "         \
    "AND s.state=3), "                                                                             \
    "not_kept=(SELECT count(*) FROM steps s WHERE s.entry=entries.id AND s.kind IN (0,2) "         \
    "AND s.state<>0 AND length(s.kept)=0), "                                                       \
    "renamed=" PARVANE_RENAMES_IN("<>0") ", "                                                      \
                                         "renamed_back=" PARVANE_RENAMES_IN("=2")
// Without a WHERE it counts for all entries, as the step up from version 1 needs. For a plan of 5
// moves in state 1, two of them with an own state of 2, renamed is 5 + 0 = 5, since 1 and 2 are
// both not 0, and renamed_back is 0 + 2 = 2.
const char* const kCountAll = PARVANE_COUNTS;
const char* const kCountOne = PARVANE_COUNTS " WHERE id=?";
#undef PARVANE_COUNTS
#undef PARVANE_RENAMES_IN

// One prepared statement, finalized on every path out.
class Statement {
public:
    // When the SQL does not compile, SQLite leaves stmt_ null. The destructor does not run after
    // this throw, and there is nothing to finalize.
    Statement(sqlite3* db, const char* sql)
        : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    // Over a statement the store keeps prepared (not finalized here).
    Statement(sqlite3* db, sqlite3_stmt* kept)
        : db_(db)
        , stmt_(kept)
        , owned_(false)
    {
        sqlite3_reset(stmt_); // a failed step may have left it part way
    }
    ~Statement()
    {
        // A kept statement outlives this object; the store's destructor finalizes it.
        if (owned_)
            sqlite3_finalize(stmt_);
    }
    // A copy would finalize the same statement a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns that Int and Bytes read count from 0.
    Statement& Bind(int i, int64_t value)
    {
        sqlite3_bind_int64(stmt_, i, value);
        return *this;
    }
    Statement& Bind(int i, const std::string& bytes)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary may be passed. An empty
        // std::string still has a data() that is not null and is stored as an empty blob, not as
        // NULL, which the NOT NULL columns would refuse.
        sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Bytes that stay as they are until the statement has run (a step's fields), not copied.
    Statement& Kept(int i, std::string_view bytes)
    {
        // SQLITE_STATIC keeps only the pointer: the bytes must stay in place until Run has cleared
        // the bindings.
        sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        return *this;
    }
    Statement& KeptText(int i, std::string_view text)
    {
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        return *this;
    }
    Statement& Text(int i, const std::string& text)
    {
        // SQLite never finds a blob equal to a text, so a value compared with a TEXT column, such
        // as an entry's state, has to be bound here and not with Bind.
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a row.
    bool Next()
    {
        // A statement that gives no rows is false at the first call. An error is thrown, so it
        // cannot pass for the end of the rows.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    void Run()
    {
        // One step carries out an insert, update or delete whole. The reset after it lets a loop
        // use the statement again, and clearing the bindings drops the pointers Kept left before
        // their bytes go away.
        Next();
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
    std::string Bytes(int column)
    {
        // The pointer is asked for before the size, since a conversion made by the first call can
        // change the second. It holds only until the next step, so the bytes are copied. An empty
        // blob comes back as a null pointer and gives an empty string.
        const void* data = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
                    : std::string();
    }

private:
    // Not owned; used to get the text of an error.
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool owned_ = true;
};

bool IsDamage(int code)
{
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 255 gives 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Copies no more than the digest holds: after a shorter blob the rest stays zero, and a longer one
// is cut.
ContentDigest BytesDigest(const std::string& bytes)
{
    ContentDigest digest {};
    std::memcpy(digest.data(), bytes.data(), std::min(bytes.size(), digest.size()));
    return digest;
}

// Parameters 1 to 22 follow the column order of `steps`, because the two inserts name no columns.
// Steps reads the same fields as columns 0 to 21, so a column added or moved has to change in the
// table, here and there alike. The step must stay unchanged until the statement has run, as its
// strings and hash are bound without a copy.
void BindStep(Statement& s, const StepRecord& step)
{
    // Device and inode numbers are unsigned, SQLite's integers signed. The cast keeps the 64 bits,
    // so a number above the signed range is stored as a negative one and comes back the same when
    // Steps casts it again.
    s.Bind(1, step.entry)
        .Bind(2, step.seq)
        .Bind(3, static_cast<int64_t>(step.kind))
        .Bind(4, static_cast<int64_t>(step.state))
        .Kept(5, step.path)
        .Kept(6, step.kept)
        .KeptText(7, step.keptHow)
        .KeptText(8, step.notKept)
        .Bind(9, step.wasLink ? 1 : 0)
        .Bind(10, step.mode)
        .Bind(11, step.owner)
        .Bind(12, step.group)
        .Bind(13, step.accessedNs)
        .Bind(14, step.modifiedNs)
        .Bind(15, step.size)
        .Bind(16, static_cast<int64_t>(step.device))
        .Bind(17, static_cast<int64_t>(step.inode))
        .Bind(18, static_cast<int64_t>(step.left.device))
        .Bind(19, static_cast<int64_t>(step.left.inode))
        .Bind(20, step.left.size)
        .Bind(21, step.left.modifiedNs)
        .Kept(22,
            std::string_view(reinterpret_cast<const char*>(step.hash.data()), step.hash.size()));
}

// A record whose (entry, seq) is there already takes the place of the whole row, so a caller that
// changes only a step's state must still fill in its other fields.
const char* const kInsertStep = "INSERT OR REPLACE INTO steps VALUES"
                                "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// A row with the same (entry, seq) is left as it is. IGNORE does not cover foreign keys, so a step
// of an entry that does not exist still fails.
const char* const kInsertMissingStep = "INSERT OR IGNORE INTO steps VALUES"
                                       "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// IMMEDIATE takes the write lock at once, so the wait for another process happens here. A
// transaction that began as a read could be refused later, at its first write, with part of its
// work done.
const char* const kBegin = "BEGIN IMMEDIATE";
const char* const kCommit = "COMMIT";
const char* const kRollback = "ROLLBACK";

using packed::GetCount;
using packed::PutCount;

// A name front-coded against the one before it: the bytes it shares with it, then the rest,
// each length first. Numbered names ("IMG_0001.jpg", "IMG_0002.jpg") take a few bytes each.
void PutName(std::string& out, std::string_view name, std::string_view before)
{
    // "IMG_0002.jpg" after "IMG_0001.jpg" shares the 7 bytes "IMG_000", so 7, 5 and "2.jpg" are
    // written. Against an empty `before` the name is written whole.
    size_t shared = 0;
    while (shared < name.size() && shared < before.size() && name[shared] == before[shared])
        ++shared;
    PutCount(out, shared);
    PutCount(out, name.size() - shared);
    out.append(name.substr(shared));
}

bool GetName(std::string_view& in, std::string& name, const std::string& before)
{
    uint64_t shared = 0;
    uint64_t rest = 0;
    // Both lengths come from the blob, so they are held against the name before and the bytes left
    // before they are used; a damaged blob gives false.
    if (!GetCount(in, shared) || !GetCount(in, rest) || shared > before.size() || rest > in.size())
        return false;
    name.assign(before, 0, shared);
    name.append(in.substr(0, rest));
    // `in` is the caller's own view: moved past this name, it stands at the next field for the
    // next call.
    in.remove_prefix(rest);
    return true;
}

using MoveStates = std::unordered_map<int64_t, int>; // seq -> a move's own state

// A plan's moves, one after another: inode, from and to (each against the one of the move
// before).
std::string PackMoves(const std::vector<WriteJournal::Move>& moves)
{
    std::string packed;
    // A guess at the size that spares regrowth; longer names still fit.
    packed.reserve(moves.size() * 16);
    // Both start empty, as in UnpackMoves, which must begin from the same point to read the names
    // back.
    std::string_view from, to;
    for (const WriteJournal::Move& move : moves) {
        PutCount(packed, move.inode);
        PutName(packed, move.from, from);
        PutName(packed, move.to, to);
        from = move.from;
        to = move.to;
    }
    return packed;
}

// Appends the moves of a packed plan to `out`, numbered from plan.seq, each with the plan's
// folder, device and state. False when the blob does not read as a plan.
bool UnpackMoves(std::string_view packed, const RenameRecord& plan, std::vector<RenameRecord>& out)
{
    // Copies, not views into `out`: its records move in memory when emplace_back makes it grow.
    std::string from, to;
    // The blob holds no count, so the loop ends with its bytes. A plan with seq 10 and three moves
    // gives 10, 11 and 12.
    for (int64_t seq = plan.seq; !packed.empty(); ++seq) {
        RenameRecord& r = out.emplace_back(plan);
        r.seq = seq;
        // A failure leaves the half-read record in `out`, so the caller must not use the list;
        // Renames throws.
        if (!GetCount(packed, r.inode) || !GetName(packed, r.from, from)
            || !GetName(packed, r.to, to))
            return false;
        from = r.from;
        to = r.to;
    }
    return true;
}

} // namespace

// A database that cannot be used is told through state_ and problem_, not by a throw from here;
// the calls made later throw.
HistoryStore::HistoryStore(const std::string& path)
    : path_(path)
{
    Open();
}

HistoryStore::~HistoryStore()
{
    // sqlite3_close refuses to close while a prepared statement is left, so these go first. A slot
    // left null by a failed prepare does no harm, as finalizing null does nothing.
    for (const auto& [sql, statement] : prepared_)
        sqlite3_finalize(statement);
    if (db_)
        sqlite3_close(db_);
}

// The order matters: the kind of file and the version are looked at before WAL mode is set and
// tables are made, so that a database of another program or of a newer version gets neither. A
// path that fails after the open closes the connection and leaves db_ null.
void HistoryStore::Open()
{
    // A file that is there but is no database is left alone: opening it read-only first
    // tells without writing a byte.
    struct stat st;
    const bool existed = ::stat(path_.c_str(), &st) == 0;
    // stat follows links, so a link to a regular file passes, while a folder or a socket is
    // refused before SQLite is asked to open it.
    if (existed && !S_ISREG(st.st_mode)) {
        state_ = StoreState::Damaged;
        problem_ = "it is not a file";
        return;
    }
    // Every use of the connection holds mutex_, so it needs no lock of its own (which a run
    // would otherwise take for each value of each step it records), nor the count of the
    // memory SQLite takes (a lock for each allocation; refused, harmlessly, once SQLite has
    // started).
    static const int quiet = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)quiet;
    // CREATE is given only when nothing was found at the path. If the file vanishes after the
    // stat, the open fails and no empty history takes its place.
    int rc = sqlite3_open_v2(path_.c_str(), &db_,
        SQLITE_OPEN_NOMUTEX
            | (existed ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE),
        nullptr);
    if (rc != SQLITE_OK) {
        // A failed open mostly still gives a handle, and that holds the text of the error, so it
        // is read before the close. Without memory for a handle db_ is null, and closing null does
        // nothing.
        problem_ = db_ ? sqlite3_errmsg(db_) : "cannot open";
        state_ = IsDamage(rc) ? StoreState::Damaged : StoreState::CannotOpen;
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // A statement that finds the database locked is tried again for up to 10 seconds before it
    // fails as busy.
    sqlite3_busy_timeout(db_, 10000);
    // Codes now carry details above the low byte, hence the masks with 0xff where a primary code
    // is compared.
    sqlite3_extended_result_codes(db_, 1);
    // The last process to close the database would copy the log into it and flush both; the
    // next writer's automatic checkpoint does it instead, once for many runs.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    try {
        // The version and the tables are read in one statement, so in one snapshot: another
        // process making the database at this moment is seen either not yet begun or done,
        // never with its tables but without its version.
        int64_t version = 0;
        // Rows of sqlite_master, which has one for an index as well as for a table; 0 means that
        // nothing was made in the database yet.
        int64_t tables = 0;
        {
            Statement s(db_,
                "SELECT (SELECT user_version FROM pragma_user_version),"
                " (SELECT count(*) FROM sqlite_master)");
            if (s.Next()) {
                version = s.Int(0);
                tables = s.Int(1);
            }
        }
        if (version > kHistorySchemaVersion) {
            state_ = StoreState::Newer;
            problem_ = "it was written by a newer version of Parvane";
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        // Version 0 without tables is a new database and goes on to be set up. Version 0 with
        // tables belongs to something else, because below the tables and the version are committed
        // together.
        if (version == 0 && tables != 0) {
            // A file of ours always has a version; an empty one may be made up now.
            state_ = StoreState::Damaged;
            problem_ = "it is not a history database";
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        // Another process making the database at the same moment may hold it briefly.
        for (int attempt = 0;; ++attempt) {
            try {
                Exec("PRAGMA journal_mode=WAL");
                break;
            } catch (const std::exception&) {
                // Only a busy database is waited for: 100 pauses of 50 ms make 5 seconds, beside
                // the time the busy timeout takes. The 101st failure, or an error of another kind,
                // goes to the handler at the end.
                if ((sqlite3_errcode(db_) & 0xff) != SQLITE_BUSY || attempt == 100)
                    throw;
                sqlite3_sleep(50);
            }
        }
        // In WAL mode NORMAL flushes at checkpoints and not at each commit: a power cut may lose
        // the last commits but leaves the database whole. DurableScope raises the level for a
        // commit that has to be on the disk.
        Exec("PRAGMA synchronous=NORMAL");
        // SQLite has this off unless a connection asks for it, and ON DELETE CASCADE would then do
        // nothing: RemoveEntry would leave the steps and plans behind. It is ignored inside a
        // transaction, so it has to come before BEGIN.
        Exec("PRAGMA foreign_keys=ON");
        if (version < kHistorySchemaVersion) {
            Exec("BEGIN IMMEDIATE");
            try {
                // Read again under the write lock: another process may have done it meanwhile.
                Statement again(db_, "SELECT user_version FROM pragma_user_version");
                version = again.Next() ? again.Int(0) : 0;
                // A new file (0) gets both sets of tables, version 1 the plans and the added
                // columns, version 2 the plans alone. At version 3, when another process was
                // faster, none of the three applies.
                if (version == 0)
                    Exec(kSchema);
                if (version < 3)
                    Exec(kPlans);
                // Not for a new file: kSchema already has these columns, and adding one twice is
                // an error.
                if (version == 1) {
                    Exec(kFromVersion1);
                    Exec(kCountAll);
                }
                Exec(("PRAGMA user_version=" + std::to_string(kHistorySchemaVersion)).c_str());
                Exec("COMMIT");
            } catch (...) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
        state_ = StoreState::Ready;
    } catch (const std::exception& error) {
        const int code = sqlite3_extended_errcode(db_);
        state_ = IsDamage(code) ? StoreState::Damaged : StoreState::CannotOpen;
        problem_ = error.what();
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

// Runs a text of several statements to its end, as the schemas are. A Statement would compile only
// the first.
void HistoryStore::Exec(const char* sql)
{
    char* message = nullptr;
    // SQLite allocates the message, so it is copied and then given back with sqlite3_free before
    // the throw.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "database error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

// Always throws, so nothing after a call to it runs. `what` fills a gap in the sentence: "add an
// entry to" gives "cannot add an entry to the history: " and the reason.
void HistoryStore::Fail(const char* what)
{
    const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
    const std::string reason = db_ ? sqlite3_errmsg(db_) : "the history is closed";
    // With state_ at Damaged, later calls stop at their check for Ready and do not touch the file
    // again. The connection stays open until the destructor.
    if (db_ && IsDamage(code)) {
        state_ = StoreState::Damaged;
        problem_ = reason;
    }
    throw std::runtime_error(std::string("cannot ") + what + " the history: " + reason);
}

// Callers given the same text share one statement, so mutex_ must be held from here until they are
// done with it.
sqlite3_stmt* HistoryStore::Prepared(const char* sql)
{
    // Prepared once: a run records a step per file, each in a transaction.
    sqlite3_stmt*& kept = prepared_[sql];
    // `kept` refers to the slot in the map, so the prepare fills it directly. A failure leaves it
    // null, and the next call tries again.
    if (!kept
        && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &kept, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_));
    return kept;
}

// For BEGIN, COMMIT and ROLLBACK. `quiet` is for the rollback: after some errors, such as a full
// disk, SQLite may have ended the transaction itself, and a throw about that would replace the
// exception already on its way.
void HistoryStore::Run(const char* sql, bool quiet)
{
    sqlite3_stmt* statement = Prepared(sql);
    const int rc = sqlite3_step(statement);
    // Reset before the result is looked at, so the shared statement is ready for its next use
    // after an error too.
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW && !quiet)
        throw std::runtime_error(sqlite3_errmsg(db_));
}

// SQLite refuses to change this level inside a transaction, so the scope has to open before BEGIN
// and end after COMMIT or ROLLBACK. With `on` false store_ is null and both ends do nothing.
HistoryStore::DurableScope::DurableScope(HistoryStore& store, bool on)
    : store_(on ? &store : nullptr)
{
    if (store_)
        store_->Exec("PRAGMA synchronous=FULL");
}

HistoryStore::DurableScope::~DurableScope()
{
    // Called directly and not through Exec, which can throw: an exception leaving a destructor
    // would end the program.
    if (store_)
        sqlite3_exec(store_->db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
}

// Runs body in one write transaction, rolled back when it throws.
#define PARVANE_TRANSACTION(what, body)                                                            \
    do {                                                                                           \
        std::lock_guard lock(mutex_);                                                              \
        if (state_ != StoreState::Ready)                                                           \
            throw std::runtime_error("the history is not available");                              \
        try {                                                                                      \
            Run(kBegin);                                                                           \
            try {                                                                                  \
                body;                                                                              \
                Run(kCommit);                                                                      \
            } catch (...) {                                                                        \
                Run(kRollback, true);                                                              \
                throw;                                                                             \
            }                                                                                      \
        } catch (const std::exception&) {                                                          \
            Fail(what);                                                                            \
        }                                                                                          \
    } while (false)

// `prepare` runs after the insert and before the commit: when it throws, the new row is rolled
// back, and no other process sees the entry before it is done. It must not call the store, which
// is inside a transaction with mutex_ held.
int64_t HistoryStore::BeginEntry(
    const EntryRecord& entry, const std::function<void(int64_t id)>& prepare)
{
    // Columns the insert does not name take their default 0, `finished` among them, which Finished
    // reads as no end known. AUTOINCREMENT gives no id twice, even after RemoveEntry, so a
    // temporary file named after an old id cannot seem to belong to a newer entry.
    int64_t id = 0;
    PARVANE_TRANSACTION("add an entry to", {
        Statement s(db_,
            "INSERT INTO entries(started, tool, folder, roots, options, undoes, state) "
            "VALUES(?,?,?,?,?,?,?)");
        s.Bind(1, entry.startedMs)
            .Text(2, entry.tool)
            .Bind(3, entry.folder)
            .Bind(4, entry.roots)
            .Bind(5, entry.options)
            .Bind(6, entry.undoes)
            .Text(7, entry.state);
        s.Run();
        id = sqlite3_last_insert_rowid(db_);
        prepare(id);
    });
    return id;
}

// State and counts change in one commit, so a list does not show an ended entry with the counts of
// its start. They are taken from the rows there now, so the last steps and renames must be
// recorded first; those still in state 0 are not counted.
void HistoryStore::FinishEntry(
    int64_t id, const std::string& state, int64_t finishedMs, int64_t keptBytes)
{
    PARVANE_TRANSACTION("finish an entry of", {
        Statement s(db_, "UPDATE entries SET state=?, finished=?, kept_bytes=? WHERE id=?");
        s.Text(1, state).Bind(2, finishedMs).Bind(3, keptBytes).Bind(4, id);
        s.Run();
        Statement count(db_, kCountOne);
        count.Bind(1, id);
        count.Run();
    });
}

// Needed after steps or renames of an entry have changed without a FinishEntry: until then Entries
// shows the old figures.
void HistoryStore::Recount(int64_t id)
{
    PARVANE_TRANSACTION("count the files of an entry of", {
        Statement count(db_, kCountOne);
        count.Bind(1, id);
        count.Run();
    });
}

// Changes the state alone; the end time, the kept bytes and the counts stay. An id with no row is
// no error.
void HistoryStore::SetState(int64_t id, const std::string& state)
{
    PARVANE_TRANSACTION("change an entry of", {
        Statement s(db_, "UPDATE entries SET state=? WHERE id=?");
        s.Text(1, state).Bind(2, id);
        s.Run();
    });
}

// The foreign keys take the steps, renames, plans and own states along, and the packed moves
// through their plan. Only rows go, no files. `undoes` is no foreign key, so an entry that undid
// this one keeps its number.
void HistoryStore::RemoveEntry(int64_t id)
{
    PARVANE_TRANSACTION("remove an entry from", {
        Statement s(db_, "DELETE FROM entries WHERE id=?");
        s.Bind(1, id);
        s.Run();
    });
}

void HistoryStore::UpdateSteps(const std::vector<StepRecord>& steps, bool durable)
{
    // Returns before the check for Ready, so an empty list is no error even without a history.
    if (steps.empty())
        return;
    std::lock_guard lock(mutex_);
    if (state_ != StoreState::Ready)
        throw std::runtime_error("the history is not available");
    try {
        // Written out here without PARVANE_TRANSACTION, because the level has to be raised before
        // BEGIN, which the macro runs itself.
        const DurableScope flushed(*this, durable);
        // Outside the inner try: when BEGIN fails there is no transaction to roll back.
        Run(kBegin);
        try {
            Statement insert(db_, Prepared(kInsertStep));
            // The steps share one commit, so all of them are recorded or none, and a durable call
            // needs one flush for the whole list.
            for (const StepRecord& step : steps) {
                BindStep(insert, step);
                insert.Run();
            }
            Run(kCommit);
        } catch (...) {
            Run(kRollback, true);
            throw;
        }
    } catch (const std::exception&) {
        Fail("record steps in");
    }
}

// Steps that have a row already keep it, with its state, so the same list may be given twice.
void HistoryStore::AddMissingSteps(const std::vector<StepRecord>& steps)
{
    if (steps.empty())
        return;
    PARVANE_TRANSACTION("record steps in", {
        Statement insert(db_, Prepared(kInsertMissingStep));
        for (const StepRecord& step : steps) {
            BindStep(insert, step);
            insert.Run();
        }
    });
}

// The other steps keep their numbers, so a gap may stay; Steps sorts by seq and does not need them
// to be without gaps.
void HistoryStore::RemoveStep(int64_t entry, int64_t seq)
{
    PARVANE_TRANSACTION("remove a step from", {
        Statement s(db_, "DELETE FROM steps WHERE entry=? AND seq=?");
        s.Bind(1, entry).Bind(2, seq);
        s.Run();
    });
}

// Move i takes the number firstSeq + i: three moves from 10 take 10, 11 and 12, so the next plan
// must start at 13 or later, or an own state would count for both. The plan starts in state 0. Its
// row goes in first, since the row of moves refers to it.
void HistoryStore::AddRenamePlan(int64_t entry, int64_t firstSeq, const std::string& folder,
    uint64_t device, const std::vector<WriteJournal::Move>& moves)
{
    // Packed before mutex_ is taken, so a long plan does not hold up other threads.
    const std::string packed = PackMoves(moves);
    PARVANE_TRANSACTION("record a rename plan in", {
        Statement s(db_, "INSERT OR REPLACE INTO plans VALUES(?,?,?,?,?,0)");
        s.Bind(1, entry)
            .Bind(2, firstSeq)
            .Bind(3, static_cast<int64_t>(moves.size()))
            .Bind(4, folder)
            .Bind(5, static_cast<int64_t>(device));
        s.Run();
        Statement m(db_, "INSERT OR REPLACE INTO plan_moves VALUES(?,?,?)");
        m.Bind(1, entry).Bind(2, firstSeq).Bind(3, packed);
        m.Run();
    });
}

// Only renames now in fromState change, whichever table holds their state. With a plan in state 1
// and one of its moves at 2 of its own, a call from 1 to 0 sets the plan to 0 and leaves that move
// at 2.
void HistoryStore::SetRenameStates(int64_t entry, int fromState, int toState)
{
    PARVANE_TRANSACTION("record renames in", {
        for (const char* table : {"renames", "plan_states", "plans"}) {
            // A table's name cannot be a bound parameter, so it is put into the text, taken from
            // the fixed list above.
            Statement s(db_,
                (std::string("UPDATE ") + table + " SET state=? WHERE entry=? AND state=?")
                    .c_str());
            s.Bind(1, toState).Bind(2, entry).Bind(3, fromState);
            s.Run();
        }
    });
}

void HistoryStore::SetRenameState(int64_t entry, int64_t seq, int state)
{
    // Each call is a transaction of its own; for many moves one call of SetRenameStatesOf costs a
    // single commit.
    SetRenameStatesOf(entry, {seq}, state);
}

void HistoryStore::SetRenameStatesOf(int64_t entry, const std::vector<int64_t>& seqs, int state)
{
    PARVANE_TRANSACTION("record a rename in", {
        Statement s(db_, "UPDATE renames SET state=? WHERE entry=? AND seq=?");
        Statement own(db_, "INSERT OR REPLACE INTO plan_states VALUES(?,?,?)");
        for (const int64_t seq : seqs) {
            s.Bind(1, state).Bind(2, entry).Bind(3, seq);
            s.Run();
            // SQLite counts the rows an UPDATE matched, even where the value was the same already,
            // so 0 means that `renames` has no such row.
            if (sqlite3_changes(db_) == 0) { // a move of a plan
                // A state equal to the plan's is stored too; it adds 0 to the counts.
                own.Bind(1, entry).Bind(2, seq).Bind(3, state);
                own.Run();
            }
        }
    });
}

// The connection has no lock of its own, so mutex_ is held for the whole body. In WAL mode a read
// does not wait for another process that writes. As in PARVANE_TRANSACTION, the body is a macro
// argument: a comma outside parentheses, as in a map's template arguments, would split it, which
// the alias MoveStates avoids.
#define PARVANE_READ(what, body)                                                                   \
    do {                                                                                           \
        std::lock_guard lock(mutex_);                                                              \
        if (state_ != StoreState::Ready)                                                           \
            throw std::runtime_error("the history is not available");                              \
        try {                                                                                      \
            body;                                                                                  \
        } catch (const std::exception&) {                                                          \
            Fail(what);                                                                            \
        }                                                                                          \
    } while (false)

namespace {

// ReadEntry takes these 16 columns by number, so the two must change together. The subquery gives
// the newest undo of the entry: undone by 8 and later by 12, it gives 12. The text ends in a space
// for the WHERE or ORDER BY added to it.
const char* const kEntryColumns
    = "SELECT e.id, e.started, e.finished, e.tool, e.folder, e.roots, e.options, e.undoes, "
      "e.state, e.kept_bytes, e.files, e.undone, e.renamed, "
      "(SELECT max(u.id) FROM entries u WHERE u.undoes=e.id), e.not_kept, e.renamed_back "
      "FROM entries e ";

EntryRecord ReadEntry(Statement& s)
{
    EntryRecord e;
    e.id = s.Int(0);
    e.startedMs = s.Int(1);
    e.finishedMs = s.Int(2);
    e.tool = s.Bytes(3);
    e.folder = s.Bytes(4);
    e.roots = s.Bytes(5);
    e.options = s.Bytes(6);
    e.undoes = s.Int(7);
    e.state = s.Bytes(8);
    e.keptBytes = s.Int(9);
    e.files = s.Int(10);
    e.undone = s.Int(11);
    e.renames = s.Int(12);
    // An entry with no undo has NULL here, which SQLite reads as 0. Ids start at 1, so 0 cannot be
    // an entry.
    e.undoneBy = s.Int(13);
    e.notKept = s.Int(14);
    e.renamedBack = s.Int(15);
    return e;
}

} // namespace

// The entry begun last comes first, as ids grow. The counts come from the entry's row, so no steps
// are walked.
std::vector<EntryRecord> HistoryStore::Entries()
{
    std::vector<EntryRecord> entries;
    PARVANE_READ("read", {
        Statement s(db_, (std::string(kEntryColumns) + "ORDER BY e.id DESC").c_str());
        while (s.Next())
            entries.push_back(ReadEntry(s));
    });
    return entries;
}

// The number changes when another connection has committed, not for writes made through this
// store. It has a meaning only compared with an earlier one from the same connection.
int64_t HistoryStore::DataVersion()
{
    int64_t version = 0;
    PARVANE_READ("read", {
        Statement s(db_, "PRAGMA data_version");
        if (s.Next())
            version = s.Int(0);
    });
    return version;
}

// An id with no row gives an empty optional; a failed read throws, so the two can be told apart.
std::optional<EntryRecord> HistoryStore::Entry(int64_t id)
{
    std::optional<EntryRecord> entry;
    PARVANE_READ("read", {
        Statement s(db_, (std::string(kEntryColumns) + "WHERE e.id=?").c_str());
        s.Bind(1, id);
        if (s.Next())
            entry = ReadEntry(s);
    });
    return entry;
}

// An entry without steps and an id that does not exist both give an empty list. SELECT * relies on
// the table's column order: column n here is parameter n + 1 in BindStep.
std::vector<StepRecord> HistoryStore::Steps(int64_t entry)
{
    std::vector<StepRecord> steps;
    PARVANE_READ("read", {
        Statement s(db_, "SELECT * FROM steps WHERE entry=? ORDER BY seq");
        s.Bind(1, entry);
        while (s.Next()) {
            StepRecord r;
            r.entry = s.Int(0);
            r.seq = s.Int(1);
            r.kind = static_cast<StepKind>(s.Int(2));
            r.state = static_cast<StepState>(s.Int(3));
            r.path = s.Bytes(4);
            r.kept = s.Bytes(5);
            r.keptHow = s.Bytes(6);
            r.notKept = s.Bytes(7);
            r.wasLink = s.Int(8) != 0;
            r.mode = static_cast<uint32_t>(s.Int(9));
            r.owner = static_cast<uint32_t>(s.Int(10));
            r.group = static_cast<uint32_t>(s.Int(11));
            r.accessedNs = s.Int(12);
            r.modifiedNs = s.Int(13);
            r.size = s.Int(14);
            r.device = static_cast<uint64_t>(s.Int(15));
            r.inode = static_cast<uint64_t>(s.Int(16));
            r.left.device = static_cast<uint64_t>(s.Int(17));
            r.left.inode = static_cast<uint64_t>(s.Int(18));
            r.left.size = s.Int(19);
            r.left.modifiedNs = s.Int(20);
            r.hash = BytesDigest(s.Bytes(21));
            steps.push_back(std::move(r));
        }
    });
    return steps;
}

// Reads the older rows, then unpacks the plans behind them, each move with its plan's state, and
// last lays the own states over the moves of plans by seq. With 2 rows and a plan of 3 moves, only
// indexes 2 to 4 are looked up. A sort by seq is needed just when both kinds are there, as each
// query is ordered already.
std::vector<RenameRecord> HistoryStore::Renames(int64_t entry)
{
    std::vector<RenameRecord> renames;
    PARVANE_READ("read", {
        Statement s(db_, "SELECT * FROM renames WHERE entry=? ORDER BY seq");
        s.Bind(1, entry);
        while (s.Next()) {
            RenameRecord r;
            r.entry = s.Int(0);
            r.seq = s.Int(1);
            r.folder = s.Bytes(2);
            r.from = s.Bytes(3);
            r.to = s.Bytes(4);
            r.device = static_cast<uint64_t>(s.Int(5));
            r.inode = static_cast<uint64_t>(s.Int(6));
            r.state = static_cast<int>(s.Int(7));
            renames.push_back(std::move(r));
        }
        const size_t rows = renames.size();
        Statement plans(db_,
            "SELECT p.first_seq, p.folder, p.dev, m.moves, p.state FROM plans p "
            "JOIN plan_moves m ON m.entry=p.entry AND m.first_seq=p.first_seq "
            "WHERE p.entry=? ORDER BY p.first_seq");
        plans.Bind(1, entry);
        while (plans.Next()) {
            // A pattern for the plan's moves: UnpackMoves copies it for each and fills in seq,
            // inode and names.
            RenameRecord r;
            r.entry = entry;
            r.seq = plans.Int(0);
            r.folder = plans.Bytes(1);
            r.device = static_cast<uint64_t>(plans.Int(2));
            r.state = static_cast<int>(plans.Int(4));
            // The temporary string lives until the call returns, as long as the view of it is
            // used. A blob that does not read fails the whole call, so no list cut short is
            // returned.
            if (!UnpackMoves(plans.Bytes(3), r, renames))
                throw std::runtime_error("a rename plan is damaged");
        }
        MoveStates own;
        Statement states(db_, "SELECT seq, state FROM plan_states WHERE entry=?");
        states.Bind(1, entry);
        while (states.Next())
            own.emplace(states.Int(0), static_cast<int>(states.Int(1)));
        for (size_t i = rows; i < renames.size() && !own.empty(); ++i)
            if (const auto found = own.find(renames[i].seq); found != own.end())
                renames[i].state = found->second;
        if (rows != 0 && rows != renames.size())
            std::sort(renames.begin(), renames.end(),
                [](const RenameRecord& a, const RenameRecord& b) { return a.seq < b.seq; });
    });
    return renames;
}

// Oldest first. The state has to match letter for letter.
std::vector<int64_t> HistoryStore::EntriesInState(const std::string& state)
{
    std::vector<int64_t> ids;
    PARVANE_READ("read", {
        Statement s(db_, "SELECT id FROM entries WHERE state=? ORDER BY id");
        s.Text(1, state);
        while (s.Next())
            ids.push_back(s.Int(0));
    });
    return ids;
}

// `id` leaves out one entry, such as the caller's own; 0 leaves out none, as no entry has that id.
bool HistoryStore::AnyUnfinishedBesides(int64_t id)
{
    bool any = false;
    PARVANE_READ("read", {
        Statement s(db_,
            "SELECT 1 FROM entries WHERE state IN ('interrupted','running') AND id<>? LIMIT 1");
        s.Bind(1, id);
        any = s.Next();
    });
    return any;
}

// Oldest end first, with interrupted entries among them; one with no end time is placed by its
// start. A run from 10 to 50 comes after one from 20 to 30, and the id decides between equal
// times.
std::vector<HistoryStore::Held> HistoryStore::Finished()
{
    std::vector<Held> held;
    PARVANE_READ("read", {
        Statement s(
            // A long run that began before others and ended after them is the newer one.
            db_,
            "SELECT id, started, kept_bytes FROM entries WHERE state<>'running' ORDER BY "
            "CASE WHEN finished>0 THEN finished ELSE started END, id");
        while (s.Next())
            held.push_back({s.Int(0), s.Int(1), s.Int(2)});
    });
    return held;
}

} // namespace parvane
