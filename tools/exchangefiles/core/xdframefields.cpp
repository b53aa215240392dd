// The frame's commands that change a file's fields, size and expansion.
#include "xdfielddlg.h"
#include "xdframe.h"
#include "xdtext.h"

namespace {

bool TakesFields(const CFsObject* object) {
  return object && (object->GetType() == kFsCompositeFile || object->GetType() == kFsSimpleFile);
}

KqString Kq(const CString& text) { return KqString((const char*)text); }

}  // namespace

COpResult CMainFrame::RunFileDialog(CDialog& dialog, CFsObject* file, const char* progress, const char* failure,
                                    const std::function<COpResult()>& operation) {
  if (ChannelBusy()) return COpResult(kOpBusy);
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  CString name = file->GetName().Text();
  return RunOperation(FormatVarText(progress, "s", (const char*)name), operation,
                      FormatVarText(failure, "s", (const char*)name));
}

COpResult CMainFrame::AddFields() {
  CFsObject* file = m_selected;
  if (!TakesFields(file)) return kOpNotSupported;
  CAddFieldsDlg dialog(file, this);
  const TFieldRow* rows = dialog.m_rows;
  return RunFileDialog(dialog, file, "Adding fields to file '<VAR_0>' ... ",
                       "An error occurred while adding fields to the file '<VAR_0>'.", [&] {
                         return file->AddFields(Kq(rows[0].type), rows[0].start, rows[0].length, Kq(rows[1].type),
                                                rows[1].start, rows[1].length, Kq(rows[2].type), rows[2].start,
                                                rows[2].length);
                       });
}

COpResult CMainFrame::ChangeField() {
  CFsObject* file = m_selected;
  if (!TakesFields(file)) return kOpNotSupported;
  CChangeFieldDlg dialog(file, this);
  return RunFileDialog(dialog, file, "Redefining field of file '<VAR_0>' ...",
                       "An error occurred while redefining field of the file '<VAR_0>'.", [&] {
                         return file->ChangeField((int)dialog.m_number, Kq(dialog.m_typeText), (int)dialog.m_start,
                                                  (int)dialog.m_length);
                       });
}

COpResult CMainFrame::ChangeSize() {
  CFsObject* file = m_selected;
  if (!file || file->GetType() != kFsCompositeFile) return kOpNotSupported;
  CChangeSizeDlg dialog(file, this);
  return RunFileDialog(dialog, file, "Changing size and expansion factor of file '<VAR_0>' ...",
                       "An error occurred while changing the size and expansion factor of the file '<VAR_0>'.",
                       [&] { return file->ChangeSize((int)dialog.m_size, (int)dialog.m_expansion); });
}
