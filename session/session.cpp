#include "session/session.h"

#include <cassert>

#include "common/text.h"
#include "session/new_file_name.h"
#include "store/data_clearing.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "store/schema.h"
#include "timetable/timetable_state.h"

namespace karvela::session {

using store::Database;
using store::DatabaseError;

namespace {
constexpr const char* kInfoTitle = "提示";
}

Session::Session(Prompter& prompter, std::string homeDir) : prompter_(prompter), homeDir_(std::move(homeDir)) {}

Session::~Session() {
    // A file still open is let go as closeDataFile() lets it go (signed, then
    // unlocked), also when an exception unwinds the session's owner. A file
    // already let go is no longer the session's to check.
    if (db_) closeDataFile();
}

bool transitionAllowed(SessionState from, SessionState to) {
    using S = SessionState;
    switch (to) {
        case S::Open:
        case S::Temporary:
        case S::ReadOnly:
            // An open (from anything but a snapshot), a reconnect, or a kept temporary copy.
            return from != S::Snapshot;
        case S::LetGo: return from == S::Open || from == S::TemporaryLetGo || from == S::ReadOnly;
        case S::TemporaryLetGo: return from == S::Temporary;
        case S::Snapshot: return from == S::Closed;
        case S::Closed: return from != S::Closed;
    }
    return false;
}

void Session::assertState() const {
#ifndef NDEBUG
    using S = SessionState;
    switch (state_) {
        case S::Closed:
            assert(!db_ && !lock_.held() && currentFile_.empty());
            break;
        case S::Open:
        case S::Temporary:
            assert(db_ && !currentFile_.empty());
            // The lock is on the file itself, also after a compaction replaced it.
            assert(lock_.kind() == store::DataFileLock::Kind::Exclusive && lock_.guards(currentFile_));
            break;
        case S::LetGo:
        case S::TemporaryLetGo:
            assert(!db_ && !lock_.held() && !currentFile_.empty());
            // A file let go rests signed (or is gone); a read-only one as it was found.
            assert(store::readHeaderKind(currentFile_) != store::HeaderKind::Sqlite ||
                   store::isReadOnlyDataFile(currentFile_));
            break;
        case S::Snapshot:
            assert(db_ && lock_.held() && lock_.kind() == store::DataFileLock::Kind::Shared);
            break;
        case S::ReadOnly:
            assert(db_ && !currentFile_.empty() && lock_.held() && lock_.kind() == store::DataFileLock::Kind::Shared);
            break;
    }
#endif
}

void Session::enter(SessionState next) {
    assert(next == state_ || transitionAllowed(state_, next));
    state_ = next;
    assertState();
}

timetable::TimetableState& Session::openTimetable() {
    freeTimetable();
    timetable_ = std::make_unique<timetable::TimetableState>(model_);
    return *timetable_;
}

void Session::freeTimetable() {
    if (!timetable_) return;
    timetable_->FreeKbData();
    timetable_.reset();
}

void Session::dropConnection(const std::string& next) {
    // The timetable arrays belong to the file's model.
    freeTimetable();
    if (!db_) return;
    const bool leaving = !next.empty() && !store::sameFile(next, currentFile_) && state_ != SessionState::Snapshot &&
                         state_ != SessionState::ReadOnly;
    db_.reset();
    // A file this open lets go is signed while this process still holds its lock.
    if (leaving) (void)store::encrypMDB(currentFile_);
}

namespace {
// What the user is told when an open fails after its checks passed (the previous
// file already let go): a lock met on the way is "in use" with the step reached;
// a file SQLite finds damaged or not a database is damaged; anything else (a
// refusal of the schema upgrade) says what went wrong in its own words.
OpenAttempt lateFailure(const std::string& F, const std::string& reason, int step) {
    const store::OpenFailure cause = store::causeOfFailure(reason);
    if (cause == store::OpenFailure::InUse) return {OpenResult::Refused, cause, store::openFailureText(cause, F, step)};
    if (cause == store::OpenFailure::NoPermission || store::isDamageReport(reason))
        return {OpenResult::Refused, cause, store::openFailureText(cause, F)};
    return {OpenResult::Refused, cause, reason};
}
}  // namespace

OpenAttempt Session::refuseOpen(store::OpenFailure cause, const std::string& F, int step) {
    const OpenResult result = cause == store::OpenFailure::InUse ? OpenResult::InUse : OpenResult::Refused;
    return {result, cause, store::openFailureText(cause, F, step)};
}

std::string Session::loadDataFile(const std::string& F) {
    return openDataFile(F) == OpenResult::Opened ? F : std::string();
}

OpenResult Session::openDataFile(const std::string& F, bool temporary) {
    const OpenAttempt attempt = attemptOpen(F, temporary);
    if (!attempt.text.empty()) prompter_.warn(kInfoTitle, attempt.text);
    return attempt.result;
}

OpenAttempt Session::attemptOpen(const std::string& F, bool temporary) {
    using store::DataFileLock;
    // A nested open (from inside a message box) returns at once.
    if (openInProgress_) return {};
    openInProgress_ = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{openInProgress_};
    assertState();
    assert(state_ != SessionState::Snapshot);

    if (!store::fileExists(F)) return {OpenResult::Refused, store::OpenFailure::Missing, ""};
    loadStep_ = 0;
    // What our processes that died left in the folder (a killed backup, a
    // compaction cut short) goes before anything new is written there.
    store::removeStaleTemporaryFiles(store::directoryOf(F));
    if (auto problem = store::inspectDataFileHeader(F)) return refuseOpen(problem->cause, F);
    // The guard: the file is ours before anything reads or writes it. Reopening
    // the file this session holds keeps its lock, and the way it was opened.
    const bool reopening = lock_.held() && store::sameFile(lock_.path(), F);
    const bool readOnly = reopening ? state_ == SessionState::ReadOnly : store::isReadOnlyDataFile(F);
    DataFileLock lock;
    if (!reopening) {
        const auto kind = readOnly ? DataFileLock::Kind::Shared : DataFileLock::Kind::Exclusive;
        if (Status locked = lock.acquire(F, kind, lockWait); !locked)
            return refuseOpen(store::causeOfFailure(locked.message()), F);
    }
    if (readOnly) return openReadOnly(F, std::move(lock));

    // A crash may have left a hot journal: roll it back before the file is
    // checked or copied. Then the file must be sound before anything writes it.
    if (Status recovered = store::recoverHotJournal(F); !recovered)
        return refuseOpen(store::causeOfFailure(recovered.message()), F);
    if (auto problem = store::inspectDataFile(F)) return refuseOpen(problem->cause, F);
    const store::HeaderKind originalHeader = store::readHeaderKind(F);
    // The automatic history copy of the file as it was found (a temporary copy
    // only changes the indicator); it is filed once the open succeeded.
    std::function<void()> fileHistoryCopy;
    if (!temporary && makeHistoryCopy) fileHistoryCopy = makeHistoryCopy(F);

    bool unsigned_ = false;
    try {
        // Let the previous file go (signed, then unlocked) and take the new one.
        loadStep_ = 1;
        dropConnection(F);
        if (!reopening) lock_ = std::move(lock);
        schemaChecked_ = false;
        if (Status st = store::uncrypMDB(F); !st) throw DatabaseError(st.message());
        unsigned_ = true;
        // Large files are compacted; its errors are ignored. The lock follows the
        // compacted file across the rename.
        loadStep_ = 2;
        if (store::fileSize(F) > store::kCompactThresholdBytes) store::compactKvx(F, lock_);
        // Connect, upgrade and read the state.
        loadStep_ = 4;
        auto opened = Database::open(F, Database::Mode::ReadWrite);
        if (!opened) throw DatabaseError(opened.message());
        db_ = std::move(*opened);
        currentFile_ = F;
        LoadMain();
        // Remember the file.
        loadStep_ = 6;
        recentFiles.putFirst(F);
        pathsValid_ = true;
        enter(temporary ? SessionState::Temporary : SessionState::Open);
    } catch (const std::exception& e) {
        // A file that was refused is left as it was found: at rest it was signed.
        return abandonOpen(F, e.what(), unsigned_ && originalHeader == store::HeaderKind::Signed);
    }
    if (fileHistoryCopy) fileHistoryCopy();
    return {OpenResult::Opened, store::OpenFailure::Missing, ""};
}

OpenAttempt Session::abandonOpen(const std::string& F, const std::string& reason, bool signAgain) {
    db_.reset();
    if (signAgain) (void)store::encrypMDB(F);
    // Only now, with the connection gone, may the lock go.
    lock_.release();
    currentFile_.clear();
    pathsValid_ = false;
    enter(SessionState::Closed);
    return lateFailure(F, reason, loadStep_);
}

OpenAttempt Session::openReadOnly(const std::string& F, store::DataFileLock lock) {
    // Nothing here writes F: the school is read into memory, upgraded there, and
    // no history copy is needed of a file nobody can change.
    loadStep_ = 4;
    if (auto problem = store::inspectDataFile(F)) return refuseOpen(problem->cause, F);
    auto copy = store::readDataFileIntoMemory(F);
    if (!copy) return refuseOpen(store::causeOfFailure(copy.message()), F);
    dropConnection(F);
    if (lock.held()) lock_ = std::move(lock);
    db_ = std::move(*copy);
    currentFile_ = F;
    schemaChecked_ = false;
    enter(SessionState::ReadOnly);
    try {
        LoadMain();
    } catch (const std::exception& e) {
        return abandonOpen(F, e.what(), false);
    }
    loadStep_ = 6;
    recentFiles.putFirst(F);
    pathsValid_ = true;
    return {OpenResult::Opened, store::OpenFailure::Missing, ""};
}

OpenResult Session::openSnapshot(const std::string& F) {
    assertState();
    assert(state_ == SessionState::Closed);
    loadStep_ = 0;
    auto tell = [&](const OpenAttempt& refused) {
        prompter_.warn(kInfoTitle, refused.text);
        return refused.result;
    };
    if (auto problem = store::inspectDataFileHeader(F)) return tell(refuseOpen(problem->cause, F));
    store::DataFileLock lock;
    if (Status locked = lock.acquire(F, store::DataFileLock::Kind::Shared, lockWait); !locked)
        return tell(refuseOpen(store::causeOfFailure(locked.message()), F));
    // The same step numbers as an open: the copy is where an open connects.
    loadStep_ = 4;
    if (auto problem = store::inspectDataFile(F)) return tell(refuseOpen(problem->cause, F));
    auto copy = store::readDataFileIntoMemory(F);
    if (!copy) return tell(refuseOpen(store::causeOfFailure(copy.message()), F));
    lock_ = std::move(lock);
    db_ = std::move(*copy);
    currentFile_ = F;
    schemaChecked_ = false;
    loadingSnapshot_ = true;
    try {
        LoadMain();
    } catch (const std::exception& e) {
        loadingSnapshot_ = false;
        db_.reset();
        lock_.release();
        currentFile_.clear();
        return tell(lateFailure(F, e.what(), loadStep_));
    }
    loadingSnapshot_ = false;
    loadStep_ = 6;
    enter(SessionState::Snapshot);
    return OpenResult::Opened;
}

void Session::LoadMain() {
    Database& db = *db_;
    const bool upgrading = !schemaChecked_;
    if (upgrading) {
        Status st = store::upgradeSchema(db, loadStep_);
        if (!st) throw DatabaseError(st.message());
    }
    // Which basic data exist.
    loadStep_ = 18;
    home.HasClasses = db.rowCount("banbd") > 0;
    home.HasDays = db.rowCount("daybd") > 0;
    home.HasWeeklyPeriods = db.rowCount("kemujieshu") > 0;
    home.HasTeachers = db.rowCount("teabd") > 0;
    home.HasAssignments = db.rowCount("renkebd") > 0;
    home.HasTimetable = db.rowCount("kechenbd") > 0;
    // The timetable layout and the first class and teacher shown.
    loadStep_ = 19;
    view_.SelBanKB = 1;
    view_.SelTeaKB = 1;
    refreshViewSettings();
    // Short names, offered once after an upgrade.
    loadStep_ = 20;
    if (upgrading && home.HasAssignments && state_ != SessionState::ReadOnly && !loadingSnapshot_)
        fillShortNamesIfAsked();
    schemaChecked_ = true;
}

void Session::refreshViewSettings() {
    if (!db_) return;
    view_.KbDayLayout =
        db_->queryText("SELECT setVar FROM setting WHERE setName=?1", "课表显示").value_or("") == "日行" ? 2 : 1;
}

void Session::fillShortNamesIfAsked() {
    Database& db = *db_;
    if (db.queryInt("SELECT count(*) FROM kemubd WHERE kemuname2 IS NOT NULL AND kemuname2<>''") > 0) return;
    if (db.queryInt("SELECT count(*) FROM teabd WHERE teaname2 IS NOT NULL AND teaname2<>''") > 0) return;
    if (!prompter_.askYesNo("简称未填", "发现科目简称、教师简称未填充，是否自动填充？")) return;
    Status st = db.transaction([&] {
        {
            auto read = db.prepare("SELECT kemuid, kemuname FROM kemubd");
            auto write = db.prepare("UPDATE kemubd SET kemuname2=?1 WHERE kemuid=?2");
            while (read.next()) {
                write.bindAll(utf8Left(read.text(1), 1), read.integer(0)).run();
                write.reset();
            }
        }
        auto read = db.prepare("SELECT teaid, teaname FROM teabd");
        auto write = db.prepare("UPDATE teabd SET teaname2=?1 WHERE teaid=?2");
        while (read.next()) {
            write.bindAll(utf8Right(read.text(1), 2), read.integer(0)).run();
            write.reset();
        }
    });
    if (!st) throw DatabaseError(st.message());
}

void Session::closeDataFile() {
    using S = SessionState;
    assertState();
    if (state_ == S::Closed || state_ == S::LetGo || state_ == S::TemporaryLetGo) return;
    freeTimetable();
    if (state_ == S::Snapshot) {
        db_.reset();
        lock_.release();
        currentFile_.clear();
        enter(S::Closed);
        return;
    }
    db_.reset();
    // A read-only file is left as it was found.
    if (state_ != S::ReadOnly) (void)store::encrypMDB(currentFile_);
    // Only now, with the connection closed and the file signed, may the lock go.
    lock_.release();
    enter(state_ == S::Temporary ? S::TemporaryLetGo : S::LetGo);
}

Status Session::reconnect() {
    using S = SessionState;
    assertState();
    if (db_) return Status::ok();
    if (currentFile_.empty() || !store::fileExists(currentFile_)) return refuse("文件 \"" + currentFile_ + "\" 不存在");
    assert(state_ == S::LetGo || state_ == S::TemporaryLetGo);
    auto lockRefusal = [&](const Status& st) {
        return refuse(store::openFailureText(store::causeOfFailure(st.message()), currentFile_));
    };
    store::DataFileLock lock;
    if (store::isReadOnlyDataFile(currentFile_)) {
        // As openDataFile would: an in-memory copy, upgraded there.
        if (state_ == S::TemporaryLetGo) return refuse(store::readOnlyFileText(currentFile_));
        if (Status st = lock.acquire(currentFile_, store::DataFileLock::Kind::Shared, lockWait); !st)
            return lockRefusal(st);
        if (auto problem = store::inspectDataFile(currentFile_)) return refuse(problem->message);
        auto copy = store::readDataFileIntoMemory(currentFile_);
        if (!copy) return lockRefusal(copy.status());
        int step = 0;
        KARVELA_TRY(store::upgradeSchema(**copy, step));
        lock_ = std::move(lock);
        db_ = std::move(*copy);
        enter(S::ReadOnly);
        return Status::ok();
    }
    if (Status st = lock.acquire(currentFile_, store::DataFileLock::Kind::Exclusive, lockWait); !st)
        return lockRefusal(st);
    KARVELA_TRY(store::recoverHotJournal(currentFile_));
    KARVELA_TRY(store::uncrypMDB(currentFile_));
    auto opened = Database::open(currentFile_, Database::Mode::ReadWrite);
    if (!opened) {
        (void)store::encrypMDB(currentFile_);
        return opened.status();
    }
    lock_ = std::move(lock);
    db_ = std::move(*opened);
    enter(state_ == S::TemporaryLetGo ? S::Temporary : S::Open);
    return Status::ok();
}

void Session::keepTemporaryData() {
    using S = SessionState;
    assertState();
    if (state_ == S::Temporary) enter(S::Open);
    else if (state_ == S::TemporaryLetGo) enter(S::LetGo);
}

void Session::forgetFile() {
    using S = SessionState;
    assertState();
    assert(state_ == S::LetGo || state_ == S::TemporaryLetGo);
    currentFile_.clear();
    enter(S::Closed);
}

Status Session::canModify() const {
    if (user.type == UserType::Viewer) return refuse(kViewerRefusal, Severity::Information);
    if (state_ == SessionState::ReadOnly)
        return refuse(store::readOnlyFileText(currentFile_), Severity::Information);
    return Status::ok();
}

Status Session::canUseBackups() const {
    if (user.type == UserType::Viewer) return refuse(kViewerBackupRefusal, Severity::Information);
    return Status::ok();
}

Status Session::clearStep(int step) {
    struct ClearCommand {
        int step;
        store::ClearKind kind;
        const char* firstQuestion;
        const char* secondQuestion;
    };
    static const ClearCommand commands[] = {
        {1, store::ClearKind::Classes, "确认要清除班级数据吗？",
         "清除班级数据会一并删除与班级有关的课时、科目节数、任课情况、课程表等数据，请慎重，真的要清除吗？"},
        {2, store::ClearKind::Periods, "确认要清除课时数据吗？",
         "清除课时数据，会清除所有免任课设置、公共时段、课表时间显示等数据，请慎重，真的要清除吗？"},
        {3, store::ClearKind::Subjects, "确认要清除科目数据吗？",
         "清除科目数据会一并清除任课情况、清空课程表等数据，请慎重，真的要清除吗？"},
        {4, store::ClearKind::Teachers, "确认要清除教师数据吗？", "清除教师数据会一并清空课程表，请慎重，真的要清除吗？"},
        {6, store::ClearKind::Timetable, "确认要清空课程表吗？",
         "清空是无法撤消的，若未备份，请慎重！真的要清除吗？\n（清空后所有课程都移至课程暂放区）"},
    };
    const ClearCommand* cmd = nullptr;
    for (const auto& c : commands)
        if (c.step == step) cmd = &c;
    if (!cmd || !db_) return cancelledByUser();
    KARVELA_TRY(canModify());
    if (!prompter_.askYesNo("清除数据", cmd->firstQuestion)) return cancelledByUser();
    if (step == 6) {
        if (!prompter_.askYesNo("清空课程表", cmd->secondQuestion)) return cancelledByUser();
    } else if (home.HasDays) {
        if (!prompter_.askYesNo("请慎重", cmd->secondQuestion)) return cancelledByUser();
    }
    if (Status st = store::clearData(*db_, cmd->kind); !st) return refuse(st.message(), Severity::Error);
    try {
        LoadMain();
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
    return Status::ok();
}

Result<std::string> Session::createNewDataFile() {
    // The source: the first recent file that exists, else "db.dat".
    std::string source;
    for (const auto& f : recentFiles.entries())
        if (store::fileExists(f)) {
            source = f;
            break;
        }
    if (source.empty() && store::fileExists(store::joinPath(homeDir_, "db.dat")))
        source = store::joinPath(homeDir_, "db.dat");
    if (source.empty()) return refuse("未找到有效的数据文件再新建数据，建议重新安装Karvela。");
    auto chosen = askNewDataFileName(prompter_, homeDir_, "新建数据");
    if (!chosen) return cancelledByUser();
    const std::string path = *chosen;
    // A consistent copy of the source, emptied of the school's own data.
    Database* sourceConnection = (db_ && source == currentFile_) ? db_.get() : nullptr;
    if (Status st = store::createEmptyDataFileFrom(source, path, sourceConnection); !st)
        return refuse(st.message(), Severity::Error);
    recentFiles.putFirst(path);
    // The current file stays first: the new one follows it until it is opened.
    if (!currentFile_.empty()) recentFiles.putFirst(currentFile_);
    return path;
}

}  // namespace karvela::session
