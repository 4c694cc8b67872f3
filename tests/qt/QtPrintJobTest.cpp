/*
 * Runs TQtPrintJob on its own, with a PDF file as its output. A job goes from BeginDoc through any
 * number of NewPage calls to either EndDoc or Abort, and the tests draw with its painter only in
 * between. The output file is chosen before BeginDoc and is fixed while the job runs. Finished
 * files are read back page by page.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include "PdfUtil.h"
#include "Framework/SysUtils.h"
#include "Qt/QtPrintJob.h"
#include "QtTestEnv.h"

namespace kirva {
namespace {

class QtPrintJobTest : public ::testing::Test {
protected:
  void SetUp() override { test::App(); }
};

TEST_F(QtPrintJobTest, PdfFileHasTheDeviceCapabilitiesOfA600DpiPrinter) {
  TQtPrintJob Job;
  Job.SetOutputFile(test::TestDir("caps") + "/caps.pdf");
  EXPECT_EQ(Job.PixelsPerInchX(), 600);
  EXPECT_EQ(Job.PixelsPerInchY(), 600);
  // The paper is larger than the printable area by the offsets on both sides.
  EXPECT_GT(Job.PhysicalWidth(), 4000);
  EXPECT_GT(Job.PhysicalHeight(), Job.PhysicalWidth());
  EXPECT_GE(Job.PhysicalOffsetX(), 0);
  // The offset counts twice, for equal margins on both sides, and the extra pixel allows for
  // rounding.
  EXPECT_LE(Job.PageWidth() + 2 * Job.PhysicalOffsetX(), Job.PhysicalWidth() + 1);
  EXPECT_LE(Job.PageHeight() + 2 * Job.PhysicalOffsetY(), Job.PhysicalHeight() + 1);
  Job.SetPdfResolution(300);
  EXPECT_EQ(Job.PixelsPerInchX(), 300);
}

TEST_F(QtPrintJobTest, WritesOnePdfPagePerPageOfTheJob) {
  const std::string File = test::TestDir("pages") + "/three.pdf";
  TQtPrintJob Job;
  Job.SetOutputFile(File);
  Job.SetTitle("three pages");
  Job.BeginDoc();
  EXPECT_TRUE(Job.Printing());
  for (int Page = 1; Page <= 3; ++Page) {
    // BeginDoc has already opened page 1, so calling NewPage there would add a page.
    if (Page > 1) Job.NewPage();
    EXPECT_EQ(Job.PageNumber(), Page);
    ASSERT_NE(Job.Painter(), nullptr);
    Job.Painter()->fillRect(0, 0, 600 * Page, 600, Qt::black);
  }
  Job.EndDoc();
  EXPECT_FALSE(Job.Printing());
  EXPECT_EQ(Job.Painter(), nullptr);
  auto Pages = test::ReadPdfPages(File);
  ASSERT_EQ(Pages.size(), 3u);
  // A4 in points, whichever default paper Qt chose here, the pages agree.
  EXPECT_GT(Pages[0].Width, 500);
  EXPECT_EQ(Pages[0].Width, Pages[2].Width);
}

TEST_F(QtPrintJobTest, AbortLeavesNoFileAndOutOfJobCallsFail) {
  const std::string File = test::TestDir("abort") + "/aborted.pdf";
  TQtPrintJob Job;
  Job.SetOutputFile(File);
  EXPECT_THROW(Job.NewPage(), Exception);
  EXPECT_THROW(Job.EndDoc(), Exception);
  Job.BeginDoc();
  Job.Painter()->fillRect(0, 0, 100, 100, Qt::black);
  EXPECT_THROW(Job.BeginDoc(), Exception);
  EXPECT_THROW(Job.SetOutputFile(File + ".other"), Exception);
  Job.NewPage();
  Job.Abort();
  EXPECT_TRUE(Job.Aborted());
  EXPECT_FALSE(Job.Printing());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(File)));
  // The next job on the same printer starts fresh.
  Job.BeginDoc();
  EXPECT_FALSE(Job.Aborted());
  Job.EndDoc();
  // BeginDoc followed directly by EndDoc still gives one page.
  EXPECT_EQ(test::ReadPdfPages(File).size(), 1u);
}

TEST_F(QtPrintJobTest, AnUnwritableFileFailsAtBeginDoc) {
  TQtPrintJob Job;
  Job.SetOutputFile("/nonexistent-dir/x/out.pdf");
  EXPECT_THROW(Job.BeginDoc(), Exception);
  // A failed start must not leave the object believing that a job is running.
  EXPECT_FALSE(Job.Printing());
}

}  // namespace
}  // namespace kirva
