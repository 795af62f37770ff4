/*
 * Keeps asking until the answer is usable: a name with a forbidden character, or one naming an
 * existing file, warns and asks again; an empty or cancelled answer gives up; the returned path
 * always ends in ".kvx".
 */
#include "session/new_file_name.h"

#include "common/text.h"
#include "store/file_ops.h"

namespace karvela::session {

std::optional<std::string> askNewDataFileName(Prompter& prompter, const std::string& dir, const std::string& title) {
    for (;;) {
        auto name = prompter.askText(title, "请输入新的名称:");
        if (!name || name->empty()) return std::nullopt;
        if (name->find_first_of("/\\?*:\"<>|") != std::string::npos) {
            prompter.warn("提示", "文件名是不能包含“/ \\ ? * : \" < > |”这些符号的");
            continue;
        }
        std::string path = store::joinPath(dir, endsWith(*name, ".kvx") ? *name : *name + ".kvx");
        if (store::fileExists(path)) {
            prompter.warn("提示", "该文件名已存在");
            continue;
        }
        return path;
    }
}

}  // namespace karvela::session
