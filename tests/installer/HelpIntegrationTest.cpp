/*
 * Runs the installer's help registration on real files in a temporary directory and compares the
 * results byte for byte. A test writes the help files, calls InstallHelp and reads them back; the
 * in-memory registry only supplies the IDE's root directory. Versions 3 and 4 change the .cnt and
 * then the .cfg file, version 5 the .ohc, .ohi and .ohl files in that order, and the .gid cache is
 * deleted last. The failure tests pin down that order by checking what was already written when a
 * step failed. The line helpers and the real file system are tested at the end.
 */
#include "InstExtTestUtil.h"

#include "InstExtUnit/InstExtCore.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace kirva::test {
namespace {

// The installer puts this comment line before each line it adds, so it appears in the expected
// texts ahead of each new entry.
const std::string C = InstHelpComment;

// Ends the last line with CR LF too, as the installer does when it rewrites a file: {"a", "b"}
// gives "a\r\nb\r\n".
std::string Crlf(const std::vector<std::string>& Lines) {
  std::string S;
  for (const auto& L : Lines) S += L + "\r\n";
  return S;
}

class HelpIntegrationTest : public InstallerTest {
protected:
  // Holds on to the registry and files of the base fixture, which are constructed before it and
  // outlive it.
  TKIRVAInstaller FInst{FReg, FFiles};
};

// Versions 3 and 4 share the WinHelp contents and configuration files.
class WinHelpTest : public HelpIntegrationTest, public ::testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    // The base set-up has to come first, since it creates the temporary directory that InstallIDE
    // fills.
    HelpIntegrationTest::SetUp();
    V = GetParam();
    InstallIDE(V);
  }
  // For version 3, ".cfg" gives IDE3/Help/delphi3.cfg under the temporary directory.
  std::string File(const char* Ext) { return HelpFile(V, "delphi" + std::to_string(V) + Ext); }
  int V = 0;
};

TEST_P(WinHelpTest, AddsLinksIndexEntriesAndIncludesOnceAndDropsTheCache) {
  WriteRaw(File(".cfg"), ":Link other.hlp\r\n");
  WriteRaw(File(".cnt"), ":Base delphi.hlp\r\n:Title Help\r\n:Index Delphi=delphi.hlp\r\n:Index VCL=vcl.hlp\r\n"
                         "1 Getting started\r\n:Include other.cnt\r\n");
  WriteRaw(File(".gid"), "cache");

  const std::string CfgWant = Crlf({":Link other.hlp", C, ":Link KRVAServer.hlp", C, ":Link KRVADays.hlp"});
  // The index entries go directly behind the existing :Index lines, ahead of "1 Getting started",
  // while the includes go to the end of the file.
  const std::string CntWant =
      Crlf({":Base delphi.hlp", ":Title Help", ":Index Delphi=delphi.hlp", ":Index VCL=vcl.hlp", C,
            ":Index KIRVA Server=krvaserver.hlp", C, ":Index KIRVA Days=krvadays.hlp", "1 Getting started",
            ":Include other.cnt", C, ":Include krvaserver.cnt", C, ":Include krvadays.cnt"});

  EXPECT_TRUE(FInst.InstallHelp(V));
  EXPECT_EQ(ReadRaw(File(".cfg")), CfgWant);
  EXPECT_EQ(ReadRaw(File(".cnt")), CntWant);
  EXPECT_FALSE(Exists(File(".gid")));

  // The help system has rebuilt its cache meanwhile.
  WriteRaw(File(".gid"), "cache");
  // The second run finds all its lines present and adds nothing, but it still has to delete the
  // cache.
  EXPECT_TRUE(FInst.InstallHelp(V));
  EXPECT_EQ(ReadRaw(File(".cfg")), CfgWant);
  EXPECT_EQ(ReadRaw(File(".cnt")), CntWant);
  EXPECT_FALSE(Exists(File(".gid")));
}

