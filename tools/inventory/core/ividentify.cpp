// IdentifyNode: the exchange clock, EXHWC, OMSRNODE and the node's row in
// Nodes; and the document's node update over a channel the operator picks.
#include <cstdio>
#include <cstring>
#include <string>

#include "ivapp.h"
#include "ivconsole.h"
#include "ivinterp.h"
#include "ivmodel.h"
#include "ivnode.h"
#include "ivops.h"
#include "ivseams.h"
#include "ivupdate.h"
#include "ivvalues.h"

namespace {

// Identifies the node behind an exchange terminal and brings its row in Nodes up to date.
// TExchangeNodeUpdate opens console, terminal and exchange database, then IdentifyNode runs
// Identify, which reads the clock, runs EXHWC, reads OMSRNODE and reconciles the names with Nodes.
// The findings travel in one NodeUpdateRecord, and a non-negative result carries bits for the
// exchange dates that differ from the stored ones. UpdateNodeIfChanged is given those bits; the
// full update is not.
struct TCounted {
  char* text = nullptr;
  ~TCounted() { FreeCounted(text); }
  std::string str() const { return text ? text : ""; }
};

bool Unset(const TDateTimeValue& v) { return v.year < 1996; }

// The time is kept as milliseconds since midnight: 13:05:07.250 becomes ((13*60+5)*60+7)*1000+250
// = 47107250.
void LocalNow(TDateTimeValue* v) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  v->year = now.wYear;
  v->month = (uint8_t)now.wMonth;
  v->day = (uint8_t)now.wDay;
  v->milliseconds = ((now.wHour * 60u + now.wMinute) * 60u + now.wSecond) * 1000u + now.wMilliseconds;
}

// The clock's date and time from a CACLP answer.
void ReadClock(const std::string& answer, TDateTimeValue* v) {
  // DATE must come before TIME, and the values stand on the line after them: six characters of
  // date, blanks, six of time. With 20 characters or fewer from that line feed on, v stays as it
  // was.
  size_t date = answer.find("DATE");
  size_t time = date == std::string::npos ? date : answer.find("TIME", date);
  size_t feed = time == std::string::npos ? time : answer.find('\n', time);
  if (feed == std::string::npos || answer.size() - feed <= 20) return;
  ParseExchangeDate(answer.c_str() + feed + 1, 6, v);
  // The parsed date already stands in v when this returns. Identify then overwrites it with the
  // local clock, since Unset holds for years before 1996.
  if (v->year <= 1992) return;
  size_t at = feed + 7;
  while (at < answer.size() && answer[at] == ' ') ++at;
  if (at + 6 <= answer.size()) ParseExchangeTime(answer.c_str() + at, 6, v);
}

long Caclp(ITerminal* terminal, std::string* answer) {
  long rc = terminal->SendCommand("caclp;");
  if (rc < 0) return rc;
  TCounted text;
  rc = terminal->ReceivePrintout(&text.text, 10000);
  if (answer) *answer = text.str();
  return rc < 0 ? rc : 0;
}

// The statements of identification, freed together.
struct TStatements {
  // Slot i + 1 holds entry i of Identify's table, so slot 0 stays null. Slots 4 to 10 are filled
  // only for a Sarnex40 target, hence the null test.
  ISqlStmt* s[11] = {};
  ~TStatements() {
    for (ISqlStmt* each : s)
      if (each) each->Free();
  }
};

// Values under two bytes leave the name as it was. Longer ones are cut at 31 characters plus the
// zero, so the buffer needs 32 bytes.
void CopyName(char* name, const void* data, long n) {
  if (n < 2 || !data) return;
  size_t length = n > 31 ? 31 : (size_t)n;
  memcpy(name, data, length);
  name[length] = 0;
}

