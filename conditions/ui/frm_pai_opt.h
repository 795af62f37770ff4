// FrmPaiOpt ("自定义排课条件"): the dialog of one custom condition, five tabs
// ("时段限制", "各天限制", "教师互斥", "科目互斥", "禁止科目相邻") over the small week
// grid pnlKb that shows where a counting rule applies. It edits a ConditionForm;
// "确定" saves it through ConditionEditor (one transaction) and closes, a refusal
// is shown and the dialog stays open with the file unchanged.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "conditions/condition_editor.h"

class QComboBox;
class QLabel;
class QTabWidget;

namespace karvela::session {
class Session;
}

namespace karvela::conditions::ui {

class KbPreview;

class FrmPaiOpt : public QDialog {
    Q_OBJECT
public:
    // A new condition (the defaults, on "各天限制") or, with `form.editing` set,
    // the stored one filled in (its own tab).
    FrmPaiOpt(session::Session& session, const ConditionForm& form, QWidget* parent = nullptr);

    // The form as the controls show it, its kind the visible tab.
    ConditionForm form() const;
    // The key written by "确定" (empty until a save went through).
    const std::string& savedKey() const { return savedKey_; }

    // Picks one teacher or subject for a pair label; the default shows a list
    // with a find box. Returns the id, or nothing when cancelled.
    std::function<std::optional<int>(bool teacher, const QString& title)> pickOne;

    // "确定": saves, closes on success.
    void save();
    // Clicks on the labels: the objects (FrmSelObj) or one side of a pair.
    void pickObjects();
    void pickPairSide(QLabel* label);

private:
    void showForm(const ConditionForm& f);
    void showObjects();
    void showPairs();
    void refreshPreview();
    bool eventFilter(QObject* watched, QEvent* event) override;

    session::Session& session_;
    ConditionForm form_;
    std::string savedKey_;
    QTabWidget* tabs_ = nullptr;
    QLabel *lblA_ = nullptr, *lblB_ = nullptr;
    QComboBox *cbbA1_ = nullptr, *cbbA2_ = nullptr, *cbbA3_ = nullptr;
    QComboBox *cbbB1_ = nullptr, *cbbB2_ = nullptr, *cbbB3_ = nullptr;
    QLabel *lblC1_ = nullptr, *lblC2_ = nullptr, *lblKe1_ = nullptr, *lblKe2_ = nullptr;
    QLabel *lblSelKe1_ = nullptr, *lblSelKe2_ = nullptr;
    QLabel* lblKbTip_ = nullptr;
    KbPreview* pnlKb_ = nullptr;
    std::vector<int> weekdays_;  // cbbB1 index -> weekday (0 every day)
};

// The one-item chooser behind the pair labels: a list with a find box (matchesFind).
class PickOneDialog : public QDialog {
    Q_OBJECT
public:
    PickOneDialog(const QString& title, const std::vector<std::pair<int, std::string>>& items,
                  QWidget* parent = nullptr);
    int chosenId() const;
};

}  // namespace karvela::conditions::ui
