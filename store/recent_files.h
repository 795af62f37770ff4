// RecentFiles: the data files used most recently, entry 0 being the current one.
#pragma once

#include <string>
#include <vector>

namespace karvela::store {

class RecentFiles {
public:
    static constexpr std::size_t kCapacity = 50;

    // Puts `path` in front; the other entries follow in their order, without `path`,
    // and the list keeps at most kCapacity entries.
    void putFirst(const std::string& path);
    void remove(const std::string& path);
    void clear() { entries_.clear(); }
    void assign(std::vector<std::string> entries);

    const std::vector<std::string>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::string& operator[](std::size_t i) const { return entries_[i]; }
    // Entry 0, or "" when the list is empty.
    std::string first() const { return entries_.empty() ? std::string() : entries_.front(); }

private:
    std::vector<std::string> entries_;
};

}  // namespace karvela::store
