// karvela-cli users / user-add: list the users of a data file, and add one for a
// school's IT person who prepares files. The password of user-add is read from
// stdin (never from the command line, where other users of the machine could
// see it) and stored only as its hash; no output ever shows a password or hash.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/command.h"
#include "cli/json.h"
#include "session/login.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "store/password_hash.h"
#include "store/user_store.h"

namespace karvela::cli {
namespace {

const char* typeName(int type) { return type == store::UserStore::kViewer ? "viewer" : "operator"; }

// Opens FILE as the program does (exclusive lock, identity swap, upgrade), or
// only reads it (`readOnly`: shared lock, an in-memory copy, the file left as it
// was); null after saying why.
std::unique_ptr<session::Session> openFile(const std::string& path, ConsolePrompter& prompter, bool readOnly) {
    if (!requireDataFilePath(path)) return nullptr;
    auto session = std::make_unique<session::Session>(prompter, store::directoryOf(path));
    const auto opened = readOnly ? session->openSnapshot(path) : session->openDataFile(path);
    if (opened != session::OpenResult::Opened) return nullptr;
    // A read-only file opens for reading only: a writer is refused here.
    if (Status st = session->canModify(); !readOnly && !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        session->closeDataFile();
        return nullptr;
    }
    return session;
}

int runUsers(const Args& args) {
    const char* usage = "usage: karvela-cli users FILE [--json]";
    if (Status st = args.checkOptions({}, {"--json"}); !st) return usageError(usage, st.message());
    auto files = args.positional();
    if (files.size() != 1) return usageError(usage);
    const std::string path = absolutePath(files[0]);
    ConsolePrompter prompter;
    auto session = openFile(path, prompter, true);
    if (!session) return kExitBadInput;
    session::Login login(*session);
    Status st = login.readUsers();
    const bool defaultUser = st && login.defaultUserApplies();
    const auto users = login.users();
    session->closeDataFile();
    if (!st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return kExitFailed;
    }
    if (args.has("--json")) {
        std::string list = "[";
        for (std::size_t i = 0; i < users.size(); ++i) {
            JsonObject u;
            u.add("id", users[i].id).add("name", users[i].name).add("type", typeName(users[i].type));
            list += (i ? "," : "") + u.str();
        }
        list += "]";
        JsonObject out;
        out.add("file", path).addRaw("users", list).add("defaultUserLogsIn", defaultUser);
        std::printf("%s\n", out.str().c_str());
        return kExitOk;
    }
    for (const auto& u : users) std::printf("%d\t%s\t%s\n", u.id, u.name.c_str(), typeName(u.type));
    if (defaultUser) std::printf("(%s logs in as operator without a password)\n", session::kDefaultUserName);
    return kExitOk;
}

int runUserAdd(const Args& args) {
    const char* usage = "usage: karvela-cli user-add FILE NAME --viewer|--operator  (password on stdin)";
    if (Status st = args.checkOptions({}, {"--viewer", "--operator"}); !st) return usageError(usage, st.message());
    auto positional = args.positional();
    const bool viewer = args.has("--viewer"), operator_ = args.has("--operator");
    if (positional.size() != 2 || viewer == operator_) return usageError(usage);
    const std::string path = absolutePath(positional[0]);
    const std::string& name = positional[1];
    // The store refuses such a name as well; refusing it here spares reading a password.
    if (Status st = store::UserStore::checkName(name); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return kExitBadInput;
    }
    // The first line of stdin is the password (an empty one is allowed).
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();

    ConsolePrompter prompter;
    auto session = openFile(path, prompter, false);
    if (!session) {
        store::wipePassword(password);
        return kExitBadInput;
    }
    Status st = Status::ok();
    int count = 0;
    try {
        store::UserStore users(*session->db());
        st = users.add(name, password, viewer ? store::UserStore::kViewer : store::UserStore::kOperator);
        count = users.count();
    } catch (const std::exception& e) {
        st = refuse(e.what());
    }
    store::wipePassword(password);
    session->closeDataFile();
    if (!st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return kExitFailed;
    }
    std::fprintf(stderr, "新建用户完成 (%s, %s; %d users)\n", name.c_str(), viewer ? "viewer" : "operator", count);
    return kExitOk;
}

CommandRegistration usersCommand({"users", "users FILE [--json]",
                                  "list the users of a data file and their types (never a password)", runUsers});
CommandRegistration userAddCommand({"user-add", "user-add FILE NAME --viewer|--operator",
                                    "add a user; the password is read from stdin and stored as a hash", runUserAdd});

}  // namespace
}  // namespace karvela::cli
