/*
 * Tests the package side of the installer on an in-memory registry. InstallPkgs first removes old
 * entries of the two packages from the per-user Known Packages key, then adds the new ones, and
 * last extends the library search path. GetIDEPkgPath and CheckPathConflict read those same keys
 * back, with $(DELPHI) replaced by the machine-wide RootDir. The failure tests depend on that
 * order: a failure in the package list leaves the search path alone, while a failure in the search
 * path leaves the packages registered. The path helpers are tested at the end.
 */
#include "InstExtTestUtil.h"

#include "InstExtUnit/InstExtCore.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace kirva::test {
namespace {

class PackageRegistrationTest : public InstallerTest {
protected:
  // The per-user keys of an installed IDE, with an optional search path.
  void InstallUserKeys(int Version, const char* SearchPath = "") {
    FReg.CreateKey(HKCU, KnownKey(Version));
    FReg.CreateKey(HKCU, LibraryKey(Version));
    // A null search path leaves the value out, while an empty one writes an empty value. The
    // installer treats the two differently in version 4.
    if (SearchPath) FReg.SetString(HKCU, LibraryKey(Version), SearchValue(Version), SearchPath);
  }
  std::string SearchPathOf(int Version) {
    std::string V;
    // A missing value fails the test here, so an empty result cannot pass unnoticed for an absent
    // one.
    EXPECT_TRUE(FReg.GetString(HKCU, LibraryKey(Version), SearchValue(Version), V));
    return V;
  }
  std::string Known(int Version, const std::string& Name) {
    std::string V;
    // The marker keeps a missing entry apart from one with an empty description.
    return FReg.GetString(HKCU, KnownKey(Version), Name, V) ? V : "<missing>";
  }

