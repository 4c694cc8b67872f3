#ifdef _WIN32

#include "InstExtUnit/InstExtWin32.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// Our file interface has a DeleteFile of its own.
#undef DeleteFile

#include <vector>

namespace kirva {

namespace {

class TInstWin32Key : public TInstRegKey {
public:
  explicit TInstWin32Key(HKEY Key) : FKey(Key) {}
  ~TInstWin32Key() override { RegCloseKey(FKey); }
  TInstWin32Key(const TInstWin32Key&) = delete;
  TInstWin32Key& operator=(const TInstWin32Key&) = delete;

  bool ReadValueNames(std::vector<std::string>& Names) override {
    Names.clear();
    DWORD MaxName = 0;
    if (RegQueryInfoKeyA(FKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &MaxName, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
      return false;
    // The longest name reported plus its terminator; grown when a value is added meanwhile.
    std::vector<char> Buffer(static_cast<std::size_t>(MaxName) + 1);
    for (DWORD Index = 0;;) {
      DWORD Length = static_cast<DWORD>(Buffer.size());
      const LONG R = RegEnumValueA(FKey, Index, Buffer.data(), &Length, nullptr, nullptr, nullptr, nullptr);
      if (R == ERROR_NO_MORE_ITEMS) return true;
      if (R == ERROR_MORE_DATA) {
        if (Buffer.size() >= (1u << 20)) return false;
        Buffer.resize(Buffer.size() * 2);
        continue;
      }
      if (R != ERROR_SUCCESS) return false;
      Names.emplace_back(Buffer.data(), Length);
      ++Index;
    }
  }

  TInstReadResult ReadString(const std::string& Name, std::string& Value) override {
    for (int Attempt = 0; Attempt < 4; ++Attempt) {
      DWORD Type = 0, Size = 0;
      LONG R = RegQueryValueExA(FKey, Name.c_str(), nullptr, &Type, nullptr, &Size);
      if (R == ERROR_FILE_NOT_FOUND) return TInstReadResult::rrMissing;
      if (R != ERROR_SUCCESS && R != ERROR_MORE_DATA) return TInstReadResult::rrError;
      if (Type != REG_SZ && Type != REG_EXPAND_SZ) return TInstReadResult::rrWrongType;
      // One spare byte: stored strings need not carry their terminator.
      std::vector<char> Buffer(static_cast<std::size_t>(Size) + 1, '\0');
      DWORD Got = Size;
      R = RegQueryValueExA(FKey, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(Buffer.data()), &Got);
      if (R == ERROR_MORE_DATA) continue;  // the value grew between the two calls
      if (R == ERROR_FILE_NOT_FOUND) return TInstReadResult::rrMissing;
      if (R != ERROR_SUCCESS) return TInstReadResult::rrError;
      if (Type != REG_SZ && Type != REG_EXPAND_SZ) return TInstReadResult::rrWrongType;
      std::size_t Length = 0;
      while (Length < Got && Buffer[Length] != '\0') ++Length;
      Value.assign(Buffer.data(), Length);
      return TInstReadResult::rrOk;
    }
    return TInstReadResult::rrError;
  }

  bool WriteString(const std::string& Name, const std::string& Value) override {
    if (Value.size() >= 0x7FFFFFFF) return false;
    return RegSetValueExA(FKey, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                          static_cast<DWORD>(Value.size() + 1)) == ERROR_SUCCESS;
  }

  bool DeleteValue(const std::string& Name) override { return RegDeleteValueA(FKey, Name.c_str()) == ERROR_SUCCESS; }

private:
  HKEY FKey;
};

}  // namespace

std::unique_ptr<TInstRegKey> TInstWin32Registry::OpenKey(TInstRegRoot Root, const std::string& Path) {
  HKEY Key = nullptr;
  // The IDE's machine-wide key is only read, and a setup program without administrator
  // rights must still be able to read it.
  const HKEY Base = Root == TInstRegRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  const REGSAM Access = Root == TInstRegRoot::CurrentUser ? (KEY_READ | KEY_SET_VALUE) : KEY_READ;
  if (RegOpenKeyExA(Base, Path.c_str(), 0, Access, &Key) != ERROR_SUCCESS) return nullptr;
  return std::make_unique<TInstWin32Key>(Key);
}

bool TInstWin32FileSystem::FileExists(const std::string& FileName) {
  const DWORD Attr = GetFileAttributesA(FileName.c_str());
  return Attr != INVALID_FILE_ATTRIBUTES && !(Attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool TInstWin32FileSystem::DeleteFile(const std::string& FileName) { return DeleteFileA(FileName.c_str()) != 0; }

bool TInstWin32FileSystem::ReadFile(const std::string& FileName, std::string& Data) {
  HANDLE F = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (F == INVALID_HANDLE_VALUE) return false;
  std::string Result;
  std::vector<char> Buffer(65536);
  bool OK = true;
  for (;;) {
    DWORD Got = 0;
    if (!::ReadFile(F, Buffer.data(), static_cast<DWORD>(Buffer.size()), &Got, nullptr)) {
      OK = false;
      break;
    }
    if (Got == 0) break;
    Result.append(Buffer.data(), Got);
  }
  CloseHandle(F);
  if (OK) Data.swap(Result);
  return OK;
}

// The new contents go to a temporary file in the same folder, which replaces the original
// (MoveFileEx, one rename on the same volume) only once every byte is written and flushed:
// a write that fails part-way (a full disk, a quota) leaves the help index as it was.
bool TInstWin32FileSystem::WriteFile(const std::string& FileName, const std::string& Data) {
  const std::size_t Slash = FileName.find_last_of("\\/:");
  const std::string Dir = Slash == std::string::npos ? "." : FileName.substr(0, Slash + 1);
  char Temp[MAX_PATH + 1] = {};
  if (GetTempFileNameA(Dir.c_str(), "krv", 0, Temp) == 0) return false;
  HANDLE F = CreateFileA(Temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (F == INVALID_HANDLE_VALUE) {
    DeleteFileA(Temp);
    return false;
  }
  bool OK = true;
  std::size_t Done = 0;
  while (OK && Done < Data.size()) {
    const std::size_t Chunk = Data.size() - Done < (1u << 20) ? Data.size() - Done : (1u << 20);
    DWORD Put = 0;
    OK = ::WriteFile(F, Data.data() + Done, static_cast<DWORD>(Chunk), &Put, nullptr) && Put == Chunk;
    Done += Put;
  }
  if (OK && !FlushFileBuffers(F)) OK = false;
  if (!CloseHandle(F)) OK = false;
  if (OK) OK = MoveFileExA(Temp, FileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!OK) DeleteFileA(Temp);
  return OK;
}

}  // namespace kirva

#endif
