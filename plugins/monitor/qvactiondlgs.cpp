// The setup pages of the built-in action kinds, shown over the monitoring
// dialog's group box while an action is selected.
#include <string.h>

#include <string>

#include "plkit.h"
#include "pxfiledlg.h"
#include "qvactions.h"
#include "qvcontrols.h"
#include "qvdialogs.h"
#include "qverrbook.h"
#include "qvevents.h"
#include "qvicons.h"
#include "qvmail.h"
#include "qvsetupfields.h"
#include "qvstring.h"

namespace {

using namespace qvsetup;

// The library's open dialog for a file field: it starts at the field's
// file, or in the start folder when the field is empty; the chosen file is
// shown in the field.
int BrowseFile(TDialog& page, int id, const char* title, const char* filter, const std::string& start,
               std::string& chosen) {
  // The field's text goes straight into the buffer that the open dialog edits, so a file already
  // entered becomes its starting point.
  char path[MAX_PATH] = "";
  ::GetDlgItemTextA(page.Handle(), id, path, sizeof path);
  if (!path[0] && !start.empty()) {
    // The buffer holds 260 bytes. At most 258 characters and a zero are copied, which leaves one
    // byte for the backslash. start is not empty here, so the index strlen - 1 is valid.
    lstrcpynA(path, start.c_str(), sizeof path - 1);
    if (path[strlen(path) - 1] != '\\') strcat(path, "\\");
  }
  TFileOpenDlg chooser(&page, path, title, 261);
  // The dialog itself then refuses a typed name that does not exist.
  chooser.ofn.Flags |= OFN_FILEMUSTEXIST;
  chooser.SetFilter(filter);
  // Cancelling changes neither the field nor chosen, because the dialog worked on the local
  // buffer.
  if (chooser.Run() != IDOK) return 0;
  chosen = path;
  ::SetDlgItemTextA(page.Handle(), id, path);
  return 1;
}

// A folder of the host's (QvGetFileInfo), empty when it has none.
std::string HostFolder(int code) {
  char folder[260] = "";
  if (QvGetFileInfo(code, folder, sizeof folder) <= 0) return std::string();
  // The forced zero ends the text even when the answer fills the whole buffer.
  folder[sizeof folder - 1] = 0;
  return folder;
}

// The host's filter list for a file type; the fallback when it has none,
// all files when its answer does not fit.
std::string HostFilter(int code, int limit, const char* fallback, int fallbackSize) {
  // The call without a buffer asks for the size; the second call below fetches the list itself.
  int size = QvGetFileInfo(code, nullptr, 0);
  // A filter list has zeros inside it, so its length must be passed along; built from the pointer
  // alone, the string would end after the first description. The sizes count the literal's closing
  // zero too: the macro fallback is 19 + 1 + 5 + 1 + 1 = 27 bytes.
  if (size <= 0) return std::string(fallback, fallbackSize);
  // With a limit of 127 an answer of 128 bytes is already replaced by this entry.
  if (size > limit) return std::string("All files (*.*)\0*.*\0", 21);
  // The two extra zero bytes close the list, which ends with a double zero, whether or not the
  // host's size counts them.
  std::string list(size + 2, '\0');
  if (QvGetFileInfo(code, &list[0], size) <= 0) return std::string(fallback, fallbackSize);
  return list;
}

// ----------------------------------------------- Pause/Stop transmission

class QvAction1Dlg : public QvDriverDialog {
 public:
  // The page works on the action itself through the reference a, so the action must outlive the
  // page. FillControls shows the settings and ReadControls writes the fields straight back into
  // them. The other pages below follow the same scheme.
  explicit QvAction1Dlg(QvAction1& a) : QvDriverDialog(153, &a), a(a) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    // Any value but 1 shows as pause, the same test that QvAction1::Execute makes.
    Check(hWnd, 1061, a.stop != 1);
    Check(hWnd, 1062, a.stop == 1);
    SetEdit(hWnd, 201, a.reason, 30);
  }
  void ReadControls() override {
    ReadEdit(hWnd, 201, a.reason);
    // Reading one button of the pair is enough, since the other stands for the opposite choice.
    a.stop = Checked(hWnd, 1062);
  }
  QvAction1& a;
};

