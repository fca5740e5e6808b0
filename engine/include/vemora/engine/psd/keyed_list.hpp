// An ordered list of items found by a key (tagged blocks by their code,
// image resources by their id). Order is kept: files are written in it.
#pragma once

#include <algorithm>
#include <vector>

namespace vemora::engine::psd {

template <class Item, class Key, Key Item::*KeyMember>
class KeyedList {
public:
    std::vector<Item>& items() { return items_; }
    const std::vector<Item>& items() const { return items_; }
    bool empty() const { return items_.empty(); }

    Item* find(Key key) {
        for (Item& item : items_)
            if (item.*KeyMember == key) return &item;
        return nullptr;
    }
    const Item* find(Key key) const { return const_cast<KeyedList*>(this)->find(key); }
    bool contains(Key key) const { return find(key) != nullptr; }
    void remove(Key key) {
        items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const Item& i) { return i.*KeyMember == key; }),
                     items_.end());
    }

protected:
    // The item with this key, appended when there is none.
    Item& find_or_add(Key key) {
        if (Item* item = find(key)) return *item;
        items_.push_back(Item{});
        items_.back().*KeyMember = key;
        return items_.back();
    }

private:
    std::vector<Item> items_;
};

}  // namespace vemora::engine::psd