  TKIRVAInstaller FInst{FReg, FFiles};
};

TEST_F(PackageRegistrationTest, ReplacesEntriesFromAnotherDirectoryAndKeepsOthers) {
  InstallUserKeys(5, "$(DELPHI)\\Lib");
  FReg.SetString(HKLM, RootKey(5), "RootDir", "C:\\IDE");
  // Old entries are recognised by file name alone, without regard to directory or letter case, so
  // this one and the upper-case one on E: both go.
  FReg.SetString(HKCU, KnownKey(5), "D:\\Old\\kirvaserver_d50.bpl", "KIRVA Server");
  FReg.SetString(HKCU, KnownKey(5), "$(DELPHI)\\Bin\\dclstd50.bpl", "Borland Standard Components");
  FReg.SetString(HKCU, KnownKey(5), "E:\\Older\\KIRVADAYS_D50.BPL", "KIRVA Days");

  EXPECT_TRUE(FInst.InstallPkgs("C:\\Comp\\Lib", 5));

  EXPECT_THAT(FReg.ValueNames(HKCU, KnownKey(5)),
              ElementsAre("$(DELPHI)\\Bin\\dclstd50.bpl", "C:\\Comp\\Lib\\kirvaserver_d50.bpl",
                          "C:\\Comp\\Lib\\kirvadays_d50.bpl"));
  EXPECT_EQ(Known(5, "C:\\Comp\\Lib\\kirvaserver_d50.bpl"), "KIRVA Server");
  EXPECT_EQ(Known(5, "C:\\Comp\\Lib\\kirvadays_d50.bpl"), "KIRVA Days");
  // When a directory is added, the whole path is written back with the macro expanded:
  // $(DELPHI)\Lib becomes C:\IDE\Lib.
  EXPECT_EQ(SearchPathOf(5), "C:\\IDE\\Lib;C:\\Comp\\Lib");
  EXPECT_EQ(FReg.OpenKeyCount(), 0) << "every key opened is closed again";
}

TEST_F(PackageRegistrationTest, RepeatedInstallIsIdempotent) {
  InstallUserKeys(4, "C:\\IDE\\Lib");
  ASSERT_TRUE(FInst.InstallPkgs("C:\\Comp", 4));
  const auto Names = FReg.ValueNames(HKCU, KnownKey(4));
  EXPECT_TRUE(FInst.InstallPkgs("C:\\Comp", 4));
  // Names and order are both the same after the second run, and the search path below has the
  // directory only once.
  EXPECT_EQ(FReg.ValueNames(HKCU, KnownKey(4)), Names);
  EXPECT_THAT(Names, ElementsAre("C:\\Comp\\kirvaserver_d40.bpl", "C:\\Comp\\kirvadays_d40.bpl"));
  EXPECT_EQ(SearchPathOf(4), "C:\\IDE\\Lib;C:\\Comp");
}

TEST_F(PackageRegistrationTest, VersionThreeUsesItsOwnNamesAndNeedsNoSearchPath) {
  // No search path value exists. Version 3 accepts that and creates it, whereas version 4 reports
  // a failure. Its packages end in .dpl and its value is named SearchPath.
  InstallUserKeys(3, nullptr);
  FReg.SetString(HKLM, RootKey(3), "RootDir", "C:\\IDE");
  EXPECT_TRUE(FInst.InstallPkgs("C:\\Comp", 3));
  EXPECT_EQ(Known(3, "C:\\Comp\\kirvaserver_d30.dpl"), "KIRVA Server");
  EXPECT_EQ(Known(3, "C:\\Comp\\kirvadays_d30.dpl"), "KIRVA Days");
  EXPECT_EQ(SearchPathOf(3), "C:\\Comp");

  // Version 3 knows no root macro: it is kept as it stands.
  FReg.SetString(HKCU, LibraryKey(3), "SearchPath", "$(DELPHI)\\Lib");
  EXPECT_TRUE(FInst.InstallPkgs("C:\\Comp", 3));
  EXPECT_EQ(SearchPathOf(3), "$(DELPHI)\\Lib;C:\\Comp");
}

// Before is the search path in the registry, Path the directory given to InstallPkgs, and After
// the whole value expected afterwards.
struct TSearchPathCase {
  const char* Name;
  const char* Before;
  const char* Path;
  const char* After;
};

// GoogleTest finds this by its name and argument type, and prints the case name instead of the
// bytes of the struct. It has to stay in the namespace of the struct.
void PrintTo(const TSearchPathCase& C, std::ostream* Os) { *Os << C.Name; }

class SearchPathTest : public PackageRegistrationTest, public ::testing::WithParamInterface<TSearchPathCase> {};

TEST_P(SearchPathTest, ExtendsTheSearchPathOnce) {
  const TSearchPathCase& C = GetParam();
  InstallUserKeys(5, C.Before);
  FReg.SetString(HKLM, RootKey(5), "RootDir", "C:\\IDE");
  EXPECT_TRUE(FInst.InstallPkgs(C.Path, 5));
  EXPECT_EQ(SearchPathOf(5), C.After);
}

// A semicolon is put in only where one is needed: "C:\A;" already ends with one and gets no
// second, and an empty path gets none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchPathTest,
    ::testing::Values(
        TSearchPathCase{"macros", "$(DELPHI)\\Lib;$(DELPHI)\\Bin", "C:\\Comp", "C:\\IDE\\Lib;C:\\IDE\\Bin;C:\\Comp"},
        TSearchPathCase{"ends_with_separator", "C:\\A;", "C:\\Comp", "C:\\A;C:\\Comp"},
        TSearchPathCase{"empty", "", "C:\\Comp", "C:\\Comp"},
        TSearchPathCase{"one_entry", "C:\\A", "C:\\Comp", "C:\\A;C:\\Comp"},
        // Listed already (letter case does not count): left exactly as it was, macros and all.
        TSearchPathCase{"listed_other_case", "$(DELPHI)\\Lib;C:\\Comp", "c:\\comp", "$(DELPHI)\\Lib;C:\\Comp"},
        // A trailing separator or a blank makes another directory.
        TSearchPathCase{"trailing_backslash", "C:\\Comp\\", "C:\\Comp", "C:\\Comp\\;C:\\Comp"},
        TSearchPathCase{"trailing_blank", "C:\\Comp ", "C:\\Comp", "C:\\Comp ;C:\\Comp"},
        // Only the upper-case macro is the root.
        TSearchPathCase{"lower_case_macro", "$(delphi)\\Lib", "C:\\Comp", "$(delphi)\\Lib;C:\\Comp"}));

TEST_F(PackageRegistrationTest, RootMacroWithoutRootDirectoryBecomesEmpty) {
  InstallUserKeys(4, "$(DELPHI)\\Lib");
  EXPECT_TRUE(FInst.InstallPkgs("C:\\Comp", 4));
  // Without a root directory the macro is replaced by nothing, which leaves "\Lib".
  EXPECT_EQ(SearchPathOf(4), "\\Lib;C:\\Comp");
}

