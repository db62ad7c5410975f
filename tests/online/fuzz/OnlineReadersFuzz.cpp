// Every reader of SDK and server text: none may crash, hang or leak on any input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Errors.h"
#include "online/CloudSave.h"
#include "online/GiftCodeService.h"
#include "online/SdkPayload.h"
#include "online/StoreCatalog.h"
#include "online/StoreRemote.h"
#include "online/sdk/PurchaseResult.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The explicit size keeps embedded zero bytes.
  const std::string text(reinterpret_cast<const char*>(data), size);
  StoreCatalog catalog;
  std::string error;
  StoreCatalog::TryParse(text, StoreCatalog::Revision::Required, catalog, error);
  StoreCatalog::TryParse(text, StoreCatalog::Revision::Forbidden, catalog, error);
  // Both parses share one error string, so it is emptied here and the envelope reader starts
  // without their message.
  error.clear();
  StoreRemote::ReadEnvelope(text, error);
  StoreRemote::IsRetryable(error);
  const auto payload = SdkPayload::Parse(text);
  GiftCodeService::FailureText(SdkPayload::Str(payload, "errorCode"), SdkPayload::Str(payload, "message"));
  SdkPayload::Bool(payload, "ok");
  KestrelSDK::PurchaseResult::Parse(text);
  // FormatError is an accepted answer from these two calls only; from a reader above it would
  // escape and end the run. When the first call throws, the second is skipped for that input.
  try {
    CloudSave::MigrateSnapshot(text);
    CloudSave::HasPersistableData(text);
  } catch (const FormatError&) {
  }
  return 0;
}
