// The store catalog in use (cache, packaged fallback, remote) and the remote requests through the
// real stand-in: revisions, retries, generations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Time.h"
#include "hostsdk/HostSdk.h"
#include "online/SdkAccount.h"
#include "online/SdkBootstrap.h"
#include "online/StoreCatalogService.h"
#include "online/StoreRemote.h"
#include "tests/online/support/ServicesWorld.h"

namespace {

// Builds the smallest catalog text the tests need: one product whose only reward is some amount of
// item 1. Catalog(4, 10) gives revision 4 and rewards {"1":10}. Equal arguments give identical
// text, which the comparisons by content below depend on.
std::string Catalog(int revision, int coins) {
  return "{\"revision\":" + std::to_string(revision) + ",\"iap\":[{\"productId\":\"p\",\"priceUsd\":\"0.99\",\"rewards\":{\"1\":" +
         std::to_string(coins) + "}}]}";
}

class Catalogs : public OnlineTest::ServicesWorld {
 protected:
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // following LoadLocal reads it. An earlier cache is overwritten, not appended to.
  void WriteCache(const std::string& text) { std::ofstream(dataDir / StoreCatalogService::CacheFile) << text; }
  // A missing file reads as an empty string, so a comparison with an expected catalog fails
  // instead of throwing.
  std::string Cache() { return Paths::ReadFile(dataDir / StoreCatalogService::CacheFile).value_or(""); }
};

TEST_F(Catalogs, ShippedFallbackLoadsWhenThereIsNoCache) {
  StoreCatalogService::LoadLocal();
  EXPECT_EQ(StoreCatalogService::Source(), "fallback");
  // Must stop the test when the list is short: over an empty list the loop below would check
  // nothing and still pass.
  ASSERT_GE(StoreCatalogService::Current().iap.size(), 3u);
  for (const auto& p : StoreCatalogService::Current().iap) EXPECT_EQ(p.rewards.front().itemId, 1) << p.productId;
}

TEST_F(Catalogs, AValidCacheWinsAndARejectedOneIsSilent) {
  WriteCache(Catalog(4, 10));
  StoreCatalogService::LoadLocal();
  EXPECT_EQ(StoreCatalogService::Source(), "cache");
  EXPECT_EQ(StoreCatalogService::Current().revision, 4);

  // Opened only now, so the entries counted below belong to the second load alone.
  Log::Capture log;
  WriteCache("{\"iap\":[]}");  // no revision: not a cache
  // Revision 4 is still in memory here, so this also shows that a new load replaces what an
  // earlier one left.
  StoreCatalogService::LoadLocal();
  EXPECT_EQ(StoreCatalogService::Source(), "fallback");
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(Catalogs, AFallbackWithARevisionIsRejectedAndLeavesTheCatalogEmpty) {
  // A private asset root below the test's data directory, so the shipped fallback file is not
  // touched.
  const auto root = dataDir / "root";
  std::filesystem::create_directories(root / "Assets/Resources/Store");
  std::ofstream(root / "Assets/Resources/Store/store_fallback.json") << Catalog(1, 5);
  setenv("MOONLIT_JARS_ROOT", root.c_str(), 1);
  Log::Capture log;
  StoreCatalogService::LoadLocal();
  // Cleared right after the load, because the environment belongs to the whole process and later
  // tests need the real packaged fallback.
  unsetenv("MOONLIT_JARS_ROOT");
  EXPECT_EQ(StoreCatalogService::Source(), "empty");
  EXPECT_TRUE(StoreCatalogService::Current().iap.empty());
  // The rule is the reverse of the cache's: a cache without a revision is refused, and so is a
  // fallback with one. With neither usable, the source is "empty" and there are no products.
  EXPECT_TRUE(log.Has(Log::Level::Error, "[Store] bundled fallback rejected: revision is not allowed in the local fallback"));
}

TEST_F(Catalogs, RemoteRevisionsReplaceOnlyForward) {
  // Revision 2 with 10 coins is the base that every remote text below is measured against.
  WriteCache(Catalog(2, 10));
  StoreCatalogService::LoadLocal();
  int changes = 0;
  StoreCatalogService::Changed.Subscribe([&] { ++changes; });
  Log::Capture log;

  EXPECT_FALSE(StoreCatalogService::ApplyRemoteData(Catalog(1, 10)));
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Store] ignored older revision 1 < 2"));
  // Same revision but 11 coins instead of 10: a changed catalog has to come with a higher revision
  // to be taken.
  EXPECT_FALSE(StoreCatalogService::ApplyRemoteData(Catalog(2, 11)));
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Store] same revision 2 with different content, ignored"));
  // Revision 9 would win by number, but the text has no iap list, so it is refused and the catalog
  // in use stays.
  EXPECT_FALSE(StoreCatalogService::ApplyRemoteData("{\"revision\":9}"));
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Store] remote config rejected, keeping cache: iap must be an array"));
  EXPECT_EQ(changes, 0);

  // Identical content counts as accepted and moves the source to "remote", yet Changed is not
  // raised since there is nothing new to show.
  EXPECT_TRUE(StoreCatalogService::ApplyRemoteData(Catalog(2, 10)));  // identical text
  EXPECT_EQ(StoreCatalogService::Source(), "remote");
  EXPECT_EQ(changes, 0);

  EXPECT_TRUE(StoreCatalogService::ApplyRemoteData(Catalog(3, 12)));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(StoreCatalogService::Current().revision, 3);
  // The accepted text is stored as it was received, so it can be compared whole.
  EXPECT_EQ(Cache(), Catalog(3, 12));

  // Forgets the catalog in memory, so revision 3 can only come back from the cache file.
  StoreCatalogService::Reset();
  StoreCatalogService::LoadLocal();
  EXPECT_EQ(StoreCatalogService::Source(), "cache");
  EXPECT_EQ(StoreCatalogService::Current().revision, 3);
}

