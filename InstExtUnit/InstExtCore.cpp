/*
 * Registers two design-time packages and their help files with versions 3 to 5 of the IDE, working
 * through a registry and a file system handed in by the caller. InstallPkgs replaces the package
 * entries first and extends the library search path only once they are in place. The help
 * installers read text files into lists of lines, add what is absent and write them back, so a
 * repeated run adds no second copy of a line. Both sides need the IDE's root directory: the help
 * methods to find their folder, the package methods to expand the root macro. Failures come back
 * as false or an empty string.
 */
#include "InstExtUnit/InstExtCore.h"

#include <cstddef>

namespace kirva {

namespace {

const char* const RootMacro = "$(DELPHI)";
// Must equal the length of RootMacro, because ExpandRootMacro skips this many characters after
// each hit.
const std::size_t RootMacroLength = 9;

// The number becomes part of registry keys and file names, so the public methods test it before
// building any.
bool ValidVersion(int Version) { return Version >= 3 && Version <= 5; }

// Folds ASCII letters only and leaves other bytes alone, whatever the locale. One byte always
// gives one byte, which lets SameTextA reject texts of different length at once.
char LowerA(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// The colon counts as a separator too, so "C:a.bpl" splits into "C:" and "a.bpl". The result is
// npos for a bare name, which callers must handle before adding 1.
std::size_t LastSeparator(const std::string& Name) { return Name.find_last_of("\\:"); }

// Splits at every ";"; an empty text or a trailing ";" yields an empty last piece, which
// callers either compare or skip as their rule says.
std::vector<std::string> SplitSearchPath(const std::string& SearchPath) {
  std::vector<std::string> Pieces;
  std::size_t Start = 0;
  for (;;) {
    const std::size_t Semi = SearchPath.find(';', Start);
    if (Semi == std::string::npos) {
      Pieces.push_back(SearchPath.substr(Start));
      return Pieces;
    }
    Pieces.push_back(SearchPath.substr(Start, Semi - Start));
    Start = Semi + 1;
  }
}

bool LinePresent(const std::vector<std::string>& Lines, const std::string& Line) {
  for (const std::string& L : Lines)
    if (SameTextA(L, Line)) return true;
  return false;
}

// Compares whole lines without regard to ASCII case, so an entry already there in other capitals
// is not added again. The comment line goes in only together with a new line.
void AppendIfMissing(std::vector<std::string>& Lines, const std::string& Line) {
  if (LinePresent(Lines, Line)) return;
  Lines.emplace_back(InstHelpComment);
  Lines.push_back(Line);
}

// The 7 is the length of ":Index " with its blank; a shorter line simply compares unequal. Unlike
// LinePresent, this test is case-sensitive.
bool IsIndexLine(const std::string& Line) { return Line.compare(0, 7, ":Index ") == 0; }

// A string value of an open key; anything but a readable string counts as empty.
std::string ReadStringOrEmpty(TInstRegKey& Key, const std::string& Name) {
  std::string Value;
  if (Key.ReadString(Name, Value) != TInstReadResult::rrOk) Value.clear();
  return Value;
}

// Ends in a backslash so that callers can append the subkey name directly.
std::string DelphiKey(int Version) { return "Software\\Borland\\Delphi\\" + std::to_string(Version) + ".0\\"; }

// The cached help index is rebuilt by the help system; a stale one would hide the new files.
bool DeleteIfExists(TInstFileSystem& Files, const std::string& FileName) {
  if (!Files.FileExists(FileName)) return true;
  return Files.DeleteFile(FileName);
}

}  // namespace

// CR, LF and CR LF each end one line, and a terminator at the very end adds no empty line:
// "a\r\n\r\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& Data) {
  std::vector<std::string> Lines;
  const std::size_t N = Data.size();
  std::size_t I = 0;
  while (I < N) {
    const std::size_t Start = I;
    while (I < N && Data[I] != '\r' && Data[I] != '\n') ++I;
    Lines.push_back(Data.substr(Start, I - Start));
    if (I < N && Data[I] == '\r') ++I;
    if (I < N && Data[I] == '\n') ++I;
  }
  return Lines;
}

// Every line gets CR LF, the last one included, so a file read with other line ends comes back
// normalised. The 2 in the size sum is that pair.
std::string JoinLines(const std::vector<std::string>& Lines) {
  std::size_t Size = 0;
  for (const std::string& L : Lines) Size += L.size() + 2;
  std::string Data;
  Data.reserve(Size);
  for (const std::string& L : Lines) {
    Data += L;
    Data += "\r\n";
  }
  return Data;
}

// Lines keeps its old content when the file cannot be read.
bool ReadLines(TInstFileSystem& Files, const std::string& FileName, std::vector<std::string>& Lines) {
  std::string Data;
  if (!Files.ReadFile(FileName, Data)) return false;
  Lines = SplitLines(Data);
  return true;
}

bool WriteLines(TInstFileSystem& Files, const std::string& FileName, const std::vector<std::string>& Lines) {
  return Files.WriteFile(FileName, JoinLines(Lines));
}

bool SameTextA(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I)
    if (LowerA(A[I]) != LowerA(B[I])) return false;
  return true;
}