// ---------------------------------------------------------- Beep / Sound

class QvAction2Dlg : public QvDriverDialog {
 public:
  explicit QvAction2Dlg(QvAction2& a) : QvDriverDialog(154, &a), a(a) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    SetEdit(hWnd, 220, a.waveFile, 259);
    // Both radio buttons and the enabled state of the wave controls come from Update, so they are
    // set in one place here and after a click.
    Update();
  }
  void ReadControls() override {
    a.systemBeep = Checked(hWnd, 258);
    ReadEdit(hWnd, 220, a.waveFile);
  }
  // The button is asked rather than a.systemBeep, so the check fits what is on the screen even if
  // ReadControls has not run yet. With the beep chosen the wave file may stay empty.
  int Validate(QvDriverDialogError& error) override {
    if (Checked(hWnd, 258)) return 1;
    return Required(error, hWnd, 220, "The Wave File must be given!");
  }
  int Command(int id, unsigned code) override {
    if ((id == 258 || id == 259) && code == BN_CLICKED) {
      // The fields are taken over first, so a wave file already typed is kept. The choice is then
      // set from the id of the clicked button, which overrides what ReadControls found in the
      // buttons.
      ReadControls();
      a.systemBeep = id == 258;
      Update();
      return 1;
    }
    if (id == 304 && code == BN_CLICKED) {
      // A cancelled dialog still counts as a handled click, and the action's wave file stays as it
      // was.
      std::string chosen;
      if (BrowseFile(*this, 220, "Select Wave File", "Wave files (*.wav)\0*.wav\0", MediaFolder(), chosen))
        a.waveFile.Assign(chosen.c_str());
      return 1;
    }
    if (id == 256 && code == BN_CLICKED) {
      // The action must hold what the page shows before it is run, so the test also takes the
      // fields over into the action. Execute makes no use of its event, so an event built from 0
      // will do.
      ReadControls();
      QvEvent test(0);
      a.Execute(test);
      return 1;
    }
    return QvDriverDialog::Command(id, code);
  }

 private:
  void Update() {
    int beep = a.systemBeep == 1;
    Check(hWnd, 258, beep);
    Check(hWnd, 259, !beep);
    // The controls that belong to the wave file can be used only while the beep is not chosen.
    for (int id : {365, 220, 304}) EnableWindow(GetDlgItem(hWnd, id), !beep);
  }
  static std::string MediaFolder() {
    QvString media;
    // The media folder that Windows keeps in the registry comes first; the host's folder is used
    // when the value cannot be read or is empty.
    if (media.ReadRegistry(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "MediaPath") &&
        !media.IsEmpty())
      return media.Text();
    return HostFolder(257);
  }
  QvAction2& a;
};

// ------------------------------------------------- Write event to a file

