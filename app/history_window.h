// FrmHistoryBack ("自动备份镜像列表"): the history copies of one data file, newest
// first, at most the configured number. A copy picked with "打开镜像" (or double
// click) or "浏览其他.." is handed back to the caller, which opens it as
// temporary data; this window only lists, deletes and chooses.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QTreeWidget;

namespace karvela::app {

class DataContext;

class FrmHistoryBack : public QDialog {
    Q_OBJECT
public:
    FrmHistoryBack(DataContext& context, const QString& dataFile, QWidget* parent = nullptr);

    // After the window was accepted: the history copy to open and the temporary
    // file to open it as.
    QString chosenCopy() const { return chosenCopy_; }
    QString temporaryPath() const { return temporaryPath_; }

    void refresh();

public slots:
    void btnOpenCopyClick();
    void btnDeleteCopyClick();
    void btnClearCopiesClick();
    void btnBrowseOtherClick();
    void btnSettingClick();

private:
    QString selectedCopy() const;
    void updateButtons();

    DataContext& context_;
    QString dataFile_;
    QTreeWidget* list_ = nullptr;
    QString chosenCopy_;
    QString temporaryPath_;
};

}  // namespace karvela::app