TEST_F(PackageRegistrationTest, RootDirectoryContainingTheMacroExpandsOnce) {
  // The root itself contains the macro. Replaced text must not be searched again, or the expansion
  // would not come to an end.
  FReg.SetString(HKLM, RootKey(5), "RootDir", "C:\\$(DELPHI)");
  EXPECT_EQ(FInst.ExpandRootMacro(5, "$(DELPHI)\\Lib;$(DELPHI)"), "C:\\$(DELPHI)\\Lib;C:\\$(DELPHI)");
  // Here the replacement and the text after it join into a new macro: "PHI)$(DEL" followed by
  // "PHI)" reads "PHI)$(DELPHI)". That one must stay as it is.
  FReg.SetString(HKLM, RootKey(5), "RootDir", "PHI)$(DEL");
  EXPECT_EQ(FInst.ExpandRootMacro(5, "$(DELPHI)PHI)"), "PHI)$(DELPHI)");
}

TEST_F(PackageRegistrationTest, TrailingSeparatorInPathIsKept) {
  InstallUserKeys(5, "");
  EXPECT_TRUE(FInst.InstallPkgs("C:\\Comp\\", 5));
  // The installer adds its own backslash without looking for one, so the entry has two. The search
  // path gets the directory exactly as given.
  EXPECT_EQ(Known(5, "C:\\Comp\\\\kirvaserver_d50.bpl"), "KIRVA Server");
  EXPECT_EQ(SearchPathOf(5), "C:\\Comp\\");
}

TEST_F(PackageRegistrationTest, VersionsOutsideThreeToFiveTouchNothing) {
  for (int V : {2, 6, 0, -1}) {
    // The keys are all present for these versions, so a refusal can only come from the version
    // number.
    InstallUserKeys(V, "C:\\A");
    FReg.SetString(HKLM, RootKey(V), "RootDir", "C:\\IDE");
  }
  for (int V : {2, 6, 0, -1}) {
    EXPECT_FALSE(FInst.InstallPkgs("C:\\Comp", V)) << V;
    EXPECT_THAT(FReg.ValueNames(HKCU, KnownKey(V)), IsEmpty()) << V;
    EXPECT_EQ(SearchPathOf(V), "C:\\A") << V;
    EXPECT_EQ(FInst.GetIDEPkgPath(V), "") << V;
    EXPECT_FALSE(FInst.CheckPathConflict(V)) << V;
    std::string Dir = "unchanged";
    EXPECT_FALSE(FInst.GetIDERootDir(V, Dir)) << V;
    // For an unknown version the output string keeps its old value.
    EXPECT_EQ(Dir, "unchanged");
  }
}

TEST_F(PackageRegistrationTest, MissingKnownPackagesKeyIsNeverCreated) {
  // The search path is in order, so the failure comes from the missing package key alone, and the
  // path must not be extended after it.
  FReg.SetString(HKCU, LibraryKey(5), "Search Path", "C:\\A");
  EXPECT_FALSE(FInst.InstallPkgs("C:\\Comp", 5));
  EXPECT_FALSE(FReg.KeyExists(HKCU, KnownKey(5)));
  EXPECT_EQ(SearchPathOf(5), "C:\\A");
}

TEST_F(PackageRegistrationTest, MissingLibraryKeyFailsAfterRegistering) {
  FReg.CreateKey(HKCU, KnownKey(5));
  EXPECT_FALSE(FInst.InstallPkgs("C:\\Comp", 5));
  // The packages were registered before the library key was found missing, and they are not taken
  // out again.
  EXPECT_EQ(Known(5, "C:\\Comp\\kirvaserver_d50.bpl"), "KIRVA Server");
  EXPECT_EQ(Known(5, "C:\\Comp\\kirvadays_d50.bpl"), "KIRVA Days");
  EXPECT_FALSE(FReg.KeyExists(HKCU, LibraryKey(5)));
}

