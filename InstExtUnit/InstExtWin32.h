// The installer's registry and files on the Win32 API (8-bit "A" functions, as the host
// IDE's setup programs pass ANSI strings). Built only for Windows.
#pragma once

#ifdef _WIN32

#include "InstExtUnit/InstExtCore.h"

namespace kirva {

class TInstWin32Registry : public TInstRegistry {
public:
  std::unique_ptr<TInstRegKey> OpenKey(TInstRegRoot Root, const std::string& Path) override;
};

class TInstWin32FileSystem : public TInstFileSystem {
public:
  bool FileExists(const std::string& FileName) override;
  bool DeleteFile(const std::string& FileName) override;
  bool ReadFile(const std::string& FileName, std::string& Data) override;
  bool WriteFile(const std::string& FileName, const std::string& Data) override;
};

}  // namespace kirva

#endif
