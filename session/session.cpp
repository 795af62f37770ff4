#include "session/session.h"

#include <sys/stat.h>

#include "common/text.h"
#include "session/new_file_name.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "store/schema.h"

namespace karvela::session {

using store::Database;
using store::DatabaseError;

namespace {
constexpr const char* kInfoTitle = "提示";
}

Session::Session(Prompter& prompter, std::string homeDir) : prompter_(prompter), homeDir_(std::move(homeDir)) {}

Session::~Session() = default;

std::string Session::loadDataFile(const std::string& F) {
    // 1. A nested open (from inside a message box) returns at once.
    if (openInProgress_) return "";
    openInProgress_ = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{openInProgress_};

    // 2.
    if (!store::fileExists(F)) return "";
    // 3.
    LoadStep = 0;
    struct stat st {};
    if (::stat(F.c_str(), &st) != 0) {
        prompter_.warn(kInfoTitle, "文件 \"" + F + "\" 不存在");
        return "";
    }
    if ((st.st_mode & S_IWUSR) == 0) ::chmod(F.c_str(), st.st_mode | S_IWUSR);
    // 4.
    if (!store::checkMDB(F)) {
        prompter_.warn(kInfoTitle, "打开数据库文件" + F + "有误，您的数据库文件不是Karvela的数据库文件。");
        return "";
    }
    const store::HeaderKind originalHeader = store::readHeaderKind(F);
    auto inUse = [&]() {
        prompter_.warn(kInfoTitle, "要打开的数据文件可能正在使用中。(" + std::to_string(LoadStep) + ")");
        return std::string();
    };
    // A crash may have left a hot journal: roll it back before any copy is taken.
    if (!store::recoverHotJournal(F)) return inUse();
    // 5. The automatic history copy (a temporary copy only changes the indicator).
    if (!TempDataOpen && makeHistoryCopy) makeHistoryCopy(F);

    bool unsigned_ = false;
    try {
        // 6.
        LoadStep = 1;
        db_.reset();
        currentFile_.clear();
        SchemaChecked = false;
        if (!store::uncrypMDB(F)) throw DatabaseError("cannot write the header");
        unsigned_ = true;
        LoadStep = 2;
        // 7. Large files are compacted; its errors are ignored.
        if (store::fileSize(F) > store::kCompactThresholdBytes) store::compactKvx(F);
        LoadStep = 3;
        // 8, 9. Connect, check that the file is sound, upgrade and read the state.
        LoadStep = 4;
        auto opened = Database::open(F, Database::Mode::ReadWrite);
        if (!opened) throw DatabaseError(opened.message());
        db_ = std::move(*opened);
        if (db_->queryText("PRAGMA quick_check").value_or("") != "ok") throw DatabaseError("damaged file");
        currentFile_ = F;
        LoadMain();
        LoadStep = 5;
        // 10, 11.
        LoadStep = 6;
        recentFiles.putFirst(F);
        PathsValid = true;
        return F;
    } catch (const std::exception&) {
        db_.reset();
        currentFile_.clear();
        // A file that was refused is left as it was found: at rest it was signed.
        if (unsigned_ && originalHeader == store::HeaderKind::Signed) (void)store::encrypMDB(F);
        PathsValid = false;
        return inUse();
    }
}

void Session::LoadMain() {
    Database& db = *db_;
    const bool upgrading = !SchemaChecked;
    if (upgrading) {
        Status st = store::upgradeSchema(db, LoadStep);
        if (!st) throw DatabaseError(st.message());
    }
    // 1.
    LoadStep = 18;
    home.HasClasses = db.rowCount("banbd") > 0;
    home.HasDays = db.rowCount("daybd") > 0;
    home.HasWeeklyPeriods = db.rowCount("kemujieshu") > 0;
    home.HasTeachers = db.rowCount("teabd") > 0;
    home.HasAssignments = db.rowCount("renkebd") > 0;
    home.HasTimetable = db.rowCount("kechenbd") > 0;
    model_.KbDayLayout = 1;
    model_.SelBanKB = 1;
    model_.SelTeaKB = 1;
    // 2.
    LoadStep = 19;
    if (db.queryText("SELECT setVar FROM setting WHERE setName=?1", "课表显示").value_or("") == "日行")
        model_.KbDayLayout = 2;
    // 3.
    LoadStep = 20;
    if (upgrading && home.HasAssignments) fillShortNamesIfAsked();
    LoadStep = 21;
    LoadStep = 22;
    LoadStep = 23;
    SchemaChecked = true;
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
    if (!db_) return;
    db_.reset();
    (void)store::encrypMDB(currentFile_);
}

Status Session::reconnect() {
    if (db_) return Status::ok();
    if (currentFile_.empty() || !store::fileExists(currentFile_)) return refuse("文件 \"" + currentFile_ + "\" 不存在");
    KARVELA_TRY(store::recoverHotJournal(currentFile_));
    KARVELA_TRY(store::uncrypMDB(currentFile_));
    auto opened = Database::open(currentFile_, Database::Mode::ReadWrite);
    if (!opened) {
        (void)store::encrypMDB(currentFile_);
        return opened.status();
    }
    db_ = std::move(*opened);
    return Status::ok();
}

bool Session::canModify() {
    if (user.type == UserType::Viewer) {
        prompter_.inform(kInfoTitle, kViewerRefusal);
        return false;
    }
    return true;
}

bool Session::canUseBackups() {
    if (user.type == UserType::Viewer) {
        prompter_.inform(kInfoTitle, kViewerBackupRefusal);
        return false;
    }
    return true;
}

bool Session::clearStep(int step) {
    struct ClearCommand {
        int step;
        const char* firstQuestion;
        const char* secondQuestion;
        std::vector<const char*> statements;
    };
    static const std::vector<ClearCommand> commands = {
        {1, "确认要清除班级数据吗？",
         "清除班级数据会一并删除与班级有关的课时、科目节数、任课情况、课程表等数据，请慎重，真的要清除吗？",
         {"DELETE FROM jibd"}},
        {2, "确认要清除课时数据吗？",
         "清除课时数据，会清除所有免任课设置、公共时段、课表时间显示等数据，请慎重，真的要清除吗？",
         {"DELETE FROM gudinbd", "DELETE FROM publictimebd", "DELETE FROM timebd"}},
        {3, "确认要清除科目数据吗？", "清除科目数据会一并清除任课情况、清空课程表等数据，请慎重，真的要清除吗？",
         {"DELETE FROM kemubd"}},
        {4, "确认要清除教师数据吗？", "清除教师数据会一并清空课程表，请慎重，真的要清除吗？", {"DELETE FROM teabd"}},
        {6, "确认要清空课程表吗？",
         "清空是无法撤消的，若未备份，请慎重！真的要清除吗？\n（清空后所有课程都移至课程暂放区）",
         {"UPDATE teabd SET islock=0", "UPDATE banbd SET islock=0", "DELETE FROM kechenbd"}},
    };
    const ClearCommand* cmd = nullptr;
    for (const auto& c : commands)
        if (c.step == step) cmd = &c;
    if (!cmd || !db_) return false;
    if (!canModify()) return false;
    if (!prompter_.askYesNo("清除数据", cmd->firstQuestion)) return false;
    if (step == 6) {
        if (!prompter_.askYesNo("清空课程表", cmd->secondQuestion)) return false;
    } else if (home.HasDays) {
        if (!prompter_.askYesNo("请慎重", cmd->secondQuestion)) return false;
    }
    Status st = db_->transaction([&] {
        for (const char* sql : cmd->statements) db_->execScript(sql);
    });
    if (!st) {
        prompter_.inform(kInfoTitle, st.message(), Severity::Error);
        return false;
    }
    try {
        LoadMain();
    } catch (const std::exception& e) {
        prompter_.inform(kInfoTitle, e.what(), Severity::Error);
        return false;
    }
    prompter_.inform(kInfoTitle, "清除完成。");
    return true;
}

std::string Session::createNewDataFile() {
    // 1. The source: the first recent file that exists, else "db.dat".
    std::string source;
    for (const auto& f : recentFiles.entries())
        if (store::fileExists(f)) {
            source = f;
            break;
        }
    if (source.empty() && store::fileExists(store::joinPath(homeDir_, "db.dat")))
        source = store::joinPath(homeDir_, "db.dat");
    if (source.empty()) {
        prompter_.warn(kInfoTitle, "未找到有效的数据文件再新建数据，建议重新安装Karvela。");
        return "";
    }
    // 2. The name.
    auto chosen = askNewDataFileName(prompter_, homeDir_, "新建数据");
    if (!chosen) return "";
    const std::string path = *chosen;
    // 3, 4. A consistent copy of the source, emptied of the school's own data.
    Database* sourceConnection = (db_ && source == currentFile_) ? db_.get() : nullptr;
    const std::string temp = store::temporaryPathBeside(path);
    auto fail = [&](const std::string& message) {
        store::removeFile(temp);
        prompter_.inform(kInfoTitle, message, Severity::Error);
        return std::string();
    };
    if (Status st = store::copyDataFile(source, temp, sourceConnection); !st) return fail(st.message());
    if (Status st = store::uncrypMDB(temp); !st) return fail(st.message());
    {
        auto opened = Database::open(temp, Database::Mode::ReadWrite);
        if (!opened) return fail(opened.message());
        Database& db = **opened;
        int step = 0;
        if (Status st = store::upgradeSchema(db, step); !st) return fail(st.message());
        Status st = db.transaction([&] {
            for (const char* table : {"jibd", "daybd", "teabd", "kemubd", "jieshu", "PrintSetting", "userbd"})
                db.execScript(std::string("DELETE FROM ") + table);
        });
        if (!st) return fail(st.message());
    }
    // 5.
    if (Status st = store::encrypMDB(temp); !st) return fail(st.message());
    if (Status st = store::renameDurably(temp, path); !st) return fail(st.message());
    recentFiles.putFirst(path);
    // The current file stays first: the new one follows it until it is opened.
    if (!currentFile_.empty()) recentFiles.putFirst(currentFile_);
    return path;
}

}  // namespace karvela::session
