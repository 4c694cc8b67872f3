/*
 * Keeps keys in a map from a normalised path to a list of values, and hands out handles that read
 * and write those values in place. Callers of OpenKey go through TInstMemKey, which applies the
 * failure flags and the name length limit. The setup methods reach the same values directly and
 * bypass those checks, so a test can prepare data and then forbid changes to it. Value names are
 * matched by SameTextA, and the order of the list is the enumeration order.
 */
#include "InstExtUnit/InstExtMemRegistry.h"

namespace kirva {

namespace {

// Returns the end iterator when no name matches, so callers must test for it before using the
// result.
std::vector<TInstMemRegistry::TValue>::iterator FindValue(TInstMemRegistry::TKey& Key, const std::string& Name) {
  for (auto It = Key.Values.begin(); It != Key.Values.end(); ++It)
    if (SameTextA(It->Name, Name)) return It;
  return Key.Values.end();
}

}  // namespace

// A key handle stays valid while its key exists; the tests never delete a key that the
// installer holds open.
class TInstMemKey : public TInstRegKey {
public:
  // The handle refers to the stored key itself, so its writes show at once through other handles
  // and GetString. Adding other keys is harmless, since std::map does not move its elements.
  TInstMemKey(TInstMemRegistry& Owner, TInstMemRegistry::TKey& Key) : FOwner(Owner), FKey(Key) { ++FOwner.FOpenKeys; }
  ~TInstMemKey() override { --FOwner.FOpenKeys; }

  bool ReadValueNames(std::vector<std::string>& Names) override {
    Names.clear();
    if (FKey.EnumFails) return false;
    for (const auto& V : FKey.Values) Names.push_back(V.Name);
    return true;
  }

  // Value is assigned only for rrOk; on the other results the caller's string keeps its contents.
  TInstReadResult ReadString(const std::string& Name, std::string& Value) override {
    auto It = FindValue(FKey, Name);
    if (It == FKey.Values.end()) return TInstReadResult::rrMissing;
    if (!It->IsString) return TInstReadResult::rrWrongType;
    Value = It->Data;
    return TInstReadResult::rrOk;
  }

  bool WriteString(const std::string& Name, const std::string& Value) override {
    // The length is checked before the lookup, so an overlong name is refused even if SetString
    // stored it. A name of exactly FMaxValueName characters passes.
    if (FKey.ReadOnly || Name.size() > FOwner.FMaxValueName) return false;
    auto It = FindValue(FKey, Name);
    if (It == FKey.Values.end()) {
      FKey.Values.push_back({Name, true, Value, false});
    } else if (It->Protected) {
      return false;
    } else {
      // Like the Windows registry, an existing name keeps its original letter case.
      It->IsString = true;
      It->Data = Value;
    }
    return true;
  }

