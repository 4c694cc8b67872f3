// Shared set-up of the installer tests: an in-memory registry shaped like the host IDE's,
// and real files in a private temporary directory.
#pragma once

#include "InstExtUnit/InstExtMemRegistry.h"
#include "InstExtUnit/InstExtStdFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace kirva::test {

inline constexpr TInstRegRoot HKCU = TInstRegRoot::CurrentUser;
inline constexpr TInstRegRoot HKLM = TInstRegRoot::LocalMachine;

inline std::string KnownKey(int Version) {
  return Version == 3 ? "SOFTWARE\\Borland\\Delphi\\3.0\\Known Packages"
                      : "Software\\Borland\\Delphi\\" + std::to_string(Version) + ".0\\Known Packages";
}
inline std::string LibraryKey(int Version) {
  return Version == 3 ? "SOFTWARE\\Borland\\Delphi\\3.0\\Library"
                      : "Software\\Borland\\Delphi\\" + std::to_string(Version) + ".0\\Library";
}
inline std::string RootKey(int Version) { return "SOFTWARE\\Borland\\Delphi\\" + std::to_string(Version) + ".0"; }
inline std::string SearchValue(int Version) { return Version == 3 ? "SearchPath" : "Search Path"; }

// A file system that refuses chosen operations on chosen files, for the failure paths the
// real one cannot be made to take reliably (the tests run as root).
class TFaultyFiles : public TInstFileSystem {
public:
  std::set<std::string> FailRead, FailWrite, FailDelete;  // native file names
  std::vector<std::string> Written;                         // native names, in write order

  bool FileExists(const std::string& FileName) override { return FReal.FileExists(FileName); }
  bool DeleteFile(const std::string& FileName) override {
    if (FailDelete.count(TInstStdFileSystem::NativePath(FileName))) return false;
    return FReal.DeleteFile(FileName);
  }
  bool ReadFile(const std::string& FileName, std::string& Data) override {
    if (FailRead.count(TInstStdFileSystem::NativePath(FileName))) return false;
    return FReal.ReadFile(FileName, Data);
  }
  bool WriteFile(const std::string& FileName, const std::string& Data) override {
    const std::string Native = TInstStdFileSystem::NativePath(FileName);
    if (FailWrite.count(Native)) return false;
    Written.push_back(Native);
    return FReal.WriteFile(FileName, Data);
  }

private:
  TInstStdFileSystem FReal;
};

class InstallerTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Template = (std::filesystem::temp_directory_path() / "kirva-inst-XXXXXX").string();
    ASSERT_NE(::mkdtemp(Template.data()), nullptr);
    FDir = Template;
  }
  void TearDown() override {
    std::error_code Ignored;
    std::filesystem::remove_all(FDir, Ignored);
  }

  // A directory under the temporary one, created, named the way the installer joins paths.
  std::string MakeDir(const std::string& Name) {
    std::filesystem::create_directories(FDir + "/" + Name);
    return FDir + "/" + Name;
  }
  void WriteRaw(const std::string& Path, const std::string& Data) {
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Data;
  }
  static std::string ReadRaw(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  static bool Exists(const std::string& Path) { return std::filesystem::exists(Path); }

  // The IDE installed at RootDir: its machine-wide key, and its help directory on disk.
  std::string InstallIDE(int Version) {
    const std::string Root = MakeDir("IDE" + std::to_string(Version));
    FReg.SetString(HKLM, RootKey(Version), "RootDir", Root);
    MakeDir("IDE" + std::to_string(Version) + "/Help");
    return Root;
  }
  std::string HelpFile(int Version, const std::string& Name) {
    return FDir + "/IDE" + std::to_string(Version) + "/Help/" + Name;
  }

  std::string FDir;
  TInstMemRegistry FReg;
  TInstStdFileSystem FFiles;
};

}  // namespace kirva::test
