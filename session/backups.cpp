/*
 * Makes the copies the session needs: a history copy taken as a file opens and filed later by the
 * function handed back, a manual backup to a chosen .kvx path, and the keep-or-discard choice for
 * temporary data. The constructor installs takeHistoryCopy as the session's makeHistoryCopy hook
 * and the destructor removes it, so the Session must outlive its Backups. Each copy goes through
 * store::copyDataFile, given the session's connection only when the source is the file the session
 * has open. Failures reach the user through the session's Prompter.
 */
#include "session/backups.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "common/text.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/file_ops.h"
#include "store/history_copies.h"

namespace karvela::session {

namespace {
constexpr const char* kTitle = "提示";

// Appends ".kvx" unless the path already ends with it in any letter case: "a.KVX" stays, "a"
// becomes "a.kvx".
std::string withKvx(std::string path) { return endsWith(toLowerAscii(path), ".kvx") ? path : path + ".kvx"; }
}  // namespace

std::string backupFailureText(const Status& failure, const std::string& dest) {
    // A lock is tested first, then write access: the folder needs write and search permission, an
    // existing destination needs write permission, and a path store::fileExists reports missing
    // but access(F_OK) still finds also counts as unwritable.
    if (store::causeOfFailure(failure.message()) == store::OpenFailure::InUse)
        return "备份数据时出错，可能是数据库正打开着。";
    const std::string folder = store::directoryOf(dest);
    if (::access(folder.c_str(), W_OK | X_OK) != 0 || (store::fileExists(dest) && ::access(dest.c_str(), W_OK) != 0) ||
        (!store::fileExists(dest) && ::access(dest.c_str(), F_OK) == 0))
        return "备份数据时出错，无法写入文件“" + dest + "”。";
    return "备份数据时出错。(" + failure.message() + ")";
}

Backups::Backups(Session& session) : session_(session) {
    // The hook captures this, which is why the destructor clears it before the object goes.
    session_.makeHistoryCopy = [this](const std::string& file) { return takeHistoryCopy(file); };
}

Backups::~Backups() { session_.makeHistoryCopy = nullptr; }

// The copy is taken now, but it is filed only when the returned function runs once the open
// succeeded; an empty function means nothing was taken.
std::function<void()> Backups::takeHistoryCopy(const std::string& file) {
    store::Database* connection =
        session_.isOpen() && store::sameFile(session_.currentFile(), file) ? session_.db() : nullptr;
    // A failed history copy must not stop the file from opening.
    auto pending = store::PendingHistoryCopy::take(file, connection);
    if (!pending) return {};
    // Held through a shared_ptr so the returned std::function, whose target must be
    // copy-constructible, can carry it.
    auto copy = std::make_shared<store::PendingHistoryCopy>(std::move(*pending));
    // clock and autoBackNum are read when filing runs, not when the copy was taken; the filing
    // result is ignored, and this must still be alive then.
    return [this, copy] { (void)copy->file(clock(), autoBackNum); };
}

// Month, day, hour and minute are not zero-padded, so a time of 9:07 is written "9.7", and two
// spaces separate date from time.
std::string Backups::proposedBackupName(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char name[96];
    std::snprintf(name, sizeof name, "排课备份%d.%d.%d  %d.%d.kvx", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min);
    return name;
}

std::string Backups::backup() {
    if (!session_.isOpen()) return "";
    Prompter& p = session_.prompter();
    if (!showIfRefused(p, session_.canUseBackups(), kTitle)) return "";
    const std::string current = session_.currentFile();
    auto chosen = p.chooseFile("备份数据", "排课备份文件 (*.kvx)", true,
                               store::joinPath(store::directoryOf(current), proposedBackupName(clock())));
    if (!chosen || chosen->empty()) return "";
    const std::string dest = withKvx(*chosen);
    // Choosing the current file itself writes nothing and shows no message.
    if (store::sameFile(dest, current)) return "";
    // The copy replaces any file at `dest` only once it is complete.
    if (Status st = store::copyDataFile(current, dest, session_.db()); !st) {
        // backupFailureText decides whether to blame a lock, the destination, or the reported
        // reason.
        p.inform(kTitle, backupFailureText(st, dest), Severity::Error);
        return "";
    }
    p.inform(kTitle, "备份成功。");
    return dest;
}

// Yes copies the temporary file to a chosen name (or keeps it in place when that name is the
// temporary file), No deletes it, and Cancel or closing the question changes nothing.
TemporaryDataChoice Backups::saveHistoryBack() {
    if (!session_.temporaryData()) return TemporaryDataChoice::ThrownAway;
    Prompter& p = session_.prompter();
    const Button answer =
        p.ask("保存临时数据吗",
              "是否保留临时数据并另存为一个文件？如果选“否”，对临时数据所做的任何修改将不会保留。\r\n是否保存？",
              {Button::Yes, Button::No, Button::Cancel}, Button::Cancel);
    const std::string temp = session_.currentFile();
    if (answer == Button::Yes) {
        // The proposed name is the temporary file's path with "(~~~~" turned back into "(".
        auto chosen = p.chooseFile("另存为", "排课数据文件 (*.kvx)", true, replaceAll(temp, "(~~~~", "("));
        if (!chosen || chosen->empty()) return TemporaryDataChoice::Cancelled;
        const std::string dest = withKvx(*chosen);
        // Another name was chosen: copy, then close, delete and forget the temporary file, so only
        // the copy at dest remains.
        if (!store::sameFile(dest, temp)) {
            store::Database* connection =
                session_.isOpen() && store::sameFile(session_.currentFile(), temp) ? session_.db() : nullptr;
            if (Status st = store::copyDataFile(temp, dest, connection); !st) {
                p.warn(kTitle, "选择的位置无法保存，请另选位置保存。");
                return TemporaryDataChoice::Cancelled;
            }
            session_.closeDataFile();
            store::removeFile(temp);
            session_.recentFiles.remove(temp);
            session_.forgetFile();
        } else {
            // The chosen name is the temporary file: it stays where it is and the session stops
            // treating it as temporary.
            session_.keepTemporaryData();
        }
        // Either way the kept file heads the recent files, which openPrepared reads back as the
        // file to return to.
        session_.recentFiles.putFirst(dest);
        if (settingsChanged) settingsChanged();
        return TemporaryDataChoice::Kept;
    }
    if (answer != Button::No) return TemporaryDataChoice::Cancelled;
    session_.closeDataFile();
    store::removeFile(temp);
    session_.recentFiles.remove(temp);
    session_.forgetFile();
    if (settingsChanged) settingsChanged();
    return TemporaryDataChoice::ThrownAway;
}

// Accepts only an integer with nothing after it once trimmed: " 50 " passes, "", "50x" and values
// stol cannot hold are refused as not a number; the value must then lie within HistoryCopies'
// kMinLimit and kMaxLimit.
Result<int> Backups::parseAutoBackNum(const std::string& text) {
    const std::string t = trim(text);
    std::size_t used = 0;
    long value = 0;
    bool ok = !t.empty();
    if (ok) {
        try {
            value = std::stol(t, &used);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    if (!ok || used != t.size()) return refuse("请输入有效的数字");
    if (value < store::HistoryCopies::kMinLimit) return refuse("备份数量多一些，这样才可以起到备份的作用（不要小于10）");
    if (value > store::HistoryCopies::kMaxLimit) return refuse("数量不要大于500，以免浪费磁盘空间");
    return static_cast<int>(value);
}

}  // namespace karvela::session
