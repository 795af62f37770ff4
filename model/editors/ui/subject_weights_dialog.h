// FrmKemuQz: the window "科目权重（只用于统计工作量）": one weight per saved
// subject; "确定" stores them all (SubjectWeights), or none when one is not a
// number.
#pragma once

#include <QDialog>
#include <vector>

#include "model/editors/subject_weights.h"

class QTableWidget;

namespace karvela {
class Prompter;
}
namespace karvela::store {
class Database;
}

namespace karvela::model::ui {

class SubjectWeightsDialog : public QDialog {
    Q_OBJECT
public:
    SubjectWeightsDialog(store::Database& db, Prompter& prompter, QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }

private:
    void store();

    store::Database& db_;
    Prompter& prompter_;
    std::vector<SubjectWeight> weights_;
    QTableWidget* table_;
};

}  // namespace karvela::model::ui
