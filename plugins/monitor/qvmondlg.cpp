// The monitoring dialog and its two choosers.
#include "qvmondlg.h"

#include <commctrl.h>

#include "plkit.h"
#include "qvkinds.h"

// Lets the user edit the event configuration as a tree, with the selected component's setup dialog
// open beside it. Tree items carry component pointers, and a selection change goes from Notify to
// SelectionChanged, which closes the old setup dialog before it opens the next. The choosers only
// pick numbers; NewEvent and NewAction turn these into components through the creators and enter
// them in both tree and document. Such edits reach the document at once, not at Ok. While
// reselecting is set, changes to the tree open and close no setup dialogs.
int QvCurrentHelpContext = 130;
int QvMonitorDialog::RememberedPosition = -1;

// ------------------------------------------------------------------ the tree

QvEventActionTree::QvEventActionTree(TWin* parent, int id) : TTreeView(parent, id, 0) {
  // The icons take image indexes 0 to 2 in the order they are added, and InsertComponent counts on
  // that order.
  images = ImageList_Create(16, 14, ILC_MASK | ILC_COLOR8, 3, 0);
  for (int icon = 605; icon <= 607; ++icon) {
    HICON handle = (HICON)LoadImageA(QvModuleInstance(), MAKEINTRESOURCEA(icon), IMAGE_ICON, 16, 14, 0);
    ImageList_AddIcon(images, handle);
    // ImageList_AddIcon copies the icon, so the loaded handle can go at once.
    if (handle) DestroyIcon(handle);
  }
  if (hWnd) SetImageList(images, TVSIL_NORMAL);
}

// A tree view does not destroy its normal image list, so that is done here.
QvEventActionTree::~QvEventActionTree() {
  if (images) ImageList_Destroy(images);
}

void* QvEventActionTree::InsertComponent(QvEveMonComponentInterface* component, void* parent, void* after) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent ? (HTREEITEM)parent : TVI_ROOT;
  insert.hInsertAfter = after ? (HTREEITEM)after : TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = (char*)component->GetName();
  insert.item.lParam = (LPARAM)component;
  // Kinds count from 1 and images from 0: a handler, kind 2, gets image 1, which is icon 606.
  // Setting both fields keeps the icon the same when the item is selected.
  insert.item.iImage = insert.item.iSelectedImage = component->Kind() - 1;
  return Insert(&insert);
}

// Gives back the pointer that InsertComponent stored in lParam, or null for a null item or a
// failed query. The pointer is valid only until the component is deleted, so it must not be used
// for items whose component is already gone.
QvEveMonComponentInterface* QvEventActionTree::ComponentOf(HTREEITEM item) {
  if (!item) return nullptr;
  char text[64];
  TVITEMA tv = {};
  tv.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = sizeof text;
  return GetItem(&tv) ? (QvEveMonComponentInterface*)tv.lParam : nullptr;
}

// Searches the given item, its later siblings and everything below them, children before their
// parent, and answers the first hit.
HTREEITEM QvEventActionTree::FindItem(QvEveMonComponentInterface* component, HTREEITEM from) {
  for (HTREEITEM item = from ? from : GetRoot(); item; item = GetNextSibling(item)) {
    // A null start means the root, so recursing without a child would begin the whole search again
    // and never end.
    if (HTREEITEM child = GetChild(item))
      if (HTREEITEM found = FindItem(component, child)) return found;
    if (ComponentOf(item) == component) return item;
  }
  return nullptr;
}

void QvEventActionTree::SelectComponent(QvEveMonComponentInterface* component) {
  HTREEITEM item = FindItem(component);
  if (!item) return;
  for (HTREEITEM up = GetParent(item); up; up = GetParent(up)) Expand(up, TVE_EXPAND);
  SelectItem(item);
}

// ------------------------------------------------------- the monitoring dialog

QvMonitorDialog::QvMonitorDialog(TWin* parent, QvEveMonDocument& document, int& disabled)
    : QvModalDlg(130, parent), document(document), disabled(disabled) {}

