// AppPaths: where the program keeps db.dat, info.ini and new data files.
// $KARVELA_HOME when set (tests always set it), else the program's own folder
// when it is writable, else $XDG_DATA_HOME/karvela (created on demand).
#pragma once

#include <QString>

namespace karvela::ui_base {

class AppPaths {
public:
    static QString home();
    static QString inHome(const QString& name);
    // The help page folder: $KARVELA_HELP_DIR when set, else "help" next to the
    // program, else the source tree's docs/help.
    static QString helpDir();
};

}  // namespace karvela::ui_base
