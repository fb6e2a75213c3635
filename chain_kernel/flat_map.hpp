// A hash map from 64-bit keys to sums, with open addressing and linear
// probing: the chains look up millions of balances, and a node a key (as
// std::unordered_map keeps) would cost more than the chains' own work.
#pragma once

#include "capi/portability.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvane::chain {

class FlatMap {
public:
    static constexpr std::uint64_t empty = ~std::uint64_t{0};  // a NaN's bits: never a key

    explicit FlatMap(std::size_t capacity = 1024) { rehash(round_up(capacity)); }

    // The value of `key`, added with 0.0 when new; `fresh` tells which.
    double& at(std::uint64_t key, bool& fresh) {
        if (2 * (count_ + 1) > keys_.size()) rehash(2 * keys_.size());
        std::size_t i = slot(key);
        while (keys_[i] != empty && keys_[i] != key) i = (i + 1) & mask_;
        fresh = keys_[i] == empty;
        if (fresh) {
            keys_[i] = key;
            values_[i] = 0.0;
            ++count_;
        }
        return values_[i];
    }

    double find(std::uint64_t key) const {
        std::size_t i = slot(key);
        while (keys_[i] != empty && keys_[i] != key) i = (i + 1) & mask_;
        return keys_[i] == key ? values_[i] : 0.0;
    }

    // Asks for the slot of `key` ahead of its lookup: the maps are far
    // larger than the caches.
    void prefetch(std::uint64_t key) const noexcept {
        const std::size_t i = slot(key);
        capi::prefetch(&keys_[i]);
        capi::prefetch(&values_[i]);
    }

    // The value of `key` (0.0 when absent), and the key removed: the slots
    // after it move back into the gap, so that no probe sequence breaks.
    double take(std::uint64_t key) {
        std::size_t i = slot(key);
        while (keys_[i] != empty && keys_[i] != key) i = (i + 1) & mask_;
        if (keys_[i] == empty) return 0.0;
        const double value = values_[i];
        for (std::size_t j = (i + 1) & mask_; keys_[j] != empty; j = (j + 1) & mask_) {
            const std::size_t home = slot(keys_[j]);
            // The entry at j may fill the gap at i unless its home lies
            // cyclically in (i, j].
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays) continue;
            keys_[i] = keys_[j];
            values_[i] = values_[j];
            i = j;
        }
        keys_[i] = empty;
        --count_;
        return value;
    }

    // Every key gone; the table keeps a size near what it last held.
    void clear() {
        const std::size_t size = round_up(count_);
        if (size < keys_.size()) {
            keys_.assign(size, empty);
            values_.assign(size, 0.0);
            mask_ = size - 1;
        } else {
            std::fill(keys_.begin(), keys_.end(), empty);
        }
        count_ = 0;
    }

    std::size_t size() const noexcept { return count_; }

    template <typename Visit>
    void each(Visit visit) const {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] != empty) visit(keys_[i], values_[i]);
    }

private:
    std::vector<std::uint64_t> keys_;
    std::vector<double> values_;
    std::size_t mask_ = 0, count_ = 0;

    static std::size_t round_up(std::size_t n) {
        std::size_t size = 16;
        while (size < 2 * n) size *= 2;
        return size;
    }
    std::size_t slot(std::uint64_t key) const {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;  // the finaliser of MurmurHash3
        key ^= key >> 33;
        return static_cast<std::size_t>(key) & mask_;
    }
    void rehash(std::size_t size) {
        std::vector<std::uint64_t> keys(size, empty);
        std::vector<double> values(size, 0.0);
        keys.swap(keys_);
        values.swap(values_);
        mask_ = size - 1;
        count_ = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == empty) continue;
            bool fresh = false;
            at(keys[i], fresh) = values[i];
        }
    }
};

}  // namespace sorvane::chain
