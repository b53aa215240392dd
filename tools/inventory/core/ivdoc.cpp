// The document's commands: opening and closing a database, setting one up
// from the set-up directory, and the node updates; and the null object
// of the part the program does not have yet.
#include <cstdio>
#include <string>

#include "dbsetup.h"
#include "ivframe.h"
#include "ivops.h"
#include "ivres.h"

namespace {

// Runs the document's database commands. Each command opens with BeginOperation and gives up if
// that refuses, then closes with EndOperation or FinishOperation, which receive its result code.
// Opening and closing swap the contents of m_model and tell the views to reload; set-up works on a
// connection of its own and leaves the model alone. Node updates go through m_update, for which
// the null object here is a stand-by that sets an error text and fails.
class TNullNodeUpdate : public INodeUpdate {
 public:
  long UpdateNode(RecordModel*, bool, TUpdatedNode*) override {
    SetErrorText("The node update is not part of this program yet.");
    return kIvFailed;
  }
};

const char kSetupAllWarning[] =
    "Existing hardware information will be lost!\n\nIf the database already contains information\nit is "
    "recommended to make a backup first.\n\nContinue setup?";
const char kSetupMetaWarning[] =
    "Existing meta information will be lost!\n\nIf the database already contains information\nit is "
    "recommended to make a backup first.\n\nContinue setup?";

}  // namespace

// The one static object serves all callers and lives until the program ends, so a caller must not
// delete it.
INodeUpdate* NullNodeUpdate() {
  static TNullNodeUpdate update;
  return &update;
}

// The two set-up commands have no update handler in this map, so it leaves them enabled with or
// without an open database.
BEGIN_MESSAGE_MAP(CInvtrakDoc, CDocument)
ON_COMMAND(ID_DB_OPEN, OnOpenDatabase)
ON_COMMAND(ID_DB_CLOSE, OnCloseDatabase)
ON_COMMAND(ID_SETUP_ALL, OnSetupAll)
ON_COMMAND(ID_SETUP_META, OnSetupMeta)
ON_COMMAND(ID_FULL_UPDATE, OnFullUpdate)
ON_COMMAND(ID_UPDATE_CHANGED, OnUpdateIfChanged)
ON_UPDATE_COMMAND_UI(ID_DB_OPEN, OnUpdateNeedsNoDatabase)
ON_UPDATE_COMMAND_UI(ID_DB_CLOSE, OnUpdateNeedsDatabase)
ON_UPDATE_COMMAND_UI(ID_FULL_UPDATE, OnUpdateNeedsDatabase)
ON_UPDATE_COMMAND_UI(ID_UPDATE_CHANGED, OnUpdateNeedsDatabase)
END_MESSAGE_MAP()

CInvtrakDoc::~CInvtrakDoc() { ClearModel(&m_model); }

std::string CInvtrakDoc::SetupDirectory() const {
  return m_setupDirectory.empty() ? std::string(GetProgramDirectory()) + "k880a.set" : m_setupDirectory;
}

void CInvtrakDoc::OpenDatabase() {
  if (!BeginOperation(0)) return;
  ISqlDb* db = nullptr;
  std::string completed;
  long rc = ConnectDataSource(GetMainWindow(), "", &completed, &db);
  // The old model is cleared only once the new connection stands; a failed or cancelled connect
  // leaves the open database as it was.
  if (rc == 0) {
    ClearModel(&m_model);
    m_connect = completed;
    std::string dataSource, userId;
    ParseConnectIdentity(completed.c_str(), &dataSource, &userId);
    rc = LoadMeta(&m_model, db, dataSource.c_str(), userId.c_str());
    if (rc >= 0 && GetMainWindow())
      SetWindowTextA(GetMainWindow(), (std::string(GetAppTitle()) + " - [" + dataSource + "]").c_str());
    // Runs after a failed LoadMeta too, because the views' old contents went with ClearModel.
    UpdateAllViews(nullptr, kHintReload, nullptr);
  }
  // The model keeps its own reference.
  if (db) db->Release();
  EndOperation(rc);
}

void CInvtrakDoc::CloseDatabase() {
  if (!BeginOperation(0)) return;
  ClearModel(&m_model);
  m_connect.clear();
  UpdateAllViews(nullptr, kHintReload, nullptr);
  if (GetMainWindow()) SetWindowTextA(GetMainWindow(), GetAppTitle());
  EndOperation(0);
}

void CInvtrakDoc::SetupDatabase(bool all) {
  if (!BeginOperation(0)) return;
  ISqlDb* db = nullptr;
  long rc = ConnectDataSource(GetMainWindow(), "", nullptr, &db);
  if (rc == 0) {
    // MB_DEFBUTTON2 puts the default on No, so pressing Enter at once does not overwrite data.
    int answer = MessageBoxA(GetOwnerWindow(), all ? kSetupAllWarning : kSetupMetaWarning, GetAppTitle(),
                             MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING);
    if (answer == IDYES) {
      std::string directory = SetupDirectory();
      rc = RunDatabaseSetup(directory.c_str(), "HvxTables", "HvxAttribs", db, all ? 0 : 1);
      // This branch releases the connection itself and returns; falling through to the release
      // below would drop the reference twice.
      db->Release();
      FinishOperation(rc, "Setup finished");
      return;
    }
    rc = kIvCancelled;
  }
  if (db) db->Release();
  EndOperation(rc);
}

void CInvtrakDoc::UpdateNode(bool onlyChanged) {
  if (!IsOpen()) {
    MessageBeep((UINT)-1);
    return;
  }
  if (!BeginOperation(0)) return;
  TUpdatedNode node;
  long rc = m_update->UpdateNode(&m_model, onlyChanged, &node);
  if (rc >= 0) {
    MessageBeep((UINT)-1);
    MessageBeep((UINT)-1);
    char text[600];
    snprintf(text, sizeof text, "Node has been updated!\n\nNode id: %lu\n\nSite name: %s\nNode name: %s\nNode function: %s",
             node.id, node.siteName.c_str(), node.nodeName.c_str(), node.nodeFunction.c_str());
    // The text goes in as an argument to "%s", so a percent sign in a site or node name is not
    // read as a format.
    FinishOperation(rc, "%s", text);
  } else {
    EndOperation(rc);
  }
  UpdateAllViews(nullptr, kHintReload, nullptr);
}
