// The installer's help integration and package registration over an in-memory registry and
// file system, with any root directory, any help file contents and any version. The model:
// nothing throws; a successful run keeps every original line in order and leaves each added
// line present, and a second run changes nothing; GetIDEPkgPath knows only versions 3 to 5.
#include <cctype>
#include <map>

#include "InstExtUnit/InstExtCore.h"
#include "InstExtUnit/InstExtMemRegistry.h"
#include "FuzzInput.h"

using namespace kirva;
using kirva::fuzz::TFuzzInput;

namespace {

// Windows file names: letter case does not tell two files apart.
class TMemFiles : public TInstFileSystem {
public:
  std::map<std::string, std::string> Files;

  static std::string Key(const std::string& Name) { return LowerCaseA(Name); }
  bool FileExists(const std::string& Name) override { return Files.count(Key(Name)) != 0; }
  bool DeleteFile(const std::string& Name) override { return Files.erase(Key(Name)) != 0; }
  bool ReadFile(const std::string& Name, std::string& Data) override {
    auto It = Files.find(Key(Name));
    if (It == Files.end()) return false;
    Data = It->second;
    return true;
  }
  bool WriteFile(const std::string& Name, const std::string& Data) override {
    Files[Key(Name)] = Data;
    return true;
  }
};

const char* const Added[] = {":Link KRVAServer.hlp", ":Link KRVADays.hlp", ":Index KIRVA Server=krvaserver.hlp",
                             ":Index KIRVA Days=krvadays.hlp", ":Include krvaserver.cnt", ":Include krvadays.cnt",
                             ":INCLUDE KRVAServer.cnt", ":INCLUDE KRVADays.cnt",
                             ":INDEX KRVAServer Unit Help=KRVAServer.hlp",
                             ":INDEX KIRVA Days unit Reference=KRVADays.hlp", ":LINK KRVAServer.hlp",
                             ":LINK KRVADays.hlp"};

bool IsAdded(const std::string& Line) {
  for (const char* A : Added)
    if (Line == A) return true;
  return false;
}

// The lines without the comment-and-line pairs the installer adds.
std::vector<std::string> Original(const std::vector<std::string>& Lines) {
  std::vector<std::string> Out;
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    if (Lines[I] == InstHelpComment && I + 1 < Lines.size() && IsAdded(Lines[I + 1])) {
      ++I;
      continue;
    }
    Out.push_back(Lines[I]);
  }
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TFuzzInput In(Data, Size);
  const int Version = In.Bool() ? 3 + In.Byte() % 3 : In.Take<std::int32_t>();
  const int V = Version >= 3 && Version <= 5 ? Version : 5;
  TInstMemRegistry Reg;
  TMemFiles Files;
  std::string Root = In.Bool() ? std::string("C:\\IDE") : In.Text(48);
  Reg.SetString(TInstRegRoot::LocalMachine, "SOFTWARE\\Borland\\Delphi\\" + std::to_string(V) + ".0", "RootDir",
                Root);
  const std::string Help = Root + "\\Help\\";
  const std::string Stem = "delphi" + std::to_string(V);
  const std::vector<std::string> Names =
      V == 5 ? std::vector<std::string>{Stem + ".ohc", Stem + ".ohi", Stem + ".ohl"}
             : std::vector<std::string>{Stem + ".cfg", Stem + ".cnt"};
  for (const auto& N : Names)
    if (In.Byte() % 8) Files.Files[TMemFiles::Key(Help + N)] = In.Text(512);
  if (In.Bool()) Files.Files[TMemFiles::Key(Help + Stem + ".gid")] = "cache";
  const auto Before = Files.Files;

  TKIRVAInstaller Inst(Reg, Files);
  if (Inst.InstallHelp(Version)) {
    FUZZ_CHECK(Version == V);
    for (const auto& N : Names) {
      const std::string K = TMemFiles::Key(Help + N);
      FUZZ_CHECK(Files.Files.count(K));
      const auto Was = Before.find(K);
      FUZZ_CHECK(Was != Before.end());
      FUZZ_CHECK(Original(SplitLines(Files.Files[K])) == Original(SplitLines(Was->second)));
      FUZZ_CHECK(Files.Files[K].size() >= 2 && Files.Files[K].compare(Files.Files[K].size() - 2, 2, "\r\n") == 0);
    }
    FUZZ_CHECK(!Files.Files.count(TMemFiles::Key(Help + Stem + ".gid")));
    const auto After = Files.Files;
    FUZZ_CHECK(Inst.InstallHelp(Version));
    FUZZ_CHECK(Files.Files == After);
  } else if (Version < 3 || Version > 5) {
    FUZZ_CHECK(Files.Files == Before);
  }

  // Registration with whatever path the installer is given.
  const std::string Path = In.Text(64);
  Inst.InstallPkgs(Path, Version);
  const std::string PkgPath = Inst.GetIDEPkgPath(Version);
  if (Version < 3 || Version > 5) FUZZ_CHECK(PkgPath.empty());
  Inst.CheckPathConflict(Version);

  // Lines without endings of their own survive a join and a split.
  std::vector<std::string> Lines;
  while (!In.Empty() && Lines.size() < 16) {
    std::string L = In.Text(32);
    std::erase_if(L, [](char C) { return C == '\r' || C == '\n'; });
    Lines.push_back(L);
  }
  FUZZ_CHECK(SplitLines(JoinLines(Lines)) == Lines);
  return 0;
}
