#pragma once
// A small ordered map: exact string keys, items returned in insertion order.
// Used for the act names and the timecode trigger table.

#include <QHash>
#include <QString>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zel {

template <class V>
class Dictionary {
public:
    bool exists(const QString& key) const { return index_.contains(key); }
    int count() const { return static_cast<int>(entries_.size()); }

    // Adding a key that exists is refused, as the callers expect.
    void add(const QString& key, V value) {
        if (exists(key)) throw std::invalid_argument("key already exists");
        index_.insert(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
    }
    // Sets a key's item, adding the key at the end when it is new.
    void set(const QString& key, V value) {
        auto it = index_.find(key);
        if (it == index_.end()) add(key, std::move(value));
        else entries_[*it].second = std::move(value);
    }
    const V& item(const QString& key) const {
        auto it = index_.find(key);
        if (it == index_.end()) throw std::out_of_range("key not found");
        return entries_[*it].second;
    }
    const V* find(const QString& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[*it].second;
    }
    void remove(const QString& key) {
        auto it = index_.find(key);
        if (it == index_.end()) throw std::out_of_range("key not found");
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*it));
        reindex();
    }
    void removeAll() {
        entries_.clear();
        index_.clear();
    }
    std::vector<QString> keys() const {
        std::vector<QString> out;
        out.reserve(entries_.size());
        for (const auto& e : entries_) out.push_back(e.first);
        return out;
    }
    const std::vector<std::pair<QString, V>>& entries() const { return entries_; }

    // Same keys with the same items in the same order.
    bool operator==(const Dictionary& other) const { return entries_ == other.entries_; }

private:
    void reindex() {
        index_.clear();
        for (std::size_t i = 0; i < entries_.size(); ++i) index_.insert(entries_[i].first, i);
    }
    std::vector<std::pair<QString, V>> entries_;
    QHash<QString, std::size_t> index_;
};

}  // namespace zel
