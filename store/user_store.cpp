/*
 * Keeps the userbd table of one data file through a borrowed Database connection: listing users,
 * reading and checking stored password hashes, adding, renumbering, re-passwording and deleting
 * users. Reads run as direct queries, while each change to rows runs inside db_.transaction, so a
 * failing statement leaves the table as it was and comes back as a Status. verify and
 * hasEmptyPassword both go through storedHash. add, setPassword and hashPlainPasswords hash first,
 * so a hashing failure returns before any SQL writes.
 */
#include "store/user_store.h"

#include <utility>

#include "common/text.h"
#include "store/database.h"
#include "store/password_hash.h"

namespace karvela::store {

std::vector<UserRow> UserStore::list() {
    std::vector<UserRow> users;
    auto st = db_.prepare("SELECT userid, username, usertype FROM userbd ORDER BY rowid");
    while (st.next())
        users.push_back({static_cast<int>(st.integer(0)), st.text(1), static_cast<int>(st.integer(2))});
    return users;
}

int UserStore::count() { return static_cast<int>(db_.rowCount("userbd")); }

// ORDER BY rowid LIMIT 1 makes a file holding the same userid twice answer with its earliest row.
std::optional<std::string> UserStore::storedHash(int userId) {
    return db_.queryText("SELECT password FROM userbd WHERE userid=?1 ORDER BY rowid LIMIT 1", userId);
}

// A missing user gives false without running verifyPassword.
bool UserStore::verify(int userId, std::string_view plain) {
    auto stored = storedHash(userId);
    return stored && verifyPassword(*stored, plain);
}

bool UserStore::hasEmptyPassword(int userId) {
    auto stored = storedHash(userId);
    return stored && isEmptyPasswordHash(*stored);
}

Status UserStore::checkName(std::string_view name) {
    if (name.empty()) return refuse("用户名未填写");
    if (!isValidUtf8(name) || hasControlCharacters(name))
        return refuse("用户名中含有不能使用的字符（控制字符或无效的文字编码），请重新输入。");
    return Status::ok();
}

// The name and type are checked before hashing, so a refused request costs no hash, and a hashing
// failure returns before the transaction opens.
Status UserStore::add(const std::string& name, std::string_view password, int type) {
    KARVELA_TRY(checkName(name));
    if (type != kOperator && type != kViewer) return refuse("用户类型无效");
    auto hash = hashPassword(password);
    if (!hash) return hash.status();
    return db_.transaction([&] {
        // The new row takes a number no real user has, then everyone is renumbered
        // 1..n in table order.
        db_.exec("INSERT INTO userbd(userid, username, password, usertype) VALUES(100000, ?1, ?2, ?3)", name, *hash,
                 type);
        // Each row's userid becomes the number of rows whose rowid is not above its own: rows with
        // rowids 1, 3, 7 plus the new row at 8 get ids 1, 2, 3, 4, which also overwrites the
        // 100000 placeholder.
        db_.execScript(
            "UPDATE userbd SET userid=(SELECT count(*) FROM userbd AS earlier WHERE earlier.rowid<=userbd.rowid)");
    });
}

Status UserStore::setPassword(int userId, std::string_view password) {
    // The existence check comes first, so an unknown id is refused without hashing anything.
    if (db_.queryInt("SELECT count(*) FROM userbd WHERE userid=?1", userId) == 0) return refuse("该用户不存在。");
    auto hash = hashPassword(password);
    if (!hash) return hash.status();
    return db_.transaction([&] { db_.exec("UPDATE userbd SET password=?1 WHERE userid=?2", *hash, userId); });
}

// No renumbering follows, so the ids of later users keep their numbers.
Status UserStore::remove(int userId) {
    return db_.transaction([&] { db_.exec("DELETE FROM userbd WHERE userid=?1", userId); });
}

// Rows are matched by rowid, not userid, so every plain row is rewritten even where userids
// repeat.
Result<int> UserStore::hashPlainPasswords() {
    std::vector<std::pair<int64_t, std::string>> plain;
    {
        // The reading statement lives in its own block so it is finished before the updates run.
        auto st = db_.prepare("SELECT rowid, password FROM userbd");
        while (st.next()) {
            std::string stored = st.text(1);
            if (!isPasswordHash(stored)) plain.emplace_back(st.integer(0), std::move(stored));
        }
    }
    if (plain.empty()) return 0;
    std::vector<std::pair<int64_t, std::string>> hashed;
    for (auto& [rowid, text] : plain) {
        auto hash = hashPassword(text);
        // The plain copy is wiped as soon as it is hashed, before the result is checked.
        wipePassword(text);
        if (!hash) return Refusal{hash.message()};
        hashed.emplace_back(rowid, *hash);
    }
    // secure_delete makes SQLite overwrite the replaced cells, so the old text
    // does not linger in the file's free space.
    db_.execScript("PRAGMA secure_delete=ON");
    // All replacements share one transaction and one prepared statement, reset after each row so
    // it can be bound again.
    Status st = db_.transaction([&] {
        auto update = db_.prepare("UPDATE userbd SET password=?1 WHERE rowid=?2");
        for (const auto& [rowid, hash] : hashed) {
            update.bindAll(hash, rowid).run();
            update.reset();
        }
    });
    // secure_delete is switched off whether or not the transaction succeeded.
    db_.execScript("PRAGMA secure_delete=OFF");
    if (!st) return Refusal{st.message()};
    return static_cast<int>(hashed.size());
}

}  // namespace karvela::store
