#include "PdfUtil.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

namespace kirva::test {

std::vector<TPdfPage> ReadPdfPages(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  const std::string Data = S.str();
  std::vector<TPdfPage> Pages;
  if (Data.rfind("%PDF-", 0) != 0) return Pages;
  // Each page object: "/Type /Page" (not "/Pages"), with its MediaBox in the same dictionary.
  static const std::regex PageNoBox(R"(/Type\s*/Page(?![s\w]))");
  auto Begin = std::sregex_iterator(Data.begin(), Data.end(), PageNoBox);
  for (auto It = Begin; It != std::sregex_iterator(); ++It) {
    TPdfPage P;
    // The media box lies in the same dictionary, before or after the type.
    const std::size_t At = static_cast<std::size_t>(It->position());
    const std::size_t DictStart = Data.rfind("<<", At);
    const std::size_t DictEnd = Data.find(">>", At);
    if (DictStart != std::string::npos && DictEnd != std::string::npos) {
      std::string Dict = Data.substr(DictStart, DictEnd - DictStart);
      std::smatch M;
      static const std::regex BoxRe(R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])");
      if (std::regex_search(Dict, M, BoxRe)) {
        P.Width = std::stod(M[3]) - std::stod(M[1]);
        P.Height = std::stod(M[4]) - std::stod(M[2]);
      }
    }
    Pages.push_back(P);
  }
  return Pages;
}

std::string TestDir(const std::string& Name) {
  namespace fs = std::filesystem;
  // CTest runs each test in a process of its own and in parallel, so two tests that ask for
  // the same name must still get folders of their own: the running test's name comes first.
  fs::path P = fs::path(KIRVA_BINARY_DIR) / "test-output" / "qt";
  if (const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info())
    P /= std::string(Info->test_suite_name()) + "." + Info->name();
  P /= Name;
  fs::remove_all(P);
  fs::create_directories(P);
  return P.string();
}

}  // namespace kirva::test