int QvMonitorDialog::InitDlg(int focusId) {
  int focus = QvModalDlg::InitDlg(focusId);
  tree = new QvEventActionTree(this, TreeId);
  // Both buttons need a handler or an action to work on, so they stay off until SelectionChanged
  // sees one.
  EnableDlgItem(NewActionId, 0);
  EnableDlgItem(DeleteId, 0);
  CheckDlgButton(DisableId, disabled ? BST_CHECKED : BST_UNCHECKED);
  if (byActions)
    document.FillTreeByActions(*tree);
  else
    document.FillTreeByEvents(*tree);
  CheckDlgButton(ByEventsId, !byActions);
  CheckDlgButton(ByActionsId, byActions);
  QvCurrentHelpContext = 130;
  // Selecting runs SelectionChanged through Notify, which also opens the remembered component's
  // setup dialog.
  if (QvEveMonComponentInterface* remembered = document.AtPosition(RememberedPosition))
    tree->SelectComponent(remembered);
  return focus;
}

// Answers 1 when nothing is open or the open data is valid. Otherwise it shows the error and
// answers 0, and the caller must leave the selection and the dialog as they are.
int QvMonitorDialog::ValidateOpen() {
  if (!setup || !setup->Handle()) return 1;
  if (setup->Validate(error)) return 1;
  error.Show(setup->Handle());
  // Command takes id 0 as a request to focus the setup dialog; being posted, it runs after the
  // current message is finished.
  PostMessageA(hWnd, WM_COMMAND, 0, 0);
  return 0;
}

// Closes the open setup dialog, first taking over its data when read is set. It must run while
// selected is still the component that owns the dialog, since that component's pointer to it is
// cleared here.
void QvMonitorDialog::CloseSetupDialog(int read) {
  if (!setup) return;
  if (read && setup->Handle()) setup->GetData();
  if (selected) selected->SetSetupDialog(nullptr);
  QvDriverDialog* closing = setup;
  // Cleared before the window goes, so that messages arriving during its destruction find no open
  // dialog.
  setup = nullptr;
  // A modeless dialog deletes itself with its window.
  if (closing->Handle())
    closing->Destroy();
  else
    delete closing;
}

void QvMonitorDialog::EnableEditing(int enable) {
  HWND focus = GetFocus();
  // Focus has to leave a button before it is disabled, or the keyboard would be stuck on a control
  // that takes no input.
  if (!enable && (focus == GetDlgItem(hWnd, NewActionId) || focus == GetDlgItem(hWnd, DeleteId)))
    FocusDlgItem(NewEventId);
  EnableDlgItem(NewActionId, enable);
  EnableDlgItem(DeleteId, enable);
}

void QvMonitorDialog::SelectionChanged(HTREEITEM previous, HTREEITEM now) {
  QvEveMonComponentInterface* component = tree->ComponentOf(now);
  // Set ahead of the reselecting test, so that going back to the previous item after a failed
  // validation brings its help context back too.
  QvCurrentHelpContext = component ? component->HelpContext() : 130;
  if (reselecting) return;
  if (previous && tree->ComponentOf(previous) == selected && setup && !setup->Validate(error)) {
    // SelectItem sends its notification before it returns; the flag makes that nested call stop
    // early instead of validating again.
    reselecting = 1;
    tree->SelectItem(previous);
    reselecting = 0;
    error.Show(setup->Handle());
    PostMessageA(hWnd, WM_COMMAND, 0, 0);
    return;
  }
  if (component != selected) CloseSetupDialog(1);
  selected = component;
  if (!component) return;
  // A dialog still open here belongs to the same component, so it only gets the focus.
  if (setup) {
    error.FocusControl(setup->Handle());
    return;
  }
  if (component->OpenSetupDialog(hWnd, 0)) {
    setup = component->GetSetupDialog();
    // Only a component just added draws the focus into its setup dialog; ordinary browsing leaves
    // it in the tree.
    if (justAdded) PostMessageA(hWnd, WM_COMMAND, 0, 0);
  }
  justAdded = 0;
  // In the view by actions both buttons stay off, so NewAction and Delete can count on the
  // channel, handler, action nesting.
  if (!byActions) EnableEditing(component->Kind() != QvEveMonComponentInterface::KindChannel);
}

