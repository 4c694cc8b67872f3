// The installer extension's work, written against two small interfaces (registry, files) so
// that the same code runs inside the Windows DLL and in native tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kirva {

enum class TInstRegRoot { CurrentUser, LocalMachine };

enum class TInstReadResult {
  rrOk,         // a string value was read
  rrMissing,    // no value of that name
  rrWrongType,  // a value exists but holds no string (a number, binary data, ...)
  rrError       // the registry refused the read
};

// An open registry key; destroying it closes the key.
class TInstRegKey {
public:
  virtual ~TInstRegKey() = default;
  // All value names in the registry's enumeration order; false when enumeration failed.
  virtual bool ReadValueNames(std::vector<std::string>& Names) = 0;
  virtual TInstReadResult ReadString(const std::string& Name, std::string& Value) = 0;
  virtual bool WriteString(const std::string& Name, const std::string& Value) = 0;
  virtual bool DeleteValue(const std::string& Name) = 0;
};

class TInstRegistry {
public:
  virtual ~TInstRegistry() = default;
  // Opens an existing key (never creates one); nullptr when it does not exist or cannot be
  // opened.
  virtual std::unique_ptr<TInstRegKey> OpenKey(TInstRegRoot Root, const std::string& Path) = 0;
};

// Files are named by Windows paths ("C:\IDE\Help\delphi5.ohc").
class TInstFileSystem {
public:
  virtual ~TInstFileSystem() = default;
  virtual bool FileExists(const std::string& FileName) = 0;
  virtual bool DeleteFile(const std::string& FileName) = 0;
  // The whole contents; false when the file is missing or cannot be read.
  virtual bool ReadFile(const std::string& FileName, std::string& Data) = 0;
  // Replaces the file's contents; false when it could not be written completely.
  virtual bool WriteFile(const std::string& FileName, const std::string& Data) = 0;
};

// Line splitting shared by every help index file: a line ends at CR, LF or CR LF; a final
// line without an ending still counts; bytes of any value (NUL included) are kept.
std::vector<std::string> SplitLines(const std::string& Data);
// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& Lines);

bool ReadLines(TInstFileSystem& Files, const std::string& FileName, std::vector<std::string>& Lines);
bool WriteLines(TInstFileSystem& Files, const std::string& FileName, const std::vector<std::string>& Lines);

// ASCII letters only: the host IDE's names and paths are 8-bit ANSI strings.
bool SameTextA(const std::string& A, const std::string& B);
std::string LowerCaseA(const std::string& S);

// The part after the last "\" or ":".
std::string ExtractFileNamePart(const std::string& Name);
// Everything up to and including the last "\" or ":" (empty when there is neither).
std::string ExtractDirPart(const std::string& Name);

bool IsPackageListed(const std::vector<std::string>& Names, const std::string& FileName);
bool DeletePackageEntries(TInstRegKey& Key, const std::vector<std::string>& Names,
                          const std::string& FileName);
bool IsPathListed(const std::string& Dir, const std::string& SearchPath);

// The comment placed above every line the installer adds to a help index file.
inline constexpr const char* InstHelpComment = "; The following line was inserted by the KIRVA installer:";

// Registers the packages and help files with the host IDE versions 3, 4 and 5. Never
// throws except for memory exhaustion; the exports catch that too.
class TKIRVAInstaller {
public:
  TKIRVAInstaller(TInstRegistry& Registry, TInstFileSystem& Files);

  bool InstallPkgs(const std::string& Path, int Version);
  std::string GetIDEPkgPath(int Version);
  bool CheckPathConflict(int Version);
  bool InstallHelp(int Version);

  bool GetIDERootDir(int Version, std::string& Dir);
  bool GetIDEHelpDir(int Version, std::string& Dir);
  std::string ExpandRootMacro(int Version, const std::string& Text);
  bool InstallWinHelpFiles(int Version);
  bool InstallOpenHelpFiles(int Version);

private:
  TInstRegistry& FRegistry;
  TInstFileSystem& FFiles;
};

}  // namespace kirva
