// The platform's one exception hierarchy. Every failure of the platform, the base module or
// an engine is an Exception whose message names what was wrong (the field, the value, the
// position, the file); families below it let callers catch one kind of failure.
#pragma once

#include <quorvel/rtl/Export.h>

#include <exception>
#include <string>

namespace rtl {

// The root of the tree's exceptions: a message for a user, which names the offending field,
// value, index or file in brackets.
class QV_RTL_EXPORT Exception : public std::exception {
public:
  explicit Exception(std::string message);
  ~Exception() override;

  const std::string& Message() const noexcept { return Message_; }
  const char* what() const noexcept override { return Message_.c_str(); }

private:
  std::string Message_; // the text shown to a user, never holding a secret
};

// A variant used as what it is not: not an array, a missing dimension, an index out of bounds.
class QV_RTL_EXPORT EVariantError : public Exception {
public:
  using Exception::Exception;
  ~EVariantError() override;
};

// A value that cannot be converted to the type asked for; names the value and the type.
class QV_RTL_EXPORT EConvertError : public Exception {
public:
  using Exception::Exception;
  ~EConvertError() override;
};

// A position outside a list; names the position and the count.
class QV_RTL_EXPORT EListError : public Exception {
public:
  using Exception::Exception;
  ~EListError() override;
};

// Raises EListError for Index outside [0, Count), naming both and the list.
QV_RTL_EXPORT void CheckListIndex(long long Index, long long Count, const char* ListName);

} // namespace rtl
