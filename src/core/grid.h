#pragma once
// A two-dimensional array indexed from 0 in both dimensions, stored with the
// first index varying fastest (the order the show file uses). Growing the
// second dimension by one keeps every element: wave player rows and
// sequence player rows are added this way.

#include <cstddef>
#include <map>
#include <stdexcept>
#include <vector>

namespace zel {

template <class T>
class Grid {
public:
    Grid() = default;
    Grid(int size1, int size2) : n1_(size1), n2_(size2), data_(checkedCount(size1, size2)) {}

    // Element counts (upper bound + 1) of the first and second index.
    int size1() const { return n1_; }
    int size2() const { return n2_; }

    T& operator()(int i, int j) { return data_[index(i, j)]; }
    const T& operator()(int i, int j) const { return data_[index(i, j)]; }

    // Adds one value of the second index, every element of it default.
    void addRow() { data_.resize(data_.size() + static_cast<std::size_t>(n1_)); ++n2_; }

    // Every element, first index fastest.
    const std::vector<T>& elements() const { return data_; }

    bool operator==(const Grid&) const = default;

private:
    static std::size_t checkedCount(int a, int b) {
        if (a < 0 || b < 0) throw std::length_error("negative grid size");
        return static_cast<std::size_t>(a) * static_cast<std::size_t>(b);
    }
    std::size_t index(int i, int j) const {
        if (i < 0 || i >= n1_ || j < 0 || j >= n2_) throw std::out_of_range("grid index out of range");
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(n1_) + static_cast<std::size_t>(i);
    }
    int n1_ = 0;
    int n2_ = 0;
    std::vector<T> data_;
};

// The same array when nearly every element holds the default value (a wave
// player does something in few cues): only the other elements take room.
// Reading never adds an element; edit() does, and set() to the default value
// gives its room back. Elements stay where they are while others are added,
// so a reference from edit() lives until its element is set() or the grid
// replaced.
template <class T>
class SparseGrid {
public:
    SparseGrid() = default;
    SparseGrid(int size1, int size2) : n1_(size1), n2_(size2) {
        if (size1 < 0 || size2 < 0) throw std::length_error("negative grid size");
    }

    int size1() const { return n1_; }
    int size2() const { return n2_; }

    // The element; the default value where none was stored.
    const T& operator()(int i, int j) const {
        auto it = cells_.find(index(i, j));
        return it == cells_.end() ? none() : it->second;
    }
    // The element, to be changed in place: it is stored from now on.
    T& edit(int i, int j) { return cells_.try_emplace(index(i, j)).first->second; }
    void set(int i, int j, T value) {
        const std::size_t at = index(i, j);
        if (value == none()) cells_.erase(at);
        else cells_.insert_or_assign(at, std::move(value));
    }

    void addRow() { ++n2_; }

    // Every element in the order of Grid::elements() (first index fastest),
    // the default ones included: f(element).
    template <class F>
    void forEach(F&& f) const {
        const std::size_t count = static_cast<std::size_t>(n1_) * static_cast<std::size_t>(n2_);
        auto it = cells_.begin();
        for (std::size_t at = 0; at < count; ++at) {
            if (it != cells_.end() && it->first == at) f((it++)->second);
            else f(none());
        }
    }
    // The stored elements that differ from the default value, in the same
    // order: f(i, j, element).
    template <class F>
    void forEachSet(F&& f) const {
        for (const auto& [at, value] : cells_) {
            if (value == none()) continue;
            f(static_cast<int>(at % static_cast<std::size_t>(n1_)), static_cast<int>(at / static_cast<std::size_t>(n1_)),
              value);
        }
    }
    // Elements holding room (an edited one may hold the default value).
    std::size_t storedCount() const { return cells_.size(); }

    // Same sizes and the same value in every element, however stored.
    bool operator==(const SparseGrid& o) const {
        if (n1_ != o.n1_ || n2_ != o.n2_) return false;
        const auto sameIn = [](const SparseGrid& a, const SparseGrid& b) {
            for (const auto& [at, value] : a.cells_) {
                auto it = b.cells_.find(at);
                if (!(value == (it == b.cells_.end() ? none() : it->second))) return false;
            }
            return true;
        };
        return sameIn(*this, o) && sameIn(o, *this);
    }

private:
    static const T& none() {
        static const T value{};
        return value;
    }
    std::size_t index(int i, int j) const {
        if (i < 0 || i >= n1_ || j < 0 || j >= n2_) throw std::out_of_range("grid index out of range");
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(n1_) + static_cast<std::size_t>(i);
    }
    int n1_ = 0;
    int n2_ = 0;
    std::map<std::size_t, T> cells_;
};

}  // namespace zel