std::string LowerCaseA(const std::string& S) {
  std::string R = S;
  for (char& C : R) C = LowerA(C);
  return R;
}

std::string ExtractFileNamePart(const std::string& Name) {
  const std::size_t P = LastSeparator(Name);
  return P == std::string::npos ? Name : Name.substr(P + 1);
}

// Keeps the trailing separator, so the result and ExtractFileNamePart put together give Name
// again.
std::string ExtractDirPart(const std::string& Name) {
  const std::size_t P = LastSeparator(Name);
  return P == std::string::npos ? std::string() : Name.substr(0, P + 1);
}

// Only the file name part counts: an entry for the same package in another directory is a match as
// well.
bool IsPackageListed(const std::vector<std::string>& Names, const std::string& FileName) {
  for (const std::string& N : Names)
    if (SameTextA(ExtractFileNamePart(N), FileName)) return true;
  return false;
}

// Names is a list taken beforehand, so deleting values does not disturb the loop. After a failed
// deletion the remaining matches are still tried.
bool DeletePackageEntries(TInstRegKey& Key, const std::vector<std::string>& Names, const std::string& FileName) {
  bool OK = true;
  for (const std::string& N : Names)
    if (SameTextA(ExtractFileNamePart(N), FileName) && !Key.DeleteValue(N)) OK = false;
  return OK;
}

// Compares whole pieces, so "C:\Lib" is not found in "C:\Lib2;C:\Bin".
bool IsPathListed(const std::string& Dir, const std::string& SearchPath) {
  for (const std::string& Piece : SplitSearchPath(SearchPath))
    if (SameTextA(Piece, Dir)) return true;
  return false;
}

TKIRVAInstaller::TKIRVAInstaller(TInstRegistry& Registry, TInstFileSystem& Files)
    : FRegistry(Registry), FFiles(Files) {}

// A missing RootDir value still returns true, with Dir empty; callers that build a path from it
// must check for that. On false, Dir is left as it was.
bool TKIRVAInstaller::GetIDERootDir(int Version, std::string& Dir) {
  if (!ValidVersion(Version)) return false;
  auto Key = FRegistry.OpenKey(TInstRegRoot::LocalMachine,
                               "SOFTWARE\\Borland\\Delphi\\" + std::to_string(Version) + ".0");
  if (!Key) return false;
  std::string Value;
  switch (Key->ReadString("RootDir", Value)) {
    case TInstReadResult::rrOk: Dir = Value; return true;
    case TInstReadResult::rrMissing: Dir.clear(); return true;
    default: return false;  // a number or binary data is no directory to work in
  }
}

bool TKIRVAInstaller::GetIDEHelpDir(int Version, std::string& Dir) {
  std::string Root;
  // An empty root would make "\Help\" name a folder at the root of the current drive.
  if (!GetIDERootDir(Version, Root) || Root.empty()) {
    Dir.clear();
    return false;
  }
  Dir = Root + "\\Help\\";
  return true;
}

// With the root "C:\D5", "$(DELPHI)\Lib;$(DELPHI)\Bin" becomes "C:\D5\Lib;C:\D5\Bin". The macro is
// matched case-sensitively, and text without it returns before the registry is touched. If the
// root cannot be read, the macro is replaced by nothing.
std::string TKIRVAInstaller::ExpandRootMacro(int Version, const std::string& Text) {
  if (Text.find(RootMacro) == std::string::npos) return Text;
  std::string Root;
  if (!GetIDERootDir(Version, Root)) Root.clear();
  // One pass from the left: the inserted root directory is never scanned again, so a root
  // that itself contains the macro cannot make the expansion run forever.
  std::string Result;
  std::size_t Start = 0;
  for (;;) {
    const std::size_t P = Text.find(RootMacro, Start);
    if (P == std::string::npos) break;
    Result.append(Text, Start, P - Start);
    Result += Root;
    Start = P + RootMacroLength;
  }
  Result.append(Text, Start, std::string::npos);
  return Result;
}

