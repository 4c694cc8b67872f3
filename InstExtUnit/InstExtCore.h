// The installer extension's work, written against two small interfaces (registry, files) so
// that the same code runs inside the Windows DLL and in native tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kirva {

enum class TInstRegRoot { CurrentUser, LocalMachine };

enum class TInstReadResult {
  rrOk,         ///< a string value was read
  rrMissing,    ///< no value of that name
  rrWrongType,  ///< a value exists but holds no string (a number, binary data, ...)
  rrError       ///< the registry refused the read
};

/// An open registry key; destroying it closes the key.
class TInstRegKey {
public:
  virtual ~TInstRegKey() = default;
  /// All value names in the registry's enumeration order; false when enumeration failed.
  virtual bool ReadValueNames(std::vector<std::string>& Names) = 0;
  /// Reads the string value Name into Value (untouched unless rrOk).
  virtual TInstReadResult ReadString(const std::string& Name, std::string& Value) = 0;
  /// Creates or replaces the string value Name; false when the registry refused it.
  virtual bool WriteString(const std::string& Name, const std::string& Value) = 0;
  /// Removes the value Name; false when the registry refused it.
  virtual bool DeleteValue(const std::string& Name) = 0;
};

/// The registry the installer works in: the system's (Windows DLL) or one in memory
/// (tests).
class TInstRegistry {
public:
  virtual ~TInstRegistry() = default;
  /// Opens an existing key (never creates one); nullptr when it does not exist or cannot be
  /// opened.
  virtual std::unique_ptr<TInstRegKey> OpenKey(TInstRegRoot Root, const std::string& Path) = 0;
};

/// Files are named by Windows paths ("C:\IDE\Help\delphi5.ohc").
class TInstFileSystem {
public:
  virtual ~TInstFileSystem() = default;
  /// Whether a file of that name exists.
  virtual bool FileExists(const std::string& FileName) = 0;
  /// Deletes the file; false when it could not be deleted.
  virtual bool DeleteFile(const std::string& FileName) = 0;
  /// The whole contents; false when the file is missing or cannot be read.
  virtual bool ReadFile(const std::string& FileName, std::string& Data) = 0;
  /// Replaces the file's contents; false when it could not be written completely.
  virtual bool WriteFile(const std::string& FileName, const std::string& Data) = 0;
};

/// Line splitting shared by every help index file: a line ends at CR, LF or CR LF; a final
/// line without an ending still counts; bytes of any value (NUL included) are kept.
std::vector<std::string> SplitLines(const std::string& Data);
/// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& Lines);

bool ReadLines(TInstFileSystem& Files, const std::string& FileName, std::vector<std::string>& Lines);
bool WriteLines(TInstFileSystem& Files, const std::string& FileName, const std::vector<std::string>& Lines);

/// ASCII letters only: the host IDE's names and paths are 8-bit ANSI strings.
bool SameTextA(const std::string& A, const std::string& B);
std::string LowerCaseA(const std::string& S);

/// The part after the last "\" or ":".
std::string ExtractFileNamePart(const std::string& Name);
/// Everything up to and including the last "\" or ":" (empty when there is neither).
std::string ExtractDirPart(const std::string& Name);

bool IsPackageListed(const std::vector<std::string>& Names, const std::string& FileName);
bool DeletePackageEntries(TInstRegKey& Key, const std::vector<std::string>& Names,
                          const std::string& FileName);
bool IsPathListed(const std::string& Dir, const std::string& SearchPath);

/// The comment placed above every line the installer adds to a help index file.
inline constexpr const char* InstHelpComment = "; The following line was inserted by the KIRVA installer:";

/// Registers the packages and help files with the host IDE versions 3, 4 and 5. Never
/// throws except for memory exhaustion; the exports catch that too.
class TKIRVAInstaller {
public:
  /// Works in Registry and Files, which must outlive the installer.
  TKIRVAInstaller(TInstRegistry& Registry, TInstFileSystem& Files);

  /// Registers the two packages in Path (a folder, without a trailing "\") with IDE
  /// Version (3, 4 or 5): replaces any earlier registration of the same package files in
  /// the user's "Known Packages" key and adds Path to the library search path unless it
  /// is listed. False for another Version, a key or value that cannot be read or written,
  /// or a search path that cannot be read (it is not overwritten then).
  bool InstallPkgs(const std::string& Path, int Version);
  /// The folder (with its trailing "\", the IDE root macro expanded) of the server package
  /// registered with IDE Version, the last one listed; empty when none is or Version is
  /// not 3, 4 or 5.
  std::string GetIDEPkgPath(int Version);
  /// Whether the library search path of IDE Version holds more than one folder with a copy
  /// of the server package, or of the day package (false for another Version).
  bool CheckPathConflict(int Version);
  /// Adds the help files to the help index of IDE Version: the WinHelp contents and
  /// configuration files for 3 and 4, the OpenHelp files for 5. False for another Version
  /// or when a file cannot be read or written.
  bool InstallHelp(int Version);

  /// The root folder of IDE Version from the machine's registry; false when Version is
  /// not 3, 4 or 5 or the value is missing or no string.
  bool GetIDERootDir(int Version, std::string& Dir);
  /// The root folder's "Help\" folder; false when the root is unknown or empty.
  bool GetIDEHelpDir(int Version, std::string& Dir);
  /// Text with the IDE's root macro replaced by the root folder of IDE Version (by nothing
  /// when the root is unknown); Text without the macro comes back as it is.
  std::string ExpandRootMacro(int Version, const std::string& Text);
  /// InstallHelp's work for IDE 3 and 4: links and index lines (each once, with the
  /// installer's comment above index lines) in delphiN.cfg and delphiN.cnt, then the
  /// help index cache (delphiN.gid) deleted so that WinHelp rebuilds it. False for another
  /// Version, a contents file without an index block, or a file that cannot be read,
  /// written or deleted.
  bool InstallWinHelpFiles(int Version);
  /// InstallHelp's work for IDE 5: the include, index and link lines (each once) in
  /// delphi5.ohc, .ohi and .ohl, then delphi5.gid deleted. False for another Version or a
  /// file that cannot be read, written or deleted.
  bool InstallOpenHelpFiles(int Version);

private:
  TInstRegistry& FRegistry;
  TInstFileSystem& FFiles;
};

}  // namespace kirva
