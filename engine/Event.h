#pragma once
// A multicast event that runs its handlers synchronously, in subscription order. A handler may
// subscribe or unsubscribe (itself or others) while the event runs: removed handlers are not
// called again, added ones run from the next raise on. Main-thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = uint64_t;

  Token Subscribe(Handler handler) {
    const Token token = ++lastToken;
    handlers->push_back({token, std::make_shared<Handler>(std::move(handler))});
    return token;
  }

  void Unsubscribe(Token token) {
    auto& list = *handlers;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->token == token) {
        list.erase(it);
        return;
      }
    }
  }

  void Clear() { handlers->clear(); }
  size_t Count() const { return handlers->size(); }

  template <typename... CallArgs>
  void Raise(CallArgs&&... args) const {
    // Iterate a snapshot; skip entries removed by a handler during this raise.
    const auto snapshot = *handlers;
    for (const auto& entry : snapshot) {
      if (!Contains(entry.token)) continue;
      (*entry.handler)(args...);
    }
  }

 private:
  struct Entry {
    Token token;
    std::shared_ptr<Handler> handler;
  };

  bool Contains(Token token) const {
    for (const auto& e : *handlers)
      if (e.token == token) return true;
    return false;
  }

  std::shared_ptr<std::vector<Entry>> handlers = std::make_shared<std::vector<Entry>>();
  Token lastToken = 0;
};
