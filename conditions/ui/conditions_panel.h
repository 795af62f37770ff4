// ConditionsPanel: the scheduling conditions as one embeddable widget, the
// preset panel (slotted in with setPresetPanel) above the custom condition list.
// The scheduling tab hosts it; until then the home page opens it in a window
// (openConditionsWindow), refused before classes, subjects and teachers exist.
#pragma once

#include <QWidget>

namespace karvela::session {
class Session;
}

class QVBoxLayout;

namespace karvela::conditions::ui {

class ConditionList;

inline constexpr const char* kNeedBasicData = "请将班级、科目、教师设置好之后再进入。";

class ConditionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ConditionsPanel(session::Session& session, QWidget* parent = nullptr);

    // Puts `panel` above the list (taking ownership), replacing one set before;
    // nullptr removes it.
    void setPresetPanel(QWidget* panel);
    QWidget* presetPanel() const { return preset_; }
    ConditionList* conditionList() const { return list_; }

private:
    QVBoxLayout* layout_ = nullptr;
    QWidget* preset_ = nullptr;
    ConditionList* list_ = nullptr;
};

// The home-page entry "自定义条件": the panel in a modal window of its own, or
// the refusal kNeedBasicData when the school has no classes, subjects or teachers.
void openConditionsWindow(session::Session& session, QWidget* parent);

}  // namespace karvela::conditions::ui
