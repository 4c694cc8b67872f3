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

/// The registry in memory (see the file's comment).
class TInstMemRegistry : public TInstRegistry {
public:
  /// 16383 characters is the Windows limit for a value name.
  static constexpr std::size_t DefaultMaxValueName = 16383;

  /// An empty registry whose value names may be MaxValueName characters long.
  explicit TInstMemRegistry(std::size_t MaxValueName = DefaultMaxValueName);
  ~TInstMemRegistry() override;

  std::unique_ptr<TInstRegKey> OpenKey(TInstRegRoot Root, const std::string& Path) override;

  ///@{
  /// Makes a key (nothing when it exists), tells whether it exists, removes it with its
  /// values (the key alone: keys below it stay).
  void CreateKey(TInstRegRoot Root, const std::string& Path);
  bool KeyExists(TInstRegRoot Root, const std::string& Path) const;
  void DeleteKey(TInstRegRoot Root, const std::string& Path);
  ///@}
  /// Creates the key when needed.
  void SetString(TInstRegRoot Root, const std::string& Path, const std::string& Name, const std::string& Value);
  /// A number value (no string), creating the key when needed.
  void SetDWord(TInstRegRoot Root, const std::string& Path, const std::string& Name, std::uint32_t Value);
  /// False when the key or the value is missing or the value holds no string.
  bool GetString(TInstRegRoot Root, const std::string& Path, const std::string& Name, std::string& Value) const;
  /// Whether the key holds a value of that name, of any type.
  bool HasValue(TInstRegRoot Root, const std::string& Path, const std::string& Name) const;
  /// Empty when the key is missing.
  std::vector<std::string> ValueNames(TInstRegRoot Root, const std::string& Path) const;

  /// Makes writes and deletions under the key fail, as a key opened without write access does.
  void SetReadOnly(TInstRegRoot Root, const std::string& Path, bool Value);
  /// Makes deleting or overwriting one value fail, as a value the user may not change does.
  void SetValueProtected(TInstRegRoot Root, const std::string& Path, const std::string& Name, bool Value);
  /// Makes enumeration of the key's value names fail.
  void SetEnumFails(TInstRegRoot Root, const std::string& Path, bool Value);

  /// Keys handed out by OpenKey and not yet closed.
  int OpenKeyCount() const { return FOpenKeys; }

  /// One value of a key.
  struct TValue {
    std::string Name;       ///< as written (compared without regard to letter case)
    bool IsString = true;   ///< a string, else a number (its bytes in Data)
    std::string Data;       ///< the string, or the number's bytes
    bool Protected = false; ///< deleting or overwriting it fails
  };
  /// One key.
  struct TKey {
    std::vector<TValue> Values;  ///< in creation order
    bool ReadOnly = false;       ///< writes and deletions fail
    bool EnumFails = false;      ///< enumerating the value names fails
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
