#pragma once
// The purchase service's view of the payment provider.

#include <string>

class IPurchaseBackend {
 public:
  virtual ~IPurchaseBackend() = default;
  virtual bool CanPurchase() const = 0;
  virtual std::string AccountId() const = 0;
  // True when a payment flow started; its outcome comes back through the service's On... calls.
  virtual bool Start(const std::string& productId, const std::string& clientPurchaseId) = 0;
  // Closes the provider's order: consumed true once the goods are granted (now or before).
  virtual void Finish(const std::string& transactionKey, bool consumed) = 0;
};
