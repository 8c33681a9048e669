// The one scope guard of the tree: undo on every path out of a scope, written once where the
// step it undoes is taken, instead of a catch block that undoes and rethrows.
//
//   Begin();
//   rtl::TScopeExit undo([&]() noexcept { Rollback(); });
//   DoTheWork();    // throws: Rollback runs, the exception goes on unchanged
//   undo.Release(); // done: the work stays
//
// The action runs in a destructor, possibly while an exception unwinds the stack, so it must
// not throw (the constructor refuses an action that may): an undo that fails is quiet, as the
// handle guards of the engines are. Cost: the callable itself and one flag; no allocation.
#pragma once

#include <type_traits>
#include <utility>

namespace rtl {

// Runs Action when the scope ends, unless Release was called first.
template <class Action> class TScopeExit {
  static_assert(std::is_nothrow_invocable_v<Action&>,
                "a scope-exit action runs during unwinding and must be noexcept");

public:
  explicit TScopeExit(Action Run) noexcept(std::is_nothrow_move_constructible_v<Action>)
      : Run_(std::move(Run)) {}
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  ~TScopeExit() {
    if (Armed_)
      Run_();
  }

  // Keeps the action from running: the scope ended the way that needs no undo.
  void Release() noexcept { Armed_ = false; }

private:
  Action Run_;        // what to run at the end of the scope
  bool Armed_ = true; // false once released
};

} // namespace rtl