// Path is expected without a trailing backslash, since one is added before each file name: "C:\K"
// registers "C:\K\kirvaserver_d50.bpl" for version 5.
bool TKIRVAInstaller::InstallPkgs(const std::string& Path, int Version) {
  if (!ValidVersion(Version)) return false;

  const std::string V = std::to_string(Version);
  std::string ServerFile, DaysFile, KnownKey, LibraryKey, SearchValue;
  // Version 3 differs in the package extension and in the name of the search path value, which has
  // no blank.
  if (Version == 3) {
    ServerFile = "kirvaserver_d30.dpl";
    DaysFile = "kirvadays_d30.dpl";
    KnownKey = "SOFTWARE\\Borland\\Delphi\\3.0\\Known Packages";
    LibraryKey = "SOFTWARE\\Borland\\Delphi\\3.0\\Library";
    SearchValue = "SearchPath";
  } else {
    ServerFile = "kirvaserver_d" + V + "0.bpl";
    DaysFile = "kirvadays_d" + V + "0.bpl";
    KnownKey = DelphiKey(Version) + "Known Packages";
    LibraryKey = DelphiKey(Version) + "Library";
    SearchValue = "Search Path";
  }

  bool OK = true;
  // Old entries go first, whatever directory they name, so that the packages end up registered
  // under Path alone. The names are then read again, because the first list still holds the
  // deleted ones.
  if (auto Known = FRegistry.OpenKey(TInstRegRoot::CurrentUser, KnownKey)) {
    std::vector<std::string> Names;
    if (Known->ReadValueNames(Names))
      OK = DeletePackageEntries(*Known, Names, ServerFile) && DeletePackageEntries(*Known, Names, DaysFile);
    else
      OK = false;

    // The directory goes into the value name whole: a name cut to fit would register a file
    // that does not exist. When the registry refuses the name, the install fails instead.
    Names.clear();
    if (Known->ReadValueNames(Names)) {
      bool Written = true;
      if (!IsPackageListed(Names, ServerFile))
        Written = Known->WriteString(Path + "\\" + ServerFile, "KIRVA Server");
      if (Written && !IsPackageListed(Names, DaysFile))
        Written = Known->WriteString(Path + "\\" + DaysFile, "KIRVA Days");
      OK = OK && Written;
    } else {
      // Without the current names a write could duplicate an entry left behind.
      OK = false;
    }
  } else {
    OK = false;
  }

  // The search path stays untouched unless both packages are registered.
  if (!OK) return false;

  auto Library = FRegistry.OpenKey(TInstRegRoot::CurrentUser, LibraryKey);
  if (!Library) return false;

  std::string SearchPath;
  switch (Library->ReadString(SearchValue, SearchPath)) {
    case TInstReadResult::rrOk: break;
    case TInstReadResult::rrMissing:
      SearchPath.clear();
      // For versions 4 and 5 a missing value makes the result false, although Path is still
      // written below.
      if (Version != 3) OK = false;
      break;
    default:
      // Overwriting a value we cannot read would lose it.
      return false;
  }
  // Expanding before the comparison lets an entry written with the macro match a plain Path. The
  // expanded text is stored only if Path has to be added.
  if (Version != 3) SearchPath = ExpandRootMacro(Version, SearchPath);

  if (!IsPathListed(Path, SearchPath)) {
    // Adds a separator only where one is needed: "A" becomes "A;" before Path is appended, while
    // "A;" and an empty text stay as they are.
    if (!SearchPath.empty() && SearchPath.back() != ';') SearchPath += ';';
    SearchPath += Path;
    if (!Library->WriteString(SearchValue, SearchPath)) OK = false;
  }
  return OK;
}

// Returns the directory with its trailing separator, or an empty string if no entry matches. If
// several match, the last one listed wins.
std::string TKIRVAInstaller::GetIDEPkgPath(int Version) {
  if (!ValidVersion(Version)) return std::string();
  std::vector<std::string> Names;
  {
    auto Known = FRegistry.OpenKey(TInstRegRoot::CurrentUser, DelphiKey(Version) + "Known Packages");
    if (!Known || !Known->ReadValueNames(Names)) return std::string();
  }
  // Must be lower case, as it is searched for in the lowered value name.
  const std::string Stem = "kirvaserver_d" + std::to_string(Version) + "0";
  std::string Result;
  for (const std::string& N : Names)
    if (LowerCaseA(N).find(Stem) != std::string::npos) Result = ExpandRootMacro(Version, ExtractDirPart(N));
  return Result;
}

