#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <QImage>
#include <QPrinterInfo>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "Framework/Printers.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"
#include "PdfUtil.h"
#include "PrintDoc.h"
#include "Processes.h"
#include "Qt/KIRVAQt.h"
#include "QtTestEnv.h"

namespace kirva::test {
extern std::string GCupsDir;
}

namespace kirva {
namespace {

namespace fs = std::filesystem;

int PdfInfoPages(const std::string& File) {
  std::string Out;
  if (test::RunProgram(test::FindProgram("pdfinfo"), {File}, &Out) != 0) return -1;
  std::smatch M;
  static const std::regex Pages(R"(Pages:\s+(\d+))");
  return std::regex_search(Out, M, Pages) ? std::stoi(M[1]) : -1;
}

#define KIRVA_NEED(Condition, What)                                   \
  do {                                                                \
    if (!(Condition)) {                                               \
      if (test::RequireExternal()) FAIL() << What;                    \
      GTEST_SKIP() << What;                                           \
    }                                                                 \
  } while (0)

// The PDF the queue wrote: pdfinfo reads the same three pages, and the chequered bitmap
// comes back from the file with its exact colours (no JPEG).
TEST(QtPdfReaders, PdfinfoAndPdfimagesReadTheQPrinterDocument) {
  test::App();
  KIRVA_NEED(!test::FindProgram("pdfinfo").empty() && !test::FindProgram("pdfimages").empty(),
             "poppler-utils (pdfinfo, pdfimages) is not installed");
  const std::string Dir = test::TestDir("pdf-readers");
  const std::string File = Dir + "/three.pdf";
  TQtPrinterDevice* D = QtPrinters().AddPdfPrinter("PDF readers", File);
  TPrinter P(D);
  P.SetTitle("KIRVA three pages");
  test::PrintPages(P, test::MakeThreePages(*D));
  EXPECT_EQ(PdfInfoPages(File), 3);
  ASSERT_EQ(test::RunProgram(test::FindProgram("pdfimages"), {"-png", "-f", "1", "-l", "1", File, Dir + "/img"}), 0);
  QImage Img(QString::fromStdString(Dir + "/img-000.png"));
  ASSERT_FALSE(Img.isNull());
  ASSERT_EQ(Img.size(), QSize(8, 8));
  for (int Y = 0; Y < 8; ++Y)
    for (int X = 0; X < 8; ++X)
      ASSERT_EQ(ColorFromPixel(Img.pixel(X, Y)), (X + Y) % 2 ? test::ChequerB : test::ChequerA) << X << "," << Y;
}

// A private CUPS daemon with a cups-pdf queue: the test starts it, prints the document
// through Qt's CUPS support, waits for the job, reads the PDF and stops the daemon.
class QtCupsTest : public ::testing::Test {
protected:
  void TearDown() override {
    Daemon.Stop();
    for (const auto& F : Made) fs::remove(F);
    if (!test::GCupsDir.empty()) fs::remove_all(test::GCupsDir);
  }
  bool StartDaemon() {
    const std::string D = test::GCupsDir;
    fs::remove_all(D);
    for (const char* Sub : {"spool", "cache", "state", "log", "tmp", "root"})
      fs::create_directories(D + "/" + Sub);
    fs::permissions(D, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
    // The filters run as lp and keep their temporary files here.
    fs::permissions(D + "/tmp", fs::perms::all | fs::perms::sticky_bit);
    std::ofstream Files(D + "/root/cups-files.conf");
    Files << "ServerRoot " << D << "/root\nRequestRoot " << D << "/spool\nCacheDir " << D
          << "/cache\nStateDir " << D << "/state\nTempDir " << D << "/tmp\nAccessLog " << D
          << "/log/access_log\nErrorLog " << D << "/log/error_log\nPageLog " << D
          << "/log/page_log\nUser lp\nGroup lp\nSystemGroup root lpadmin\n";
    Files.close();
    std::ofstream Conf(D + "/root/cupsd.conf");
    Conf << "Listen " << D << "/cups.sock\nLogLevel info\nBrowsing No\nWebInterface No\n"
         << "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    Conf.close();
    if (!Daemon.Start(test::FindProgram("cupsd"),
                      {"-f", "-c", D + "/root/cupsd.conf", "-s", D + "/root/cups-files.conf"}))
      return false;
    for (int I = 0; I < 500 && Daemon.Running(); ++I) {
      if (fs::exists(D + "/cups.sock")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static std::set<std::string> PdfFiles(const std::vector<std::string>& Dirs) {
    std::set<std::string> R;
    std::error_code Ec;
    for (const auto& Dir : Dirs)
      for (const auto& E : fs::directory_iterator(Dir, Ec))
        if (E.path().extension() == ".pdf") R.insert(E.path().string());
    return R;
  }
  // Starts the daemon and adds the cups-pdf queue KIRVA-PDF; null (with the test failed or
  // Skipped set) when that cannot be done here.
  TQtPrinterDevice* MakeQueue() {
    test::App();
    if (test::FindProgram("cupsd").empty() || test::FindProgram("lpadmin").empty())
      return Need("CUPS (cupsd, lpadmin) is not installed");
    if (!fs::exists("/usr/lib/cups/backend/cups-pdf"))
      return Need("printer-driver-cups-pdf is not installed");
    if (test::FindProgram("pdfinfo").empty()) return Need("poppler-utils (pdfinfo) is not installed");
    // Not a missing program but the account: cups-pdf runs only under a root daemon.
    if (geteuid() != 0) {
      Skipped = "a CUPS daemon of our own runs the cups-pdf backend only as root";
      return nullptr;
    }
    if (!StartDaemon()) {
      ADD_FAILURE() << "cupsd did not start";
      return nullptr;
    }
    std::string Ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
    if (!fs::exists(Ppd)) Ppd = "/usr/share/cups/model/CUPS-PDF_opt.ppd";
    if (test::RunProgram(test::FindProgram("lpadmin"),
                         {"-h", test::GCupsDir + "/cups.sock", "-p", "KIRVA-PDF", "-E", "-v",
                          "cups-pdf:/", "-P", Ppd}) != 0) {
      ADD_FAILURE() << "lpadmin could not add the queue";
      return nullptr;
    }
    if (!QPrinterInfo::availablePrinterNames().contains("KIRVA-PDF")) {
      ADD_FAILURE() << "Qt does not see the queue";
      return nullptr;
    }
    return QtPrinters().Queue("KIRVA-PDF");
  }
  TQtPrinterDevice* Need(const std::string& What) {
    if (test::RequireExternal())
      ADD_FAILURE() << What;
    else
      Skipped = What;
    return nullptr;
  }
  static std::vector<std::string> OutDirs() {
    const passwd* Me = getpwuid(geteuid());
    return {std::string(Me ? Me->pw_dir : "/root") + "/PDF", "/var/spool/cups-pdf/ANONYMOUS"};
  }
  // The job runs through the filters and the backend: waits until the daemon has no job
  // left and the backend's new file is there (up to a minute); empty when none came.
  std::string WaitForPdf(const std::set<std::string>& Before, std::string& Jobs) {
    const std::string Sock = test::GCupsDir + "/cups.sock";
    std::string Found;
    Jobs = "?";
    for (int I = 0; I < 600 && (Found.empty() || !Jobs.empty()); ++I) {
      test::RunProgram(test::FindProgram("lpstat"), {"-h", Sock, "-o", "KIRVA-PDF"}, &Jobs);
      for (const auto& F : PdfFiles(OutDirs()))
        if (!Before.count(F)) Found = F;
      if (Found.empty() || !Jobs.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!Found.empty()) Made.push_back(Found);
    return Found;
  }
  test::TChildProcess Daemon;
  std::vector<std::string> Made;
  std::string Skipped;
};

#define KIRVA_QUEUE_OR_SKIP(Queue)                 \
  TQtPrinterDevice* Queue = MakeQueue();           \
  if (!Queue) {                                    \
    if (!Skipped.empty()) GTEST_SKIP() << Skipped; \
    return;                                        \
  }

TEST_F(QtCupsTest, DocumentPrintedThroughACupsPdfQueue) {
  KIRVA_QUEUE_OR_SKIP(Queue);
  TPrinter P(Queue);
  const std::vector<std::string> Printers = P.Printers();
  EXPECT_NE(std::find(Printers.begin(), Printers.end(), "KIRVA-PDF"), Printers.end());
  // Capabilities come from the queue's driver.
  EXPECT_GT(P.GetDeviceCaps(LOGPIXELSX), 0);
  EXPECT_GT(P.GetDeviceCaps(PHYSICALWIDTH), P.GetDeviceCaps(LOGPIXELSX) * 8);
  EXPECT_GE(P.GetDeviceCaps(PHYSICALWIDTH), P.PageWidth());

  const auto Before = PdfFiles(OutDirs());
  P.SetTitle("KIRVA CUPS three pages");
  test::PrintPages(P, test::MakeThreePages(*Queue));
  std::string Jobs;
  const std::string Found = WaitForPdf(Before, Jobs);
  ASSERT_FALSE(Found.empty()) << "no PDF from the queue; see " << test::GCupsDir << "/log/error_log";
  EXPECT_EQ(Jobs, "") << "the job did not finish";
  EXPECT_EQ(PdfInfoPages(Found), 3);

  // An aborted job never reaches the queue.
  const std::string Sock = test::GCupsDir + "/cups.sock";
  const auto AfterFirst = PdfFiles(OutDirs());
  P.SetTitle("KIRVA CUPS aborted");
  P.BeginDoc();
  P.Canvas()->TextOut(100, 100, "never printed");
  P.NewPage();
  P.Abort();
  EXPECT_TRUE(P.Aborted());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  test::RunProgram(test::FindProgram("lpstat"), {"-h", Sock, "-o", "KIRVA-PDF"}, &Jobs);
  EXPECT_EQ(Jobs, "");
  for (const auto& F : PdfFiles(OutDirs()))
    if (!AfterFirst.count(F)) {
      Made.push_back(F);
      ADD_FAILURE() << "the aborted job printed " << F;
    }
  const int Pid = Daemon.Pid();
  Daemon.Stop();
  EXPECT_NE(kill(Pid, 0), 0);  // the daemon we started is gone
}

// A week prepared by the day printer on the queue's own capabilities and printed through
// it: the queue's PDF has the document's pages, each with its grid drawn.
TEST_F(QtCupsTest, DayPrinterWeekPrintedThroughACupsPdfQueue) {
  KIRVA_QUEUE_OR_SKIP(Queue);
  TPrinter Target(Queue);
  TPrinter* Previous = SetPrinter(&Target);
  const TDateTime Monday = EncodeDate(2025, 6, 2);
  TKIRVAServer Server;
  Server.OnNeedAppts = [&](TObject*, TKIRVASched* S) {
    const int Day = static_cast<int>(Trunc(S->SchedDate()) - Monday);
    TKIRVAAppt* A = Server.dbNewAppt("A" + std::to_string(Day));
    A->SetStartEnd(S->SchedDate(), EncodeTime(9, 0, 0, 0), S->SchedDate(), EncodeTime(12, 0, 0, 0));
    A->SetDescription("Review" + std::to_string(Day));
    A->AddSchedule(S->SchedName());
  };
  std::string Found, Jobs;
  int Pages = 0;
  {
    TKIRVADaysPrinter Printer;
    Printer.SetServer(&Server);
    TKIRVADays Days;
    Printer.SetProperties(&Days);
    Printer.SetGranularity(60);
    Printer.SetMinRowHeight(1);
    Printer.PageLayout()->SetColsPerPage(4);
    for (int D = 0; D < 7; ++D) Printer.Cols()->Add()->SetSchedule("Room", Monday + D);
    Printer.SetTitle("KIRVA CUPS week");
    Printer.Prepare();
    Pages = Printer.GetPageCount();
    const auto Before = PdfFiles(OutDirs());
    Printer.Print();
    Found = WaitForPdf(Before, Jobs);
  }
  SetPrinter(Previous);
  ASSERT_GE(Pages, 2);
  ASSERT_FALSE(Found.empty()) << "no PDF from the queue; see " << test::GCupsDir << "/log/error_log";
  EXPECT_EQ(Jobs, "") << "the job did not finish";
  EXPECT_EQ(PdfInfoPages(Found), Pages);
  // cups-pdf distils the job again and keeps no text mapping, so the pages are compared by
  // their ink instead: every page of the week carries its grid and appointments.
  for (int Page = 1; Page <= Pages; ++Page) {
    const std::string Png = test::GCupsDir + "/page";
    ASSERT_EQ(test::RunProgram(test::FindProgram("pdftoppm"),
                               {"-r", "20", "-png", "-f", std::to_string(Page), "-l",
                                std::to_string(Page), "-singlefile", Found, Png}),
              0);
    QImage Img(QString::fromStdString(Png + ".png"));
    ASSERT_FALSE(Img.isNull()) << Page;
    int Ink = 0;
    for (int Y = 0; Y < Img.height(); ++Y)
      for (int X = 0; X < Img.width(); ++X)
        if (qGray(Img.pixel(X, Y)) < 200) ++Ink;
    EXPECT_GT(Ink, Img.width() * Img.height() / 50) << "page " << Page << " is nearly blank";
  }
}

}  // namespace
}  // namespace kirva
