// The qvform program run as a script or a person would start it, on a platform where nobody can
// answer a message box (Qt's offscreen platform, or Xvfb without a terminal): every failure to
// start is told on standard error as "qvform: ..." with qvhost's exit status, and the program
// ends instead of waiting on a box.
#include "host/Program.h"

#include "SampleCustomers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// Whether the program runs on Qt's offscreen platform: the environment names no other.
bool Offscreen() {
  const char* platform = getenv("QT_QPA_PLATFORM");
  return platform != nullptr ? std::string(platform) == "offscreen" : getenv("DISPLAY") == nullptr;
}

// The test's own platform for the program: the one the environment names, else offscreen.
hosttest::TRunOptions Platform(bool Terminal) {
  hosttest::TRunOptions options;
  if (getenv("QT_QPA_PLATFORM") == nullptr && getenv("DISPLAY") == nullptr)
    options.Environment["QT_QPA_PLATFORM"] = "offscreen";
  options.Terminal = Terminal;
  return options;
}

TEST(FormProgram, AFailureToStartIsToldOnStandardErrorWithTheHostsStatus) {
  qvtest::TTempFolder folder;
  const std::string sample = folder.File("customers.sqlite");
  samples::OpenSample(samples::TSampleFamily::Ado, sample);
  const struct {
    std::vector<std::string> Arguments;
    int Status;
    const char* Told; // what standard error holds after "qvform: "
  } cases[] = {
      {{}, 2, "module is required"},
      {{"QuorvelAdo7", "--bogus"}, 2, "--bogus"},
      {{"QuorvelAdo7", "one", "two"}, 2, "one"},
      {{"QuorvelAdo7", "--database"}, 2, "--database"},
      {{"QuorvelNone", "--database", sample}, 4, "module [QuorvelNone] not found"},
      {{"QuorvelAdo7", "--database", folder.File("missing.sqlite")}, 3, "missing.sqlite"},
      {{"QuorvelClient7", "--database", "/dev/null"}, 3, "/dev/null"},
      {{"QuorvelAdo7", "--database", sample, "--table", "nothing"}, 2, "nothing"},
      {{"QuorvelAdo7", "--database", sample, "--index", "BY_NOTHING"}, 2, "BY_NOTHING"},
  };
  // On a screen, a program started on a terminal is a person's: it shows its box there.
  for (const bool terminal : {false, true})
    for (const auto& c : cases) {
      if (terminal && !Offscreen())
        continue;
      const std::string shown = c.Arguments.empty() ? "(none)" : c.Arguments.back();
      const hosttest::TRun run =
          hosttest::RunProgram(QVTEST_QVFORM, c.Arguments, Platform(terminal));
      const std::string& err = terminal ? run.Out : run.Err;
      EXPECT_EQ(run.Status, c.Status) << shown << (terminal ? " on a terminal: " : ": ") << err;
      EXPECT_NE(err.find(std::string("qvform: ")), std::string::npos) << shown << ": " << err;
      EXPECT_NE(err.find(c.Told), std::string::npos) << shown << ": " << err;
    }
}

TEST(FormProgram, HelpIsNoFailure) {
  const hosttest::TRun run = hosttest::RunProgram(QVTEST_QVFORM, {"--help"}, Platform(false));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("--database"), std::string::npos) << run.Out;
}

} // namespace