// True when more than one search path entry leads to a copy of the same package. The two packages
// are counted apart, so one directory with the server and another with the days package is no
// conflict. An unreadable search path yields no entries and thus false.
bool TKIRVAInstaller::CheckPathConflict(int Version) {
  if (!ValidVersion(Version)) return false;
  const std::string V = std::to_string(Version);
  const std::string ServerStem = "kirvaserver_d" + V + "0";
  const std::string DaysStem = "kirvadays_d" + V + "0";
  const std::string Ext = Version == 3 ? ".dpl" : ".bpl";
  const std::string SearchValue = Version == 3 ? "SearchPath" : "Search Path";

  std::string SearchPath;
  if (auto Library = FRegistry.OpenKey(TInstRegRoot::CurrentUser, DelphiKey(Version) + "Library"))
    SearchPath = ReadStringOrEmpty(*Library, SearchValue);
  SearchPath = ExpandRootMacro(Version, SearchPath);

  int ServerCount = 0, DaysCount = 0;
  for (std::string Piece : SplitSearchPath(SearchPath)) {
    if (Piece.empty()) continue;
    if (Piece.back() != '\\') Piece += '\\';
    if (FFiles.FileExists(Piece + ServerStem + Ext)) ++ServerCount;
    if (FFiles.FileExists(Piece + DaysStem + Ext)) ++DaysCount;
  }
  return ServerCount > 1 || DaysCount > 1;
}

bool TKIRVAInstaller::InstallHelp(int Version) {
  if (Version == 3 || Version == 4) return InstallWinHelpFiles(Version);
  if (Version == 5) return InstallOpenHelpFiles(Version);
  return false;
}

bool TKIRVAInstaller::InstallWinHelpFiles(int Version) {
  if (Version != 3 && Version != 4) return false;
  std::string Dir;
  if (!GetIDEHelpDir(Version, Dir)) return false;
  const std::string Base = Dir + "delphi" + std::to_string(Version);
  const std::string CfgFile = Base + ".cfg", CntFile = Base + ".cnt", GidFile = Base + ".gid";

  std::vector<std::string> Cfg, Cnt;
  // Both files are read and edited in memory before either is written, so a failed read or a
  // missing index block changes nothing on disk.
  if (!ReadLines(FFiles, CfgFile, Cfg) || !ReadLines(FFiles, CntFile, Cnt)) return false;

  AppendIfMissing(Cfg, ":Link KRVAServer.hlp");
  AppendIfMissing(Cfg, ":Link KRVADays.hlp");

  std::size_t First = 0;
  while (First < Cnt.size() && !IsIndexLine(Cnt[First])) ++First;
  // Without an index block the contents file has a shape we do not know; leave it alone.
  if (First == Cnt.size()) return false;
  // Insert ends just past the first unbroken run of index lines: with those at positions 1 and 2
  // it is 3.
  std::size_t Insert = First;
  while (Insert < Cnt.size() && IsIndexLine(Cnt[Insert])) ++Insert;

  // Insert stays fixed, so the comment, inserted second, pushes its line down and lands above it.
  // For the same reason the later Server call ends up above Days. A position is kept rather than
  // an iterator because insertion can invalidate iterators.
  const auto InsertIfMissing = [&](const std::string& Line) {
    if (LinePresent(Cnt, Line)) return;
    Cnt.insert(Cnt.begin() + static_cast<std::ptrdiff_t>(Insert), Line);
    Cnt.insert(Cnt.begin() + static_cast<std::ptrdiff_t>(Insert), InstHelpComment);
  };
  InsertIfMissing(":Index KIRVA Days=krvadays.hlp");
  InsertIfMissing(":Index KIRVA Server=krvaserver.hlp");

  AppendIfMissing(Cnt, ":Include krvaserver.cnt");
  AppendIfMissing(Cnt, ":Include krvadays.cnt");

  if (!WriteLines(FFiles, CntFile, Cnt)) return false;
  if (!WriteLines(FFiles, CfgFile, Cfg)) return false;
  // The index goes last, once both files it is built from are written.
  return DeleteIfExists(FFiles, GidFile);
}

bool TKIRVAInstaller::InstallOpenHelpFiles(int Version) {
  if (Version != 5) return false;
  std::string Dir;
  if (!GetIDEHelpDir(Version, Dir)) return false;

  struct TIndexFile {
    const char* Ext;
    const char* Lines[2];
  };
  static const TIndexFile IndexFiles[] = {
      {".ohc", {":INCLUDE KRVAServer.cnt", ":INCLUDE KRVADays.cnt"}},
      {".ohi", {":INDEX KRVAServer Unit Help=KRVAServer.hlp", ":INDEX KIRVA Days unit Reference=KRVADays.hlp"}},
      {".ohl", {":LINK KRVAServer.hlp", ":LINK KRVADays.hlp"}},
  };
  // Each file is finished before the next is read, so a failure leaves the earlier ones updated. A
  // new run then finds their lines present and adds only what is absent.
  for (const TIndexFile& F : IndexFiles) {
    const std::string FileName = Dir + "delphi5" + F.Ext;
    std::vector<std::string> Lines;
    if (!ReadLines(FFiles, FileName, Lines)) return false;
    for (const char* Line : F.Lines) AppendIfMissing(Lines, Line);
    if (!WriteLines(FFiles, FileName, Lines)) return false;
  }
  return DeleteIfExists(FFiles, Dir + "delphi5.gid");
}

}  // namespace kirva