class QvAction3Dlg : public QvDriverDialog {
 public:
  explicit QvAction3Dlg(QvAction3& a) : QvDriverDialog(155, &a), a(a) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    // 259 characters and the closing zero fill a path buffer of MAX_PATH, 260 bytes.
    SendDlgItemMessageA(hWnd, 330, EM_LIMITTEXT, 259, 0);
    ::SetDlgItemTextA(hWnd, 330, a.fileName.Text() ? a.fileName.Text() : "");
    ::CheckDlgButton(hWnd, 231, a.failIfExists ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(hWnd, 232, a.append ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(hWnd, 233, a.append ? BST_UNCHECKED : BST_CHECKED);
    SendDlgItemMessageA(hWnd, 234, EM_LIMITTEXT, 1024, 0);
    ::SetDlgItemTextA(hWnd, 234, a.format.Text() ? a.format.Text() : "");
    // This has to follow the CheckDlgButton calls, because UpdateRadios reads the state of box 231
    // from the window.
    UpdateRadios();
  }
  void ReadControls() override {
    a.fileName.ReadWindowText(GetDlgItem(hWnd, 330));
    a.format.ReadWindowText(GetDlgItem(hWnd, 234));
    // The append choice is read even while its buttons are disabled, so it is still there when the
    // box is cleared again. QvAction3::Execute lets failIfExists win over it.
    a.failIfExists = Checked(hWnd, 231);
    a.append = Checked(hWnd, 232);
  }
  int Validate(QvDriverDialogError& error) override {
    // The window is asked directly, so the answer does not depend on the action being up to date.
    // A refusal hands over the control concerned along with the text.
    if (GetWindowTextLengthA(GetDlgItem(hWnd, 330))) return 1;
    error.SetControlWindow(GetDlgItem(hWnd, 330));
    error.SetText("The File Name must be given");
    return 0;
  }
  int Command(int id, unsigned code) override {
    if (id == 231 && code == BN_CLICKED) {
      UpdateRadios();
      return 1;
    }
    if (id == 402 && code == BN_CLICKED) {
      Browse();
      return 1;
    }
    return QvDriverDialog::Command(id, code);
  }

 private:
  void UpdateRadios() {
    // Refusing an existing file leaves nothing to append to or to replace, so both buttons are
    // disabled while the box is checked.
    int free = !Checked(hWnd, 231);
    EnableWindow(GetDlgItem(hWnd, 232), free);
    EnableWindow(GetDlgItem(hWnd, 233), free);
  }
  void Browse() {
    std::string chosen;
    // No start folder is given: with an empty field the dialog opens without a path.
    if (BrowseFile(*this, 330, "Select File", "All files (*.*)\0*.*\0", "", chosen)) a.fileName.Assign(chosen.c_str());
  }
  QvAction3& a;
};


// ------------------------------------------------------------ Print event

class QvAction4Dlg : public QvDriverDialog {
 public:
  explicit QvAction4Dlg(QvAction4& a) : QvDriverDialog(156, &a), a(a) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    // The format is the page's one setting, and an empty one is accepted: QvAction4::Execute then
    // prints nothing and reports success.
    SetEdit(hWnd, 302, a.format, 1024);
  }
  void ReadControls() override { ReadEdit(hWnd, 302, a.format); }
  QvAction4& a;
};

// ----------------------------------------------------- Launch application

class QvAction5Dlg : public QvDriverDialog {
 public:
  explicit QvAction5Dlg(QvAction5& a) : QvDriverDialog(157, &a), a(a) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    SetEdit(hWnd, 237, a.application, 259);
    SetEdit(hWnd, 238, a.directory, 255);
    SetEdit(hWnd, 235, a.format, 255);
    // The combo object is made once and used again if the page is filled a second time. Its
    // entries are cleared before they are added, or each filling would repeat them.
    if (!states) states = new QvComboBox(this, 240);
    SendMessageA(states->Handle(), CB_RESETCONTENT, 0, 0);
    // These texts are stored as they stand and compared in QvAction5::Execute, so a new wording
    // here needs the same change there. "Normal" has no test of its own; it is what remains when
    // the other two do not match.
    for (const char* state : {"Normal", "Maximized", "Minimized"}) states->AddString(state);
    states->SelectText(a.state.Text() ? a.state.Text() : "");
  }
  void ReadControls() override {
    ReadEdit(hWnd, 237, a.application);
    ReadEdit(hWnd, 238, a.directory);
    ReadEdit(hWnd, 235, a.format);
    ReadEdit(hWnd, 240, a.state);
  }
  int Validate(QvDriverDialogError& error) override {
    return Required(error, hWnd, 237, "The Application Name must be given");
  }
  int Command(int id, unsigned code) override {
    if (id == 239 && code == BN_CLICKED) {
      // The typed fields are taken over before the dialog opens, so the test for an empty
      // directory below sees what is on the screen, not an older setting.
      ReadControls();
      std::string chosen;
      if (!BrowseFile(*this, 237, "Select Application", "Programs\0*.exe;*.cmd;*.pif;*.bat;*.com\0", "", chosen))
        return 1;
      a.application.Assign(chosen.c_str());
      // Only an empty directory is filled in, so one that the user entered survives a new choice
      // of program. Choosing C:\Tools\run.exe gives C:\Tools, without the last backslash.
      if (a.directory.IsEmpty()) {
        size_t slash = chosen.find_last_of("\\/");
        a.directory.Assign(slash == std::string::npos ? "" : chosen.substr(0, slash).c_str());
        ::SetDlgItemTextA(hWnd, 238, a.directory.Text());
      }
      return 1;
    }
    return QvDriverDialog::Command(id, code);
  }
  QvAction5& a;
  QvComboBox* states = nullptr;
};

