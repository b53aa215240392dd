// The measurement handler over the real link to the emulator as an I/O
// group, for the tests of the CP and SP load measurements: what was sent,
// the alarm log, the documents, and the registry entries of off-line
// measurements on the channel "Default".
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "handlertest.h"
#include "linktest.h"
#include "lmalarm.h"
#include "lmhandler.h"
#include "lmshell.h"
#include "pxtest_dir.h"

class LoadMeasurementTest : public ::testing::Test {
 protected:
  // The name of the channel file and the test folder.
  // Each program has a profile of its own: the CP and SP programs run side
  // by side, and one's tear-down empties its section.
  explicit LoadMeasurementTest(const char* name)
      : app((std::string("RavixTool ") + name + " test").c_str()), name_(name) {}
  void SetUp() override {
    app.WriteProfileInt(CSettingsSheet::kSection, "CPTreshold", 40);
    app.WriteProfileInt(CSettingsSheet::kSection, "SPTreshold", 40);
    app.WriteProfileString(CSettingsSheet::kSection, "MeasuremVolume", "VOL1");
    options = IoGroupOptions();
    folder = NewTestFolder(name_);
    handler.SetLink(&link);
    handler.SetDocuments(&documents);
    handler.SetAlarmLog(&alarms);
    documents.handler = &handler;
    alarms.Create(&host.frame);
  }
  void Open() {
    emulator.SetOptions(options);
    ASSERT_NE(0, port = emulator.Start());
    if (!link.m_hWnd) {
      ASSERT_TRUE(link.Create(&host.frame));
    }
    ASSERT_TRUE(OpenIoGroupLink(link, port, name_));
    sent.Mark();
  }
  void Close() {
    if (link.GetSource()) link.CloseChannel();
    emulator.Stop();
  }
  void TearDown() override {
    handler.DeleteAll();
    Close();
    app.WriteProfileString(CSettingsSheet::kSection, nullptr, nullptr);
  }
  std::vector<std::string> Sent() const { return sent.Sent(); }
  bool InOrder(const std::vector<std::string>& lines) const { return sent.InOrder(lines); }
  // The entry below the channel's key: "CP\<MP>" or "SP\<SPG>\<TRG>".
  bool RegistryHas(const std::string& entry) {
    std::string path = std::string(CExchangeLink::GetFilesRegistryKey()) + "Default\\" + entry;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  CWinApp app;
  TMmlEmulatorOptions options;
  TMmlEmulator emulator;
  int port = 0;
  TSentLog sent{emulator};
  std::string folder;
  TFakeHost host;
  TRecordingList list;
  TRecordingDocuments documents;
  CAlarmLogDlg alarms;
  CMeasurementHandler handler{&host.frame, &list};
  CExchangeLink link{host, nullptr, &handler};

 private:
  const char* name_;
};
