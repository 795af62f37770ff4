// Qt's own Chinese texts: the standard buttons ("确定", "取消"), the file
// dialogs ("查找范围", "文件名"), the context menu of a text field. Installed once
// at start so that what Qt draws itself matches the program's Chinese windows.
// A machine without the catalogue keeps Qt's English texts and runs as before.
#pragma once

#include <QString>

namespace karvela::ui_base {

// Loads the catalogue `qtbase_zh_CN` from Qt's translations folder (or a
// `translations` folder beside the program) into the running application.
// Returns the file it loaded; empty when none was found or it could not be read,
// and then nothing is installed. A second call returns the first one's file.
QString installQtTranslations();

}  // namespace karvela::ui_base