// -------------------------------------------------------------- Run macro

class QvAction6Dlg : public QvDriverDialog {
 public:
  explicit QvAction6Dlg(QvAction6& a) : QvDriverDialog(148, &a), a(a) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    SetEdit(hWnd, 241, a.macro, 259);
    SetEdit(hWnd, 301, a.parameters, 255);
  }
  void ReadControls() override {
    ReadEdit(hWnd, 241, a.macro);
    ReadEdit(hWnd, 301, a.parameters);
  }
  int Validate(QvDriverDialogError& error) override {
    // Only the macro is required; without parameters QvAction6::Execute passes the macro name
    // alone.
    return Required(error, hWnd, 241, "The Macro Name must be given");
  }
  int Command(int id, unsigned code) override {
    if (id == 400 && code == BN_CLICKED) {
      // The host may supply its own filter for macro files, up to 127 bytes long. filter must stay
      // alive until BrowseFile returns, because only a pointer into it is passed on.
      std::string filter = HostFilter(518, 127, "Macro files (*.msg)\0*.msg\0", 27), chosen;
      if (BrowseFile(*this, 241, "Select Macro file", filter.c_str(), HostFolder(262), chosen))
        a.macro.Assign(chosen.c_str());
      return 1;
    }
    return QvDriverDialog::Command(id, code);
  }
  QvAction6& a;
};

// -------------------------------------------------- Transmit command file

class QvAction7Dlg : public QvDriverDialog {
 public:
  explicit QvAction7Dlg(QvAction7& a) : QvDriverDialog(161, &a), a(a) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    SetEdit(hWnd, 243, a.file, 259);
  }
  void ReadControls() override { ReadEdit(hWnd, 243, a.file); }
  int Validate(QvDriverDialogError& error) override {
    // The command file is this action's whole instruction to the host, so the page does not accept
    // an empty field.
    return Required(error, hWnd, 243, "The Command File must be given");
  }
  int Command(int id, unsigned code) override {
    if (id == 401 && code == BN_CLICKED) {
      // This works like the macro page, with room for a longer filter list of up to 511 bytes and
      // with the host's folder 258 as the start.
      std::string filter = HostFilter(514, 511, "Command files (*.cmd)\0*.cmd\0", 29), chosen;
      if (BrowseFile(*this, 243, "Select Command File", filter.c_str(), HostFolder(258), chosen))
        a.file.Assign(chosen.c_str());
      return 1;
    }
    return QvDriverDialog::Command(id, code);
  }
  QvAction7& a;
};

// -------------------------------------------- Message into message window

class QvAction8Dlg : public QvDriverDialog {
 public:
  explicit QvAction8Dlg(QvAction8& a) : QvDriverDialog(162, &a), a(a) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    SetEdit(hWnd, 202, a.type, 64);
    SetEdit(hWnd, 206, a.error, 64);
    SetEdit(hWnd, 209, a.cause, 64);
    // The icon list is made and filled once; a later call only chooses the entry for the action's
    // value again.
    if (!icons) {
      icons = new QvMessageIconCombo(this, 245);
      QvFillIconCombo(*icons);
    }
    icons->ChooseValue(a.icon);
  }
  void ReadControls() override {
    ReadEdit(hWnd, 202, a.type);
    ReadEdit(hWnd, 206, a.error);
    ReadEdit(hWnd, 209, a.cause);
    // Before the first FillControls there is no combo, and the icon value is then 0.
    a.icon = icons ? icons->ChosenValue() : 0;
  }
  int Validate(QvDriverDialogError& error) override {
    // The && stops at the first empty field, so the error names one control at a time. The cause
    // is optional: QvAction8::Execute passes null for an empty one.
    return Required(error, hWnd, 202, "The Type must be given") &&
           Required(error, hWnd, 206, "The Error must be given");
  }
  QvAction8& a;
  QvMessageIconCombo* icons = nullptr;
};

// ------------------------------------------------------- Send MML command