TEST_F(PackageRegistrationTest, MissingSearchPathValueFailsButIsStillWritten) {
  InstallUserKeys(4, nullptr);
  // The call reports failure because there was nothing to read, yet the directory is written as
  // the new search path.
  EXPECT_FALSE(FInst.InstallPkgs("C:\\Comp", 4));
  EXPECT_EQ(SearchPathOf(4), "C:\\Comp");
  EXPECT_EQ(Known(4, "C:\\Comp\\kirvaserver_d40.bpl"), "KIRVA Server");
}

TEST_F(PackageRegistrationTest, OldEntryThatCannotBeDeletedFailsAndLeavesTheRest) {
  InstallUserKeys(5, "C:\\A");
  FReg.SetString(HKCU, KnownKey(5), "D:\\Old\\kirvaserver_d50.bpl", "KIRVA Server");
  FReg.SetString(HKCU, KnownKey(5), "D:\\Old\\kirvadays_d50.bpl", "KIRVA Days");
  // The server entry is handled first, so protecting it stops the run before the days entry is
  // touched.
  FReg.SetValueProtected(HKCU, KnownKey(5), "D:\\Old\\kirvaserver_d50.bpl", true);

  EXPECT_FALSE(FInst.InstallPkgs("C:\\Comp", 5));
  // The days entry is only removed once the server entry is; each package stays listed
  // exactly once, and the search path is left alone.
  EXPECT_THAT(FReg.ValueNames(HKCU, KnownKey(5)),
              ElementsAre("D:\\Old\\kirvaserver_d50.bpl", "D:\\Old\\kirvadays_d50.bpl"));
  EXPECT_EQ(SearchPathOf(5), "C:\\A");
}

TEST_F(PackageRegistrationTest, UnreadableKnownPackagesFails) {
  InstallUserKeys(5, "C:\\A");
  // Without the list of entries the installer cannot tell which old ones to remove, so it must not
  // add new ones.
  FReg.SetEnumFails(HKCU, KnownKey(5), true);
  EXPECT_FALSE(FInst.InstallPkgs("C:\\Comp", 5));
  FReg.SetEnumFails(HKCU, KnownKey(5), false);
  EXPECT_THAT(FReg.ValueNames(HKCU, KnownKey(5)), IsEmpty());
  EXPECT_EQ(SearchPathOf(5), "C:\\A");
}

TEST_F(PackageRegistrationTest, SearchPathOfAnotherTypeIsNeitherReadNorOverwritten) {
  InstallUserKeys(5, nullptr);
  FReg.SetDWord(HKCU, LibraryKey(5), "Search Path", 42);
  EXPECT_FALSE(FInst.InstallPkgs("C:\\Comp", 5));
  std::string Ignored;
  // Reading a string still fails, which shows that the number was not replaced by a text value.
  EXPECT_FALSE(FReg.GetString(HKCU, LibraryKey(5), "Search Path", Ignored)) << "still the number";
  // The package list is finished before the search path is looked at, so the entry is there
  // despite the failure.
  EXPECT_EQ(Known(5, "C:\\Comp\\kirvaserver_d50.bpl"), "KIRVA Server");
  EXPECT_FALSE(FInst.CheckPathConflict(5));
}

TEST_F(PackageRegistrationTest, SearchPathThatCannotBeWrittenFails) {
  InstallUserKeys(5, "C:\\A");
  FReg.SetValueProtected(HKCU, LibraryKey(5), "Search Path", true);
  EXPECT_FALSE(FInst.InstallPkgs("C:\\Comp", 5));
  EXPECT_EQ(SearchPathOf(5), "C:\\A");
}

TEST_F(PackageRegistrationTest, RootDirOfAnotherTypeGivesNoRoot) {
  FReg.SetDWord(HKLM, RootKey(5), "RootDir", 7);
  std::string Dir;
  // A value of the wrong type is a failure, and the macro then expands to nothing.
  EXPECT_FALSE(FInst.GetIDERootDir(5, Dir));
  EXPECT_EQ(FInst.ExpandRootMacro(5, "$(DELPHI)\\Lib"), "\\Lib");
}

TEST_F(PackageRegistrationTest, RootDirValueMissingGivesEmptyRoot) {
  FReg.CreateKey(HKLM, RootKey(4));
  std::string Dir = "x";
  // The key exists but the value does not: this counts as success, and the string is set to empty.
  EXPECT_TRUE(FInst.GetIDERootDir(4, Dir));
  EXPECT_EQ(Dir, "");
}