// Statement 7 marks all boards of the node with Removed 1, each reported board is then written
// with Removed 0, and statement 8 turns those zeros into null. Boards no longer reported keep the
// 1. Marking later would also hit the boards just written.
long Sarnex40Boards(TStatements& st, uint32_t nodeId) {
  long rc = st.s[7]->SetParam(0, &nodeId, 4);
  if (rc >= 0) rc = st.s[7]->Execute();
  if (rc < 0) return rc;
  KqString x, y;
  GetAdjunctPosition(&x, &y);
  const TAdjunctBoard* boards = GetAdjunctBoards();
  long count = GetAdjunctBoardCount();
  for (long i = 0; boards && i < count; ++i) {
    const TAdjunctBoard& b = boards[i];
    auto text = [](const KqString& k) { return std::string(k.Text() ? k.Text() : ""); };
    std::string serial = text(b.fields[kBoardSerialNo]);
    st.s[4]->SetParam(0, &nodeId, 4);
    st.s[4]->SetParam(1, serial.data(), (long)serial.size());
    bool found = st.s[4]->Execute() >= 0 && st.s[4]->Fetch() >= 0;
    st.s[4]->Close();
    // A manufacturing date not made of digits is bound as a null date.
    TDateTimeValue made;
    bool dated = ParseManufacturingDate(b.fields[kBoardMaDate].Text(), &made);
    // The time of day is fixed at 3661000 milliseconds, 01:01:01; without a valid date the length
    // 0 below binds null instead.
    made.milliseconds = 3661000;
    const int others[] = {kBoardProdName, kBoardBoardRev, kBoardPcbRev, kBoardPosX, kBoardPosY,
                          kBoardPciBnr,   kBoardPciDnr,   kBoardPciFnr};
    std::string values[10];
    for (int k = 0; k < 8; ++k) values[k] = text(b.fields[others[k]]);
    values[8] = text(x);
    values[9] = text(y);
    // Both statements take thirteen parameters, but the update has node and serial number last, in
    // its where clause. p counts along, so the calls must follow the order of the SQL text.
    ISqlStmt* w = found ? st.s[6] : st.s[5];
    int p = 0;
    if (!found) w->SetParam(p++, &nodeId, 4);
    w->SetParam(p++, values[0].data(), (long)values[0].size());
    w->SetParam(p++, &made, dated ? 8 : 0);
    if (!found) w->SetParam(p++, serial.data(), (long)serial.size());
    for (int k = 1; k < 10; ++k) w->SetParam(p++, values[k].data(), (long)values[k].size());
    if (found) {
      w->SetParam(p++, &nodeId, 4);
      w->SetParam(p++, serial.data(), (long)serial.size());
    }
    if ((rc = w->Execute()) < 0) return rc;
  }
  st.s[8]->SetParam(0, nullptr, 0);
  st.s[8]->SetParam(1, &nodeId, 4);
  rc = st.s[8]->Execute();
  FreeAdjunctBoards();
  FreeAdjunctPosition();
  return rc < 0 ? rc : 0;
}

