// FrmHeban: the window "合班课". Step 1 lists the courses (teacher and
// subject), step 2 the course's classes with tick boxes and the live check
// beside them; "合班    >>" makes a group of the ticked classes, "<<  拆分合班"
// dissolves the group chosen in "已存在合班课". "确定" stores the groups
// (HebanEditor::store), says when lessons went back to the parking area, and
// rebuilds the school model; viewers are refused.
#pragma once

#include <QDialog>

#include "model/editors/heban_editor.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace karvela::session {
class Session;
}

namespace karvela::model::ui {

class HebanDialog : public QDialog {
    Q_OBJECT
public:
    explicit HebanDialog(session::Session& session, QWidget* parent = nullptr);
    const HebanEditor& editor() const { return editor_; }

private:
    void showCourses();
    void showCandidates();
    void showGroups();
    void showCheck();
    void tickChanged(QListWidgetItem* item);
    void combine();
    void dissolve();
    void store();

    session::Session& session_;
    HebanEditor editor_;
    QListWidget* lstCourse_;
    QListWidget* lstBan_;
    QListWidget* lstHeban_;
    QLabel* lblTest_;
    QPushButton* btnHeban_;
    QPushButton* btnChai_;
    bool filling_ = false;
};

}  // namespace karvela::model::ui
