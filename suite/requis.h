// A hook that must be given: a struct of hooks holding one cannot be built without naming it
// (the start-up builds those structs and hands them to the modules), so a feature left out
// of the start-up is a compile error, not a silent no-op. Hooks of modules that may really
// be absent stay plain std::function, where empty does nothing.
#pragma once

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

template <class Signature>
class TRequis;

template <class R, class... A>
class TRequis<R(A...)> {
 public:
  TRequis() = delete;
  template <class F>
    requires(!std::same_as<std::decay_t<F>, TRequis> && std::is_invocable_r_v<R, F&, A...>)
  TRequis(F f) : f_(std::move(f)) {}  // NOLINT: given as the callable itself
  R operator()(A... a) const { return f_(std::forward<A>(a)...); }

 private:
  std::function<R(A...)> f_;
};
