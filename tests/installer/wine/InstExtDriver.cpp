// 32-bit Windows test driver of KIRVAInstallExt.dll. It loads the DLL the way a setup program
// does (LoadLibrary, GetProcAddress by the plain export names), prepares the host IDE's
// registry keys and help files itself, calls the exports and reads back what they wrote
// through the real registry and file APIs. Exit code 0 only when every check held.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using TInstallPkgs = unsigned char(__stdcall*)(const char* Path, int Version);
using TGetIDEPkgPath = const char*(__stdcall*)(int Version);
using TVersionCall = unsigned char(__stdcall*)(int Version);

TInstallPkgs InstallPkgs;
TGetIDEPkgPath GetIDEPkgPath;
TVersionCall CheckPathConflict;
TVersionCall InstallHelp;

int Checks = 0;
int Failures = 0;

void Check(bool Condition, int Line, const std::string& What) {
  ++Checks;
  if (!Condition) {
    ++Failures;
    std::printf("FAIL (line %d): %s\n", Line, What.c_str());
  }
}

#define CHECK(Cond) Check((Cond), __LINE__, #Cond)

void CheckEq(const std::string& Got, const std::string& Want, int Line, const char* What) {
  const bool Same = Got == Want;
  Check(Same, Line, std::string(What) + (Same ? "" : "\n  got:  [" + Got + "]\n  want: [" + Want + "]"));
}

#define CHECK_EQ(Got, Want) CheckEq((Got), (Want), __LINE__, #Got " == " #Want)

// --- registry, written and read by the driver on its own ---------------------------------

const char* const Comment = "; The following line was inserted by the KIRVA installer:";

std::string KnownKey(int V) {
  return V == 3 ? "SOFTWARE\\Borland\\Delphi\\3.0\\Known Packages"
                : "Software\\Borland\\Delphi\\" + std::to_string(V) + ".0\\Known Packages";
}
std::string LibraryKey(int V) {
  return V == 3 ? "SOFTWARE\\Borland\\Delphi\\3.0\\Library"
                : "Software\\Borland\\Delphi\\" + std::to_string(V) + ".0\\Library";
}
std::string RootKey(int V) { return "SOFTWARE\\Borland\\Delphi\\" + std::to_string(V) + ".0"; }

void DeleteTree(HKEY Root, const std::string& Path) { RegDeleteTreeA(Root, Path.c_str()); }

bool KeyExists(HKEY Root, const std::string& Path) {
  HKEY K;
  if (RegOpenKeyExA(Root, Path.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS) return false;
  RegCloseKey(K);
  return true;
}

HKEY CreateKey(HKEY Root, const std::string& Path) {
  HKEY K = nullptr;
  if (RegCreateKeyExA(Root, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &K, nullptr) != ERROR_SUCCESS) {
    std::printf("cannot create key %s\n", Path.c_str());
    std::exit(2);
  }
  return K;
}

void SetString(HKEY Root, const std::string& Path, const std::string& Name, const std::string& Value) {
  HKEY K = CreateKey(Root, Path);
  RegSetValueExA(K, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                 static_cast<DWORD>(Value.size() + 1));
  RegCloseKey(K);
}

void SetDWord(HKEY Root, const std::string& Path, const std::string& Name, DWORD Value) {
  HKEY K = CreateKey(Root, Path);
  RegSetValueExA(K, Name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Value), sizeof Value);
  RegCloseKey(K);
}

