// SortedItem: a list row that sorts some columns by number (an empty cell as
// 0) and the others as case-insensitive text; sortByHeader: a header click
// sorts by that column, each click reversing the direction (one direction
// shared by the teacher list and the choice window).
#pragma once

#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <set>

namespace karvela::invigilation::ui {

class SortedItem : public QTreeWidgetItem {
public:
    SortedItem(QTreeWidget* parent, std::set<int> numeric) : QTreeWidgetItem(parent), numeric_(std::move(numeric)) {}
    bool operator<(const QTreeWidgetItem& other) const override {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (numeric_.count(c)) return text(c).toInt() < other.text(c).toInt();
        return text(c).compare(other.text(c), Qt::CaseInsensitive) < 0;
    }

private:
    std::set<int> numeric_;
};

inline void sortByHeader(QTreeWidget* list, int column) {
    static bool ascending = false;
    ascending = !ascending;
    list->sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

}  // namespace karvela::invigilation::ui
