// The scheduler in German: the translation the locale chooses, the window's texts in it, the
// suite's messages shown in it while they stay English where they are raised, and a
// screenshot of the German window among the test's files.
#include <algorithm>

#include <QMenuBar>
#include <QToolBar>

#include <cstdlib>
#include <iostream>

#include "KRVAServer/ServerTypes.h"
#include "apps/Scheduler/EndToEnd/WindowFixture.h"
#include "apps/Scheduler/Translations.h"

namespace kirva {
namespace {

class GermanWindow : public SchedulerWindowTest {
protected:
  void TearDown() override {
    SchedulerWindowTest::TearDown();
    RemoveTranslations();
  }
  std::vector<std::string> MenuTitles() {
    std::vector<std::string> Titles;
    for (QAction* A : FWindow->menuBar()->actions()) Titles.push_back(A->text().toStdString());
    return Titles;
  }
};

TEST_F(GermanWindow, TheFirstLanguageWithATranslationIsChosen) {
  struct TCase {
    QStringList Languages;
    bool German;
  };
  const TCase Cases[] = {
      {{"de-DE"}, true},  // no file of the region's own: the language's
      {{"fr-FR", "de-AT", "en-US"}, true},
      {{"en-US", "de-DE"}, false},  // English first: the texts as written
      {{"fr-FR"}, false},
      {{}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Languages.join(",").toStdString());
    EXPECT_EQ(InstallTranslations(C.Languages), C.German ? "de" : "");
    EXPECT_EQ(QCoreApplication::translate("Scheduler", "&File"), C.German ? "&Datei" : "&File");
  }
}

TEST_F(GermanWindow, TheWindowSpeaksGermanAndTheSuitesMessagesAreShownInIt) {
  ASSERT_EQ(InstallTranslations({"de-DE"}), "de") << "no German translation in " << TranslationsFolder().toStdString();
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // dates as a German desk writes them
  OpenWindow();
  EXPECT_EQ(MenuTitles(), (std::vector<std::string>{"&Datei", "&Bearbeiten", "&Ansicht", "&Hilfe"}));
  QToolBar* Bar = FWindow->findChild<QToolBar*>("navigation");
  ASSERT_NE(Bar, nullptr);
  EXPECT_EQ(Bar->actions().front()->text().toStdString(), "Heute");
  // The view's keys as the platform writes them in German.
  bool MoveEntry = false;
  for (QAction* Top : FWindow->menuBar()->actions())
    for (QAction* A : Top->menu()->actions())
      if (A->text().startsWith("Mit Tasten &verschieben\t")) MoveEntry = A->text().endsWith("Strg+M");
  EXPECT_TRUE(MoveEntry) << "no German entry with its key for moving by keys";
  // Parts that add to the File menu find it in German too.
  std::vector<std::string> FileEntries;
  for (QAction* A : FWindow->menuBar()->actions().front()->menu()->actions())
    FileEntries.push_back(A->text().toStdString());
  EXPECT_NE(std::find(FileEntries.begin(), FileEntries.end(), "Kalender&konflikte..."), FileEntries.end())
      << "the calendar servers' entries are missing from the German File menu";

  // A refusal raised inside a gesture: English as raised, German as shown; a message the
  // table does not know is shown as it is.
  const EKIRVAServerError Refusal("Invalid start and end times");
  Application().OnException(nullptr, Refusal);
  EXPECT_EQ(std::string(Refusal.what()), "Invalid start and end times");
  ASSERT_FALSE(FWindow->Shown().empty());
  EXPECT_EQ(FWindow->Shown().back(), "Ungültige Start- und Endzeit");
  Application().OnException(nullptr, Exception("Something only this store says"));
  EXPECT_EQ(FWindow->Shown().back(), "Something only this store says");

  // A screen reader hears the view's words in German too.
  Click(CellCentre(Col("Room B"), EncodeTime(10, 0, 0, 0)));
  TAccessible* A = Days().Accessible();
  ASSERT_GE(A->FocusedChild(), 0);
  EXPECT_EQ(A->Child(A->FocusedChild()).Description, "frei");

  // Printed pages in German, as the program has them.
  FApp->OnPageText = PageText;
  const std::string Pdf = (FDir / "german.pdf").string();
  ASSERT_TRUE(FWindow->ExportPdf(Pdf));
  std::string Printed;
  ASSERT_EQ(test::RunProgram(test::FindProgram("pdftotext"), {"-layout", Pdf, "-"}, &Printed), 0);
  EXPECT_NE(Printed.find("Seite 1 von"), std::string::npos) << Printed;
  EXPECT_NE(Printed.find("Gedruckt "), std::string::npos) << Printed;

  // The German window, as the user sees it, kept with the test's files.
  const std::string Shot = (FDir / "german-window.png").string();
  ASSERT_TRUE(FWindow->grab().save(QString::fromStdString(Shot)));
  RecordProperty("screenshot", Shot);
  std::cout << "German window: " << Shot << std::endl;
}

// The program itself picks German from the locale: LANGUAGE, or LANG without it.
TEST_F(GermanWindow, TheProgramFollowsTheLocale) {
  const std::string Program = std::string(KIRVA_BINARY_DIR) + "/bin/kirva-scheduler";
  struct TCase {
    const char* Language;  // LANGUAGE, or null for none
    const char* Lang;
    const char* Title;
  };
  const TCase Cases[] = {
      {"de", "C.UTF-8", "KIRVA Terminplaner"},
      {nullptr, "de_DE.UTF-8", "KIRVA Terminplaner"},
      {nullptr, "C.UTF-8", "KIRVA Scheduler"},
  };
  const std::string Home = (FDir / "home").string();
  fs::create_directories(Home);
  int Run = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Lang);
    // The child takes the environment as it is when it starts; the test's own comes back.
    const std::string OldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string OldLang = std::getenv("LANG") ? std::getenv("LANG") : "";
    setenv("HOME", Home.c_str(), 1);
    setenv("LANG", C.Lang, 1);
    if (C.Language) setenv("LANGUAGE", C.Language, 1);
    else unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    test::TChildProcess Scheduler;
    const bool Started = Scheduler.Start(
        Program, {"--db", (FDir / ("locale-" + std::to_string(++Run) + ".db")).string()});
    setenv("HOME", OldHome.c_str(), 1);
    setenv("LANG", OldLang.c_str(), 1);
    unsetenv("LANGUAGE");
    ASSERT_TRUE(Started);
    std::string Found;
    const bool Shown = WaitUntil(
        [&] {
          std::string Out;
          // The main window: the one shown (Qt's own helper windows are not mapped).
          test::RunProgram(test::FindProgram("xdotool"), {"search", "--onlyvisible", "--name", "^KIRVA "},
                           &Out, 5000);
          if (Out.empty()) return false;
          std::string Name;
          test::RunProgram(test::FindProgram("xdotool"),
                           {"getwindowname", Out.substr(0, Out.find('\n'))}, &Name, 5000);
          Found = Name;
          return Name.rfind("KIRVA ", 0) == 0;
        },
        20000);
    Scheduler.Stop();
    ASSERT_TRUE(Shown) << "no window";
    EXPECT_EQ(Found.rfind(C.Title, 0), 0u) << Found;
  }
}

}  // namespace
}  // namespace kirva
