// A day of two rooms printed by the day printer on the headless backend's virtual printer,
// each page saved as an EMF file: the suite used without any windowing toolkit.
//
//   kirva-headless-day OUT_DIR      writes OUT_DIR/day_1.emf, ... and prints their names
#include <cstdio>
#include <exception>
#include <string>

#include "Framework/DateUtils.h"
#include "Framework/SysUtils.h"
#include "KRVADays/KRVADays.h"
#include "KRVAServer/KRVAServer.h"

int main(int argc, char** argv) {
  using namespace kirva;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  try {
    const TDateTime Day = EncodeDate(2026, 3, 2);
    TKIRVAServer Server;
    // The application's store: here two bookings a room, loaded one room and day at a time.
    Server.OnNeedAppts = [&Server, Day](TObject*, TKIRVASched* Schedule) {
      for (int Hour : {9, 14}) {
        TKIRVAAppt* A = Server.dbNewAppt(Schedule->SchedName() + "-" + std::to_string(Hour));
        A->SetStartEnd(Day, EncodeTime(Hour, 0, 0, 0), Day, EncodeTime(Hour + 1, 30, 0, 0));
        A->SetDescription("Booked: " + Schedule->SchedName());
        A->AddSchedule(Schedule->SchedName());
      }
    };

    // The headless backend is built in: its virtual A4 printer is the current printer.
    TKIRVADaysPrinter Printer;
    Printer.SetServer(&Server);
    for (const char* Room : {"Room A", "Room B"}) {
      TKIRVADaysCol* Col = Printer.Cols()->Add();
      Col->SetSchedName(Room);
      Col->SetSchedDate(Day);
    }
    Printer.SetGranularity(30);  // minutes per row; a printer set up from a day view copies it
    Printer.SetTitle("Two rooms");
    Printer.Prepare();
    const std::string Stem = std::string(argv[1]) + "/day";
    Printer.SaveDocToFiles(Stem);
    for (int Page = 1; Page <= Printer.GetPageCount(); ++Page)
      std::printf("%s_%d.emf\n", Stem.c_str(), Page);
    return Printer.GetPageCount() > 0 ? 0 : 1;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "kirva-headless-day: %s\n", E.what());
    return 1;
  }
}
