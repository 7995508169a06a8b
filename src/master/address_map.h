// A map from addresses to values whose room is taken once: open
// addressing with linear probing and deletion by backward shift (no
// tombstones), so finding, adding and removing allocate nothing and the
// map never holds more than it was made for. The hash is seeded, so the
// slots addresses land in cannot be chosen from outside.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/listing_messages.h"

template <typename Value>
class AddressMap {
 public:
  explicit AddressMap(int capacity = 0, uint32_t seed = 0) : capacity_(capacity > 0 ? capacity : 0), seed_(seed) {
    size_t slots = 1;
    while (slots < static_cast<size_t>(capacity_) * 2) slots *= 2;
    slots_.resize(slots);
  }

  int size() const { return size_; }
  int capacity() const { return capacity_; }

  Value* find(const ListedAddress& key) {
    for (size_t i = home(key);; i = next(i)) {
      Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (same_listed(s.key, key)) return &s.value;
    }
  }

  // The value of `key`, added (value-initialised) when it was not there;
  // null when it was not there and the map is full.
  Value* insert(const ListedAddress& key, bool* added = nullptr) {
    if (added) *added = false;
    size_t i = home(key);
    for (;; i = next(i)) {
      Slot& s = slots_[i];
      if (!s.used) break;
      if (same_listed(s.key, key)) return &s.value;
    }
    if (size_ >= capacity_) return nullptr;
    slots_[i] = Slot{key, Value(), true};
    ++size_;
    if (added) *added = true;
    return &slots_[i].value;
  }

  bool erase(const ListedAddress& key) {
    for (size_t i = home(key);; i = next(i)) {
      if (!slots_[i].used) return false;
      if (same_listed(slots_[i].key, key)) {
        erase_slot(i);
        return true;
      }
    }
  }

  // Calls f(key, value) for every entry and removes those it returns true
  // for (f must give the same answer for an entry seen twice: a removal
  // may move a visited entry from the table's start to its end).
  template <typename F>
  int erase_if(F&& f) {
    int removed = 0;
    for (size_t i = 0; i < slots_.size();) {
      Slot& s = slots_[i];
      if (s.used && f(s.key, s.value)) {
        erase_slot(i);
        ++removed;
      } else {
        ++i;
      }
    }
    return removed;
  }

  template <typename F>
  void for_each(F&& f) const {
    for (const Slot& s : slots_)
      if (s.used) f(s.key, s.value);
  }

  void clear() {
    for (Slot& s : slots_) s = Slot();
    size_ = 0;
  }

 private:
  struct Slot {
    ListedAddress key;
    Value value{};
    bool used = false;
  };

  size_t mask() const { return slots_.size() - 1; }
  size_t next(size_t i) const { return (i + 1) & mask(); }

  size_t home(const ListedAddress& key) const {
    uint32_t h = 2166136261u ^ seed_;
    auto mix = [&h](uint8_t b) { h = (h ^ b) * 16777619u; };
    mix(key.family);
    for (uint8_t b : key.bytes) mix(b);
    mix(static_cast<uint8_t>(key.port));
    mix(static_cast<uint8_t>(key.port >> 8));
    h ^= h >> 15;
    return h & mask();
  }

  // Empties slot i and moves back every later entry of the run that may
  // then be found nearer its home.
  void erase_slot(size_t i) {
    slots_[i].used = false;
    --size_;
    for (size_t j = next(i); slots_[j].used; j = next(j)) {
      const size_t want = home(slots_[j].key);
      // The entry at j may move to the gap at i unless its home lies
      // cyclically in (i, j].
      const bool stays = i <= j ? (i < want && want <= j) : (i < want || want <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      slots_[j].used = false;
      i = j;
    }
  }

  std::vector<Slot> slots_;
  int capacity_ = 0;
  int size_ = 0;
  uint32_t seed_ = 0;
};
