// Results as values: a value or the reason there is none (Result), or only the reason (Status).
//
//   Result<int> parsed = ParseCount(text);
//   if (!parsed) return parsed.error();  // an Error, in words a person can act on
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvane {

// What went wrong, in words a person can act on.
struct Error {
  std::string message;
};

// A value, or the typed reason there is none. `E` is `Error` (words) unless the caller needs to
// tell failures apart (`OpenFailure`, `cli::Outcome`); failures travel as values and nothing
// here throws. `Result<void, E>` carries nothing on success: `Status` is `Result<void>`.
template <class T, class E = Error>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<T, E>, "a value and its error must differ in type");

 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)), failed_(true) {}  // NOLINT

  static Result Ok() { return {}; }
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const E& error() const { return error_; }

 private:
  E error_{};
  bool failed_ = false;
};

// Success, or the reason for failure in words.
using Status = Result<void>;

}  // namespace quorvane