int QvMonitorDialog::Notify(int id, NMHDR* hdr, long* result) {
  // The tree test covers notifications sent while the tree is still being constructed.
  if (id == TreeId && hdr && hdr->code == TVN_SELCHANGEDA && tree) {
    NMTREEVIEWA* change = (NMTREEVIEWA*)hdr;
    SelectionChanged(change->itemOld.hItem, change->itemNew.hItem);
    return 1;
  }
  return QvModalDlg::Notify(id, hdr, result);
}

void QvMonitorDialog::SwitchView(int toActions) {
  CheckDlgButton(ByEventsId, !toActions);
  CheckDlgButton(ByActionsId, toActions);
  if (toActions == byActions) return;
  QvEveMonComponentInterface* keep = selected;
  CloseSetupDialog(1);
  selected = nullptr;
  byActions = toActions;
  // Refilling replaces the items and may move the selection, which must not open setup dialogs on
  // the way.
  reselecting = 1;
  if (byActions)
    document.FillTreeByActions(*tree);
  else
    document.FillTreeByEvents(*tree);
  reselecting = 0;
  EnableDlgItem(NewEventId, !byActions);
  EnableDlgItem(NewActionId, 0);
  EnableDlgItem(DeleteId, 0);
  // The old items are gone, so the component is looked up anew; with the flag cleared, its setup
  // dialog opens again.
  if (keep) tree->SelectComponent(keep);
}

void QvMonitorDialog::NewEvent() {
  int proposed = 0;
  // Walks up from the selection to its channel, so that the chooser proposes it; without one the
  // proposal stays 0.
  for (HTREEITEM item = tree->GetSelection(); item; item = tree->GetParent(item)) {
    QvEveMonComponentInterface* component = tree->ComponentOf(item);
    if (component && component->Kind() == QvEveMonComponentInterface::KindChannel) {
      proposed = ((QvChannel*)component)->Number();
      break;
    }
  }
  QvAddEventDialog chooser(this, proposed);
  int help = QvCurrentHelpContext;
  QvCurrentHelpContext = 138;
  int answer = chooser.Run(138);
  QvCurrentHelpContext = help;
  if (answer != IDOK) return;
  QvEventHandler* handler = (QvEventHandler*)QvEventHandlerCreator().Create(chooser.kind);
  if (!handler) return;
  HTREEITEM channelItem = nullptr;
  QvChannel* channel = nullptr;
  // An existing entry with the chosen number is reused, which keeps each channel to one root item.
  // The cast holds because the root items in this view are channels.
  for (HTREEITEM item = tree->GetRoot(); item; item = tree->GetNextSibling(item)) {
    QvChannel* entry = (QvChannel*)tree->ComponentOf(item);
    if (entry && entry->Number() == chooser.channel) {
      channelItem = item;
      channel = entry;
      break;
    }
  }
  if (!channel) {
    channel = (QvChannel*)QvChannelCreator().Create(chooser.channel);
    if (!channel) {
      // Nothing owns the handler yet, neither tree nor document.
      delete handler;
      return;
    }
    channelItem = (HTREEITEM)tree->InsertComponent(channel, nullptr, nullptr);
  }
  HTREEITEM handlerItem = (HTREEITEM)tree->InsertComponent(handler, channelItem, nullptr);
  document.AddEventHandler(channel, handler);
  // Must be set before SelectItem, whose notification reads and clears it.
  justAdded = 1;
  tree->Expand(channelItem, TVE_EXPAND);
  tree->SelectItem(handlerItem);
}