class QvAction9Dlg : public QvDriverDialog {
 public:
  explicit QvAction9Dlg(QvAction9& a) : QvDriverDialog(164, &a), a(a) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    SetEdit(hWnd, 246, a.command, 1999);
    // QvAction9::Execute tests this setting for 1 before it sends the command.
    Check(hWnd, 1060, a.autoConnect);
  }
  void ReadControls() override {
    ReadEdit(hWnd, 246, a.command);
    a.autoConnect = Checked(hWnd, 1060);
  }
  int Validate(QvDriverDialogError& error) override {
    return Required(error, hWnd, 246, "The MML Command must be given");
  }
  QvAction9& a;
};

// ------------------------------------------------------- the mail pages

// The two mail pages differ in their ids, the first field's message and
// the setup they run.
struct TMailPage {
  // resource is the dialog template; first, body and setup are the ids of the first field, the
  // format field and the setup button.
  int resource, first, body, setup;
  const char* firstMissing;
  void (*runSetup)(TWin* page, TWin* owner);
};
// The values follow the order of TMailPage. The title field is not listed, because its id 249 is
// the same on both pages.
const TMailPage MailPage = {165, 248, 331, 223, "The Receiver must be given", QvRunSmtpSetup};
const TMailPage GsmPage = {166, 250, 332, 320, "The GSM Number must be given", QvRunGsmSetup};

// One page class serves both mail kinds. What differs comes from a TMailPage and from references
// to the three strings of the action, so filling, reading and checking are written once. The
// strings and the table entry must outlive the page, since it keeps references and no copies.
class QvMailPageDlg : public QvDriverDialog {
 public:
  QvMailPageDlg(const TMailPage& ids, QvAction& a, QvString& first, QvString& title, QvString& format)
      : QvDriverDialog(ids.resource, &a), ids(ids), a(a), first(first), title(title), format(format) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    SetEdit(hWnd, ids.first, first, 80);
    SetEdit(hWnd, 249, title, 80);
    SetEdit(hWnd, ids.body, format, 1024);
  }
  void ReadControls() override {
    ReadEdit(hWnd, ids.first, first);
    ReadEdit(hWnd, 249, title);
    ReadEdit(hWnd, ids.body, format);
  }
  int Validate(QvDriverDialogError& error) override {
    return Required(error, hWnd, ids.first, ids.firstMissing) &&
           Required(error, hWnd, 249, "The Title must be given");
  }
  int Command(int id, unsigned code) override {
    if (id == ids.setup && code == BN_CLICKED) {
      // The setup gets the page and the page's parent as owner. It is not tied to the fields here,
      // so they are not read first.
      ids.runSetup(this, GetParent());
      return 1;
    }
    return QvDriverDialog::Command(id, code);
  }

 private:
  const TMailPage& ids;
  QvAction& a;
  QvString &first, &title, &format;
};

// The receiver takes the place of the first field; the base class does the rest.
class QvAction10Dlg : public QvMailPageDlg {
 public:
  explicit QvAction10Dlg(QvAction10& a) : QvMailPageDlg(MailPage, a, a.receiver, a.title, a.format) {}
};

// The same page with the number as its first field and the GSM ids, message and setup.
class QvAction11Dlg : public QvMailPageDlg {
 public:
  explicit QvAction11Dlg(QvAction11& a) : QvMailPageDlg(GsmPage, a, a.number, a.title, a.format) {}
};

// ------------------------------------------------------- Send DDE message

