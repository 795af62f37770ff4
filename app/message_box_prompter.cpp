/*
 * Implements the Prompter with modal Qt dialogs parented to whatever window is active. inform
 * shows a single "确定" button; ask builds its buttons from the caller's list, with the captions of
 * buttonCaption, and maps the clicked one back to a Button; askText and chooseFile return nothing
 * when the user cancels. Each box calls leaveRoomForTitle before exec.
 */
#include "app/message_box_prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "ui_base/dialog_parts.h"

namespace karvela::app {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
// QApplication::activeWindow is null when no window of the program is active; the dialog then
// opens without a parent.
QWidget* parentWindow() { return QApplication::activeWindow(); }

// Ok, Yes and Save accept, No and NoSave take the "no" role, Cancel rejects; the final return only
// covers a value outside the enum.
QMessageBox::ButtonRole roleOf(Button b) {
    switch (b) {
        case Button::Ok:
        case Button::Yes:
        case Button::Save: return QMessageBox::AcceptRole;
        case Button::NoSave:
        case Button::No: return QMessageBox::NoRole;
        case Button::Cancel: return QMessageBox::RejectRole;
    }
    return QMessageBox::RejectRole;
}
}  // namespace

// The "&" marks the Alt shortcut letter; a value outside the enum gets an empty caption.
QString buttonCaption(Button b) {
    switch (b) {
        case Button::Ok: return "确定";
        case Button::Cancel: return "取消";
        case Button::Yes: return "是(&Y)";
        case Button::No: return "否(&N)";
        case Button::Save: return "保存(&S)";
        case Button::NoSave: return "不保存(&N)";
    }
    return {};
}

void MessageBoxPrompter::inform(const std::string& title, const std::string& text, Severity severity) {
    QMessageBox box(severity == Severity::Information ? QMessageBox::Information
                    : severity == Severity::Warning   ? QMessageBox::Warning
                                                      : QMessageBox::Critical,
                    q(title), q(text), QMessageBox::NoButton, parentWindow());
    box.addButton("确定", QMessageBox::AcceptRole);
    ui_base::leaveRoomForTitle(&box);
    box.exec();
}

Button MessageBoxPrompter::ask(const std::string& title, const std::string& text, const std::vector<Button>& buttons,
                               Button defaultButton) {
    QMessageBox box(QMessageBox::Question, q(title), q(text), QMessageBox::NoButton, parentWindow());
    // A question may carry a text from outside (the release notes): never markup.
    box.setTextFormat(Qt::PlainText);
    std::vector<std::pair<QPushButton*, Button>> added;
    // The answer when no listed button was clicked, as when the box is closed by Escape or the
    // title bar. It starts as the last button (Cancel for an empty list), and the last Cancel or
    // No in the list replaces it. {Save, NoSave, Cancel} gives Cancel, {Yes, No} gives No, {Ok}
    // gives Ok.
    Button escapeAnswer = buttons.empty() ? Button::Cancel : buttons.back();
    for (Button b : buttons) {
        QPushButton* pb = box.addButton(buttonCaption(b), roleOf(b));
        added.emplace_back(pb, b);
        if (b == defaultButton) box.setDefaultButton(pb);
        if (b == Button::Cancel || b == Button::No) {
            box.setEscapeButton(pb);
            escapeAnswer = b;
        }
    }
    ui_base::leaveRoomForTitle(&box);
    box.exec();
    // The clicked button is found by pointer among the ones added here.
    for (auto& [pb, b] : added)
        if (box.clickedButton() == pb) return b;
    return escapeAnswer;
}

std::optional<std::string> MessageBoxPrompter::askText(const std::string& title, const std::string& prompt,
                                                       const std::string& initial) {
    QInputDialog dialog(parentWindow());
    dialog.setWindowTitle(q(title));
    dialog.setLabelText(q(prompt));
    dialog.setTextValue(q(initial));
    dialog.setOkButtonText("确定");
    dialog.setCancelButtonText("取消");
    ui_base::leaveRoomForTitle(&dialog);
    // An accepted empty text is returned as an empty string, not as nothing.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<std::string> MessageBoxPrompter::chooseFile(const std::string& title, const std::string& filter,
                                                          bool forSaving, const std::string& initialPath) {
    QString chosen = forSaving ? QFileDialog::getSaveFileName(parentWindow(), q(title), q(initialPath), q(filter))
                               : QFileDialog::getOpenFileName(parentWindow(), q(title), q(initialPath), q(filter));
    // Both file dialogs return an empty name on cancel.
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

}  // namespace karvela::app