void QvMonitorDialog::NewAction() {
  QvAddActionDialog chooser(this);
  int help = QvCurrentHelpContext;
  QvCurrentHelpContext = 139;
  int answer = chooser.Run(139);
  QvCurrentHelpContext = help;
  if (answer != IDOK) return;
  HTREEITEM item = tree->GetSelection();
  QvEveMonComponentInterface* component = tree->ComponentOf(item);
  HTREEITEM handlerItem = nullptr;
  // The new action goes under the selected handler, or beside the selected action under that
  // action's handler.
  if (component && component->Kind() == QvEveMonComponentInterface::KindHandler)
    handlerItem = item;
  else if (component && component->Kind() == QvEveMonComponentInterface::KindAction)
    handlerItem = tree->GetParent(item);
  QvEventHandler* handler = (QvEventHandler*)tree->ComponentOf(handlerItem);
  if (!handler || handler->Kind() != QvEveMonComponentInterface::KindHandler) return;
  QvAction* action = (QvAction*)QvActionCreator().Create(chooser.kind);
  if (!action) return;
  HTREEITEM actionItem = (HTREEITEM)tree->InsertComponent(action, handlerItem, nullptr);
  justAdded = 1;
  tree->Expand(handlerItem, TVE_EXPAND);
  tree->SelectItem(actionItem);
  document.AddAction(handler, action);
}

// Deletes the components below an item, deepest first, each after its rows have left the document.
// The tree items stay, with dead pointers, until the caller deletes the top item.
void QvMonitorDialog::DeleteBelow(HTREEITEM item) {
  for (HTREEITEM child = tree->GetChild(item); child;) {
    HTREEITEM next = tree->GetNextSibling(child);
    DeleteBelow(child);
    QvEveMonComponentInterface* component = tree->ComponentOf(child);
    document.Remove(component);
    delete component;
    child = next;
  }
}

void QvMonitorDialog::Delete() {
  HTREEITEM item = tree->GetSelection();
  HTREEITEM parent = item ? tree->GetParent(item) : nullptr;
  // Root items cannot be deleted directly; a channel goes when its last handler does.
  if (!parent) return;
  CloseSetupDialog(1);
  // Moves the selection off the branch while its components still exist; otherwise removing the
  // item would make SelectionChanged read deleted ones.
  tree->SelectItem(parent);
  QvEveMonComponentInterface* component = tree->ComponentOf(item);
  DeleteBelow(item);
  document.Remove(component);
  delete component;
  if (selected == component) selected = nullptr;
  tree->Delete(item);
  QvEveMonComponentInterface* parentComponent = tree->ComponentOf(parent);
  if (parentComponent && parentComponent->Kind() == QvEveMonComponentInterface::KindChannel &&
      !tree->GetChild(parent)) {
    // Selecting the parent may have opened the channel's setup dialog; its data is dropped because
    // the channel is deleted next.
    CloseSetupDialog(0);
    selected = nullptr;
    reselecting = 1;
    document.Remove(parentComponent);
    delete parentComponent;
    tree->Delete(parent);
    reselecting = 0;
  }
}

int QvMonitorDialog::Command(int id, unsigned code) {
  // Button clicks arrive with code 0; other control notifications go to the base class.
  if (code) return QvModalDlg::Command(id, code);
  switch (id) {
    case 0:
      if (setup) {
        setup->FocusFirst();
        error.FocusControl(setup->Handle());
      }
      return 1;
    case NewEventId:
      if (ValidateOpen()) NewEvent();
      return 1;
    case NewActionId:
      if (ValidateOpen()) NewAction();
      return 1;
    case ByEventsId:
    case ByActionsId:
      if (ValidateOpen()) SwitchView(id == ByActionsId);
      return 1;
    case DeleteId:
      Delete();
      return 1;
    case DisableId:
      disabled = DlgButtonChecked(DisableId) == BST_CHECKED;
      return 1;
    case 9:
      QvHelp(QvCurrentHelpContext, HELP_CONTEXT);
      return 1;
  }
  return QvModalDlg::Command(id, code);
}

