// The engine's pseudo-random source and its weighted draws.
//
// One generator per run, seeded once: the same seed and input replay the same
// run. Every random choice of the engine is a roulette draw: with weights
// w[1..n] and total W, draw x uniformly from 0..W-1 and take the first position
// whose running weight sum reaches x + 1; positions of weight 0 are never drawn.
// Weights are 64-bit (slot weights multiply several evaluation terms).
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

namespace karvela::engine {

// xoshiro256** seeded through splitmix64: fast, small state, well distributed.
class Rng {
public:
    explicit Rng(uint64_t seed = 1) { reseed(seed); }

    void reseed(uint64_t seed) {
        uint64_t x = seed;
        for (auto& s : state_) s = splitmix(x);
    }

    uint64_t next() {
        const uint64_t result = rotl(state_[1] * 5, 7) * 9;
        const uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotl(state_[3], 45);
        return result;
    }

    // Uniform in 0..n-1 (n >= 1), without modulo bias (Lemire's method).
    uint64_t below(uint64_t n) {
        assert(n >= 1);
        unsigned __int128 m = static_cast<unsigned __int128>(next()) * n;
        uint64_t low = static_cast<uint64_t>(m);
        if (low < n) {
            const uint64_t threshold = (0 - n) % n;
            while (low < threshold) {
                m = static_cast<unsigned __int128>(next()) * n;
                low = static_cast<uint64_t>(m);
            }
        }
        return static_cast<uint64_t>(m >> 64);
    }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static uint64_t splitmix(uint64_t& x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    uint64_t state_[4];
};

// One roulette draw over w[1..n]; returns the position, or 0 when every weight is 0.
inline int drawWeighted(Rng& rng, const int64_t* w, int n) {
    int64_t total = 0;
    for (int i = 1; i <= n; ++i) total += w[i];
    if (total <= 0) return 0;
    const int64_t x = static_cast<int64_t>(rng.below(static_cast<uint64_t>(total)));
    int64_t sum = 0;
    for (int i = 1; i <= n; ++i) {
        sum += w[i];
        if (sum >= x + 1) return i;
    }
    return 0;  // not reached
}

// A roulette ordering drawn lazily: the positions 1..n of a weight array in the
// order of repeated draws without replacement (getLunPanDuArr). Entries are drawn
// only when asked for, so a walk that stops early pays only for what it read;
// at(i) gives the same sequence as drawing the whole order up front. A Fenwick
// tree keeps each draw at O(log n). Buffers are sized once (reserve) and reused.
class RouletteOrder {
public:
    void reserve(int capacity) {
        tree_.assign(capacity + 1, 0);
        weight_.assign(capacity + 1, 0);
        out_.assign(capacity + 2, 0);
    }

    // Starts a new order over w[1..n]; negative weights count as 0.
    void start(Rng& rng, const int64_t* w, int n) {
        assert(n + 1 <= static_cast<int>(tree_.size()));
        rng_ = &rng;
        n_ = n;
        drawn_ = 0;
        exhausted_ = false;
        total_ = 0;
        for (int i = 1; i <= n; ++i) {
            weight_[i] = w[i] > 0 ? w[i] : 0;
            tree_[i] = weight_[i];
            total_ += weight_[i];
        }
        for (int i = 1; i <= n; ++i) {
            const int parent = i + (i & -i);
            if (parent <= n) tree_[parent] += tree_[i];
        }
        log_ = 1;
        while ((log_ << 1) <= n) log_ <<= 1;
    }

    // The i-th position of the order (i from 1), or 0 past its end.
    int at(int i) {
        while (drawn_ < i && !exhausted_) drawOne();
        return i <= drawn_ ? out_[i] : 0;
    }

private:
    void drawOne() {
        if (total_ <= 0 || n_ == 0) {
            exhausted_ = true;
            return;
        }
        const int64_t x = static_cast<int64_t>(rng_->below(static_cast<uint64_t>(total_)));
        // Smallest position whose prefix sum reaches x + 1.
        int pos = 0;
        int64_t remaining = x + 1;
        for (int step = log_; step > 0; step >>= 1) {
            const int next = pos + step;
            if (next <= n_ && tree_[next] < remaining) {
                pos = next;
                remaining -= tree_[next];
            }
        }
        const int chosen = pos + 1;
        const int64_t w = weight_[chosen];
        weight_[chosen] = 0;
        total_ -= w;
        for (int i = chosen; i <= n_; i += i & -i) tree_[i] -= w;
        out_[++drawn_] = chosen;
    }

    Rng* rng_ = nullptr;
    std::vector<int64_t> tree_, weight_;
    std::vector<int> out_;
    int n_ = 0, drawn_ = 0, log_ = 1;
    int64_t total_ = 0;
    bool exhausted_ = false;
};

// round() of the engine: the nearest integer with halves to even, of num / den
// computed exactly (den > 0, num >= 0 or negative).
inline int64_t roundDiv(int64_t num, int64_t den) {
    assert(den > 0);
    int64_t q = num / den, r = num % den;
    if (r < 0) {
        r += den;
        q -= 1;
    }
    // num/den = q + r/den with 0 <= r < den.
    const int64_t twice = 2 * r;
    if (twice > den || (twice == den && (q & 1) != 0)) ++q;
    return q;
}

inline int64_t floorDiv(int64_t num, int64_t den) {
    int64_t q = num / den;
    if ((num % den != 0) && ((num < 0) != (den < 0))) --q;
    return q;
}

inline int64_t ceilDiv(int64_t num, int64_t den) { return -floorDiv(-num, den); }

}  // namespace karvela::engine