TEST_P(WinHelpTest, IndexBlockAtTheEndGetsTheEntriesBeforeTheIncludes) {
  WriteRaw(File(".cfg"), "");
  // The last line has no line ending. It must get one before the new entries follow, or the first
  // of them would be glued to it.
  WriteRaw(File(".cnt"), ":Base delphi.hlp\r\n:Index Delphi=delphi.hlp");
  EXPECT_TRUE(FInst.InstallHelp(V)) << "no cached index is no failure";
  EXPECT_EQ(ReadRaw(File(".cnt")),
            Crlf({":Base delphi.hlp", ":Index Delphi=delphi.hlp", C, ":Index KIRVA Server=krvaserver.hlp", C,
                  ":Index KIRVA Days=krvadays.hlp", C, ":Include krvaserver.cnt", C, ":Include krvadays.cnt"}));
  EXPECT_EQ(ReadRaw(File(".cfg")), Crlf({C, ":Link KRVAServer.hlp", C, ":Link KRVADays.hlp"}));
}

TEST_P(WinHelpTest, OnlyTheFirstRunOfIndexLinesIsTheBlock) {
  WriteRaw(File(".cfg"), "");
  // "2 Middle" ends the block, so the entries go before it and the later :Index B line attracts
  // none. The file uses bare LF, which is why the test compares lines and not bytes.
  WriteRaw(File(".cnt"), "1 Top\n:Index A=a.hlp\n2 Middle\n:Index B=b.hlp\n");
  EXPECT_TRUE(FInst.InstallHelp(V));
  std::vector<std::string> Lines;
  ASSERT_TRUE(ReadLines(FFiles, File(".cnt"), Lines));
  EXPECT_THAT(Lines, ElementsAre("1 Top", ":Index A=a.hlp", C, ":Index KIRVA Server=krvaserver.hlp", C,
                                 ":Index KIRVA Days=krvadays.hlp", "2 Middle", ":Index B=b.hlp", C,
                                 ":Include krvaserver.cnt", C, ":Include krvadays.cnt"));
}

TEST_P(WinHelpTest, LinesPresentInOtherLetterCaseAreNotAddedAgain) {
  WriteRaw(File(".cfg"), ":LINK KRVASERVER.HLP\r\n");
  // Finding an entry ignores letter case, but finding the block does not: ":index" in lower case
  // ends it. The missing server entry is therefore inserted after the first line and not after the
  // second.
  WriteRaw(File(".cnt"), ":Index Delphi=delphi.hlp\r\n:index kirva days=KRVADAYS.HLP\r\n:INCLUDE KRVASERVER.CNT\r\n");
  EXPECT_TRUE(FInst.InstallHelp(V));
  EXPECT_EQ(ReadRaw(File(".cfg")), Crlf({":LINK KRVASERVER.HLP", C, ":Link KRVADays.hlp"}));
  EXPECT_EQ(ReadRaw(File(".cnt")),
            Crlf({":Index Delphi=delphi.hlp", C, ":Index KIRVA Server=krvaserver.hlp", ":index kirva days=KRVADAYS.HLP",
                  ":INCLUDE KRVASERVER.CNT", C, ":Include krvadays.cnt"}));
}

TEST_P(WinHelpTest, ContentsWithoutAnIndexBlockAreLeftAlone) {
  // None of these has a block: the first writes :index in lower case, the second has no blank
  // after :Index, and the third is empty.
  for (const char* Cnt : {":Base delphi.hlp\r\n:index Delphi=delphi.hlp\r\n", ":Index\r\n:Index\tX=x.hlp\r\n", ""}) {
    // The bare LF would become CR LF in a rewrite, so this also shows that the configuration file
    // was not written back unchanged.
    WriteRaw(File(".cfg"), ":Link other.hlp\n");
    WriteRaw(File(".cnt"), Cnt);
    WriteRaw(File(".gid"), "cache");
    EXPECT_FALSE(FInst.InstallHelp(V)) << Cnt;
    EXPECT_EQ(ReadRaw(File(".cfg")), ":Link other.hlp\n") << Cnt;
    EXPECT_EQ(ReadRaw(File(".cnt")), Cnt);
    EXPECT_TRUE(Exists(File(".gid")));
  }
}

