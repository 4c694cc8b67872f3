// The printed agenda: a document of the printing framework with one page per resource,
// each page the agenda of that resource's day under a header with the resource, the date
// and "Page N of M", and a footer with the moment it was printed. The pages are recorded on
// the current printer, so make the printer that will print them current first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KRVAServer/KRVAPrinter.h"
#include "apps/Scheduler/AgendaView.h"

namespace kirva {

class TAgendaPrint {
public:
  explicit TAgendaPrint(TKIRVAServer* Server);
  ~TAgendaPrint();

  TKIRVAUniversalPrinter& Printer() { return *FPrinter; }

  // Makes the document anew: one page per resource of Date (a resource without
  // appointments still gets its page).
  void Prepare(const std::vector<std::string>& Resources, TDate Date, const TAgendaStyle& Style);
  int PageCount() const;
  // Stem_1.emf, Stem_2.emf, …; returns the names written.
  std::vector<std::string> SaveToFiles(const std::string& Stem);
  // On the current printer.
  void Print(const std::string& Title);

private:
  void DrawBody(TCanvas* Canvas, int PageNum);
  void DrawHeader(TCanvas* Canvas, const TRect& R, int PageNum);
  void DrawFooter(TCanvas* Canvas, const TRect& R, int PageNum);

  std::unique_ptr<TKIRVAUniversalPrinter> FPrinter;
  std::vector<std::string> FResources;
  TDate FDate = 0;
  TAgendaStyle FStyle;
};

}  // namespace kirva