TEST_F(Catalogs, OnAFreshInstallRevisionZeroReplacesTheFallback) {
  StoreCatalogService::LoadLocal();
  // The fallback has no revision to compare with, so even 0 is accepted here, while 1 was refused
  // against 2 in the test above.
  EXPECT_TRUE(StoreCatalogService::ApplyRemoteData(Catalog(0, 1)));
  EXPECT_EQ(StoreCatalogService::Source(), "remote");
}

TEST_F(Catalogs, ReadyFetchesTheRemoteCatalogFromTheStandIn) {
  StoreCatalogService::LoadLocal();
  LaunchReady();
  // The answer arrives in a later frame, so the test pumps until the source changes instead of
  // checking straight after the launch.
  ASSERT_TRUE(PumpUntil([] { return StoreCatalogService::Source() == "remote"; }));
  EXPECT_EQ(StoreCatalogService::Current().revision, 1);
  EXPECT_NE(StoreCatalogService::Current().Find("moonlitjars.coins.castle"), nullptr);
  EXPECT_FALSE(StoreRemote::InFlight());
}

TEST_F(Catalogs, ServerErrorsAreRetriedTwiceThenGivenUp) {
  // Served before the launch, because becoming ready is what sends the request.
  ServeConfig(Config(R"({"requestStoreCatalog":{"fail":true,"httpStatus":503}})"));
  Log::Capture log;
  LaunchReady();
  ASSERT_TRUE(PumpUntil([] { return !StoreRemote::InFlight(); }, 10000));
  // One first attempt and two retries make three calls.
  EXPECT_EQ(HostSdk::JournalCount("call:requestStoreCatalog"), 3u);
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Store] remote catalog unavailable: HTTP/503"));
  // Pumping on after the service has given up would expose a fourth attempt.
  PumpFor(50);
  EXPECT_EQ(HostSdk::JournalCount("call:requestStoreCatalog"), 3u);
}

TEST_F(Catalogs, NoDataIsNotRetried) {
  // The answer succeeds with HTTP 200 but carries no catalog, hence NO_DATA/200 in the log. Asking
  // again is kept for failures such as the 503 above.
  ServeConfig(Config(R"({"requestStoreCatalog":{"respondWith":"{\"httpStatus\":200,\"code\":0}"}})"));
  Log::Capture log;
  LaunchReady();
  ASSERT_TRUE(PumpUntil([] { return !StoreRemote::InFlight(); }));
  EXPECT_TRUE(log.Has(Log::Level::Warning, "[Store] remote catalog unavailable: NO_DATA/200"));
  PumpFor(100);
  EXPECT_EQ(HostSdk::JournalCount("call:requestStoreCatalog"), 1u);
}

TEST_F(Catalogs, ShopOpeningWhileInFlightSendsNothingAndAColdStartStopsTheRetry) {
  ServeConfig(Config(R"({"requestStoreCatalog":{"fail":true,"httpStatus":500}})"));
  LaunchReady();
  ASSERT_TRUE(PumpUntil([] { return HostSdk::JournalCount("catalog:") == 1; }));
  ASSERT_TRUE(StoreRemote::InFlight());
  OnlineShell::ShopOpened.Raise();
  EXPECT_TRUE(StoreRemote::ShopVisible);
  PumpFor(10);
  EXPECT_EQ(HostSdk::JournalCount("call:requestStoreCatalog"), 1u);
  StoreRemote::ResetForColdStart();  // log-out during the retry wait
  // Gives a retry that was still armed the time to send; the count has to stay at one.
  PumpFor(600);
  EXPECT_EQ(HostSdk::JournalCount("call:requestStoreCatalog"), 1u);
  OnlineShell::ShopClosed.Raise();
  EXPECT_FALSE(StoreRemote::ShopVisible);
}

TEST_F(Catalogs, ResumingWithTheShopOpenRefreshesAfterAMinute) {
  LaunchReady();
  ASSERT_TRUE(PumpUntil([] { return StoreCatalogService::Source() == "remote"; }));
  OnlineShell::ShopOpened.Raise();  // sends again
  ASSERT_TRUE(PumpUntil([] { return !StoreRemote::InFlight(); }));
  // Taken as a baseline because the launch and the shop opening have both sent already; only the
  // difference matters below.
  const size_t sends = HostSdk::JournalCount("call:requestStoreCatalog");
  SdkBootstrap::OnHostPause(true);
  SdkBootstrap::OnHostPause(false);  // too soon
  EXPECT_EQ(HostSdk::JournalCount("call:requestStoreCatalog"), sends);
  // Moves the engine clock forward by the refresh interval instead of really waiting for it.
  Time::realtimeSinceStartup += StoreRemote::ResumeRefreshSeconds;
  SdkBootstrap::OnHostPause(false);
  // No frame is pumped in between, so the request has to go out within the resume call itself.
  EXPECT_EQ(HostSdk::JournalCount("call:requestStoreCatalog"), sends + 1);
}

}  // namespace
