// Small pieces the program's own dialogs share: password fields whose text is
// taken out (and the field emptied) in one step, and the "确定"/"取消" button row.
#pragma once

#include <QString>
#include <string>

class QDialog;
class QDialogButtonBox;
class QLineEdit;
class QWidget;

namespace karvela::ui_base {

// A line edit that hides what is typed.
QLineEdit* passwordField(QWidget* parent, const char* objectName);

// The text of a password field; the field is emptied at once so the typed text
// does not stay in the window.
std::string takePassword(QLineEdit* field);

// "确定" (objectName btnOk, the default button) and "取消" (btnCancel, rejects the
// dialog). The caller connects the box's accepted() to its own check.
QDialogButtonBox* okCancelButtons(QDialog* dialog);

}  // namespace karvela::ui_base
