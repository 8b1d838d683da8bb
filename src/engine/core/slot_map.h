// A table of values behind ids. Removing a value moves its slot's generation on, so every id
// taken before reads as stale; freed slots are reused latest first. Each map carries a tag that
// its ids carry too, so an id of another map (another world's, another server's) finds nothing.
// Code that keeps slot indices inside a library (user indices of physics objects) reaches slots
// by index; everything handed outside goes by id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/id.h"

namespace wf {

template <class T, class Tag>
class SlotMap {
 public:
  using Key = Id<Tag>;

  SlotMap() : tag_(newIdTag()) {}
  explicit SlotMap(std::uint32_t tag) : tag_(tag) {}

  std::uint32_t tag() const { return tag_; }

  template <class... Args>
  Key emplace(Args&&... args) {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    slots_[index].value.emplace(std::forward<Args>(args)...);
    ++live_;
    return keyAt(index);
  }

  // False when the id is stale, foreign or empty.
  bool erase(Key id) {
    if (!get(id)) return false;
    eraseAt(id.index);
    return true;
  }
  void eraseAt(std::uint32_t index) {
    Slot& s = slots_[index];
    if (!s.value) return;
    // The generation moves on before the value goes, so a destructor that looks its own id up
    // already finds nothing.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(index);
    --live_;
    // The slot is empty before the value's destructor runs, so code it calls sees a consistent
    // map.
    [[maybe_unused]] std::optional<T> gone = std::exchange(s.value, std::nullopt);
  }
  // Every id goes stale; nothing of the map's memory is released.
  void clear() {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
      eraseAt(i);
  }

  T* get(Key id) {
    if (id.world != tag_ || id.index >= slots_.size()) return nullptr;
    Slot& s = slots_[id.index];
    return s.value && s.generation == id.generation ? &*s.value : nullptr;
  }
  const T* get(Key id) const { return const_cast<SlotMap*>(this)->get(id); }
  bool contains(Key id) const { return get(id) != nullptr; }

  // ---- by slot index ----
  std::uint32_t slotCount() const { return static_cast<std::uint32_t>(slots_.size()); }
  bool aliveAt(std::uint32_t index) const {
    return index < slots_.size() && slots_[index].value.has_value();
  }
  T& operator[](std::uint32_t index) { return *slots_[index].value; }
  const T& operator[](std::uint32_t index) const { return *slots_[index].value; }
  Key keyAt(std::uint32_t index) const { return Key{index, slots_[index].generation, tag_}; }

  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  // Live values in slot order.
  template <bool Const>
  class Iterator {
   public:
    using Owner = std::conditional_t<Const, const SlotMap, SlotMap>;
    using Value = std::conditional_t<Const, const T, T>;
    Iterator(Owner* map, std::uint32_t index) : map_(map), index_(index) { skip(); }
    Value& operator*() const { return *map_->slots_[index_].value; }
    Value* operator->() const { return &**this; }
    Iterator& operator++() {
      ++index_;
      skip();
      return *this;
    }
    bool operator==(const Iterator& o) const { return index_ == o.index_; }
    std::uint32_t index() const { return index_; }
    Key key() const { return map_->keyAt(index_); }

   private:
    void skip() {
      while (index_ < map_->slots_.size() && !map_->slots_[index_].value)
        ++index_;
    }
    Owner* map_;
    std::uint32_t index_;
  };
  Iterator<false> begin() { return {this, 0}; }
  Iterator<false> end() { return {this, slotCount()}; }
  Iterator<true> begin() const { return {this, 0}; }
  Iterator<true> end() const { return {this, slotCount()}; }
  // Calls f(key, value) for every live value in slot order.
  template <class F>
  void forEach(F&& f) {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].value) f(keyAt(i), *slots_[i].value);
  }
  template <class F>
  void forEach(F&& f) const {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].value) f(keyAt(i), *slots_[i].value);
  }

 private:
  struct Slot {
    std::optional<T> value;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
  std::uint32_t tag_;
};

}  // namespace wf
