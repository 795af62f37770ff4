// Grid: a fixed-shape, zero-initialised array of any rank stored flat, indexed
// like the model's nested arrays (`grid(a, b, c)`). Shapes are set by the loaders;
// an index outside the shape is a programming error (asserted in debug builds).
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <vector>

namespace karvela::model {

template <typename T, std::size_t Rank>
class Grid {
public:
    Grid() { extents_.fill(0); }

    // Re-shapes the grid and sets every entry to `fill`.
    void resize(const std::array<std::size_t, Rank>& extents, const T& fill = T{}) {
        extents_ = extents;
        std::size_t total = 1;
        for (auto e : extents_) total *= e;
        data_.assign(total, fill);
    }
    void fill(const T& value) { std::fill(data_.begin(), data_.end(), value); }

    template <typename... Index>
    T& operator()(Index... index) {
        return data_[offset(index...)];
    }
    template <typename... Index>
    const T& operator()(Index... index) const {
        return data_[offset(index...)];
    }

    std::size_t extent(std::size_t dim) const { return extents_[dim]; }
    std::size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }
    const std::vector<T>& flat() const { return data_; }

private:
    template <typename... Index>
    std::size_t offset(Index... index) const {
        static_assert(sizeof...(Index) == Rank, "wrong number of indices");
        const std::array<std::size_t, Rank> idx{static_cast<std::size_t>(index)...};
        std::size_t off = 0;
        for (std::size_t d = 0; d < Rank; ++d) {
            assert(idx[d] < extents_[d]);
            off = off * extents_[d] + idx[d];
        }
        return off;
    }

    std::array<std::size_t, Rank> extents_;
    std::vector<T> data_;
};

}  // namespace karvela::model