// In the result bit 0 stands for LastQ880 and bit 1 for LastCP. A node new to the database yields
// 3.
long Identify(ITerminal* terminal, IDbs* dbs, ISqlDb* db, bool runExhwc, NodeUpdateRecord* r) {
  SetStatus("Initiating");
  r->LastUpd = TDateTimeValue();
  SetUnsetDate(&r->LastUpd);
  PumpMessagesFor(3000);
  long rc = Caclp(terminal, nullptr);
  if (rc < 0) return rc;
  PumpMessagesFor(3000);
  SetStatus("Reading time");
  std::string clock;
  if ((rc = Caclp(terminal, &clock)) < 0) return rc;
  ReadClock(clock, &r->LastUpd);
  if (Unset(r->LastUpd)) LocalNow(&r->LastUpd);
  PumpMessagesFor(3000);
  SetStatus("Running EXHWC");
  // A failing EXHWC does not stop the identification unless the operator declines to continue.
  if (runExhwc && RunExhwc(terminal) < 0 && AskContinue(kIvFailed) < 0) return kIvCancelled;
  PumpMessagesFor(1000);
  SetStatus("Identifying node");
  r->NodeId = 0;
  r->SiteName[0] = r->NodeName[0] = r->NodeFunc[0] = 0;
  SetUnsetDate(&r->LastQ880);
  r->LastQ880.milliseconds = 0;
  r->LastCP = r->LastQ880;
  static const char* const labels[] = {"NODEID", "SITENAME", "NODENAME", "NODEFUNC"};
  bool present[4] = {};
  IStmt* table = nullptr;
  if ((rc = dbs->OpenTable("OMSRNODE", "LABEL,DATA", 0, &table)) < 0) return rc;
  rc = table->Execute();
  while (rc >= 0 && (rc = table->Fetch()) >= 0) {
    void *label = nullptr, *data = nullptr;
    long ln = table->GetColumn(0, &label), dn = table->GetColumn(1, &data);
    if (ln < 0 || dn < 0) {
      rc = ln < 0 ? ln : dn;
      break;
    }
    std::string name((const char*)label, (size_t)ln), value((const char*)data, (size_t)dn);
    auto is = [&](const char* known) { return name.size() == strlen(known) && _stricmp(name.c_str(), known) == 0; };
    if (is("NODEID")) {
      // Set even when the value is no number: the row exists and must be changed later, not
      // inserted again.
      present[0] = true;
      // Not a number: counts as missing.
      if (ConvertText(value.c_str(), &r->NodeId, 4, kTypeUInt32) != 4) r->NodeId = 0;
    }
    if (is("SITENAME")) present[1] = true, CopyName(r->SiteName, value.data(), dn);
    if (is("NODENAME")) present[2] = true, CopyName(r->NodeName, value.data(), dn);
    if (is("NODEFUNC")) present[3] = true, CopyName(r->NodeFunc, value.data(), dn);
    if (dn >= 2) {
      if (is("DATEQ880")) ParseExchangeDate(value.data(), (size_t)dn, &r->LastQ880);
      if (is("TIMEQ880")) ParseExchangeTime(value.data(), (size_t)dn, &r->LastQ880);
      if (is("DATECP")) ParseExchangeDate(value.data(), (size_t)dn, &r->LastCP);
      if (is("TIMECP")) ParseExchangeTime(value.data(), (size_t)dn, &r->LastCP);
    }
  }
  table->Free();
  if (rc != kIvNoMoreData && rc < 0) return rc;
  char row[128];
  for (int i = 0; i < 4; ++i) {
    // Missing rows are added with empty data, so that the ChangeRow for NODEID below has a row to
    // change.
    if (present[i]) continue;
    snprintf(row, sizeof row, "LABEL=\"%s\",DATA=\"\"", labels[i]);
    if ((rc = dbs->InsertRow("OMSRNODE", row)) < 0) return rc;
  }
  TStatements st;
  struct {
    const char *sql, *params, *columns;
  } const prepared[] = {
      {"select NodeId,SiteName,NodeName,NodeFunc,LastQ880,LastCP from Nodes where NodeId=?", "N4",
       "N4;A#31;A#31;A#31;D8;D8"},
      {"insert into Nodes (NodeId,SiteName,NodeName,NodeFunc) values (?,?,?,?)", "N4;A#31;A#31;A#31", nullptr},
      {"update Nodes set SiteName=?,NodeName=?,NodeFunc=? where NodeId=?", "A#31;A#31;A#31;N4", nullptr},
      {"select NodeId from Sarnex40Boards where NodeId=? and SerialNo=?", "N4;A#50", "N4"},
      {"insert into Sarnex40Boards (NodeId,ProductName,MaDate,SerialNo,Boardrev,Pcbrev,Posx,Posy,Pcibnr,Pcidnr,"
       "Pcifnr,SarnexPosx,SarnexPosy,Removed)values (?,?,?,?,?,?,?,?,?,?,?,?,?,0)",
       "N4;A#50;D8;A#50;A#50;A#50;A#50;A#50;A#50;A#50;A#50;A#50;A#50", nullptr},
      {"update Sarnex40Boards set ProductName=?,MaDate=?,Boardrev=?,Pcbrev=?,Posx=?,Posy=?,Pcibnr=?,Pcidnr=?,"
       "Pcifnr=?,SarnexPosx=?,SarnexPosy=?, Removed=0 where NodeId=? and SerialNo=?",
       "A#50;D8;A#50;A#50;A#50;A#50;A#50;A#50;A#50;A#50;A#50;N4;A#50", nullptr},
      {"update Sarnex40Boards set Removed = 1 where NodeId=?", "N4", nullptr},
      {"update Sarnex40Boards set Removed = ? where NodeId=? and Removed = 0", "N1;N4", nullptr},
      {"select NodeId from IsSarnex40 where NodeId=? ", "N4", "N4"},
      {"insert into IsSarnex40 (NodeId) values (?)", "N4", nullptr},
  };
  bool sarnex = IsSarnex40Target();
  for (int i = 0; i < (sarnex ? 10 : 3); ++i)
    if ((rc = db->PrepareBound(prepared[i].sql, prepared[i].params, prepared[i].columns, &st.s[i + 1])) < 0) return rc;
  ISqlStmt* s1 = st.s[1];
  // Negative when no row is found. After the last lookup statement 1 must stay open on its row,
  // because the names and dates are read from it further down.
  auto lookUp = [&]() {
    s1->SetParam(0, &r->NodeId, 4);
    long got = s1->Execute();
    if (got >= 0) got = s1->Fetch();
    return got;
  };
  if (r->NodeId == 0) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    r->NodeId = NewNodeIdentity(GetTickCount(),
                                ((now.wHour * 60u + now.wMinute) * 60u + now.wSecond) * 1000u + now.wMilliseconds);
    // A hit is the error here: the generated number already belongs to a node.
    if (lookUp() >= 0) {
      SetErrorText("Failed to generate unique node indentity number");
      return kIvFailed;
    }
    s1->Close();
    snprintf(row, sizeof row, "LABEL=\"%s\",DATA=\"%lu\"", "NODEID", (unsigned long)r->NodeId);
    if ((rc = dbs->ChangeRow("OMSRNODE", row)) < 0) return rc;
  }
  long result = 0;
  if (lookUp() < 0) {
    ISqlStmt* s2 = st.s[2];
    s2->SetParam(0, &r->NodeId, 4);
    s2->SetParam(1, r->SiteName, (long)strlen(r->SiteName));
    s2->SetParam(2, r->NodeName, (long)strlen(r->NodeName));
    s2->SetParam(3, r->NodeFunc, (long)strlen(r->NodeFunc));
    if ((rc = s2->Execute()) < 0) return rc;
    // Both bits, as the insert stores no dates. The second lookup puts statement 1 on the new row
    // for the reads below.
    result = 3;
    s1->Close();
    if (lookUp() < 0) {
      SetErrorText("Could not find Node id %lu in table 'Nodes'", (unsigned long)r->NodeId);
      return kIvFailed;
    }
  }
  if (sarnex) {
    ISqlStmt* s9 = st.s[9];
    s9->SetParam(0, &r->NodeId, 4);
    bool known = s9->Execute() >= 0 && s9->Fetch() >= 0;
    s9->Close();
    if (!known) {
      st.s[10]->SetParam(0, &r->NodeId, 4);
      if ((rc = st.s[10]->Execute()) < 0) return rc;
    }
    // Skipped when no boards are reported, since an empty list would leave all of the node's
    // boards marked as removed.
    if (GetAdjunctBoardCount() > 0 && (rc = Sarnex40Boards(st, r->NodeId)) < 0) return rc;
  }
  // Names kept in the database win over the exchange's.
  char* names[3] = {r->SiteName, r->NodeName, r->NodeFunc};
  // Column 0 is NodeId, hence i + 1. A null or empty column keeps the exchange's name, which
  // statement 3 then stores.
  for (int i = 0; i < 3; ++i) {
    void* data = nullptr;
    long n = s1->GetColumn(i + 1, &data);
    if (n > 0 && data) {
      size_t length = n > 31 ? 31 : (size_t)n;
      memcpy(names[i], data, length);
      names[i][length] = 0;
    }
  }
  for (int i = 0; i < 4; ++i) {
    const void* value = i < 3 ? (const void*)names[i] : (const void*)&r->NodeId;
    st.s[3]->SetParam(i, value, i < 3 ? (long)strlen(names[i]) : 4);
  }
  if ((rc = st.s[3]->Execute()) < 0) return rc;
  const TDateTimeValue* last[2] = {&r->LastQ880, &r->LastCP};
  for (int i = 0; i < 2; ++i) {
    void* data = nullptr;
    long n = s1->GetColumn(4 + i, &data);
    // A date missing on either side also counts as changed. An equal LastQ880 with a different
    // LastCP gives 2.
    if (Unset(*last[i]) || n < 8 || !data || memcmp(data, last[i], 8) != 0) result |= 1L << i;
  }
  return result;
}

