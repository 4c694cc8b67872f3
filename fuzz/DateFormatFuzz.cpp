// Date formatting and the translation of the C library's time patterns, with any value and
// any pattern. The model: text without fields comes out as it went in; the formatter's
// year, month and day are the decoder's; any flags in front of a conversion with the
// no-padding flag among them translate as that flag alone; and a strftime pattern made only
// of letters, digits and blanks formats back to itself.
#include <cmath>

#include "Framework/DateUtils.h"
#include "Framework/SysUtils.h"
#include "FuzzInput.h"

using namespace kirva;
using kirva::fuzz::TFuzzInput;

namespace {

bool IsFlag(char C) { return C == '-' || C == '_' || C == '0' || C == '^' || C == '#' || C == 'E' || C == 'O'; }
bool IsAsciiAlpha(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TFuzzInput In(Data, Size);
  const double Value = In.Take<double>();
  const std::string Pattern = In.Rest(256);
  TFormatSettings S;  // the built-in settings: "/" and ":" as separators

  const std::string Out = FormatDateTime(Pattern, Value, S);
  bool Plain = true;
  for (char C : Pattern)
    if (IsAsciiAlpha(C) || C == '\'' || C == '"' || C == '/' || C == ':') Plain = false;
  if (Plain) FUZZ_CHECK(Out == Pattern);

  int Y = 0, M = 0, D = 0;
  DecodeDate(Value, Y, M, D);
  char Want[64];
  std::snprintf(Want, sizeof Want, "%04d-%02d-%02d", Y, M, D);
  FUZZ_CHECK(FormatDateTime("yyyy-mm-dd", Value, S) == Want);
  if (std::isfinite(Value) && std::fabs(Value) < 2.9e6 && Y >= 1) {
    TDateTime Back = 0;
    FUZZ_CHECK(TryEncodeDate(Y, M, D, Back));
  }

  // The strftime side: the pattern itself, then flags around a no-padding flag.
  const std::string Translated = PatternFromStrftime(Pattern, Pattern.c_str());
  (void)FormatDateTime(Translated, Value, S);
  if (!Pattern.empty()) {
    std::string Flags;
    for (char C : Pattern.substr(0, Pattern.size() - 1))
      if (IsFlag(C)) Flags += C;
    const char Conv = Pattern.back();
    if (!IsFlag(Conv)) {
      const std::string Half = Flags.substr(0, Flags.size() / 2), Tail = Flags.substr(Flags.size() / 2);
      FUZZ_CHECK(PatternFromStrftime("%" + Half + "-" + Tail + Conv) == PatternFromStrftime(std::string("%-") + Conv));
    }
  }
  bool Words = true;
  for (char C : Pattern)
    if (!IsAsciiAlpha(C) && !(C >= '0' && C <= '9') && C != ' ') Words = false;
  if (Words) FUZZ_CHECK(FormatDateTime(PatternFromStrftime(Pattern), Value, S) == Pattern);
  return 0;
}
