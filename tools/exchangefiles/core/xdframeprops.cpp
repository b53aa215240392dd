// The main frame's Properties command: the selected object's properties
// read from the exchange and shown in the properties dialog.
#include "xdframe.h"

#include "xddoc.h"
#include "xdhint.h"
#include "xdprops.h"
#include "xdpropsdlg.h"
#include "xdselect.h"
#include "xdtext.h"

// Shows the properties of the one selected object. The command tests the same capability as the
// menu update, so it still refuses when reached another way. The object fills a property set
// first, and the dialog opens only when that read succeeded; a cancelled read ends quietly, and
// another failure is reported with the result's own text.
void CMainFrame::OnUpdateProperties(CCmdUI* ui) { EnableForOne(ui, kCapProperties); }

COpResult CMainFrame::ShowProperties() {
  CFsObject* target = GetSingleSelection();
  if (!target) return COpResult(kOpNotSupported);
  COpResult ready = ReadyFor((KindCapabilities(target->GetType()) & kCapProperties) != 0);
  if (!ready.Succeeded()) return ready;
  CString name = target->GetName().Text() ? target->GetName().Text() : "";
  CPropertySet properties(*target);
  COpResult result = Operate(FormatVarText("Retrieving properties for : '<VAR_0>'", "s", (const char*)name),
                             [&] { return target->FillProperties(properties); });
  if (result.Succeeded()) {
    CPropertiesDlg(properties, this).DoModal();
    // Reading the properties may have refreshed the object's cached attributes and children, so
    // the hint goes out once the dialog has closed.
    SendUpdateHint(Document(), nullptr, target, HINT_CHANGED);
  } else if (!result.Cancelled()) {
    ReportError(FormatVarText("Could not retrieve properties for : '<VAR_0>'", "s", (const char*)name),
                result.CStr());
  }
  return result;
}