// Opens the console, the channel the operator picks and the exchange
// database, identifies the node and updates it.
class TExchangeNodeUpdate : public INodeUpdate {
 public:
  // Each object is handed to the next one opened, so they are released in reverse order. node is
  // filled only when the update succeeded.
  long UpdateNode(RecordModel* model, bool onlyChanged, TUpdatedNode* node) override {
    const char* title = onlyChanged ? "IVK - Update if changed" : "IVK - Full update";
    IConsoleWnd* console = nullptr;
    std::string log = std::string(GetProgramDirectory()) + "mml.log";
    CreateConsoleWindow(nullptr, kConsoleIcon, title, false, log.c_str(), &console);
    if (console) console->Show();
    ITerminal* terminal = nullptr;
    long rc = OpenMmlTerminal(GetMainWindow(), title, console, &terminal);
    IDbs* dbs = nullptr;
    if (rc >= 0) rc = CreateDbs(GetProgramDirectory(), terminal, &dbs);
    NodeUpdateRecord record;
    if (rc >= 0) {
      PushStatus("");
      rc = IdentifyNode(terminal, dbs, model->db, true, &record);
      PopStatus();
    }
    // rc still holds the bits from IdentifyNode. The :: is needed because this member hides the
    // free function of the same name.
    if (rc >= 0)
      rc = onlyChanged ? UpdateNodeIfChanged(dbs, model->db, &record, rc) : ::UpdateNode(dbs, model->db, &record);
    if (rc >= 0) {
      node->id = record.NodeId;
      node->siteName = record.SiteName;
      node->nodeName = record.NodeName;
      node->nodeFunction = record.NodeFunc;
    }
    if (dbs) dbs->Release();
    if (terminal) terminal->Release();
    if (console) console->Release();
    return rc;
  }
};

}  // namespace

// The mask keeps the sum below 8388608, so identities run from 1000000 to 9388607 and are never 0,
// which Identify takes as missing. Example: 5000000 + 43200000 masks to 6256960 and gives 7256960.
uint32_t NewNodeIdentity(uint32_t ticks, uint32_t millisecondsOfDay) {
  return ((ticks + millisecondsOfDay) & 0x7FFFFFu) + 1000000u;
}

// Wrapping Identify lets its many returns go without restoring the status. A cancel found by the
// last pumping replaces the result, even a successful one.
long IdentifyNode(ITerminal* terminal, IDbs* dbs, ISqlDb* db, bool runExhwc, NodeUpdateRecord* record) {
  PushStatus("");
  long result = Identify(terminal, dbs, db, runExhwc, record);
  PopStatus();
  if (PumpMessages() == kIvCancelled) return kIvCancelled;
  return result;
}

// The one object is made on the first call and lives until exit; callers must not delete it.
INodeUpdate* ExchangeNodeUpdate() {
  static TExchangeNodeUpdate update;
  return &update;
}
