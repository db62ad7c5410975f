#pragma once
// A cache by key for large objects made on demand (decoded images, painted textures): it keeps an
// object while anything else holds it and while it is among the `recent` last asked for, and lets
// it go after that. The same key gives the same object for as long as it is cached, so what is on
// screen is never made twice; memory stays bounded by what is in use. Main thread only.

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

template <class Key, class T>
class HeldCache {
 public:
  explicit HeldCache(size_t recent) : recent(recent) {}

  // The cached object under `key` (now the one last asked for), or null.
  std::shared_ptr<T> Find(const Key& key) {
    const auto it = entries.find(key);
    if (it == entries.end()) return nullptr;
    auto alive = it->second.lock();
    if (!alive) {
      entries.erase(it);
      return nullptr;
    }
    KeepRecent(alive);
    return alive;
  }

  // Caches `object` under `key` as the one last asked for.
  void Put(const Key& key, const std::shared_ptr<T>& object) {
    std::erase_if(entries, [](const auto& entry) { return entry.second.expired(); });
    entries[key] = object;
    KeepRecent(object);
  }

  // Objects still cached (held or recent).
  size_t Size() const {
    return std::count_if(entries.begin(), entries.end(), [](const auto& entry) { return !entry.second.expired(); });
  }

  void Clear() {
    entries.clear();
    recents.clear();
  }

 private:
  void KeepRecent(const std::shared_ptr<T>& object) {
    std::erase(recents, object);
    recents.push_front(object);
    if (recents.size() > recent) recents.pop_back();
  }

  size_t recent;
  std::map<Key, std::weak_ptr<T>> entries;
  std::deque<std::shared_ptr<T>> recents;
};
