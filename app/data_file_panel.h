// DataFilePanel: the list of recent data files with its commands, shown by the
// login and the data-management windows: "新建(&N)", "浏览(&O)...", "复制(&C)",
// "清除文件列表(&D)" and the list's menu ("显示该文件目录", "移除该文件记录",
// "显示自动备份镜像..."). Missing files are listed with "文件未找到" and cannot be
// opened; files that failed to open as damaged with "文件已损坏". The panel asks
// its owner to open a file; it opens nothing itself.
#pragma once

#include <QWidget>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace karvela::app {

class DataContext;

class DataFilePanel : public QWidget {
    Q_OBJECT
public:
    explicit DataFilePanel(DataContext& context, QWidget* parent = nullptr);

    // Re-reads the recent files; keeps the selection when its file is still listed.
    void refresh();
    // The selected file and its row (-1 when none).
    QString selectedPath() const;
    int selectedRow() const;
    void selectRow(int row);
    void selectPath(const QString& path);
    QTreeWidget* list() const { return list_; }

signals:
    // The user wants `path` opened (double click or "浏览(&O)...").
    void openRequested(const QString& path);
    // The user wants the history copies of `path` ("显示自动备份镜像...").
    void historyRequested(const QString& path);
    // Any click in the list or on a button (stops the login countdown).
    void interacted();

private slots:
    void btnNewClick();
    void btnBrowseClick();
    void btnCopyClick();
    void btnClearListClick();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void installMenu();

    DataContext& context_;
    QTreeWidget* list_ = nullptr;
};

}  // namespace karvela::app
