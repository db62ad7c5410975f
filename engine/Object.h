#pragma once
// Lifetime tokens for scene objects. Every node and component owns a token; a Ref<T> is a weak
// handle to it: it turns empty the moment the object is freed, so a tween, a delayed callback or
// a queued event can hold one and simply check it. Objects are freed only by the frame loop (at
// the end of the frame after Destroy) or by DestroyImmediate; a Ref never keeps anything alive.
// Main-thread only.

#include <memory>

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  // Expires when this object is freed.
  std::weak_ptr<void> Lifetime() const { return life; }
  // True once Destroy was called (the object still exists until the end of the frame).
  bool IsDestroyed() const { return destroyed; }

 protected:
  bool destroyed = false;

 private:
  std::shared_ptr<char> life = std::make_shared<char>(0);
};

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(T* object) : ptr(object) {  // NOLINT: implicit on purpose, Ref<Node> r = node;
    if (object) life = static_cast<const Object*>(object)->Lifetime();
  }
  template <typename U>
  Ref(const Ref<U>& other) : life(other.LifetimeToken()), ptr(other.Raw()) {}

  // The object, or nullptr once it has been freed.
  T* Get() const { return life.expired() ? nullptr : ptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  // Alive and not marked for destruction.
  bool Alive() const { T* p = Get(); return p && !static_cast<const Object*>(p)->IsDestroyed(); }
  void Reset() { life.reset(); ptr = nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }

  std::weak_ptr<void> LifetimeToken() const { return life; }
  T* Raw() const { return ptr; }

 private:
  std::weak_ptr<void> life;
  T* ptr = nullptr;
};
