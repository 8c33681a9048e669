// The qvform program run as a script or a person would start it, on a platform where nobody can
// answer a message box (Qt's offscreen platform, or Xvfb without a terminal): every failure to
// start is told on standard error as "qvform: ..." with qvhost's exit status, and the program
// ends instead of waiting on a box.
#include "host/Program.h"

#include "SampleCustomers.h"
#include "support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>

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

// The window opens within the screen (QVTEST_SCREEN, "WIDTHxHEIGHT" in device pixels) at a
// scale factor of 2: the picture the program saves is the window's, in device pixels.
TEST(FormProgram, AtScaleFactorTwoTheWindowOpensWithinTheScreen) {
  const char* screen = getenv("QVTEST_SCREEN");
  if (screen == nullptr || Offscreen())
    GTEST_SKIP() << "no screen of a known size (QVTEST_SCREEN)";
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(screen, "%dx%d", &width, &height), 2) << screen;
  qvtest::TTempFolder folder;
  const std::string sample = folder.File("customers.cds");
  samples::OpenSample(samples::TSampleFamily::Client, sample);
  const std::string picture = folder.File("form.png");
  hosttest::TRunOptions options = Platform(false);
  options.Environment["QT_SCALE_FACTOR"] = "2";
  const hosttest::TRun run = hosttest::RunProgram(
      QVTEST_QVFORM, {"QuorvelClient7", "--database", sample, "--screenshot", picture}, options);
  ASSERT_EQ(run.Status, 0) << run.Err;
  const QImage image(QString::fromStdString(picture));
  ASSERT_FALSE(image.isNull()) << picture;
  EXPECT_LE(image.width(), width);
  EXPECT_LE(image.height(), height);
  EXPECT_GT(image.width(), width / 2) << "at scale 2 the picture is in device pixels";
}

} // namespace
