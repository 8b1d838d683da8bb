// The preference store: everything the game remembers between runs, as key-value pairs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wf {

// The game stores 32-bit ints and floats; strings exist for tools and later needs.
using PrefValue = std::variant<int, float, std::string>;

struct PrefEntry {
  std::string key;
  PrefValue value;
  bool operator==(const PrefEntry&) const = default;
};

// Keys are case-sensitive and kept byte for byte ("Game Type" and "game type" are two keys).
// Every read names the value returned for an absent key; a key that holds another kind of value
// reads as absent too. All reads come from the in-memory copy kept here; subclasses make each write
// durable before the set call returns.
//
// A write that cannot be made durable returns false (the subclass reports why), yet the in-memory
// copy still takes the value: the running game keeps seeing what it wrote, and only a restart can
// lose it. Main thread only.
class PrefStore {
 public:
  virtual ~PrefStore() = default;
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  int getInt(std::string_view key, int absent) const;
  float getFloat(std::string_view key, float absent) const;
  std::string getString(std::string_view key, std::string_view absent) const;
  bool hasKey(std::string_view key) const;

  // Writing a key with another kind replaces its kind. False: not durable (see above).
  bool setInt(std::string_view key, int v);
  bool setFloat(std::string_view key, float v);
  bool setString(std::string_view key, std::string_view v);
  // Deleting an absent key succeeds; false only when the removal could not be made durable.
  bool deleteKey(std::string_view key);

  // Every entry, sorted by key (bytewise), for dumps and tools.
  std::vector<PrefEntry> entries() const;

 protected:
  PrefStore() = default;

  // Makes the in-memory state of `key` (its value, or its absence) durable.
  virtual bool persist(std::string_view key) = 0;

  // The in-memory value of `key`, or nullptr when absent.
  const PrefValue* cached(std::string_view key) const;
  // Fills the in-memory copy while loading; persists nothing.
  void cache(std::string key, PrefValue value);

 private:
  bool set(std::string_view key, PrefValue value);

  std::map<std::string, PrefValue, std::less<>> values_;
};

// Keeps nothing beyond the process: for tests, tools and headless runs without saved data.
class MemoryPrefStore final : public PrefStore {
 public:
  explicit MemoryPrefStore(std::vector<PrefEntry> initial = {});

 protected:
  bool persist(std::string_view) override { return true; }
};

}  // namespace wf
