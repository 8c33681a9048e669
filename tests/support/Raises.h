// Whether a call raises the platform's error of one kind with a message that names what it
// should, as one GoogleTest assertion that says what went wrong instead: another error, nothing
// raised, or the part the message lacks.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qvtest {

// True when Call raises TError (a platform error with Message()) whose message contains every
// one of Parts; false, naming the reason, when it raises another error, raises nothing, or
// the message lacks a part.
template <class TError, class F>
::testing::AssertionResult Raises(F&& Call, std::initializer_list<std::string_view> Parts) {
  try {
    Call();
  } catch (const TError& e) {
    for (std::string_view part : Parts)
      if (e.Message().find(part) == std::string::npos)
        return ::testing::AssertionFailure()
               << "message [" << e.Message() << "] lacks [" << part << "]";
    return ::testing::AssertionSuccess();
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "raised another error: " << e.what();
  }
  return ::testing::AssertionFailure() << "raised nothing";
}

} // namespace qvtest