TEST_F(PackageRegistrationTest, LongDirectoryIsRegisteredWhole) {
  InstallUserKeys(5, "C:\\A");
  // With 303 characters this is longer than the 260 of MAX_PATH, and it must come through uncut in
  // the entry, the package path and the search path.
  const std::string Dir = "C:\\" + std::string(300, 'd');
  EXPECT_TRUE(FInst.InstallPkgs(Dir, 5));
  EXPECT_EQ(Known(5, Dir + "\\kirvaserver_d50.bpl"), "KIRVA Server");
  EXPECT_EQ(FInst.GetIDEPkgPath(5), Dir + "\\");
  EXPECT_EQ(SearchPathOf(5), "C:\\A;" + Dir);
}

TEST_F(PackageRegistrationTest, DirectoryTooLongForTheRegistryFailsWithoutWritingAWrongName) {
  InstallUserKeys(5, "C:\\A");
  // The directory alone is already over the limit for a value name. The entry must be refused as a
  // whole, not stored under a shortened name.
  const std::string Dir = "C:\\" + std::string(TInstMemRegistry::DefaultMaxValueName, 'd');
  EXPECT_FALSE(FInst.InstallPkgs(Dir, 5));
  EXPECT_THAT(FReg.ValueNames(HKCU, KnownKey(5)), IsEmpty());
  EXPECT_EQ(SearchPathOf(5), "C:\\A");
}

class PkgPathTest : public PackageRegistrationTest {};

TEST_F(PkgPathTest, ReturnsTheDirectoryOfTheLastServerEntry) {
  EXPECT_EQ(FInst.GetIDEPkgPath(5), "") << "no key";
  FReg.CreateKey(HKCU, KnownKey(5));
  EXPECT_EQ(FInst.GetIDEPkgPath(5), "") << "no entries";
  FReg.SetString(HKCU, KnownKey(5), "C:\\Comp\\Lib\\kirvadays_d50.bpl", "KIRVA Days");
  EXPECT_EQ(FInst.GetIDEPkgPath(5), "") << "only the day-view package";
  FReg.SetString(HKCU, KnownKey(5), "C:\\Comp\\Lib\\kirvaserver_d50.bpl", "KIRVA Server");
  EXPECT_EQ(FInst.GetIDEPkgPath(5), "C:\\Comp\\Lib\\");
  // The file name matches in upper case too, and being the later entry it wins over the one in
  // C:\Comp\Lib.
  FReg.SetString(HKCU, KnownKey(5), "$(DELPHI)\\Bin\\KIRVASERVER_D50.BPL", "KIRVA Server");
  FReg.SetString(HKLM, RootKey(5), "RootDir", "C:\\IDE");
  EXPECT_EQ(FInst.GetIDEPkgPath(5), "C:\\IDE\\Bin\\") << "last match wins, macro expanded";
  FReg.SetString(HKCU, KnownKey(5), "D:kirvaserver_d50.bpl", "KIRVA Server");
  // A colon ends the directory part as a backslash does, so a name relative to a drive gives just
  // the drive.
  EXPECT_EQ(FInst.GetIDEPkgPath(5), "D:");
  EXPECT_EQ(FInst.GetIDEPkgPath(4), "") << "another version's entries do not count";
}

TEST_F(PkgPathTest, VersionThreeReadsItsKnownPackages) {
  FReg.SetString(HKCU, KnownKey(3), "C:\\D3\\kirvaserver_d30.dpl", "KIRVA Server");
  EXPECT_EQ(FInst.GetIDEPkgPath(3), "C:\\D3\\");
}

class PathConflictTest : public PackageRegistrationTest {
protected:
  void Touch(const std::string& Dir, const std::string& File) { WriteRaw(FDir + "/" + Dir + "/" + File, "MZ"); }
  void SetSearchPath(int Version, const std::string& Path) {
    FReg.SetString(HKCU, LibraryKey(Version), SearchValue(Version), Path);
  }
};

TEST_F(PathConflictTest, PackageInTwoDirectoriesIsAConflict) {
  const std::string A = MakeDir("A"), B = MakeDir("B");
  // One directory has no trailing separator and the other has one; the package must be found in
  // both.
  SetSearchPath(4, A + ";" + B + "\\");
  Touch("A", "kirvadays_d40.bpl");
  EXPECT_FALSE(FInst.CheckPathConflict(4)) << "one directory only";
  Touch("B", "kirvadays_d40.bpl");
  EXPECT_TRUE(FInst.CheckPathConflict(4));
}

