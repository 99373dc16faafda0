#pragma once
// A two-dimensional array indexed from 0 in both dimensions, stored with the
// first index varying fastest (the order the show file uses). Growing the
// second dimension by one keeps every element: wave player rows and
// sequence player rows are added this way.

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

}  // namespace zel