TEST_P(WinHelpTest, MissingFilesFailWithoutWritingEither) {
  // This contents file has an index block and would be changed if it were written before the
  // configuration file is read. Both files must be readable before either is written.
  WriteRaw(File(".cnt"), ":Index A=a.hlp\r\n");
  EXPECT_FALSE(FInst.InstallHelp(V)) << "no configuration file";
  EXPECT_EQ(ReadRaw(File(".cnt")), ":Index A=a.hlp\r\n");
  EXPECT_FALSE(Exists(File(".cfg")));

  std::filesystem::remove(File(".cnt"));
  WriteRaw(File(".cfg"), ":Link a.hlp\r\n");
  EXPECT_FALSE(FInst.InstallHelp(V)) << "no contents file";
  EXPECT_EQ(ReadRaw(File(".cfg")), ":Link a.hlp\r\n");
  EXPECT_FALSE(Exists(File(".cnt")));
}

TEST_P(WinHelpTest, WriteFailuresStopWhereTheyHappen) {
  TFaultyFiles Faulty;
  TKIRVAInstaller Inst(FReg, Faulty);
  const std::string Cnt = ":Index A=a.hlp\r\n", Cfg = ":Link a.hlp\r\n";
  WriteRaw(File(".cfg"), Cfg);
  WriteRaw(File(".cnt"), Cnt);
  WriteRaw(File(".gid"), "cache");

  // The contents file is written first. Its failure must leave the configuration file and the
  // cache untouched.
  Faulty.FailWrite = {File(".cnt")};
  EXPECT_FALSE(Inst.InstallHelp(V));
  EXPECT_EQ(ReadRaw(File(".cfg")), Cfg) << "written after the contents file only";
  EXPECT_TRUE(Exists(File(".gid")));

  Faulty.FailWrite = {File(".cfg")};
  EXPECT_FALSE(Inst.InstallHelp(V));
  // The contents file was written before the second step failed, and it is not rolled back.
  EXPECT_NE(ReadRaw(File(".cnt")), Cnt);
  EXPECT_EQ(ReadRaw(File(".cfg")), Cfg);
  EXPECT_TRUE(Exists(File(".gid")));

  Faulty.FailWrite.clear();
  // The contents file already has its lines from the run before, so this run completes the
  // configuration file and fails only at the last step.
  Faulty.FailDelete = {File(".gid")};
  EXPECT_FALSE(Inst.InstallHelp(V)) << "the cached index could not be deleted";
  EXPECT_NE(ReadRaw(File(".cfg")), Cfg);
}

INSTANTIATE_TEST_SUITE_P(Versions, WinHelpTest, ::testing::Values(3, 4));

class OpenHelpTest : public HelpIntegrationTest {
protected:
  void SetUp() override {
    HelpIntegrationTest::SetUp();
    InstallIDE(5);
  }
  std::string File(const char* Ext) { return HelpFile(5, std::string("delphi5") + Ext); }
};