TEST_F(PathConflictTest, EachPackageIsCountedOnItsOwn) {
  const std::string A = MakeDir("A"), B = MakeDir("B");
  // The empty entries at the start, in the middle and at the end must not count as directories.
  SetSearchPath(5, ";" + A + ";;" + B + ";");
  Touch("A", "kirvaserver_d50.bpl");
  Touch("B", "kirvadays_d50.bpl");
  // At this point each version 5 package lies in one directory only, and the version 4 file
  // belongs to another IDE, so there is no conflict yet.
  Touch("B", "kirvaserver_d40.bpl");
  EXPECT_FALSE(FInst.CheckPathConflict(5));
  Touch("B", "kirvaserver_d50.bpl");
  EXPECT_TRUE(FInst.CheckPathConflict(5));
}

TEST_F(PathConflictTest, VersionThreeLooksForItsPackageFiles) {
  const std::string A = MakeDir("A"), B = MakeDir("B");
  SetSearchPath(3, A + ";" + B);
  Touch("A", "kirvaserver_d30.bpl");
  Touch("B", "kirvaserver_d30.bpl");
  // Version 3 packages end in .dpl, so two files ending in .bpl mean nothing to it.
  EXPECT_FALSE(FInst.CheckPathConflict(3));
  Touch("A", "kirvaserver_d30.dpl");
  Touch("B", "kirvaserver_d30.dpl");
  EXPECT_TRUE(FInst.CheckPathConflict(3));
}

TEST_F(PathConflictTest, RootMacroIsExpandedAndDirectoriesDoNotCount) {
  const std::string Root = InstallIDE(5);
  MakeDir("IDE5/Lib");
  MakeDir("B/kirvaserver_d50.bpl");  // a directory of that name is no package file
  SetSearchPath(5, "$(DELPHI)\\Lib;" + FDir + "/B");
  Touch("IDE5/Lib", "kirvaserver_d50.bpl");
  EXPECT_FALSE(FInst.CheckPathConflict(5));
  Touch("IDE5", "kirvaserver_d50.bpl");
  // The path now names both the root and its Lib directory, and the package file lies in each of
  // them.
  SetSearchPath(5, "$(DELPHI)\\Lib;$(DELPHI)");
  EXPECT_TRUE(FInst.CheckPathConflict(5));
}

TEST_F(PathConflictTest, NoSearchPathIsNoConflict) {
  // Neither a missing key nor, below, a key without the value may be reported as a conflict.
  EXPECT_FALSE(FInst.CheckPathConflict(5));
  FReg.CreateKey(HKCU, LibraryKey(5));
  EXPECT_FALSE(FInst.CheckPathConflict(5));
}

TEST(PackageHelpers, FileNamePartAndListing) {
  EXPECT_EQ(ExtractFileNamePart("C:\\A\\b.bpl"), "b.bpl");
  // The colon separates the drive from the name even without a backslash.
  EXPECT_EQ(ExtractFileNamePart("C:b.bpl"), "b.bpl");
  EXPECT_EQ(ExtractFileNamePart("b.bpl"), "b.bpl");
  EXPECT_EQ(ExtractDirPart("C:\\A\\b.bpl"), "C:\\A\\");
  EXPECT_EQ(ExtractDirPart("b.bpl"), "");
  EXPECT_TRUE(IsPackageListed({"x.bpl", "D:\\K\\KirvaServer_D50.bpl"}, "kirvaserver_d50.bpl"));
  // The whole file name has to match; a name that merely begins with that of the package does not
  // count.
  EXPECT_FALSE(IsPackageListed({"D:\\K\\kirvaserver_d50.bpl.bak"}, "kirvaserver_d50.bpl"));
  // The semicolon at the end leaves an empty last entry, and the empty path matches it.
  EXPECT_TRUE(IsPathListed("", "C:\\A;"));
  EXPECT_FALSE(IsPathListed("C:\\A", ""));
  EXPECT_TRUE(IsPathListed("c:\\b", "C:\\A;C:\\B"));
}

}  // namespace
}  // namespace kirva::test
