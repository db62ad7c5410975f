#pragma once
// A subscriber to the SDK's events: the event name and the payload JSON text, on the main thread.

#include <functional>
#include <string>

namespace KestrelSDK {

using SdkEventHandler = std::function<void(const std::string& eventName, const std::string& payloadJson)>;

}  // namespace KestrelSDK