TEST_F(OpenHelpTest, EachIndexFileEndsWithItsLines) {
  WriteRaw(File(".ohc"), ":INCLUDE delphi5.cnt\r\n");
  WriteRaw(File(".ohi"), "");
  // The server link is there in lower case, so only the days link is added. The unfinished last
  // line gets its ending.
  WriteRaw(File(".ohl"), ":link krvaserver.hlp\n:LINK vcl5.hlp");

  const std::string Ohc = Crlf({":INCLUDE delphi5.cnt", C, ":INCLUDE KRVAServer.cnt", C, ":INCLUDE KRVADays.cnt"});
  // Unlike the .cnt file of versions 3 and 4, an empty file is no failure here: the entries are
  // simply appended.
  const std::string Ohi = Crlf({C, ":INDEX KRVAServer Unit Help=KRVAServer.hlp", C,
                                ":INDEX KIRVA Days unit Reference=KRVADays.hlp"});
  const std::string Ohl = Crlf({":link krvaserver.hlp", ":LINK vcl5.hlp", C, ":LINK KRVADays.hlp"});

  EXPECT_TRUE(FInst.InstallHelp(5)) << "without a cached index";
  EXPECT_EQ(ReadRaw(File(".ohc")), Ohc);
  EXPECT_EQ(ReadRaw(File(".ohi")), Ohi);
  EXPECT_EQ(ReadRaw(File(".ohl")), Ohl);

  WriteRaw(File(".gid"), "cache");
  EXPECT_TRUE(FInst.InstallHelp(5));
  EXPECT_EQ(ReadRaw(File(".ohc")), Ohc);
  EXPECT_EQ(ReadRaw(File(".ohi")), Ohi);
  EXPECT_EQ(ReadRaw(File(".ohl")), Ohl);
  EXPECT_FALSE(Exists(File(".gid")));
}

TEST_F(OpenHelpTest, AFileThatCannotBeReadStopsTheRest) {
  WriteRaw(File(".ohc"), "");
  WriteRaw(File(".ohl"), "");
  WriteRaw(File(".gid"), "cache");
  // The .ohi file does not exist. The .ohc file before it has been extended by then and stays so,
  // while the .ohl file and the cache are not reached.
  EXPECT_FALSE(FInst.InstallHelp(5));
  EXPECT_EQ(ReadRaw(File(".ohc")), Crlf({C, ":INCLUDE KRVAServer.cnt", C, ":INCLUDE KRVADays.cnt"}));
  EXPECT_FALSE(Exists(File(".ohi")));
  EXPECT_EQ(ReadRaw(File(".ohl")), "");
  EXPECT_TRUE(Exists(File(".gid")));
}

TEST_F(OpenHelpTest, WriteAndDeleteFailuresAreReported) {
  TFaultyFiles Faulty;
  TKIRVAInstaller Inst(FReg, Faulty);
  for (const char* Ext : {".ohc", ".ohi", ".ohl"}) WriteRaw(File(Ext), "");
  WriteRaw(File(".gid"), "cache");

  Faulty.FailWrite = {File(".ohi")};
  EXPECT_FALSE(Inst.InstallHelp(5));
  // Written leaves out refused writes, so this shows that .ohc was done, .ohi was refused and .ohl
  // was not tried.
  EXPECT_THAT(Faulty.Written, ElementsAre(File(".ohc")));
  EXPECT_EQ(ReadRaw(File(".ohl")), "");
  EXPECT_TRUE(Exists(File(".gid")));

  Faulty.FailWrite.clear();
  Faulty.FailDelete = {File(".gid")};
  EXPECT_FALSE(Inst.InstallHelp(5));
  EXPECT_TRUE(Exists(File(".gid")));
}

