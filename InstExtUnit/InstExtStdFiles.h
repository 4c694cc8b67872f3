// Files through the C library. Off Windows, the "\" of the installer's Windows paths becomes
// "/", so the same paths name real files under a test directory.
#pragma once

#include "InstExtUnit/InstExtCore.h"

namespace kirva {

/// Files through the C library (see the file's comment).
class TInstStdFileSystem : public TInstFileSystem {
public:
  bool FileExists(const std::string& FileName) override;
  bool DeleteFile(const std::string& FileName) override;
  bool ReadFile(const std::string& FileName, std::string& Data) override;
  bool WriteFile(const std::string& FileName, const std::string& Data) override;

  /// FileName as this system names it: unchanged on Windows, "\\" made "/" elsewhere.
  static std::string NativePath(const std::string& FileName);
};

}  // namespace kirva
