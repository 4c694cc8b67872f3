// Reading back the PDF files the Qt printer writes, without outside programs: Qt writes its
// object dictionaries uncompressed, so pages can be counted and their media boxes read.
#pragma once

#include <string>
#include <vector>

namespace kirva::test {

struct TPdfPage {
  double Width = 0;  // points
  double Height = 0;
};

// Pages in file order; empty when the file is missing or not a PDF.
std::vector<TPdfPage> ReadPdfPages(const std::string& FileName);
// A fresh, empty directory under the build tree for one test's files.
std::string TestDir(const std::string& Name);

}  // namespace kirva::test
