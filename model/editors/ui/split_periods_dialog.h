// SplitPeriodsDialog: the window "修改任课节数" of one grid cell: its teachers
// ("教师") with their periods ("节数") to be typed. "确定" hands the values to
// TeacherEditor::applySplit; a refusal is shown and the window stays open.
#pragma once

#include <QDialog>

class QTableWidget;

namespace karvela {
class Prompter;
}

namespace karvela::model {
class TeacherEditor;
}

namespace karvela::model::ui {

class SplitPeriodsDialog : public QDialog {
    Q_OBJECT
public:
    SplitPeriodsDialog(TeacherEditor& editor, Prompter& prompter, int banid, int kemuid, QWidget* parent = nullptr);

    QTableWidget* table() const { return sgJieshu_; }

private:
    void tryAccept();

    TeacherEditor& editor_;
    Prompter& prompter_;
    int banid_, kemuid_;
    QTableWidget* sgJieshu_;
};

}  // namespace karvela::model::ui
