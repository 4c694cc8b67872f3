// A test suite on one private PostgreSQL server (PgTestServer.h), made once for the suite;
// each test gets a database of its own, named after the test.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <exception>
#include <string>

#include "apps/Store/Tests/PgTestServer.h"

namespace kirva::pgtest {

class TPgSuite : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (ServerBinDir().empty()) return;
    Server = new TPgTestServer;
    try {
      Server->Create();
    } catch (const std::exception& E) {
      Failure = E.what();
    }
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  // From SetUp: the server running and a database for the running test, named Prefix and
  // the test's name, whose address goes to Uri; Uri stays empty when the test is skipped or
  // failed, whose body then does not run.
  void StartTestDatabase(const std::string& Prefix, std::string& Uri, std::string* Name = nullptr) {
    if (!Server) {
      if (RequireExternal()) FAIL() << "PostgreSQL server binaries not found (Debian: postgresql)";
      GTEST_SKIP() << "PostgreSQL server binaries not found (Debian: postgresql)";
    }
    ASSERT_TRUE(Failure.empty()) << Failure;
    if (!Server->Port()) GTEST_SKIP();
    Server->Start();  // a test that stopped it may have failed halfway
    std::string Test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& C : Test) C = std::isalnum(static_cast<unsigned char>(C)) ? std::tolower(C) : '_';
    const std::string Db = Prefix + Test.substr(0, 50);
    if (Name) *Name = Db;
    Uri = Server->MakeDatabase(Db);
  }

  static inline TPgTestServer* Server = nullptr;
  static inline std::string Failure;
};

}  // namespace kirva::pgtest
