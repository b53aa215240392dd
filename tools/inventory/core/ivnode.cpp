// UpdateNode and UpdateNodeIfChanged.
#include "ivnode.h"

#include "ivops.h"
#include "ivrules.h"
#include "ivupdate.h"
#include "ivvalues.h"

namespace {

// Ties a rule class name to the function that carries out its rules, so that RunStep can treat
// every step alike.
struct TStepKind {
  const char* ruleClass;
  long (*run)(const TUpdateInputs&);
  bool needsTable;  // skipped without DbsTable
};

// The order matters: each magazine step stands before the board step of its family. The array
// needs as many entries as kNodeUpdateSteps, since an unfilled one would have a null run pointer.
const TStepKind kSteps[kNodeUpdateSteps] = {
    {"UpdK880Mags", UpdateMagazines, true},       {"UpdK880Boards", UpdateBoards, true},
    {"UpdK880CPMags", UpdateMagazines, true},     {"UpdK880CPBoards", UpdateCpBoards, true},
    {"UpdK880MagSlots", UpdateMagazineSlots, true}, {"UpdK880Cabs", UpdateCabinets, false},
};

// The node's UpdState set to -1 while the update runs; its outcome is
// ignored.
void MarkRunning(ISqlDb* db, uint32_t nodeId) {
  ISqlStmt* stmt = nullptr;
  // A failed preparation is passed over and the update itself still goes ahead.
  if (db->PrepareBound("update Nodes set UpdState=? where NodeId=?", "N4;N4", nullptr, &stmt) < 0) return;
  int32_t running = -1;
  stmt->SetParam(0, &running, 4);
  stmt->SetParam(1, &nodeId, 4);
  stmt->Execute();
  stmt->Free();
}

// The times of the identification and the steps left undone.
void WriteTimes(ISqlDb* db, const NodeUpdateRecord* record, int32_t missing) {
  ISqlStmt* stmt = nullptr;
  if (db->PrepareBound("update Nodes set LastUpd=?,LastQ880=?,LastCP=?,UpdState=? where NodeId=?", "D8;D8;D8;N4;N4",
                       nullptr, &stmt) < 0)
    return;
  stmt->SetParam(0, &record->LastUpd, 8);
  stmt->SetParam(1, &record->LastQ880, 8);
  stmt->SetParam(2, &record->LastCP, 8);
  stmt->SetParam(3, &missing, 4);
  stmt->SetParam(4, &record->NodeId, 4);
  stmt->Execute();
  stmt->Free();
}

// One step: its rules loaded, run between DeferBreak and AllowBreak. 1 when
// it was skipped (no DbsTable).
long RunStep(const TStepKind& kind, IStmt* query, IDbs* dbs, ISqlDb* db, const NodeUpdateRecord* record,
             bool boardsOnly, bool breakEnds) {
  UpdateRuleSet rules;
  LoadUpdateRules(kind.ruleClass, query, &rules);
  // The answer 1 is neither success nor failure: the callers leave the step counted as missing but
  // ask the operator nothing.
  if (kind.needsTable && !rules.Text(kRuleDbsTable)) return 1;
  TUpdateInputs in = {&rules, dbs, db, record->NodeId, record->LastUpd, boardsOnly};
  // While breaks are deferred, message pumping inside the step answers 0, so a break request
  // cannot cut the step in half.
  DeferBreak();
  long result = kind.run(in);
  AllowBreak();
  // Looks at the raw request, which was kept during the deferral, and lets it replace the step's
  // own result.
  if (breakEnds && IsBreakRequested()) result = kIvCancelled;
  // Positive results become 0, so 1 keeps its meaning of a skipped step.
  return result < 0 ? result : 0;
}

}  // namespace

long UpdateNode(IDbs* dbs, ISqlDb* db, NodeUpdateRecord* record) {
  PushStatus("Updating node %lu", (unsigned long)record->NodeId);
  // Counts down for each step that returns 0. With one step skipped and five done, UpdState ends
  // as 1.
  int32_t missing = kNodeUpdateSteps;
  MarkRunning(db, record->NodeId);
  ISqlStmt* query = nullptr;
  long result = db->PrepareBound(kRuleQuery, "A#23", "A#15;A#254", &query);
  for (int i = 0; result >= 0 && i < kNodeUpdateSteps; ++i) {
    SetStatus("[%ld/%ld] Updating node %lu", (long)(i + 1), (long)kNodeUpdateSteps, (unsigned long)record->NodeId);
    // A break ends the sequence only after one of the first four steps; the last two run
    // regardless.
    long step = RunStep(kSteps[i], query, dbs, db, record, false, i < 4);
    // Discards a request that arrived during the last two steps, so it does not reach the caller's
    // later work.
    if (i == kNodeUpdateSteps - 1) ClearBreak();
    if (step == 0) {
      --missing;
    } else if (step < 0 && (step == kIvCancelled || AskContinue(step) < 0)) {
      // Yes goes on with the next step; No or a break ends the sequence.
      result = step;
    }
  }
  if (query) query->Free();
  // Also runs after a failure or a break, replacing the -1 of MarkRunning with the number of steps
  // left undone.
  WriteTimes(db, record, missing);
  PopStatus();
  return result;
}

long UpdateNodeIfChanged(IDbs* dbs, ISqlDb* db, NodeUpdateRecord* record, long identification) {
  PushStatus("Updating boards in node %lu", (unsigned long)record->NodeId);
  int32_t missing = 2;
  MarkRunning(db, record->NodeId);
  ISqlStmt* query = nullptr;
  long result = db->PrepareBound(kRuleQuery, "A#23", "A#15;A#254", &query);
  static const TStepKind boards[2] = {{"UpdK880Boards", UpdateBoards, true},
                                      {"UpdK880CPBoards", UpdateCpBoards, true}};
  const long bits[2] = {kNodeQ880Changed, kNodeCpChanged};
  for (int i = 0; result >= 0 && i < 2; ++i) {
    SetStatus("[%ld/%ld] Updating boards in node %lu", (long)(i + 1), 2L, (unsigned long)record->NodeId);
    // A step whose bit is not set keeps 0 and counts as done. With identification 1 only the first
    // step runs, and its success brings missing to 0.
    long step = 0;
    if (identification & bits[i]) step = RunStep(boards[i], query, dbs, db, record, true, i == 0);
    if (i == 1) ClearBreak();
    if (step == 0) {
      --missing;
    } else if (step == kUpdateBoardWithoutMagazine) {
      // Ends the loop without asking the operator, because the full update below deals with this
      // case.
      result = step;
    } else if (step < 0 && (step == kIvCancelled || AskContinue(step) < 0)) {
      result = step;
    }
  }
  if (query) query->Free();
  WriteTimes(db, record, missing);
  PopStatus();
  // The full update starts only after the query is freed and the status popped, and it sets
  // UpdState to -1 and counts its six steps afresh.
  if (result == kUpdateBoardWithoutMagazine) return UpdateNode(dbs, db, record);
  return result;
}