int QvMonitorDialog::Ok() {
  if (!ValidateOpen()) return 1;
  // Taken before closing, and as a position because the next dialog object finds its component
  // through AtPosition.
  RememberedPosition = document.PositionOf(selected);
  CloseSetupDialog(1);
  returnCode = IDOK;
  Destroy();
  return 1;
}

// Skips validation and drops what was typed in the open setup dialog, but still remembers the
// selection.
int QvMonitorDialog::Cancel() {
  RememberedPosition = document.PositionOf(selected);
  CloseSetupDialog(0);
  returnCode = IDCANCEL;
  Destroy();
  return 1;
}

// ------------------------------------------------------------ the choosers

namespace {

// LastIndex is inclusive. The index is stored as item data and is later what Create receives.
void FillKinds(QvListBox& list, QvCreator& creator) {
  for (int index = 0; index <= creator.LastIndex(); ++index) list.AddItem(index, creator.NameOf(index));
}

// Answers the stored index, not the list position, or -1 when nothing is selected.
int SelectedKind(QvListBox* list) {
  return list && SendMessageA(list->Handle(), LB_GETCURSEL, 0, 0) >= 0 ? (int)list->SelectedData() : -1;
}

}  // namespace

int QvAddEventDialog::InitDlg(int focusId) {
  int focus = QvModalDlg::InitDlg(focusId);
  EnableDlgItem(IDOK, 0);
  channels = new QvComboBox(this, 361);
  QvChannelCreator creator;
  for (int n = 0; n <= creator.LastIndex(); ++n) channels->AddItem(n, creator.NameOf(n));
  // Selects by name; a number without a name leaves the box with no proposal.
  if (const char* proposed = creator.NameOf(channel)) channels->SelectText(proposed);
  kinds = new QvListBox(this, 359);
  QvEventHandlerCreator handlers;
  FillKinds(*kinds, handlers);
  return focus;
}

int QvAddEventDialog::Command(int id, unsigned code) {
  if (id == 359 && (code == LBN_SELCHANGE || code == LBN_SELCANCEL)) {
    EnableDlgItem(IDOK, SelectedKind(kinds) >= 0);
    return 1;
  }
  if (id == 359 && code == LBN_DBLCLK) {
    if (SelectedKind(kinds) >= 0) Ok();
    return 1;
  }
  return QvModalDlg::Command(id, code);
}

// Without a selected channel the one passed to the constructor stands; without a kind the dialog
// stays open.
int QvAddEventDialog::Ok() {
  if (channels && SendMessageA(channels->Handle(), CB_GETCURSEL, 0, 0) >= 0) channel = (int)channels->SelectedData();
  kind = SelectedKind(kinds);
  if (kind < 0) return 1;
  returnCode = IDOK;
  Destroy();
  return 1;
}

int QvAddActionDialog::InitDlg(int focusId) {
  int focus = QvModalDlg::InitDlg(focusId);
  EnableDlgItem(IDOK, 0);
  kinds = new QvListBox(this, 363);
  QvActionCreator actions;
  FillKinds(*kinds, actions);
  return focus;
}

// OK follows the list selection, and a double click chooses and confirms in one step.
int QvAddActionDialog::Command(int id, unsigned code) {
  if (id == 363 && (code == LBN_SELCHANGE || code == LBN_SELCANCEL)) {
    EnableDlgItem(IDOK, SelectedKind(kinds) >= 0);
    return 1;
  }
  if (id == 363 && code == LBN_DBLCLK) {
    if (SelectedKind(kinds) >= 0) Ok();
    return 1;
  }
  return QvModalDlg::Command(id, code);
}

int QvAddActionDialog::Ok() {
  kind = SelectedKind(kinds);
  if (kind < 0) return 1;
  returnCode = IDOK;
  Destroy();
  return 1;
}
