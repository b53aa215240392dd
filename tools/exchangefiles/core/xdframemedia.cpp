// The main frame's commands for the exchange's external drives: format,
// mount, dismount and a new file on the medium, each one operation of the
// selected drive.
#include "xddoc.h"
#include "xddrives.h"
#include "xdframe.h"
#include "xdhint.h"
#include "xdopdlgs.h"
#include "xdres.h"
#include "xdselect.h"
#include "xdsubfiledlg.h"
#include "xdtext.h"

// A cancel is the user's own doing and gets no error box; other failures, a busy session among
// them, are reported.
void CMainFrame::ReportFailure(const COpResult& result, const char* summary) {
  if (!result.Succeeded() && !result.Cancelled()) ReportError(summary, result.CStr());
}

// Both texts are patterns whose <VAR_0> takes the drive's name. A failure is reported here but
// also returned, so that callers can skip their follow-up steps without reporting it twice.
COpResult CMainFrame::OperateOnDrive(CFsObject* drive, const char* progress, const char* failure,
                                     const std::function<COpResult()>& operation) {
  // Read before the operation, since the failure text needs it afterwards.
  const KqString name = drive->GetName();
  COpResult result = Operate(FormatVarText(progress, "s", name.CStr()), operation);
  ReportFailure(result, FormatVarText(failure, "s", name.CStr()));
  return result;
}

// These handlers only set the state of the menu entry; each command checks its selection and the
// session again when it runs.
void CMainFrame::OnUpdateFormatMedia(CCmdUI* ui) { EnableForOne(ui, kCapFormat); }
void CMainFrame::OnUpdateMountMedia(CCmdUI* ui) { EnableForOne(ui, kCapMount); }
void CMainFrame::OnUpdateDismountMedia(CCmdUI* ui) { EnableForOne(ui, kCapDismount); }
void CMainFrame::OnUpdateNewExternalFile(CCmdUI* ui) { EnableForOne(ui, kCapNewExternalFile); }

COpResult CMainFrame::NewExternalFile() {
  CFsObject* drive = GetSingleSelection();
  COpResult ready = ReadyFor(drive && CMediaDrive::IsMediaDrive(drive));
  if (!ready.Succeeded()) return ready;
  CCreateExternalFileDlg dialog(this);
  dialog.m_media = drive->GetName().Text();
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  CString shown = dialog.m_file;
  // The joined name is for messages only: file "DATA" with generation "1" is shown as DATA-1,
  // while the drive gets the two parts separately.
  if (!dialog.m_generation.IsEmpty()) shown += "-" + dialog.m_generation;
  COpResult result = Operate(FormatVarText("Creating file '<VAR_0>' ...", "s", (const char*)shown), [&] {
    return drive->CreateExternalFile(KqString((const char*)dialog.m_file), KqString((const char*)dialog.m_generation),
                                     dialog.m_size);
  });
  // Returning here keeps the update below for the case where a file was really created.
  if (!result.Succeeded()) {
    ReportFailure(result,
                  FormatVarText("An error has occurred while creating the file '<VAR_0>'.", "s", (const char*)shown));
    return result;
  }
  UpdateObject(drive, FormatVarText("Could not update '<VAR_0>' after creating the file '<VAR_1>'.", "ss",
                                    drive->GetName().Text(), (const char*)shown));
  return result;
}

// One dialog leads to two different operations: a quick format calls InsertVolume, a full one
// calls FormatMedia with the chosen format as well.
COpResult CMainFrame::FormatMedia() {
  CFsObject* drive = GetSingleSelection();
  COpResult ready = ReadyFor(drive && CMediaDrive::IsMediaDrive(drive));
  if (!ready.Succeeded()) return ready;
  CFormatMediaDlg dialog(this);
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  CString name = drive->GetName().Text();
  KqString volume((const char*)dialog.m_volume);
  // A quick format only names the volume on the medium as it is.
  if (dialog.m_quick) {
    // Calls Operate directly because the failure text names the volume as well as the drive, and
    // OperateOnDrive fills in only the drive's name.
    COpResult result = Operate(FormatVarText("Inserting volume : '<VAR_0>'", "s", (const char*)name),
                               [&] { return drive->InsertVolume(volume); });
    ReportFailure(result, FormatVarText("Could not insert volume '<VAR_0>' on '<VAR_1>'", "ss",
                                        (const char*)dialog.m_volume, (const char*)name));
    return result;
  }
  KqString format(CFormatMediaDlg::FormatText(dialog.m_format));
  return OperateOnDrive(drive, "Formatting : '<VAR_0>'", "Could not format '<VAR_0>'",
                        [&] { return drive->FormatMedia(volume, format); });
}

COpResult CMainFrame::MountMedia() {
  CFsObject* drive = GetSingleSelection();
  // Tests the capability bit instead of IsMediaDrive, since a magnetic tape is mounted through
  // this command too.
  COpResult ready = ReadyFor(drive && (KindCapabilities(drive->GetType()) & kCapMount));
  if (!ready.Succeeded()) return ready;
  // Only a tape asks for these. Other drives are mounted without a dialog, with the format left as
  // constructed and lcat at 0.
  KqString format;
  int lcat = 0;
  if (drive->GetType() == kFsMagneticTape) {
    CLoadTapeDlg dialog(this);
    if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
    format = KqString((const char*)dialog.m_format);
    lcat = dialog.m_lcat;
  }
  COpResult result = OperateOnDrive(drive, "Mounting : '<VAR_0>'", "Could not mount volume on '<VAR_0>'",
                                    [&] { return drive->LoadVolume(format, lcat); });
  // The mounted volume brings its own contents, so the drive is updated, but only after a mount
  // that worked.
  if (result.Succeeded())
    UpdateObject(drive, FormatVarText("Could not update '<VAR_0>' after mounting.", "s", drive->GetName().CStr()));
  return result;
}

// Nothing is read from the exchange after a dismount: the drive's children are dropped from the
// model and the views are told.
COpResult CMainFrame::DismountMedia() {
  CFsObject* drive = GetSingleSelection();
  COpResult ready = ReadyFor(drive && (KindCapabilities(drive->GetType()) & kCapDismount));
  if (!ready.Succeeded()) return ready;
  COpResult result = OperateOnDrive(drive, "Dismounting : '<VAR_0>'", "Could not dismount volume on '<VAR_0>'",
                                    [&] { return drive->UnloadVolume(); });
  // A failed dismount leaves the children and the selection untouched.
  if (!result.Succeeded()) return result;
  // The frame's own targets must not keep the files that go.
  std::vector<CFsObject*> kept;
  // Must run before RemoveAllChildren, as GetParent() needs objects that still exist. With the
  // drive and two of its files selected, only the drive is kept.
  for (CFsObject* object : m_selection)
    if (object->GetParent() != drive) kept.push_back(object);
  drive->RemoveAllChildren();
  // This also resets m_selected, to the first object kept or to null.
  SetSelectedObjects(kept);
  // The tree is told first: a node of anything that went must go before
  // the list shows the drive empty.
  CXferdeskDoc* document = Document();
  SendUpdateHint(document, nullptr, drive, HINT_RESYNC_TREE);
  SendUpdateHint(document, nullptr, drive, HINT_SHOW_CONTENTS);
  return result;
}
