/*
 * Keeps one pick list's ticks in ticked_, one char per list index with slot 0 for the whole-list
 * item, so item n's tick is ticked_[n] while its id and caption are items_[n-1]. Changes go
 * through setTicked, directly or as tickOnly's last step, which re-derives item 0; tickedIds,
 * header and find only read.
 */
#include "output/table_list.h"

#include <algorithm>

#include "common/pinyin.h"

namespace karvela::output {

TableList::TableList(TableKind kind, std::vector<std::pair<int, std::string>> items)
    : kind_(kind), items_(std::move(items)), ticked_(items_.size() + 1, 0),
      all_(kind == TableKind::Class ? "全校" : "全部") {}

const std::string& TableList::caption(int index) const {
    return index == 0 ? all_ : items_[static_cast<std::size_t>(index - 1)].second;
}

void TableList::setTicked(int index, bool on) {
    if (index == 0) {
        std::fill(ticked_.begin(), ticked_.end(), on ? 1 : 0);
        // With no items, item 0 would claim that all of nothing is ticked, so it is put back to
        // unticked to keep the invariant.
        if (items_.empty()) ticked_[0] = 0;
        return;
    }
    ticked_[static_cast<std::size_t>(index)] = on ? 1 : 0;
    ticked_[0] = std::all_of(ticked_.begin() + 1, ticked_.end(), [](char c) { return c != 0; }) ? 1 : 0;
}

void TableList::tickOnly(const std::vector<int>& ids) {
    std::fill(ticked_.begin(), ticked_.end(), 0);
    for (int i = 1; i < size(); ++i)
        if (std::find(ids.begin(), ids.end(), id(i)) != ids.end()) ticked_[static_cast<std::size_t>(i)] = 1;
    // Setting item 1 to its own value changes nothing but re-derives item 0; duplicate or unknown
    // ids tick nothing extra.
    if (!items_.empty()) setTicked(1, ticked(1));  // re-evaluates item 0
}

std::vector<int> TableList::tickedIds() const {
    std::vector<int> out;
    for (int i = 1; i < size(); ++i)
        if (ticked(i)) out.push_back(id(i));
    return out;
}

std::string TableList::header() const {
    const int n = static_cast<int>(tickedIds().size());
    const char* noun = kind_ == TableKind::Class ? "班级表" : kind_ == TableKind::Teacher ? "教师表" : "场室表";
    const char* unit = kind_ == TableKind::Class ? "班" : kind_ == TableKind::Teacher ? "人" : "个";
    if (n == 0) return std::string(noun) + "(未选择)";
    return std::string(noun) + "(已选择" + std::to_string(n) + unit + ")";
}

int TableList::find(const std::string& text, int selected) const {
    if (text.empty() || items_.empty()) return -1;
    const int n = static_cast<int>(items_.size());
    // Example with three items: selected 2 gives start 3, so items 3, 1, 2 are tried in that order
    // and the selected item comes last; selected 3 or 0 starts at item 1.
    const int start = selected < 1 || selected >= n ? 1 : selected + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start - 1 + k) % n + 1;
        if (matchesFind(caption(i), text)) return i;
    }
    return -1;
}

}  // namespace karvela::output