// "<missing>" or "<type N>" when there is no string to read.
std::string GetString(HKEY Root, const std::string& Path, const std::string& Name) {
  HKEY K;
  if (RegOpenKeyExA(Root, Path.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS) return "<no key>";
  DWORD Type = 0, Size = 0;
  std::string Result = "<missing>";
  if (RegQueryValueExA(K, Name.c_str(), nullptr, &Type, nullptr, &Size) == ERROR_SUCCESS) {
    if (Type != REG_SZ) {
      Result = "<type " + std::to_string(Type) + ">";
    } else {
      std::vector<char> Buf(Size + 1, '\0');
      RegQueryValueExA(K, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(Buf.data()), &Size);
      Result = Buf.data();
    }
  }
  RegCloseKey(K);
  return Result;
}

std::vector<std::string> ValueNames(HKEY Root, const std::string& Path) {
  std::vector<std::string> Names;
  HKEY K;
  if (RegOpenKeyExA(Root, Path.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS) return Names;
  std::vector<char> Buf(32768);
  for (DWORD I = 0;; ++I) {
    DWORD Len = static_cast<DWORD>(Buf.size());
    if (RegEnumValueA(K, I, Buf.data(), &Len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    Names.emplace_back(Buf.data(), Len);
  }
  RegCloseKey(K);
  return Names;
}

// Sorted: Wine enumerates values in its own order, not in the order they were created.
std::string Joined(std::vector<std::string> Names) {
  std::sort(Names.begin(), Names.end());
  std::string S;
  for (const auto& N : Names) S += (S.empty() ? "" : " | ") + N;
  return S;
}

// --- files ----------------------------------------------------------------------------------

void MakeDirs(const std::string& Path) {
  for (std::size_t I = 3; I <= Path.size(); ++I)
    if (I == Path.size() || Path[I] == '\\') CreateDirectoryA(Path.substr(0, I).c_str(), nullptr);
}

void WriteRaw(const std::string& Name, const std::string& Data) {
  HANDLE F = CreateFileA(Name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (F == INVALID_HANDLE_VALUE) {
    std::printf("cannot write %s\n", Name.c_str());
    std::exit(2);
  }
  DWORD Put = 0;
  WriteFile(F, Data.data(), static_cast<DWORD>(Data.size()), &Put, nullptr);
  CloseHandle(F);
}

std::string ReadRaw(const std::string& Name) {
  HANDLE F = CreateFileA(Name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (F == INVALID_HANDLE_VALUE) return "<missing>";
  std::string Data;
  char Buf[65536];
  DWORD Got = 0;
  while (ReadFile(F, Buf, sizeof Buf, &Got, nullptr) && Got > 0) Data.append(Buf, Got);
  CloseHandle(F);
  return Data;
}

bool Exists(const std::string& Name) { return GetFileAttributesA(Name.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Crlf(const std::vector<std::string>& Lines) {
  std::string S;
  for (const auto& L : Lines) S += L + "\r\n";
  return S;
}

// --- scenarios ------------------------------------------------------------------------------

void TestInstallPkgs() {
  std::printf("InstallPkgs\n");
  SetString(HKEY_LOCAL_MACHINE, RootKey(5), "RootDir", "C:\\IDE");
  SetString(HKEY_CURRENT_USER, KnownKey(5), "D:\\Old\\kirvaserver_d50.bpl", "KIRVA Server");
  SetString(HKEY_CURRENT_USER, KnownKey(5), "$(DELPHI)\\Bin\\dclstd50.bpl", "Borland Standard Components");
  SetString(HKEY_CURRENT_USER, LibraryKey(5), "Search Path", "$(DELPHI)\\Lib;$(DELPHI)\\Bin");

  CHECK(InstallPkgs("C:\\Comp\\Lib", 5) != 0);
  CHECK_EQ(Joined(ValueNames(HKEY_CURRENT_USER, KnownKey(5))),
           "$(DELPHI)\\Bin\\dclstd50.bpl | C:\\Comp\\Lib\\kirvadays_d50.bpl | C:\\Comp\\Lib\\kirvaserver_d50.bpl");
  CHECK_EQ(GetString(HKEY_CURRENT_USER, KnownKey(5), "C:\\Comp\\Lib\\kirvaserver_d50.bpl"), "KIRVA Server");
  CHECK_EQ(GetString(HKEY_CURRENT_USER, KnownKey(5), "C:\\Comp\\Lib\\kirvadays_d50.bpl"), "KIRVA Days");
  CHECK_EQ(GetString(HKEY_CURRENT_USER, LibraryKey(5), "Search Path"), "C:\\IDE\\Lib;C:\\IDE\\Bin;C:\\Comp\\Lib");

  // Twice: one entry per package, one copy of the directory.
  CHECK(InstallPkgs("C:\\Comp\\Lib", 5) != 0);
  CHECK_EQ(Joined(ValueNames(HKEY_CURRENT_USER, KnownKey(5))),
           "$(DELPHI)\\Bin\\dclstd50.bpl | C:\\Comp\\Lib\\kirvadays_d50.bpl | C:\\Comp\\Lib\\kirvaserver_d50.bpl");
  CHECK_EQ(GetString(HKEY_CURRENT_USER, LibraryKey(5), "Search Path"), "C:\\IDE\\Lib;C:\\IDE\\Bin;C:\\Comp\\Lib");

  // The directory in other letter case is the same directory of the search path; the
  // entries are registered afresh under the name given.
  CHECK(InstallPkgs("c:\\comp\\lib", 5) != 0);
  CHECK_EQ(Joined(ValueNames(HKEY_CURRENT_USER, KnownKey(5))),
           "$(DELPHI)\\Bin\\dclstd50.bpl | c:\\comp\\lib\\kirvadays_d50.bpl | c:\\comp\\lib\\kirvaserver_d50.bpl");
  CHECK_EQ(GetString(HKEY_CURRENT_USER, LibraryKey(5), "Search Path"), "C:\\IDE\\Lib;C:\\IDE\\Bin;C:\\Comp\\Lib");
  CHECK(InstallPkgs("C:\\Comp\\Lib", 5) != 0);

  // Version 3: its own key spelling, file extension and value name.
  SetString(HKEY_CURRENT_USER, LibraryKey(3), "SearchPath", "C:\\D3\\Lib;");
  CreateKey(HKEY_CURRENT_USER, KnownKey(3));
  CHECK(InstallPkgs("C:\\Comp3", 3) != 0);
  CHECK_EQ(Joined(ValueNames(HKEY_CURRENT_USER, KnownKey(3))), "C:\\Comp3\\kirvadays_d30.dpl | C:\\Comp3\\kirvaserver_d30.dpl");
  CHECK_EQ(GetString(HKEY_CURRENT_USER, LibraryKey(3), "SearchPath"), "C:\\D3\\Lib;C:\\Comp3");

  // No keys of version 4 exist: failure, and no key is created.
  CHECK(InstallPkgs("C:\\Comp", 4) == 0);
  CHECK(!KeyExists(HKEY_CURRENT_USER, KnownKey(4)));
  CHECK(!KeyExists(HKEY_CURRENT_USER, LibraryKey(4)));

  CHECK(InstallPkgs("C:\\Comp", 6) == 0);
  CHECK(!KeyExists(HKEY_CURRENT_USER, "Software\\Borland\\Delphi\\6.0"));
  CHECK(InstallPkgs(nullptr, 5) == 0);

  // A search path stored as a number is neither read nor overwritten.
  CreateKey(HKEY_CURRENT_USER, KnownKey(4));
  SetDWord(HKEY_CURRENT_USER, LibraryKey(4), "Search Path", 42);
  CHECK(InstallPkgs("C:\\Comp", 4) == 0);
  CHECK_EQ(GetString(HKEY_CURRENT_USER, LibraryKey(4), "Search Path"), "<type 4>");
  CHECK_EQ(GetString(HKEY_CURRENT_USER, KnownKey(4), "C:\\Comp\\kirvaserver_d40.bpl"), "KIRVA Server");

  // A missing search-path value: failure, but the directory is still entered.
  RegDeleteKeyValueA(HKEY_CURRENT_USER, LibraryKey(4).c_str(), "Search Path");
  CHECK(InstallPkgs("C:\\Comp", 4) == 0);
  CHECK_EQ(GetString(HKEY_CURRENT_USER, LibraryKey(4), "Search Path"), "C:\\Comp");
  CHECK(InstallPkgs("C:\\Comp", 4) != 0);
}

void TestLongDirectories() {
  std::printf("long directories\n");
  DeleteTree(HKEY_CURRENT_USER, "Software\\Borland\\Delphi\\4.0");
  CreateKey(HKEY_CURRENT_USER, KnownKey(4));
  SetString(HKEY_CURRENT_USER, LibraryKey(4), "Search Path", "C:\\A");

  // Longer than the 255 characters an old registry allowed: registered whole.
  const std::string Long = "C:\\" + std::string(300, 'd');
  CHECK(InstallPkgs(Long.c_str(), 4) != 0);
  CHECK_EQ(GetString(HKEY_CURRENT_USER, KnownKey(4), Long + "\\kirvaserver_d40.bpl"), "KIRVA Server");
  CHECK_EQ(GetString(HKEY_CURRENT_USER, KnownKey(4), Long + "\\kirvadays_d40.bpl"), "KIRVA Days");
  CHECK_EQ(std::string(GetIDEPkgPath(4)), Long + "\\");
  CHECK_EQ(GetString(HKEY_CURRENT_USER, LibraryKey(4), "Search Path"), "C:\\A;" + Long);

  // Longer than any value name the registry takes: refused, nothing cut short is written.
  DeleteTree(HKEY_CURRENT_USER, KnownKey(4));
  CreateKey(HKEY_CURRENT_USER, KnownKey(4));
  SetString(HKEY_CURRENT_USER, LibraryKey(4), "Search Path", "C:\\A");
  const std::string TooLong = "C:\\" + std::string(20000, 'e');
  CHECK(InstallPkgs(TooLong.c_str(), 4) == 0);
  CHECK_EQ(Joined(ValueNames(HKEY_CURRENT_USER, KnownKey(4))), "");
  CHECK_EQ(GetString(HKEY_CURRENT_USER, LibraryKey(4), "Search Path"), "C:\\A");
  CHECK_EQ(std::string(GetIDEPkgPath(4)), "");
}

void TestGetIDEPkgPath() {
  std::printf("GetIDEPkgPath\n");
  CHECK_EQ(std::string(GetIDEPkgPath(5)), "C:\\Comp\\Lib\\");
  CHECK_EQ(std::string(GetIDEPkgPath(3)), "C:\\Comp3\\");
  CHECK_EQ(std::string(GetIDEPkgPath(6)), "");
  // The last entry in the registry's order wins (Wine's order is by name).
  SetString(HKEY_CURRENT_USER, KnownKey(5), "Z:\\Last\\KIRVASERVER_D50.BPL", "KIRVA Server");
  CHECK_EQ(std::string(GetIDEPkgPath(5)), "Z:\\Last\\");
  RegDeleteKeyValueA(HKEY_CURRENT_USER, KnownKey(5).c_str(), "Z:\\Last\\KIRVASERVER_D50.BPL");
  CHECK_EQ(std::string(GetIDEPkgPath(5)), "C:\\Comp\\Lib\\");
  // The root macro is expanded.
  SetString(HKEY_LOCAL_MACHINE, RootKey(4), "RootDir", "C:\\IDE4");
  SetString(HKEY_CURRENT_USER, KnownKey(4), "$(DELPHI)\\Bin\\kirvaserver_d40.bpl", "KIRVA Server");
  CHECK_EQ(std::string(GetIDEPkgPath(4)), "C:\\IDE4\\Bin\\");
}

void TestCheckPathConflict() {
  std::printf("CheckPathConflict\n");
  MakeDirs("C:\\kirva-test\\A");
  MakeDirs("C:\\kirva-test\\B");
  SetString(HKEY_CURRENT_USER, LibraryKey(4), "Search Path", "C:\\kirva-test\\A;C:\\kirva-test\\B\\");
  CHECK(CheckPathConflict(4) == 0);
  WriteRaw("C:\\kirva-test\\A\\kirvadays_d40.bpl", "MZ");
  CHECK(CheckPathConflict(4) == 0);
  WriteRaw("C:\\kirva-test\\B\\kirvadays_d40.bpl", "MZ");
  CHECK(CheckPathConflict(4) != 0);
  CHECK(CheckPathConflict(5) == 0);
  CHECK(CheckPathConflict(6) == 0);
}

const std::vector<std::string> Cnt4 = {
    ":Base delphi4.hlp", ":Title Delphi 4 Help", ":Index Delphi=delphi4.hlp", ":Index VCL Reference=vcl4.hlp",
    "1 Getting started", ":Include other.cnt"};

void TestWinHelp() {
  std::printf("InstallHelp 3 and 4\n");
  SetString(HKEY_LOCAL_MACHINE, RootKey(4), "RootDir", "C:\\IDE4");
  MakeDirs("C:\\IDE4\\Help");
  // Mixed line endings on the way in, CR LF on the way out.
  WriteRaw("C:\\IDE4\\Help\\delphi4.cfg", ":LINK KRVASERVER.HLP\n:Link other.hlp\r");
  std::string CntIn;
  for (const auto& L : Cnt4) CntIn += L + "\n";
  WriteRaw("C:\\IDE4\\Help\\delphi4.cnt", CntIn);
  WriteRaw("C:\\IDE4\\Help\\delphi4.gid", "cache");

  const std::string CfgWant = Crlf({":LINK KRVASERVER.HLP", ":Link other.hlp", Comment, ":Link KRVADays.hlp"});
  const std::string CntWant =
      Crlf({":Base delphi4.hlp", ":Title Delphi 4 Help", ":Index Delphi=delphi4.hlp", ":Index VCL Reference=vcl4.hlp",
            Comment, ":Index KIRVA Server=krvaserver.hlp", Comment, ":Index KIRVA Days=krvadays.hlp",
            "1 Getting started", ":Include other.cnt", Comment, ":Include krvaserver.cnt", Comment,
            ":Include krvadays.cnt"});

  CHECK(InstallHelp(4) != 0);
  CHECK_EQ(ReadRaw("C:\\IDE4\\Help\\delphi4.cfg"), CfgWant);
  CHECK_EQ(ReadRaw("C:\\IDE4\\Help\\delphi4.cnt"), CntWant);
  CHECK(!Exists("C:\\IDE4\\Help\\delphi4.gid"));

  // Again, after the help system rebuilt its cache: nothing added, the cache deleted again.
  WriteRaw("C:\\IDE4\\Help\\delphi4.gid", "cache");
  CHECK(InstallHelp(4) != 0);
  CHECK_EQ(ReadRaw("C:\\IDE4\\Help\\delphi4.cfg"), CfgWant);
  CHECK_EQ(ReadRaw("C:\\IDE4\\Help\\delphi4.cnt"), CntWant);
  CHECK(!Exists("C:\\IDE4\\Help\\delphi4.gid"));

  // Version 3 with index lines in lower case: no index block, nothing written.
  SetString(HKEY_LOCAL_MACHINE, RootKey(3), "RootDir", "C:\\IDE3");
  MakeDirs("C:\\IDE3\\Help");
  const std::string Cfg3 = ":Link a.hlp\r\n";
  const std::string Cnt3 = ":Base delphi3.hlp\r\n:index Delphi=delphi3.hlp\r\n";
  WriteRaw("C:\\IDE3\\Help\\delphi3.cfg", Cfg3);
  WriteRaw("C:\\IDE3\\Help\\delphi3.cnt", Cnt3);
  WriteRaw("C:\\IDE3\\Help\\delphi3.gid", "cache");
  CHECK(InstallHelp(3) == 0);
  CHECK_EQ(ReadRaw("C:\\IDE3\\Help\\delphi3.cfg"), Cfg3);
  CHECK_EQ(ReadRaw("C:\\IDE3\\Help\\delphi3.cnt"), Cnt3);
  CHECK(Exists("C:\\IDE3\\Help\\delphi3.gid"));

  // Ending with the index block: the new index lines come last, before the includes.
  WriteRaw("C:\\IDE3\\Help\\delphi3.cnt", ":Base delphi3.hlp\r\n:Index Delphi=delphi3.hlp");
  CHECK(InstallHelp(3) != 0);
  CHECK_EQ(ReadRaw("C:\\IDE3\\Help\\delphi3.cnt"),
           Crlf({":Base delphi3.hlp", ":Index Delphi=delphi3.hlp", Comment, ":Index KIRVA Server=krvaserver.hlp",
                 Comment, ":Index KIRVA Days=krvadays.hlp", Comment, ":Include krvaserver.cnt", Comment,
                 ":Include krvadays.cnt"}));
  CHECK(!Exists("C:\\IDE3\\Help\\delphi3.gid"));

  // A missing configuration file fails before anything is written.
  DeleteFileA("C:\\IDE3\\Help\\delphi3.cfg");
  WriteRaw("C:\\IDE3\\Help\\delphi3.cnt", ":Index X=x.hlp\r\n");
  CHECK(InstallHelp(3) == 0);
  CHECK_EQ(ReadRaw("C:\\IDE3\\Help\\delphi3.cnt"), ":Index X=x.hlp\r\n");
  CHECK(!Exists("C:\\IDE3\\Help\\delphi3.cfg"));

  // A root directory stored as a number: no help directory.
  SetDWord(HKEY_LOCAL_MACHINE, RootKey(3), "RootDir", 3);
  CHECK(InstallHelp(3) == 0);
}

void TestOpenHelp() {
  std::printf("InstallHelp 5\n");
  MakeDirs("C:\\IDE\\Help");
  WriteRaw("C:\\IDE\\Help\\delphi5.ohc", ":INCLUDE delphi5.cnt\r\n");
  WriteRaw("C:\\IDE\\Help\\delphi5.ohi", "");
  // A binary, very long line without an ending survives byte for byte.
  std::string Binary(100000, 'x');
  Binary[10] = '\0';
  Binary[20] = '\x01';
  Binary[30] = '\xFF';
  WriteRaw("C:\\IDE\\Help\\delphi5.ohl", ":link krvaserver.hlp\r\n" + Binary);

  CHECK(InstallHelp(5) != 0);  // no delphi5.gid: still a success
  const std::string OhcWant = Crlf({":INCLUDE delphi5.cnt", Comment, ":INCLUDE KRVAServer.cnt", Comment,
                                    ":INCLUDE KRVADays.cnt"});
  const std::string OhiWant = Crlf({Comment, ":INDEX KRVAServer Unit Help=KRVAServer.hlp", Comment,
                                    ":INDEX KIRVA Days unit Reference=KRVADays.hlp"});
  const std::string OhlWant = Crlf({":link krvaserver.hlp", Binary, Comment, ":LINK KRVADays.hlp"});
  CHECK_EQ(ReadRaw("C:\\IDE\\Help\\delphi5.ohc"), OhcWant);
  CHECK_EQ(ReadRaw("C:\\IDE\\Help\\delphi5.ohi"), OhiWant);
  CHECK(ReadRaw("C:\\IDE\\Help\\delphi5.ohl") == OhlWant);

  WriteRaw("C:\\IDE\\Help\\delphi5.gid", "cache");
  CHECK(InstallHelp(5) != 0);
  CHECK_EQ(ReadRaw("C:\\IDE\\Help\\delphi5.ohc"), OhcWant);
  CHECK_EQ(ReadRaw("C:\\IDE\\Help\\delphi5.ohi"), OhiWant);
  CHECK(!Exists("C:\\IDE\\Help\\delphi5.gid"));

  // A missing middle file: the first is written, the last and the cache are not touched.
  DeleteFileA("C:\\IDE\\Help\\delphi5.ohi");
  WriteRaw("C:\\IDE\\Help\\delphi5.ohc", "");
  WriteRaw("C:\\IDE\\Help\\delphi5.ohl", "");
  WriteRaw("C:\\IDE\\Help\\delphi5.gid", "cache");
  CHECK(InstallHelp(5) == 0);
  CHECK_EQ(ReadRaw("C:\\IDE\\Help\\delphi5.ohc"), Crlf({Comment, ":INCLUDE KRVAServer.cnt", Comment, ":INCLUDE KRVADays.cnt"}));
  CHECK_EQ(ReadRaw("C:\\IDE\\Help\\delphi5.ohl"), "");
  CHECK(Exists("C:\\IDE\\Help\\delphi5.gid"));

  CHECK(InstallHelp(6) == 0);
  CHECK(InstallHelp(2) == 0);
}

// Run with "--disk-full" under a file size limit of 512 bytes (RunWineTest.cmake sets it):
// the rewrite of delphi5.ohc fails part-way, and the file must keep its old contents.
void TestDiskFull() {
  std::printf("InstallHelp 5 on a full disk\n");
  SetString(HKEY_LOCAL_MACHINE, RootKey(5), "RootDir", "C:\\IDE");
  MakeDirs("C:\\IDE\\Help");
  std::string Ohc;
  for (int I = 0; Ohc.size() < 400; ++I) Ohc += ":INCLUDE help" + std::to_string(I) + ".cnt\r\n";
  WriteRaw("C:\\IDE\\Help\\delphi5.ohc", Ohc);
  WriteRaw("C:\\IDE\\Help\\delphi5.ohi", "");
  WriteRaw("C:\\IDE\\Help\\delphi5.ohl", "");
  WriteRaw("C:\\IDE\\Help\\delphi5.gid", "cache");

  CHECK(InstallHelp(5) == 0);
  CHECK(ReadRaw("C:\\IDE\\Help\\delphi5.ohc") == Ohc);
  CHECK_EQ(ReadRaw("C:\\IDE\\Help\\delphi5.ohi"), "");
  CHECK(Exists("C:\\IDE\\Help\\delphi5.gid"));
  // No temporary file is left behind.
  std::vector<std::string> Names;
  WIN32_FIND_DATAA Found;
  HANDLE Find = FindFirstFileA("C:\\IDE\\Help\\*", &Found);
  if (Find != INVALID_HANDLE_VALUE) {
    do {
      const std::string Name = Found.cFileName;
      if (Name != "." && Name != "..") Names.push_back(Name);
    } while (FindNextFileA(Find, &Found));
    FindClose(Find);
  }
  CHECK_EQ(Joined(Names), "delphi5.gid | delphi5.ohc | delphi5.ohi | delphi5.ohl");
}

}  // namespace

int main(int Argc, char** Argv) {
  const char* DllName = Argc > 1 ? Argv[1] : "KIRVAInstallExt.dll";
  HMODULE Dll = LoadLibraryA(DllName);
  if (!Dll) {
    std::printf("FAIL: cannot load %s (error %lu)\n", DllName, GetLastError());
    return 1;
  }
  InstallPkgs = reinterpret_cast<TInstallPkgs>(reinterpret_cast<void*>(GetProcAddress(Dll, "InstallPkgs")));
  GetIDEPkgPath = reinterpret_cast<TGetIDEPkgPath>(reinterpret_cast<void*>(GetProcAddress(Dll, "GetIDEPkgPath")));
  CheckPathConflict = reinterpret_cast<TVersionCall>(reinterpret_cast<void*>(GetProcAddress(Dll, "CheckPathConflict")));
  InstallHelp = reinterpret_cast<TVersionCall>(reinterpret_cast<void*>(GetProcAddress(Dll, "InstallHelp")));
  if (!InstallPkgs || !GetIDEPkgPath || !CheckPathConflict || !InstallHelp) {
    std::printf("FAIL: %s does not export InstallPkgs, GetIDEPkgPath, CheckPathConflict and InstallHelp\n", DllName);
    return 1;
  }

  // A clean IDE registry on every run; the prefix outlives a single test run.
  DeleteTree(HKEY_CURRENT_USER, "Software\\Borland");
  DeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Borland");

  if (Argc > 2 && std::string(Argv[2]) == "--disk-full") {
    TestDiskFull();
    std::printf("%d checks, %d failed\n", Checks, Failures);
    FreeLibrary(Dll);
    return Failures == 0 ? 0 : 1;
  }

  TestInstallPkgs();
  TestLongDirectories();
  TestGetIDEPkgPath();
  TestCheckPathConflict();
  TestWinHelp();
  TestOpenHelp();

  std::printf("%d checks, %d failed\n", Checks, Failures);
  FreeLibrary(Dll);
  return Failures == 0 ? 0 : 1;
}
