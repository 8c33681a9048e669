// The two engines the family's tests run on: the embedded engine inside the test program, and
// a private Firebird server started by the test program (see support/FirebirdServer.h). A
// fixture derived from TIBOnEngine runs each of its cases on both: QV_IB_ON_EVERY_ENGINE(Fixture)
// makes the cases "On/Fixture.Case/Embedded" and "On/Fixture.Case/Server" (the latter carry
// the label `servers` too).
//
// On the server a case logs in through the engine's own convention, ISC_USER and ISC_PASSWORD
// in the environment (set for the case and restored afterwards), so that code which opens a
// database with no user or password of its own reaches the server as it reaches the embedded
// engine. The server is shared by the cases of one test program and stopped when it ends.
#pragma once

#include "support/FirebirdServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ibtest {

enum class TEngine { Embedded, Server };

inline std::string EngineName(const ::testing::TestParamInfo<TEngine>& Info) {
  return Info.param == TEngine::Server ? "Server" : "Embedded";
}

class TIBOnEngine : public ::testing::TestWithParam<TEngine> {
protected:
  void SetUp() override {
    if (GetParam() != TEngine::Server)
      return;
    Server_ = &qvtest::SharedFirebirdServer();
    SaveAndSet("ISC_USER", qvtest::TFirebirdServer::User, SavedUser_);
    SaveAndSet("ISC_PASSWORD", Server_->Password(), SavedPassword_);
  }
  void TearDown() override {
    if (Server_ == nullptr)
      return;
    Restore("ISC_USER", SavedUser_);
    Restore("ISC_PASSWORD", SavedPassword_);
  }

  bool OnServer() const noexcept { return Server_ != nullptr; }
  // The name that opens the database file Path (absolute) on this case's engine.
  std::string DatabaseName(const std::string& Path) const {
    return Server_ != nullptr ? Server_->DatabaseName(Path) : Path;
  }
  // SYSDBA's password on this case's engine: the server's own; any text for the embedded
  // engine, which checks none.
  std::string Password() const {
    return Server_ != nullptr ? Server_->Password() : std::string("s3cr3t-Pa55w0rd");
  }

private:
  static void SaveAndSet(const char* Name, const std::string& Value,
                         std::optional<std::string>& Saved) {
    if (const char* old = std::getenv(Name))
      Saved = old;
    ::setenv(Name, Value.c_str(), 1);
  }
  static void Restore(const char* Name, const std::optional<std::string>& Saved) {
    if (Saved)
      ::setenv(Name, Saved->c_str(), 1);
    else
      ::unsetenv(Name);
  }

  qvtest::TFirebirdServer* Server_ = nullptr; // the shared server, none on the embedded engine
  std::optional<std::string> SavedUser_, SavedPassword_;
};

} // namespace ibtest

// Runs every case of Fixture (derived from ibtest::TIBOnEngine) on both engines.
#define QV_IB_ON_EVERY_ENGINE(Fixture)                                                             \
  INSTANTIATE_TEST_SUITE_P(On, Fixture,                                                            \
                           ::testing::Values(ibtest::TEngine::Embedded, ibtest::TEngine::Server),  \
                           ibtest::EngineName)
