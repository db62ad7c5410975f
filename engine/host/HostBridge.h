#pragma once
// The boundary between the game and a native platform component (on Android: Java objects of the
// host activity). The game calls a native object by its Java method name with plain arguments and
// hands it proxy objects — implementations of a named Java interface — whose methods the component
// calls back, on threads of its own. A JNI binding implements this on Android; on desktop the
// stand-in in hostsdk/ does.
//
// Failures inside the native layer are raised as HostBridge::JavaError (a Java exception); a proxy
// that fails raises any std::exception, which the native side receives as its failure.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace HostBridge {

class JavaObject;
class JavaProxy;

// One argument or result: Java null, boolean, long, string, an object or a proxy.
using Value = std::variant<std::monostate, bool, int64_t, std::string, std::shared_ptr<JavaObject>,
                           std::shared_ptr<JavaProxy>>;
using Args = std::vector<Value>;

class JavaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A native object the game calls into. Call may be made from any thread the game likes; the
// object serialises what it needs.
class JavaObject {
 public:
  virtual ~JavaObject() = default;
  virtual Value Call(std::string_view method, const Args& args) = 0;
};

// An object of the game's that implements a Java interface; the native side calls Invoke on its
// own threads, so implementations must be thread-safe.
class JavaProxy {
 public:
  virtual ~JavaProxy() = default;
  virtual const std::string& InterfaceName() const = 0;
  virtual Value Invoke(std::string_view method, const Args& args) = 0;
};

// The platform: makes native objects by class name and knows the host activity.
class Host {
 public:
  virtual ~Host() = default;
  // A new object of the class, constructed without arguments; JavaError when there is none.
  virtual std::shared_ptr<JavaObject> NewObject(std::string_view className) = 0;
  // The running host activity; JavaError when there is none.
  virtual std::shared_ptr<JavaObject> CurrentActivity() = 0;
};

// The installed platform, or none. Installed once at start-up (or by a test), before use.
void SetHost(std::shared_ptr<Host> host);
std::shared_ptr<Host> CurrentHost();

// Typed reading of results; a wrong kind reads as the default (Java null for a string is "").
bool AsBool(const Value& value);
int64_t AsLong(const Value& value);
std::string AsString(const Value& value);
bool IsNull(const Value& value);

}  // namespace HostBridge
