// The frame's sections of the settings XML file.
#include "framexml.h"

#include "barwin.h"
#include "userbut.h"
#include "prefs.h"
#include "prefxml.h"
#include "quiskwin.h"
#include "settingsxml.h"
#include "traffic.h"

namespace {

// The stored preferences; imported ones are stored and applied at once.
class TPreferencesSection : public TSettingsXmlSection {
 public:
  void WriteXml(TXmlWriter* writer) override {
    PreferenceRecord preferences;
    LoadPreferences(preferences);
    ExportPreferencesXml(preferences, writer);
  }
  void ReadXml(XML4::Element* first) override {
    PreferenceRecord preferences;
    LoadPreferences(preferences);
    if (!ImportPreferencesXml(preferences, first)) return;
    SavePreferences(preferences);
    if (frame) frame->ApplyPreferences(preferences);
  }
  TQuiskWin* frame = nullptr;
};

// The traffic setup in force: the active channel's, else the common one.
class TTrafficSection : public TSettingsXmlSection {
 public:
  void WriteXml(TXmlWriter* writer) override {
    if (TTrafficSetup* traffic = frame ? frame->GetCurrentTrafficSetup() : nullptr) traffic->WriteXml(writer);
  }
  void ReadXml(XML4::Element* first) override {
    TTrafficSetup* traffic = frame ? frame->GetCurrentTrafficSetup() : nullptr;
    if (!traffic) return;
    traffic->ReadXml(first);
    frame->ReapplyTrafficToAll();
  }
  TQuiskWin* frame = nullptr;
};

// The scheduler's options are the preferences sheet's until the scheduler
// exists: the stored record, written and read as it stands.
class TSchedulerSection : public TSettingsXmlSection {
 public:
  void WriteXml(TXmlWriter* writer) override { ExportSchedulerOptionsXml(writer); }
  void ReadXml(XML4::Element* first) override {
    SchedulerOptions options;
    LoadSchedulerOptions(options);
    ImportSchedulerOptionsXml(options, first);
    SaveSchedulerOptions(options);
  }
};

// An imported button joins the user bands of the bars there are, shown
// where the bands are; the buttons' index follows.
class TImportedButtons : public TSettingsXmlButtons {
 public:
  void ButtonImported(int command) override {
    if (ButtonBars) {
      ButtonBars->SetBandButton(3, command);
      ButtonBars->SetBandButton(4, command);
      ButtonBars->SetBandFlags(command, 3);
    }
    BuildUserButtonIndex();
  }
};

TPreferencesSection preferencesSection;
TTrafficSection trafficSection;
TSchedulerSection schedulerSection;
TImportedButtons importedButtons;
TQuiskWin* registeredFrame = nullptr;

}  // namespace

void RegisterFrameSettingsXml(TQuiskWin* frame) {
  registeredFrame = frame;
  preferencesSection.frame = frame;
  trafficSection.frame = frame;
  RegisterSettingsXmlSection(XmlPreferences, &preferencesSection);
  RegisterSettingsXmlSection(XmlTraffic, &trafficSection);
  RegisterSettingsXmlSection(XmlScheduler, &schedulerSection);
  RegisterSettingsXmlButtons(&importedButtons);
}

void UnregisterFrameSettingsXml(TQuiskWin* frame) {
  if (!frame || frame != registeredFrame) return;
  registeredFrame = nullptr;
  preferencesSection.frame = nullptr;
  trafficSection.frame = nullptr;
  RegisterSettingsXmlSection(XmlPreferences, nullptr);
  RegisterSettingsXmlSection(XmlTraffic, nullptr);
  RegisterSettingsXmlSection(XmlScheduler, nullptr);
  RegisterSettingsXmlButtons(nullptr);
}
