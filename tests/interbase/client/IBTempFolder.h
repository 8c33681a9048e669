// The shared temporary folder of the tests, under the name the InterBase tests use.
#pragma once

#include "support/TempFolder.h"

namespace ibtest {

using TTempFolder = qvtest::TTempFolder;

} // namespace ibtest
