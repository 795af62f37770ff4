// karvela-cli condition: lists, adds and deletes custom scheduling conditions,
// stored exactly as the window "自定义排课条件" stores them. A refusal prints the
// window's message and leaves the file untouched (exit 2).
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "conditions/condition_editor.h"
#include "model/school_loader.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"

namespace karvela::cli {
namespace {

using conditions::ConditionForm;
using conditions::ConditionKind;
using conditions::CountKind;

const char* kUsage =
    "usage: karvela-cli condition FILE list [--json]\n"
    "       karvela-cli condition FILE add (--period N|上午|下午|晚上 | --day 1-7|每天) "
    "--count exact:N|max:N|min:N|never (--subjects IDS [--classes IDS] | --teachers IDS) [--json]\n"
    "       karvela-cli condition FILE add (--teacher-pair A,B | --same-day K1,K2 | --not-before K1,K2) [--json]\n"
    "       karvela-cli condition FILE delete KEY... [--json]";

int usage(const std::string& why = {}) { return usageError(kUsage, why); }

// Splits TEXT at commas and parses each item as an id from 1 to kMaxClassId; repeats are dropped
// and the result is sorted, so "5,2,5" gives [2, 5]. The first bad item refuses the whole list
// with parseNumber's message.
Result<std::vector<int>> parseIds(const std::string& option, const std::string& text) {
    std::vector<int> ids;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        const std::string item = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        auto id = parseNumber(option, item, 1, kMaxClassId);
        if (!id) return Refusal{id.message()};
        bool seen = false;
        // A linear scan is enough to find repeats in the short id lists typed on a command line.
        for (int x : ids) seen = seen || x == *id;
        if (!seen) ids.push_back(static_cast<int>(*id));
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Needs exactly one comma, so "3,4,5" and "3" are both refused; each side is an id from 1 to
// kMaxClassId. Equal ids are not refused here.
Result<std::pair<int, int>> parsePair(const std::string& option, const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
        return refuse(option + ": \"" + text + "\" is not two ids A,B");
    auto a = parseNumber(option, text.substr(0, comma), 1, kMaxClassId);
    if (!a) return Refusal{a.message()};
    auto b = parseNumber(option, text.substr(comma + 1), 1, kMaxClassId);
    if (!b) return Refusal{b.message()};
    return std::pair<int, int>{static_cast<int>(*a), static_cast<int>(*b)};
}

// Sets KIND and N from exact:N, max:N, min:N or never. N starts at 1 and keeps that value for
// never. Text with no colon takes the whole text as the word and is refused; max maps to AtMost
// and min to AtLeast.
Status parseCount(const std::string& text, CountKind& kind, int& n) {
    n = 1;
    if (text == "never") {
        kind = CountKind::Never;
        return Status::ok();
    }
    const std::size_t colon = text.find(':');
    const std::string word = text.substr(0, colon);
    if (colon == std::string::npos || (word != "exact" && word != "max" && word != "min"))
        return refuse("--count: \"" + text + "\" is none of exact:N, max:N, min:N, never");
    kind = word == "exact" ? CountKind::Exact : word == "max" ? CountKind::AtMost : CountKind::AtLeast;
    // The ranges of the window are checked with its messages when the condition is saved.
    auto number = parseNumber("--count", text.substr(colon + 1), 0, 1000);
    // A count outside 0 to 1000 is refused here, before the window's own range checks run.
    if (!number) return Refusal{number.message()};
    n = static_cast<int>(*number);
    return Status::ok();
}

// The form of `add`, from its options; a refusal is a usage error.
Result<ConditionForm> formOf(const Args& args) {
    // Checks the options first and fills the form only after they pass, so a refused form carries
    // no partial values.
    ConditionForm f;
    const char* kinds[] = {"--period", "--day", "--teacher-pair", "--same-day", "--not-before"};
    int given = 0;
    // Counts how many of the five kind options are present; exactly one must be, so later code can
    // test them in any order.
    for (const char* k : kinds) given += args.value(k) ? 1 : 0;
    if (given != 1) return refuse("give exactly one of --period, --day, --teacher-pair, --same-day, --not-before");
    // A rule is a period or day condition; only a rule takes a count and a set of objects.
    const bool rule = args.value("--period") || args.value("--day");
    for (const char* o : {"--count", "--subjects", "--classes", "--teachers"})
        if (!rule && args.value(o)) return refuse(std::string(o) + " belongs to --period and --day");
    if (rule) {
        if (!args.value("--count")) return refuse("--count is missing");
        // The two values are equal when both options are given or neither is; either case is
        // refused.
        if (args.value("--subjects").has_value() == args.value("--teachers").has_value())
            return refuse("give either --subjects or --teachers");
        if (args.value("--classes") && !args.value("--subjects")) return refuse("--classes goes with --subjects");
        CountKind kind;
        int n = 1;
        KARVELA_TRY(parseCount(*args.value("--count"), kind, n));
        if (auto s = args.value("--subjects")) {
            auto ids = parseIds("--subjects", *s);
            if (!ids) return ids.refusal();
            f.objects.subjects = *ids;
            if (auto c = args.value("--classes")) {
                auto classes = parseIds("--classes", *c);
                if (!classes) return classes.refusal();
                f.objects.classes = *classes;
            } else {
                f.objects.wholeSchool = true;
            }
        } else {
            auto ids = parseIds("--teachers", *args.value("--teachers"));
            if (!ids) return ids.refusal();
            f.objects.teachers = *ids;
        }
        if (auto p = args.value("--period")) {
            f.kind = ConditionKind::Period;
            f.periodCount = kind;
            f.periodNum = n;
            // Named parts of the day take place indexes 0, 1 and 2. A numeric period N becomes
            // N+2, so period 1 is index 3 and period 27 is index 29. This keeps both kinds in one
            // index space.
            if (*p == "上午" || *p == "下午" || *p == "晚上") {
                f.placeIndex = *p == "上午" ? 0 : *p == "下午" ? 1 : 2;
            } else {
                auto period = parseNumber("--period", *p, 1, 27);
                if (!period) return refuse(period.message() + " (or 上午, 下午, 晚上)");
                f.placeIndex = static_cast<int>(*period) + 2;
            }
        } else {
            f.kind = ConditionKind::Day;
            f.dayCount = kind;
            f.dayNum = n;
            const std::string d = *args.value("--day");
            // 每天 leaves weekday at the form's default; only a number from 1 to 7 sets it.
            if (d != "每天") {
                auto day = parseNumber("--day", d, 1, 7);
                if (!day) return refuse(day.message() + " (or 每天)");
                f.weekday = static_cast<int>(*day);
            }
        }
        return f;
    }
    // Only one of these three options can be present here, because of the count check above; the
    // chain just names that option.
    const char* option = args.value("--teacher-pair") ? "--teacher-pair"
                         : args.value("--same-day")   ? "--same-day"
                                                      : "--not-before";
    auto two = parsePair(option, *args.value(option));
    if (!two) return two.refusal();
    const auto [a, b] = *two;
    // The pair's meaning depends on the kind: two teachers, two subjects on the same day, or an
    // order of two subjects.
    if (args.value("--teacher-pair")) {
        f.kind = ConditionKind::TeacherPair;
        f.tea1 = a;
        f.tea2 = b;
    } else if (args.value("--same-day")) {
        f.kind = ConditionKind::SameDay;
        f.sameDay1 = a;
        f.sameDay2 = b;
    } else {
        f.kind = ConditionKind::NotBefore;
        f.near1 = a;
        f.near2 = b;
    }
    return f;
}

// Names used for "kind" in JSON output. The trailing empty string covers values outside the five
// cases.
const char* kindName(ConditionKind k) {
    switch (k) {
        case ConditionKind::Period: return "period";
        case ConditionKind::Day: return "day";
        case ConditionKind::TeacherPair: return "teacher_pair";
        case ConditionKind::SameDay: return "same_day";
        case ConditionKind::NotBefore: return "not_before";
    }
    return "";
}

// Builds the JSON array text by hand, with commas only between elements. The caller inserts it
// with addRaw, so it must stay valid JSON on its own.
std::string entriesJson(const std::vector<conditions::ConditionEntry>& entries) {
    std::string list = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) list += ",";
        JsonObject e;
        e.add("key", entries[i].key).add("kind", kindName(entries[i].kind)).add("text", entries[i].caption);
        list += e.str();
    }
    return list + "]";
}

// Lists the conditions from a snapshot instead of loading the data file. Teacher data is loaded
// into the session's model before the editor lists. Any exception closes the file and exits with
// kExitFailed.
int listConditions(const std::string& path, bool json) {
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    if (session.openSnapshot(path) != session::OpenResult::Opened) return kExitBadInput;
    try {
        model::actLoadTeaDataExecute(*session.db(), session.model());
        const auto entries = conditions::ConditionEditor(session).list();
        if (json) {
            JsonObject o;
            o.addRaw("conditions", entriesJson(entries));
            std::printf("%s\n", o.str().c_str());
        } else {
            for (const auto& e : entries) std::printf("%s\t%s\n", e.key.c_str(), e.caption.c_str());
        }
    } catch (const std::exception& e) {
        session.closeDataFile();
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailed;
    }
    session.closeDataFile();
    return kExitOk;
}

// Options that take a value are passed to positional, so their values are not read as words.
// words[0] is FILE and words[1] is the verb.
int runCondition(const Args& args) {
    const std::vector<std::string> withValue = {"--period",   "--day",          "--count",    "--subjects",
                                                "--classes",  "--teachers",     "--same-day", "--not-before",
                                                "--teacher-pair"};
    if (Status st = args.checkOptions(withValue, {"--json"}); !st) return usage(st.message());
    const auto words = args.positional(withValue);
    if (words.size() < 2) return usage();
    const std::string path = absolutePath(words[0]);
    const std::string& verb = words[1];
    const bool json = args.has("--json");
    if (verb == "list") {
        // list takes no further words and refuses every add option, so a mistyped add never passes
        // for a list.
        if (words.size() != 2) return usage("list takes no further words");
        for (const std::string& o : withValue)
            if (args.value(o)) return usage(o + " belongs to add");
        if (!requireDataFilePath(path)) return kExitBadInput;
        return listConditions(path, json);
    }
    std::optional<ConditionForm> form;
    std::vector<std::string> keys;
    if (verb == "add") {
        if (words.size() != 2) return usage("add takes no further words");
        auto f = formOf(args);
        if (!f) return usage(f.message());
        form = *f;
    } else if (verb == "delete") {
        // Every word after the verb is a key to delete; the keys themselves are only checked by
        // the editor.
        keys.assign(words.begin() + 2, words.end());
        if (keys.empty()) return usage("delete needs at least one KEY (see list)");
        for (const std::string& o : withValue)
            if (args.value(o)) return usage(o + " belongs to add");
    } else {
        return usage("\"" + verb + "\" is none of list, add, delete");
    }
    // The path is checked only after the verb and options parse, so usage errors come before any
    // file error.
    if (!requireDataFilePath(path)) return kExitBadInput;
    ConsolePrompter prompter;
    // The session takes the open-file guard and lets the file go signed on every way out.
    session::Session session(prompter, store::directoryOf(path));
    // An empty result from loadDataFile means the file did not open, and nothing is left to close.
    if (session.loadDataFile(path).empty()) return kExitBadInput;
    // Every return after the open goes through finish, so the file is closed on each path.
    auto finish = [&](int code) {
        session.closeDataFile();
        return code;
    };
    // A file that may not be changed is refused before any condition is touched.
    if (Status st = session.canModify(); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return finish(kExitBadInput);
    }
    try {
        model::actLoadTeaDataExecute(*session.db(), session.model());
        conditions::ConditionEditor editor(session);
        JsonObject out;
        if (form) {
            // save returns the new condition's key or a refusal. On a refusal, the message goes to
            // stderr and, with --json, also goes to stdout as an error object.
            auto key = editor.save(*form);
            if (!key) {
                std::fprintf(stderr, "%s\n", key.message().c_str());
                if (json) std::printf("%s\n", JsonObject().add("error", key.message()).str().c_str());
                return finish(kExitBadInput);
            }
            const std::string caption = editor.captionOf(*key);
            if (json)
                out.add("key", *key).add("kind", kindName(form->kind)).add("text", caption);
            else
                std::printf("%s\t%s\n", key->c_str(), caption.c_str());
        } else {
            if (Status st = editor.remove(keys); !st) {
                std::fprintf(stderr, "%s\n", st.message().c_str());
                if (json) std::printf("%s\n", JsonObject().add("error", st.message()).str().c_str());
                return finish(kExitBadInput);
            }
            // The count reported is the number of keys given, repeats included.
            if (!json) std::printf("已删除 %d 个排课条件\n", static_cast<int>(keys.size()));
            out.add("deleted", static_cast<int>(keys.size()));
        }
        // With --json, the output also carries the full condition list after the change.
        if (json) {
            out.addRaw("conditions", entriesJson(editor.list()));
            std::printf("%s\n", out.str().c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return finish(kExitFailed);
    }
    return finish(kExitOk);
}

// Registers the command under "condition" with its short usage line and help text.
CommandRegistration conditionCommand({"condition", "condition FILE list|add|delete ...",
                                      "list, add or delete custom scheduling conditions (--json: one JSON object)",
                                      runCondition});

}  // namespace
}  // namespace karvela::cli
