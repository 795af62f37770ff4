// Small pieces the program's own dialogs share: password fields whose text is
// taken out (and the field emptied) in one step, the "确定"/"取消" button row, and
// the room a dialog's title needs.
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

// A window title as the title bar shows it: Qt appends the application's display
// name (" — Karvela") unless the title already ends with it.
QString titleBarText(const QString& title);

// The width a window needs for a window manager to show titleBarText(`title`)
// whole beside the window's icon and its buttons, in the title bar's bold type; at
// most half the width of the screen `window` is on (a longer title is cut, not
// the screen).
int widthForTitle(const QWidget* window, const QString& title);

// Makes `dialog` at least widthForTitle() of its window title wide. Call it after
// the dialog's texts are set and before it is shown: a QMessageBox sizes itself
// from its layout when shown, so the room goes into the layout. A second call
// adds nothing unless the title grew.
void leaveRoomForTitle(QDialog* dialog);

// From now on every dialog window gets leaveRoomForTitle() as it is shown (the
// program's own dialogs, Qt's file and input dialogs). Once per application.
void leaveRoomForTitlesOfAllDialogs();

}  // namespace karvela::ui_base
