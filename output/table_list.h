// TableList: one of the three pick lists of the timetable export dialog
// (classes, teachers, rooms) without any widget: item 0 ("全校" / "全部")
// stands for the whole list, the header counts what is ticked, and "查找"
// searches captions or their pinyin initials with wrap-around.
//
// Invariant: item 0 is ticked exactly when every other item is ticked (and
// there is at least one).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "output/timetable_export.h"

namespace karvela::output {

class TableList {
public:
    // `kind` picks item 0's caption and the header's words.
    TableList(TableKind kind, std::vector<std::pair<int, std::string>> items);

    int size() const { return static_cast<int>(items_.size()) + 1; }  // item 0 included
    const std::string& caption(int index) const;
    int id(int index) const { return index == 0 ? 0 : items_[static_cast<std::size_t>(index - 1)].first; }
    bool ticked(int index) const { return ticked_[static_cast<std::size_t>(index)] != 0; }

    // Sets an item as its box was clicked to: item 0 sets every item, another
    // item re-evaluates item 0.
    void setTicked(int index, bool on);
    // Unticks everything, then ticks exactly the items of these ids.
    void tickOnly(const std::vector<int>& ids);
    // Ticked ids in list order, item 0 left out.
    std::vector<int> tickedIds() const;
    // "班级表(已选择3班)", "教师表(未选择)", "场室表(已选择1个)".
    std::string header() const;
    // The next item after `selected` (item 1 when none, -1, or at the end) whose
    // caption contains `text` or whose pinyin initials contain it in upper case,
    // wrapping around to item 1; -1 when none matches or `text` is empty.
    int find(const std::string& text, int selected) const;

private:
    TableKind kind_;
    std::vector<std::pair<int, std::string>> items_;
    std::vector<char> ticked_;
    std::string all_;
};

}  // namespace karvela::output
