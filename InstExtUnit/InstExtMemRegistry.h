// A registry held in memory, with the Windows registry's rules that the installer relies on:
// key paths and value names compare without regard to letter case, values enumerate in
// creation order, and value names have a maximum length. Hosts without a Windows registry
// and the tests use it; the test helpers below set up keys the installer must not create.
#pragma once

#include "InstExtUnit/InstExtCore.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kirva {

class TInstMemRegistry : public TInstRegistry {
public:
  // 16383 characters is the Windows limit for a value name.
  static constexpr std::size_t DefaultMaxValueName = 16383;

  explicit TInstMemRegistry(std::size_t MaxValueName = DefaultMaxValueName);
  ~TInstMemRegistry() override;

  std::unique_ptr<TInstRegKey> OpenKey(TInstRegRoot Root, const std::string& Path) override;

  void CreateKey(TInstRegRoot Root, const std::string& Path);
  bool KeyExists(TInstRegRoot Root, const std::string& Path) const;
  void DeleteKey(TInstRegRoot Root, const std::string& Path);
  // Creates the key when needed.
  void SetString(TInstRegRoot Root, const std::string& Path, const std::string& Name, const std::string& Value);
  void SetDWord(TInstRegRoot Root, const std::string& Path, const std::string& Name, std::uint32_t Value);
  // False when the key or the value is missing or the value holds no string.
  bool GetString(TInstRegRoot Root, const std::string& Path, const std::string& Name, std::string& Value) const;
  bool HasValue(TInstRegRoot Root, const std::string& Path, const std::string& Name) const;
  // Empty when the key is missing.
  std::vector<std::string> ValueNames(TInstRegRoot Root, const std::string& Path) const;

  // Makes writes and deletions under the key fail, as a key opened without write access does.
  void SetReadOnly(TInstRegRoot Root, const std::string& Path, bool Value);
  // Makes deleting or overwriting one value fail, as a value the user may not change does.
  void SetValueProtected(TInstRegRoot Root, const std::string& Path, const std::string& Name, bool Value);
  // Makes enumeration of the key's value names fail.
  void SetEnumFails(TInstRegRoot Root, const std::string& Path, bool Value);

  // Keys handed out by OpenKey and not yet closed.
  int OpenKeyCount() const { return FOpenKeys; }

  struct TValue {
    std::string Name;
    bool IsString = true;
    std::string Data;
    bool Protected = false;
  };
  struct TKey {
    std::vector<TValue> Values;
    bool ReadOnly = false;
    bool EnumFails = false;
  };

private:
  friend class TInstMemKey;
  static std::string KeyId(TInstRegRoot Root, const std::string& Path);
  TKey* FindKey(TInstRegRoot Root, const std::string& Path);
  const TKey* FindKey(TInstRegRoot Root, const std::string& Path) const;
  TKey& MakeKey(TInstRegRoot Root, const std::string& Path);

  std::size_t FMaxValueName;
  std::map<std::string, TKey> FKeys;
  int FOpenKeys = 0;
};

}  // namespace kirva