// A disk that fills up part-way through a rewrite, made real with a file size limit in a
// child process: the help index keeps its old contents and no temporary file is left.
TEST_F(OpenHelpTest, AWriteThatFailsPartWayLeavesTheFileAsItWas) {
  std::string Ohc;
  // Builds exactly 240 bytes. Ten lines of 20 bytes and two of 21 make 242; cutting to 238 drops
  // "nt" and the line ending of the last line, and a new CR LF brings it to 240. That is well past
  // the 64-byte limit set below.
  for (int I = 0; Ohc.size() < 240; ++I) Ohc += ":INCLUDE help" + std::to_string(I) + ".cnt\r\n";
  Ohc.resize(238);
  Ohc += "\r\n";
  ASSERT_EQ(Ohc.size(), 240u);
  WriteRaw(File(".ohc"), Ohc);
  WriteRaw(File(".ohi"), "");
  WriteRaw(File(".ohl"), "");
  WriteRaw(File(".gid"), "cache");

  // The size limit and the ignored signal apply to a whole process, so they are set in a child and
  // do not affect the tests that follow.
  const pid_t Child = ::fork();
  ASSERT_NE(Child, -1);
  // The child reports through its exit code: 0 if InstallHelp failed as expected, 1 if it claimed
  // success. It leaves with _exit, so the fixture's clean-up does not run there and the directory
  // remains for the parent to examine.
  if (Child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
    const struct rlimit Limit {64, 64};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    ::_exit(FInst.InstallHelp(5) ? 1 : 0);
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  // A child killed by a signal has no exit code, so this must hold before the code is read.
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0) << "the failed write was reported as a success";

  EXPECT_EQ(ReadRaw(File(".ohc")), Ohc);
  EXPECT_EQ(ReadRaw(File(".ohi")), "");
  EXPECT_TRUE(Exists(File(".gid")));
  std::vector<std::string> Names;
  for (const auto& E : std::filesystem::directory_iterator(FDir + "/IDE5/Help"))
    Names.push_back(E.path().filename().string());
  // A directory iterator gives no particular order, so the names are sorted before they are
  // compared.
  std::sort(Names.begin(), Names.end());
  EXPECT_THAT(Names, ElementsAre("delphi5.gid", "delphi5.ohc", "delphi5.ohi", "delphi5.ohl"));

  // With room on the disk the same run succeeds, and the file keeps its permissions.
  std::filesystem::permissions(File(".ohc"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_TRUE(FInst.InstallHelp(5));
  EXPECT_EQ(ReadRaw(File(".ohc")), Ohc + Crlf({C, ":INCLUDE KRVAServer.cnt", C, ":INCLUDE KRVADays.cnt"}));
  // Only the owner may read and write, as set before the run. A replacement file created with the
  // usual default permissions would differ.
  EXPECT_EQ(std::filesystem::status(File(".ohc")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(OpenHelpTest, LongAndBinaryLinesSurviveByteForByte) {
  // One line of 1,048,576 bytes. It begins and ends with a NUL, so code that treated it as a C
  // string would lose all of it.
  std::string Binary(1 << 20, 'x');
  Binary[0] = '\0';
  Binary[100] = '\x01';
  Binary[200] = '\xFF';
  Binary.back() = '\0';
  WriteRaw(File(".ohc"), Binary);  // one line, no ending
  // A lone CR, a lone LF and a CR LF each end one line here, which gives a, b, an empty line, c
  // and another empty line.
  WriteRaw(File(".ohi"), "a\rb\n\r\nc\r\n\r\n");
  WriteRaw(File(".ohl"), "");
  EXPECT_TRUE(FInst.InstallHelp(5));
  EXPECT_EQ(ReadRaw(File(".ohc")), Crlf({Binary, C, ":INCLUDE KRVAServer.cnt", C, ":INCLUDE KRVADays.cnt"}));
  EXPECT_EQ(ReadRaw(File(".ohi")), Crlf({"a", "b", "", "c", "", C, ":INDEX KRVAServer Unit Help=KRVAServer.hlp", C,
                                         ":INDEX KIRVA Days unit Reference=KRVADays.hlp"}));
}

TEST_F(HelpIntegrationTest, NoHelpDirectoryOrAnotherVersionTouchesNothing) {
  WriteRaw(FDir + "/Help/delphi5.ohc", "");
  std::string Dir = "x";
  EXPECT_FALSE(FInst.GetIDEHelpDir(5, Dir));
  // On failure the directory is cleared and not left at its old value.
  EXPECT_EQ(Dir, "");
  EXPECT_FALSE(FInst.InstallHelp(5)) << "no root key";

  // Three states are refused in turn: no key, a key without the value, and a value that is not a
  // string.
  FReg.CreateKey(HKLM, RootKey(5));
  EXPECT_FALSE(FInst.InstallHelp(5)) << "no RootDir value";
  FReg.SetDWord(HKLM, RootKey(5), "RootDir", 1);
  EXPECT_FALSE(FInst.InstallHelp(5)) << "RootDir of another type";
  EXPECT_EQ(ReadRaw(FDir + "/Help/delphi5.ohc"), "");

  InstallIDE(5);
  ASSERT_TRUE(FInst.GetIDEHelpDir(5, Dir));
  // The installer appends its part with backslashes to the root as registered, so the two kinds of
  // separator mix.
  EXPECT_EQ(Dir, FDir + "/IDE5\\Help\\");
  // The IDE is installed by now, but only for version 5; the versions outside 3 to 5 must still be
  // refused.
  for (int V : {0, 2, 6, -3}) EXPECT_FALSE(FInst.InstallHelp(V)) << V;
  // The two routines check the version themselves: each refuses one that belongs to the other.
  EXPECT_FALSE(FInst.InstallOpenHelpFiles(4));
  EXPECT_FALSE(FInst.InstallWinHelpFiles(5));
}

TEST(HelpLines, SplitAndJoin) {
  EXPECT_THAT(SplitLines(""), IsEmpty());
  EXPECT_THAT(SplitLines("a"), ElementsAre("a"));
  EXPECT_THAT(SplitLines("a\r\nb\r\n"), ElementsAre("a", "b"));
  EXPECT_THAT(SplitLines("a\nb\rc"), ElementsAre("a", "b", "c"));
  EXPECT_THAT(SplitLines("\r\n\r\n"), ElementsAre("", ""));
  // LF CR is not a pair: the LF ends "a" and the CR ends an empty line.
  EXPECT_THAT(SplitLines("a\n\rb"), ElementsAre("a", "", "b"));
  // The length is given explicitly because a plain literal would stop at the NUL.
  EXPECT_THAT(SplitLines(std::string("a\0b\n", 4)), ElementsAre(std::string("a\0b", 3)));
  EXPECT_EQ(JoinLines({}), "");
  // An empty line gets its ending too, so two lines always give two endings.
  EXPECT_EQ(JoinLines({"a", ""}), "a\r\n\r\n");
}

}  // namespace
}  // namespace kirva::test

namespace kirva::test {
namespace {

TEST_F(InstallerTest, RealFilesReportWhatCannotBeDone) {
  std::string Data = "kept";
  // A failed read must not touch the caller's buffer.
  EXPECT_FALSE(FFiles.ReadFile(FDir + "\\missing.txt", Data));
  EXPECT_EQ(Data, "kept");
  MakeDir("sub");
  EXPECT_FALSE(FFiles.ReadFile(FDir + "\\sub", Data)) << "a directory is no file";
  EXPECT_FALSE(FFiles.WriteFile(FDir + "\\sub", "x"));
  EXPECT_FALSE(FFiles.FileExists(FDir + "\\sub"));
  // WriteFile does not create missing directories.
  EXPECT_FALSE(FFiles.WriteFile(FDir + "\\nowhere\\f.txt", "x"));
  EXPECT_FALSE(FFiles.DeleteFile(FDir + "\\missing.txt"));

  // Written through a backslash path and found again through a slash path: both must name the same
  // native file.
  ASSERT_TRUE(FFiles.WriteFile(FDir + "\\sub\\f.txt", std::string("a\0b", 3)));
  EXPECT_TRUE(FFiles.FileExists(FDir + "/sub/f.txt"));
  ASSERT_TRUE(FFiles.ReadFile(FDir + "\\sub\\f.txt", Data));
  EXPECT_EQ(Data, std::string("a\0b", 3));
  EXPECT_TRUE(FFiles.DeleteFile(FDir + "\\sub\\f.txt"));
  EXPECT_FALSE(Exists(FDir + "/sub/f.txt"));
}

}  // namespace
}  // namespace kirva::test