  bool DeleteValue(const std::string& Name) override {
    if (FKey.ReadOnly) return false;
    auto It = FindValue(FKey, Name);
    // Deleting a name that is not there counts as failure.
    if (It == FKey.Values.end() || It->Protected) return false;
    FKey.Values.erase(It);
    return true;
  }

private:
  TInstMemRegistry& FOwner;
  TInstMemRegistry::TKey& FKey;
};

TInstMemRegistry::TInstMemRegistry(std::size_t MaxValueName) : FMaxValueName(MaxValueName) {}

TInstMemRegistry::~TInstMemRegistry() = default;

// Lower-cases the path and strips backslashes at both ends, so spellings of one path share a map
// entry: CurrentUser with "\Soft\Kirva\" gives "hkcu\soft\kirva". The root prefix keeps equal
// paths under the two roots apart.
std::string TInstMemRegistry::KeyId(TInstRegRoot Root, const std::string& Path) {
  std::string P = LowerCaseA(Path);
  while (!P.empty() && P.back() == '\\') P.pop_back();
  while (!P.empty() && P.front() == '\\') P.erase(0, 1);
  return (Root == TInstRegRoot::CurrentUser ? "hkcu\\" : "hklm\\") + P;
}

TInstMemRegistry::TKey* TInstMemRegistry::FindKey(TInstRegRoot Root, const std::string& Path) {
  auto It = FKeys.find(KeyId(Root, Path));
  return It == FKeys.end() ? nullptr : &It->second;
}

const TInstMemRegistry::TKey* TInstMemRegistry::FindKey(TInstRegRoot Root, const std::string& Path) const {
  auto It = FKeys.find(KeyId(Root, Path));
  return It == FKeys.end() ? nullptr : &It->second;
}

TInstMemRegistry::TKey& TInstMemRegistry::MakeKey(TInstRegRoot Root, const std::string& Path) {
  // The map's operator[] adds an empty key when the path is new, so every method that calls
  // MakeKey makes the key exist, even one that only sets a flag.
  return FKeys[KeyId(Root, Path)];
}

std::unique_ptr<TInstRegKey> TInstMemRegistry::OpenKey(TInstRegRoot Root, const std::string& Path) {
  TKey* Key = FindKey(Root, Path);
  if (!Key) return nullptr;
  return std::make_unique<TInstMemKey>(*this, *Key);
}

void TInstMemRegistry::CreateKey(TInstRegRoot Root, const std::string& Path) { MakeKey(Root, Path); }

bool TInstMemRegistry::KeyExists(TInstRegRoot Root, const std::string& Path) const {
  return FindKey(Root, Path) != nullptr;
}

void TInstMemRegistry::DeleteKey(TInstRegRoot Root, const std::string& Path) { FKeys.erase(KeyId(Root, Path)); }

// Replacing a value keeps its place in the list, its original spelling and its protection.
void TInstMemRegistry::SetString(TInstRegRoot Root, const std::string& Path, const std::string& Name,
                                 const std::string& Value) {
  TKey& Key = MakeKey(Root, Path);
  auto It = FindValue(Key, Name);
  if (It == Key.Values.end())
    Key.Values.push_back({Name, true, Value, false});
  else
    *It = {It->Name, true, Value, It->Protected};
}

void TInstMemRegistry::SetDWord(TInstRegRoot Root, const std::string& Path, const std::string& Name,
                                std::uint32_t Value) {
  TKey& Key = MakeKey(Root, Path);
  // The number is kept as its raw bytes with IsString false, so ReadString answers rrWrongType
  // while HasValue still finds it.
  const std::string Raw(reinterpret_cast<const char*>(&Value), sizeof Value);
  auto It = FindValue(Key, Name);
  if (It == Key.Values.end())
    Key.Values.push_back({Name, false, Raw, false});
  else
    *It = {It->Name, false, Raw, It->Protected};
}

bool TInstMemRegistry::GetString(TInstRegRoot Root, const std::string& Path, const std::string& Name,
                                 std::string& Value) const {
  const TKey* Key = FindKey(Root, Path);
  if (!Key) return false;
  for (const auto& V : Key->Values)
    if (SameTextA(V.Name, Name)) {
      if (!V.IsString) return false;
      Value = V.Data;
      return true;
    }
  return false;
}

bool TInstMemRegistry::HasValue(TInstRegRoot Root, const std::string& Path, const std::string& Name) const {
  const TKey* Key = FindKey(Root, Path);
  if (!Key) return false;
  for (const auto& V : Key->Values)
    if (SameTextA(V.Name, Name)) return true;
  return false;
}

std::vector<std::string> TInstMemRegistry::ValueNames(TInstRegRoot Root, const std::string& Path) const {
  std::vector<std::string> Names;
  if (const TKey* Key = FindKey(Root, Path))
    for (const auto& V : Key->Values) Names.push_back(V.Name);
  return Names;
}

void TInstMemRegistry::SetReadOnly(TInstRegRoot Root, const std::string& Path, bool Value) {
  MakeKey(Root, Path).ReadOnly = Value;
}

// The value must already exist: for an unknown name nothing is remembered, and a value added later
// starts unprotected.
void TInstMemRegistry::SetValueProtected(TInstRegRoot Root, const std::string& Path, const std::string& Name,
                                         bool Value) {
  TKey& Key = MakeKey(Root, Path);
  auto It = FindValue(Key, Name);
  if (It != Key.Values.end()) It->Protected = Value;
}

void TInstMemRegistry::SetEnumFails(TInstRegRoot Root, const std::string& Path, bool Value) {
  MakeKey(Root, Path).EnumFails = Value;
}

}  // namespace kirva
