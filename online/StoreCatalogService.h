#pragma once
// The store catalog in use and where it came from: the device cache of the last accepted remote
// answer, the packaged fallback, or the remote catalog. A cached or remote catalog is replaced
// only by a higher revision; a fallback or empty one by any valid remote catalog. Every failure
// keeps the current catalog and is only logged. Main thread only.

#include <string>

#include "engine/Event.h"
#include "online/StoreCatalog.h"

class StoreCatalogService {
 public:
  static constexpr const char* CacheFile = "store_cache.json";
  static constexpr const char* FallbackResource = "Store/store_fallback";

  static const StoreCatalog& Current() { return current; }
  // "empty", "cache", "fallback" or "remote".
  static const std::string& Source() { return source; }
  static Event<> Changed;

  static void LoadLocal();
  static bool ApplyRemoteData(const std::string& dataJson);
  static void Set(StoreCatalog catalog, const std::string& origin);

  // Empty catalog, listeners dropped (tests).
  static void Reset();

 private:
  static inline StoreCatalog current;
  static inline std::string source = "empty";
};
