#pragma once
// The purchase backend on the SDK bridge: payments through KestrelSdkEngine, and the SDK's
// purchase events (re-published by SdkBootstrap) turned into PurchaseService calls.

#include <optional>
#include <string>

#include "engine/Event.h"
#include "online/IPurchaseBackend.h"

class SdkPurchaseBackend final : public IPurchaseBackend {
 public:
  static constexpr const char* DirectAuthority = "DIRECT_GAMECENTER";
  // Start-failure codes that mean no money was taken.
  static bool FailsBeforePayment(const std::string& code);

  SdkPurchaseBackend();  // subscribes to SdkBootstrap::EventReceived (once)
  ~SdkPurchaseBackend() override;
  SdkPurchaseBackend(const SdkPurchaseBackend&) = delete;
  SdkPurchaseBackend& operator=(const SdkPurchaseBackend&) = delete;

  bool CanPurchase() const override;
  std::string AccountId() const override;
  bool Start(const std::string& productId, const std::string& clientPurchaseId) override;
  void Finish(const std::string& transactionKey, bool consumed) override;

  void Detach();
  void OnEvent(const std::string& eventName, const std::string& payloadJson);

 private:
  static inline SdkPurchaseBackend* listening = nullptr;
  std::optional<Event<const std::string&, const std::string&>::Token> subscription;
};
