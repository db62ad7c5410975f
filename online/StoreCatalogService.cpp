/*
 * Holds the current catalog and where it came from. LoadLocal tries the cache, then the packaged
 * fallback, then an empty catalog, so a catalog is set in every case. ApplyRemoteData later
 * replaces it if the revision rules allow, and writes the accepted text to the cache for the next
 * LoadLocal. Both publish through Set, which raises Changed after the fields are stored.
 */
#include "online/StoreCatalogService.h"

#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "engine/Paths.h"

Event<> StoreCatalogService::Changed;

namespace {

std::filesystem::path CachePath() { return Paths::DataDir() / StoreCatalogService::CacheFile; }

// Writes to a temporary file and renames it over the cache, so a write that fails halfway leaves
// the former cache in place.
bool WriteCache(const std::string& text, std::string& error) {
  const auto path = CachePath();
  auto temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot open " + temp.string();
      return false;
    }
    out << text;
    // Flushing first brings out errors of buffered data, which the check below would otherwise
    // miss.
    out.flush();
    if (!out) {
      error = "cannot write " + temp.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    // The message is read before remove reuses ec and overwrites it.
    error = ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  Paths::Persisted();
  return true;
}

bool FromCacheOrRemote(const std::string& source) { return source == "cache" || source == "remote"; }

}  // namespace

void StoreCatalogService::Set(StoreCatalog catalog, const std::string& origin) {
  current = std::move(catalog);
  source = origin;
  Changed.Raise();
}

void StoreCatalogService::LoadLocal() {
  std::string error;
  StoreCatalog catalog;
  if (std::filesystem::exists(CachePath())) {
    const auto text = Paths::ReadFile(CachePath());
    // An unreadable file is parsed as empty text, fails, and falls through to the packaged
    // catalog.
    if (StoreCatalog::TryParse(text.value_or(""), StoreCatalog::Revision::Required, catalog, error)) {
      Set(std::move(catalog), "cache");
      return;
    }
  }
  const auto fallback = Paths::ReadTextResource(FallbackResource);
  if (fallback) {
    if (StoreCatalog::TryParse(*fallback, StoreCatalog::Revision::Forbidden, catalog, error)) {
      Set(std::move(catalog), "fallback");
      return;
    }
    Log::Error("[Store] bundled fallback rejected: " + error);
  }
  Set(StoreCatalog::Empty(), "empty");
}

bool StoreCatalogService::ApplyRemoteData(const std::string& dataJson) {
  StoreCatalog next;
  std::string error;
  if (!StoreCatalog::TryParse(dataJson, StoreCatalog::Revision::Required, next, error)) {
    Log::Warning("[Store] remote config rejected, keeping " + source + ": " + error);
    return false;
  }
  // Revisions are compared only against cached or remote data. With revision 5 from the cache, 4
  // is ignored and 6 is taken; over the fallback, whose revision is 0, any valid remote catalog is
  // taken.
  const bool established = FromCacheOrRemote(source);
  if (established && next.revision < current.revision) {
    Log::Warning("[Store] ignored older revision " + std::to_string(next.revision) + " < " +
                 std::to_string(current.revision));
    return false;
  }
  // Identical text only changes the recorded source; Changed is not raised and the cache is not
  // rewritten.
  if (next.revision == current.revision && next.SourceJson == current.SourceJson) {
    source = "remote";
    return true;
  }
  // The comparison is on raw text, so even different spacing under the same revision is ignored.
  // New content needs a higher revision.
  if (established && next.revision == current.revision) {
    Log::Warning("[Store] same revision " + std::to_string(next.revision) + " with different content, ignored");
    return false;
  }
  std::string writeError;
  // A failed write is only logged: the new catalog still applies for this session.
  if (!WriteCache(next.SourceJson, writeError)) Log::Warning("[Store] cache write failed: " + writeError);
  Set(std::move(next), "remote");
  return true;
}

void StoreCatalogService::Reset() {
  current = StoreCatalog::Empty();
  source = "empty";
  Changed.Clear();
}
