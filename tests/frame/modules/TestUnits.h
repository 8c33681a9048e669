// Units shared by the tiny test modules of the runtime tests. Every start-up and clean-up
// writes to one journal ("+A" when unit A starts, "-A" when it is cleaned up), so a test reads
// the order in which the runtime ran them.
#pragma once

#include <quorvel/rtl/Exception.h>
#include <quorvel/rtl/Module.h>

#include <string>
#include <vector>

#define QVTEST_EXPORT __attribute__((visibility("default")))

namespace qvtest {

// The journal of start-ups and clean-ups since the last ClearJournal.
QVTEST_EXPORT std::vector<std::string>& Journal();
QVTEST_EXPORT void ClearJournal();

// Raised by UnitRefuses's start-up; a test checks that it reaches the host as it is.
class QVTEST_EXPORT ERefused : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  ~ERefused() override;
};

QVTEST_EXPORT extern const rtl::TUnit UnitA;       // journals +A / -A
QVTEST_EXPORT extern const rtl::TUnit UnitB;       // journals +B / -B
QVTEST_EXPORT extern const rtl::TUnit UnitC;       // journals +C / -C
QVTEST_EXPORT extern const rtl::TUnit UnitRefuses; // its start-up raises ERefused

} // namespace qvtest
