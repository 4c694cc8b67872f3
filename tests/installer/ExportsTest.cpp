// The exported C functions, natively: the same work behind the plain C interface a setup
// program calls, on an environment the test installs.
#include "InstExtTestUtil.h"

#include "InstExtUnit/InstExtUnit.h"

#include <cstring>

namespace kirva::test {
namespace {

// The exported functions take no registry or file system, so the fixture installs its own for
// them. TearDown takes these out again before the members they point to are destroyed.
class ExportsTest : public InstallerTest {
protected:
  void SetUp() override {
    InstallerTest::SetUp();
    SetInstallEnvironment(&FReg, &FFiles);
  }
  void TearDown() override {
    SetInstallEnvironment(nullptr, nullptr);
    InstallerTest::TearDown();
  }
};

TEST_F(ExportsTest, RegisterAndReportThroughTheCInterface) {
  FReg.CreateKey(HKCU, KnownKey(5));
  // The value must exist, even if empty: for this version a missing search path makes the
  // installation report failure.
  FReg.SetString(HKCU, LibraryKey(5), "Search Path", "");
  EXPECT_EQ(InstallPkgs("C:\\Comp\\Lib", 5), 1);
  EXPECT_STREQ(GetIDEPkgPath(5), "C:\\Comp\\Lib\\");
  EXPECT_EQ(CheckPathConflict(5), 0);
  // A null directory and a version outside 3 to 5 both come back as 0 through the C interface.
  EXPECT_EQ(InstallPkgs(nullptr, 5), 0);
  EXPECT_EQ(InstallPkgs("C:\\Comp", 7), 0);
  EXPECT_EQ(InstallHelp(5), 0) << "no IDE root directory";
}

TEST_F(ExportsTest, PkgPathBufferHoldsAnyDirectoryUntilTheNextCall) {
  // Longer than any fixed buffer would be: the longest value name the registry allows.
  const std::string Dir = "C:\\" + std::string(16000, 'p') + "\\";
  FReg.SetString(HKCU, KnownKey(4), Dir + "kirvaserver_d40.bpl", "KIRVA Server");
  FReg.SetString(HKCU, KnownKey(5), "C:\\Five\\kirvaserver_d50.bpl", "KIRVA Server");

  const char* Four = GetIDEPkgPath(4);
  EXPECT_EQ(std::strlen(Four), Dir.size());
  EXPECT_EQ(std::string(Four), Dir);
  // The returned buffer lasts only until the next call, so the text is copied before asking for
  // version 5. Four must not be read after that.
  const std::string Copy = Four;
  EXPECT_STREQ(GetIDEPkgPath(5), "C:\\Five\\");
  EXPECT_STREQ(GetIDEPkgPath(6), "");
  EXPECT_EQ(Copy, Dir);
}

TEST_F(ExportsTest, HelpThroughTheCInterface) {
  InstallIDE(5);
  for (const char* Ext : {".ohc", ".ohi", ".ohl"}) WriteRaw(HelpFile(5, std::string("delphi5") + Ext), "");
  EXPECT_EQ(InstallHelp(5), 1);
  EXPECT_EQ(ReadRaw(HelpFile(5, "delphi5.ohl")),
            std::string(InstHelpComment) + "\r\n:LINK KRVAServer.hlp\r\n" + InstHelpComment + "\r\n:LINK KRVADays.hlp\r\n");
}

TEST(ExportsDefault, WithoutARegistryEveryExportFails) {
  // With no environment set, the functions return 0 or an empty string, not a null pointer.
  SetInstallEnvironment(nullptr, nullptr);
  for (int V : {3, 4, 5}) {
    EXPECT_EQ(InstallPkgs("C:\\Comp", V), 0);
    EXPECT_STREQ(GetIDEPkgPath(V), "");
    EXPECT_EQ(CheckPathConflict(V), 0);
    EXPECT_EQ(InstallHelp(V), 0);
  }
}

}  // namespace
}  // namespace kirva::test