class QvAction12Dlg : public QvDriverDialog {
 public:
  explicit QvAction12Dlg(QvAction12& a) : QvDriverDialog(167, &a), a(a) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    SetEdit(hWnd, 251, a.server, 32);
    SetEdit(hWnd, 217, a.topic, 64);
    SetEdit(hWnd, 204, a.item, 64);
    SetEdit(hWnd, 303, a.data, 255);
    // Both buttons are cleared first, so a function text other than the two known ones leaves
    // neither checked.
    Check(hWnd, 229, 0);
    Check(hWnd, 230, 0);
    if (a.function.Equals("Execute")) Choose(229);
    if (a.function.Equals("Poke")) Choose(230);
  }
  void ReadControls() override {
    ReadEdit(hWnd, 251, a.server);
    ReadEdit(hWnd, 217, a.topic);
    ReadEdit(hWnd, 204, a.item);
    ReadEdit(hWnd, 303, a.data);
    // With neither button checked the stored function is left alone, so opening and leaving the
    // page does not change an unknown text.
    if (Checked(hWnd, 229)) a.function.Assign("Execute");
    if (Checked(hWnd, 230)) a.function.Assign("Poke");
  }
  int Validate(QvDriverDialogError& error) override {
    if (!Required(error, hWnd, 251, "The DDE Server Name must be given")) return 0;
    char server[40] = "";
    ::GetDlgItemTextA(hWnd, 251, server, sizeof server);
    // lstrcmpiA ignores case, so "TELLARC" is refused as well. The test comes after the one for an
    // empty field, which has its own message.
    if (!lstrcmpiA(server, "Tellarc")) return Fail(error, hWnd, 251, "The DDE Server Name cannot be Tellarc");
    if (!Required(error, hWnd, 217, "The Topic Name must be given")) return 0;
    // What is required depends on the function. Execute needs the string to run and no item, whose
    // field is disabled then; otherwise the item name is required and the data may be empty at
    // this point.
    if (Checked(hWnd, 229)) return Required(error, hWnd, 303, "The Item Data / Execute string must be given");
    return Required(error, hWnd, 204, "The Item Name must be given");
  }
  int Command(int id, unsigned code) override {
    if ((id == 229 || id == 230) && code == BN_CLICKED) {
      Choose(id);
      return 1;
    }
    return QvDriverDialog::Command(id, code);
  }

 private:
  void Choose(int id) {
    // The buttons are set as a pair, so exactly one is checked afterwards. The item field is
    // enabled for Poke only, because Execute sends no item.
    Check(hWnd, id, 1);
    Check(hWnd, id == 229 ? 230 : 229, 0);
    EnableWindow(GetDlgItem(hWnd, 204), id == 230);
  }
  QvAction12& a;
};

// --------------------------------------------------- Post Windows message

class QvAction13Dlg : public QvDriverDialog {
 public:
  explicit QvAction13Dlg(QvAction13& a) : QvDriverDialog(168, &a), a(a) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    SetEdit(hWnd, 253, a.message, 64);
    SetEdit(hWnd, 255, a.windowClass, 64);
    SetEdit(hWnd, 254, a.title, 255);
  }
  void ReadControls() override {
    ReadEdit(hWnd, 253, a.message);
    ReadEdit(hWnd, 255, a.windowClass);
    ReadEdit(hWnd, 254, a.title);
  }
  int Validate(QvDriverDialogError& error) override {
    // Class and title may both stay empty: QvAction13::Execute then posts the message to all
    // top-level windows.
    return Required(error, hWnd, 253, "The Message Name must be given");
  }
  QvAction13& a;
};

}  // namespace

// Each kind opens the page class of its own number on itself, with parent as the window to show it
// in. The second argument is not used by these kinds.
int QvAction1::OpenSetupDialog(HWND parent, int) { return Open<QvAction1Dlg>(this, parent); }
int QvAction2::OpenSetupDialog(HWND parent, int) { return Open<QvAction2Dlg>(this, parent); }
int QvAction3::OpenSetupDialog(HWND parent, int) { return Open<QvAction3Dlg>(this, parent); }
int QvAction4::OpenSetupDialog(HWND parent, int) { return Open<QvAction4Dlg>(this, parent); }
int QvAction5::OpenSetupDialog(HWND parent, int) { return Open<QvAction5Dlg>(this, parent); }
int QvAction6::OpenSetupDialog(HWND parent, int) { return Open<QvAction6Dlg>(this, parent); }
int QvAction7::OpenSetupDialog(HWND parent, int) { return Open<QvAction7Dlg>(this, parent); }
int QvAction8::OpenSetupDialog(HWND parent, int) { return Open<QvAction8Dlg>(this, parent); }
int QvAction9::OpenSetupDialog(HWND parent, int) { return Open<QvAction9Dlg>(this, parent); }
int QvAction10::OpenSetupDialog(HWND parent, int) { return Open<QvAction10Dlg>(this, parent); }
int QvAction11::OpenSetupDialog(HWND parent, int) { return Open<QvAction11Dlg>(this, parent); }
int QvAction12::OpenSetupDialog(HWND parent, int) { return Open<QvAction12Dlg>(this, parent); }
int QvAction13::OpenSetupDialog(HWND parent, int) { return Open<QvAction13Dlg>(this, parent); }
