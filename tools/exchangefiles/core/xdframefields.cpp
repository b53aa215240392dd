// The frame's commands that change a file's fields, size and expansion.
#include "xdfielddlg.h"
#include "xdframe.h"
#include "xdtext.h"

namespace {

// A null object is answered with false, so callers can pass GetSingleSelection() straight in;
// ReadyFor then turns the false into kOpNotSupported.
bool TakesFields(const CFsObject* object) {
  return object && (object->GetType() == kFsCompositeFile || object->GetType() == kFsSimpleFile);
}

KqString Kq(const CString& text) { return KqString((const char*)text); }

}  // namespace

// The checks run in a fixed order: an unsuitable selection gives kOpNotSupported, a session at
// work gives kOpBusy, and a dialog left without OK gives kOpCancelled. Nothing is sent before all
// three have passed.
COpResult CMainFrame::AddFields() {
  CFsObject* file = GetSingleSelection();
  COpResult ready = ReadyFor(TakesFields(file));
  if (!ready.Succeeded()) return ready;
  CAddFieldsDlg dialog(file, this);
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  CString name = file->GetName().Text();
  const TFieldRow* rows = dialog.m_rows;
  // The lambda captures the dialog's rows by reference. That holds because Operate runs it before
  // returning, while the dialog is still in scope.
  COpResult result = Operate(FormatVarText("Adding fields to file '<VAR_0>' ... ", "s", (const char*)name), [&] {
    return file->AddFields(Kq(rows[0].type), rows[0].start, rows[0].length, Kq(rows[1].type), rows[1].start,
                           rows[1].length, Kq(rows[2].type), rows[2].start, rows[2].length);
  });
  // A kOpBusy from Operate, where the operation never ran, is reported here as well.
  if (!result.Succeeded())
    ReportError(FormatVarText("An error occurred while adding fields to the file '<VAR_0>'.", "s", (const char*)name),
                result.CStr());
  return result;
}

COpResult CMainFrame::ChangeField() {
  CFsObject* file = GetSingleSelection();
  COpResult ready = ReadyFor(TakesFields(file));
  if (!ready.Succeeded()) return ready;
  CChangeFieldDlg dialog(file, this);
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  CString name = file->GetName().Text();
  COpResult result = Operate(FormatVarText("Redefining field of file '<VAR_0>' ...", "s", (const char*)name), [&] {
    return file->ChangeField((int)dialog.m_number, Kq(dialog.m_typeText), (int)dialog.m_start, (int)dialog.m_length);
  });
  if (!result.Succeeded())
    ReportError(
        FormatVarText("An error occurred while redefining field of the file '<VAR_0>'.", "s", (const char*)name),
        result.CStr());
  return result;
}

COpResult CMainFrame::ChangeSize() {
  CFsObject* file = GetSingleSelection();
  // Narrower than TakesFields: a simple file is turned away here, although its fields may be
  // changed.
  COpResult ready = ReadyFor(file && file->GetType() == kFsCompositeFile);
  if (!ready.Succeeded()) return ready;
  CChangeSizeDlg dialog(file, this);
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  CString name = file->GetName().Text();
  // Size and expansion go out together in one call, so both values come from the dialog even if
  // the user altered only one.
  COpResult result =
      Operate(FormatVarText("Changing size and expansion factor of file '<VAR_0>' ...", "s", (const char*)name),
              [&] { return file->ChangeSize((int)dialog.m_size, (int)dialog.m_expansion); });
  if (!result.Succeeded())
    ReportError(FormatVarText("An error occurred while changing the size and expansion factor of the file '<VAR_0>'.",
                              "s", (const char*)name),
                result.CStr());
  return result;
}
