// A test fixture that runs each test on the built-in format settings (not the machine's
// locale) and puts back the settings that were in force afterwards.
#pragma once

#include <gtest/gtest.h>

#include "Framework/SysUtils.h"

namespace kirva {

class TDefaultSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = FormatSettings();
    SetFormatSettings(TFormatSettings{});
  }
  void TearDown() override { SetFormatSettings(FSaved); }

private:
  TFormatSettings FSaved;
};

}  // namespace kirva
