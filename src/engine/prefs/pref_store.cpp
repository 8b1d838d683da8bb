/*
 * Serves typed reads from a sorted in-memory map and sends each change through that map to the
 * subclass. Getters look the key up with cached() and check its kind with valueOf(). Setters meet
 * in set(), which updates the map before calling persist(), because persist() receives only the
 * key and has to read the value back.
 */
#include "engine/prefs/pref_store.h"

#include <utility>

namespace wf {

namespace {

template <typename T>
const T* valueOf(const PrefValue* value) {
  // A null result covers both an absent key and another kind: getInt on a key holding the float
  // 1.5 returns the caller's default, with no conversion.
  return value ? std::get_if<T>(value) : nullptr;
}

}  // namespace

int PrefStore::getInt(std::string_view key, int absent) const {
  const int* v = valueOf<int>(cached(key));
  return v ? *v : absent;
}

float PrefStore::getFloat(std::string_view key, float absent) const {
  const float* v = valueOf<float>(cached(key));
  return v ? *v : absent;
}

std::string PrefStore::getString(std::string_view key, std::string_view absent) const {
  const std::string* v = valueOf<std::string>(cached(key));
  return v ? *v : std::string(absent);
}

bool PrefStore::hasKey(std::string_view key) const {
  return cached(key) != nullptr;
}

bool PrefStore::setInt(std::string_view key, int v) {
  return set(key, v);
}
bool PrefStore::setFloat(std::string_view key, float v) {
  return set(key, v);
}
bool PrefStore::setString(std::string_view key, std::string_view v) {
  return set(key, std::string(v));
}

bool PrefStore::deleteKey(std::string_view key) {
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
  // Persist even when the key was not cached: an earlier failed write may have left it on disk.
  return persist(key);
}

std::vector<PrefEntry> PrefStore::entries() const {
  std::vector<PrefEntry> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_)
    out.push_back({key, value});
  return out;
}

const PrefValue* PrefStore::cached(std::string_view key) const {
  auto it = values_.find(key);
  // Points into the map itself, so it dangles once the key is erased.
  return it == values_.end() ? nullptr : &it->second;
}

void PrefStore::cache(std::string key, PrefValue value) {
  values_.insert_or_assign(std::move(key), std::move(value));
}

bool PrefStore::set(std::string_view key, PrefValue value) {
  if (auto it = values_.find(key); it != values_.end()) {
    it->second = std::move(value);
  } else {
    values_.emplace(std::string(key), std::move(value));
  }
  return persist(key);
}

// When a key occurs twice in the list, the later entry wins.
MemoryPrefStore::MemoryPrefStore(std::vector<PrefEntry> initial) {
  for (auto& entry : initial)
    cache(std::move(entry.key), std::move(entry.value));
}

}  // namespace wf
