// "Write event to a file" and its setup page.
#include "qvactions.h"

#include <stdio.h>
#include <string.h>

#include "pxfiledlg.h"
#include "qvdialogs.h"
#include "qverrbook.h"
#include "qvformat.h"
#include "qvkinds.h"
#include "qvstorage.h"

namespace {

int ReadFlag(QvStorage& store, int& flag) {
  int value = 0;
  if (!store.ReadInt(value)) return 0;
  flag = value != 0;
  return 1;
}

int ReadText(QvStorage& store, QvString& text) {
  QvString read;
  if (!store.ReadString(read)) return 0;
  text.AssignString(read);
  return 1;
}

int Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

class QvAction3Dlg : public QvDriverDialog {
 public:
  explicit QvAction3Dlg(QvAction3& a) : QvDriverDialog(155, &a), a(a) {}
  void FillControls() override {
    SetGroupCaption(a.GetName());
    SendDlgItemMessageA(hWnd, 330, EM_LIMITTEXT, 259, 0);
    ::SetDlgItemTextA(hWnd, 330, a.fileName.Text() ? a.fileName.Text() : "");
    ::CheckDlgButton(hWnd, 231, a.failIfExists ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(hWnd, 232, a.append ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(hWnd, 233, a.append ? BST_UNCHECKED : BST_CHECKED);
    SendDlgItemMessageA(hWnd, 234, EM_LIMITTEXT, 1024, 0);
    ::SetDlgItemTextA(hWnd, 234, a.format.Text() ? a.format.Text() : "");
    UpdateRadios();
  }
  void ReadControls() override {
    a.fileName.ReadWindowText(GetDlgItem(hWnd, 330));
    a.format.ReadWindowText(GetDlgItem(hWnd, 234));
    a.failIfExists = Checked(hWnd, 231);
    a.append = Checked(hWnd, 232);
  }
  int Validate(QvDriverDialogError& error) override {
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
    int free = !Checked(hWnd, 231);
    EnableWindow(GetDlgItem(hWnd, 232), free);
    EnableWindow(GetDlgItem(hWnd, 233), free);
  }
  // The library's open dialog, starting at the current file.
  void Browse() {
    char path[MAX_PATH] = "";
    ::GetDlgItemTextA(hWnd, 330, path, sizeof path);
    TFileOpenDlg chooser(this, path, "Select File", 261);
    chooser.SetFilter("All files (*.*)\0*.*\0");
    if (chooser.Run() != IDOK) return;
    a.fileName.Assign(path);
    ::SetDlgItemTextA(hWnd, 330, path);
  }
  QvAction3& a;
};

}  // namespace

QvAction3::QvAction3() : QvAction(3, QvActionKindNames[2], 155) {}

int QvAction3::Load(QvStorage& store) {
  ReadFlag(store, failIfExists);
  ReadFlag(store, append);
  ReadText(store, fileName);
  ReadText(store, format);
  return 1;
}

int QvAction3::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteInt(failIfExists);
  store.WriteInt(append);
  store.WriteString(fileName);
  store.WriteString(format);
  return 1;
}

int QvAction3::OpenSetupDialog(HWND parent, int) {
  QvAction3Dlg* dialog = new QvAction3Dlg(*this);
  if (AttachSetupDialog(dialog, parent)) return 1;
  setupDialog = nullptr;
  delete dialog;
  return 0;
}

int QvAction3::Execute(QvEvent& event) {
  const char* name = fileName.Text() ? fileName.Text() : "";
  if (failIfExists && GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) return 0;
  QvString text;
  QvFormatString(format.Text()).Expand(event, text);
  const char* mode = append && !failIfExists ? "a" : "w";
  FILE* file = fopen(name, mode);
  if (!file) {
    QvString error;
    error.FormatError(GetLastError());
    QV_TRACE("fopen('%s', '%s') failed.\n Channel: %d\n Error Text: %s", name, mode, event.Channel(), error.Text());
    return 0;
  }
  int length = text.Length();
  int wrote = fprintf(file, "%s\n", text.Text() ? text.Text() : "");
  if (wrote < length) QV_TRACE("fprintf(<'%s'>, '%s') failed. Channel: %d", name, text.Text(), event.Channel());
  fclose(file);
  return 1;
}

QvAction* QvCreateAction(int index) {
  if (index == 2) return new QvAction3;
  return index >= 0 && index <= 12 ? new QvStoredAction(index) : nullptr;
}
