/*
 * Keeps an ordered list of at most kCapacity paths. putFirst rebuilds the list with the path in
 * front, dropping its duplicates and any empty entries.
 */
#include "store/recent_files.h"

#include <algorithm>

namespace karvela::store {

void RecentFiles::putFirst(const std::string& path) {
    std::vector<std::string> next{path};
    for (const auto& e : entries_)
        if (e != path && !e.empty() && next.size() < kCapacity) next.push_back(e);
    entries_ = std::move(next);
}

void RecentFiles::remove(const std::string& path) {
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
}

void RecentFiles::assign(std::vector<std::string> entries) {
    entries_.clear();
    for (auto& e : entries) {
        // An empty entry ends the list: every entry after it is dropped, not skipped.
        if (e.empty()) break;
        if (entries_.size() == kCapacity) break;
        entries_.push_back(std::move(e));
    }
}

}  // namespace karvela::store
