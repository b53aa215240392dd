// The update rules of the six classes written into HvxConfig, over the
// emulator node's tables and a database of the caller's own, and the
// tables they write. T has Rule(class, label, data) and Sql(text).
#pragma once

#include <string>

#include "mmlemu.h"

// The magazine rules of the class over the exchange table and the
// database table (NodeId, MagNo, MagType, State, Added, Changed, Removed).
template <class T>
void MagazineRules(T* t, const char* c = "UpdK880Mags", const char* exchange = "MAGAZINES",
                   const std::string& table = "Mags") {
  t->Rule(c, "DbsTable", exchange);
  t->Rule(c, "DbsProj", "magno,magtype");
  t->Rule(c, "PresToUnk", "update " + table + " set State=1 where NodeId=%u and State=0");
  t->Rule(c, "UnkToRem", "update " + table + " set State=2, Removed=? where NodeId=? and State=1");
  t->Rule(c, "UnkToRem_p", "D8;N4");
  t->Rule(c, "URp_Changed", "0");
  t->Rule(c, "URp_NodeId", "1");
  t->Rule(c, "Select", "select MagNo, MagType, State from " + table);
  t->Rule(c, "Select2", "where NodeId=? and MagNo=?");
  t->Rule(c, "Select_p", "N4;A#15");
  t->Rule(c, "Select_a", "A#15;A#15;N1");
  t->Rule(c, "Sp_NodeId", "0");
  t->Rule(c, "Sa_State", "2");
  t->Rule(c, "DtoS", "0;1");
  t->Rule(c, "DeqS", "1;1");
  t->Rule(c, "Restore", "update " + table + " set State=0, Removed=null where MagNo=?");
  t->Rule(c, "Restore_p", "A#15");
  t->Rule(c, "StoR", "0;0");
  t->Rule(c, "Update", "update " + table + " set MagType=?, State=?, Changed=?, Removed=? where MagNo=?");
  t->Rule(c, "Update_p", "A#15;N1;D8;D8;A#15");
  t->Rule(c, "DtoU", "1;0");
  t->Rule(c, "StoU", "0;4");
  t->Rule(c, "Up_State", "1");
  t->Rule(c, "Up_Changed", "2");
  t->Rule(c, "Up_Removed", "3");
  t->Rule(c, "Insert", "insert into " + table + " (NodeId, MagNo, MagType, State, Added, Changed, Removed)");
  t->Rule(c, "Insert2", "values (?,?,?,?,?,?,?)");
  t->Rule(c, "Insert_p", "N4;A#15;A#15;N1;D8;D8;D8");
  t->Rule(c, "DtoI", "0;1;1;2");
  t->Rule(c, "Ip_NodeId", "0");
  t->Rule(c, "Ip_State", "3");
  t->Rule(c, "Ip_Added", "4");
  t->Rule(c, "Ip_Changed", "5");
  t->Rule(c, "Ip_Removed", "6");
}

// The cabinet rules: the magazine tables and the statement listing the
// (cabinet, side) pairs of one of them.
template <class T>
void CabinetRules(T* t, const char* magTables, const char* selMag) {
  const char* c = "UpdK880Cabs";
  t->Rule(c, "MagTables", magTables);
  t->Rule(c, "SelMag", selMag);
  t->Rule(c, "SelMag_p", "N4");
  t->Rule(c, "SelMag_a", "A#15;A#15");
  t->Rule(c, "Select", "select Cab from Cabs where NodeId=? and Cab=? and Side=?");
  t->Rule(c, "Select_p", "N4;A#2;A#1");
  t->Rule(c, "Select_a", "A#2");
  t->Rule(c, "Insert", "insert into Cabs values (?,?,?)");
  t->Rule(c, "Insert_p", "N4;A#2;A#1");
}

// The database tables of the board steps: magazines with their row
// position and section, boards and CP boards with their history, slots.
template <class T>
void CreateHardwareTables(T* t) {
  for (const char* mags : {"Mags", "CpMags"})
    t->Sql(std::string("create table ") + mags + " (NodeId integer, MagNo varchar(15), MagType varchar(15), "
           "State smallint, Added timestamp, Changed timestamp, Removed timestamp, RowPos integer, Section varchar(1), "
           "unique (NodeId, MagNo))");
  for (const char* boards : {"Boards", "CpBoards"})
    t->Sql(std::string("create table ") + boards + " (NodeId integer, MagNo varchar(15), Slot varchar(15), "
           "BoardType varchar(15), SerialNo varchar(15), State smallint, Added timestamp, Changed timestamp, "
           "Removed timestamp)");
  t->Sql("create table MagSlots (MagType varchar(15), Slot varchar(15), SlotType varchar(15))");
}

// The board rules over BOARDS (magno, slot, boardtype, serialno, bdate,
// btime): a board is found by its magazine and serial number, placed by
// its magazine, slot and date; a missing magazine gets the placeholder.
template <class T>
void BoardRules(T* t) {
  const char* c = "UpdK880Boards";
  t->Rule(c, "DbsTable", "BOARDS");
  t->Rule(c, "DbsProj", "magno,slot,boardtype,serialno,bdate,btime");
  t->Rule(c, "Da_Date", "4");
  t->Rule(c, "Da_Time", "5");
  t->Rule(c, "PresToUnk", "update Boards set State=1 where NodeId=%u and State=0");
  t->Rule(c, "UnkToRem", "update Boards set State=2, Removed=? where NodeId=? and State=1");
  t->Rule(c, "UnkToRem_p", "D8;N4");
  t->Rule(c, "URp_Changed", "0");
  t->Rule(c, "URp_NodeId", "1");
  t->Rule(c, "RemOld", "update Boards set Changed=? where SerialNo=?");
  t->Rule(c, "RemOld_p", "D8;A#15");
  t->Rule(c, "StoRO", "0;1");
  t->Rule(c, "RemAll", "update Boards set State=2, Removed=? where SerialNo=?");
  t->Rule(c, "RemAll_p", "D8;A#15");
  t->Rule(c, "RAp_Changed", "0");
  t->Rule(c, "StoRA", "0;1");
  t->Rule(c, "SelMag", "select MagNo from Mags where NodeId=? and MagNo=?");
  t->Rule(c, "SelMag_p", "N4;A#15");
  t->Rule(c, "SelMag_a", "A#15");
  t->Rule(c, "SMp_NodeId", "0");
  t->Rule(c, "DtoSM", "0;1");
  t->Rule(c, "SMa_UneqMag", "0");
  t->Rule(c, "InsMag", "insert into Mags (NodeId, MagNo, MagType, State, Added, Changed, Removed, RowPos, Section)");
  t->Rule(c, "InsMag2", "values (?,?,?,?,?,?,?,?,?)");
  t->Rule(c, "InsMag_p", "N4;A#15;A#15;N1;D8;D8;D8;N2;A#1");
  t->Rule(c, "IMp_NodeId", "0");
  t->Rule(c, "IMp_UneqMag", "1");
  t->Rule(c, "IMp_State", "3");
  t->Rule(c, "IMp_Added", "4");
  t->Rule(c, "IMp_Changed", "5");
  t->Rule(c, "IMp_Removed", "6");
  t->Rule(c, "IMp_RowPos", "7");
  t->Rule(c, "IMp_Section", "8");
  t->Rule(c, "DtoIM", "2;2");
  t->Rule(c, "Select", "select SerialNo, Added, State from Boards where NodeId=? and MagNo=? and SerialNo=?");
  t->Rule(c, "Select_p", "N4;A#15;A#15");
  t->Rule(c, "Select_a", "A#15;D8;N1");
  t->Rule(c, "Sp_NodeId", "0");
  t->Rule(c, "Sp_UneqMag", "1");
  t->Rule(c, "DtoS", "3;2");
  t->Rule(c, "Sa_State", "2");
  t->Rule(c, "Sa_Added", "1");
  t->Rule(c, "SelLoc", "select SerialNo, BoardType, MagNo, Slot from Boards");
  t->Rule(c, "SelLoc2", "where NodeId=? and MagNo=? and Added=? and Slot=?");
  t->Rule(c, "SelLoc_p", "N4;A#15;D8;A#15");
  t->Rule(c, "SelLoc_a", "A#15;A#15;A#15;A#15");
  t->Rule(c, "SLp_NodeId", "0");
  t->Rule(c, "SLp_UneqMag", "1");
  t->Rule(c, "SLp_Added", "2");
  t->Rule(c, "DtoSL", "1;3");
  t->Rule(c, "DeqSL", "3;0;2;1");
  t->Rule(c, "Restore", "update Boards set State=0, Removed=null where MagNo=? and Slot=?");
  t->Rule(c, "Restore_p", "A#15;A#15");
  t->Rule(c, "SLtoR", "2;0;3;1");
  t->Rule(c, "Update", "update Boards set SerialNo=?, BoardType=?, State=0, Changed=?, Removed=?");
  t->Rule(c, "Update2", "where MagNo=? and Slot=?");
  t->Rule(c, "Update_p", "A#15;A#15;D8;D8;A#15;A#15");
  t->Rule(c, "DtoU", "3;0;2;1");
  t->Rule(c, "SLtoU", "2;4;3;5");
  t->Rule(c, "Up_Changed", "2");
  t->Rule(c, "Up_Removed", "3");
  t->Rule(c, "Insert", "insert into Boards (NodeId, MagNo, Slot, BoardType, SerialNo, State, Added, Changed, Removed)");
  t->Rule(c, "Insert2", "values (?,?,?,?,?,0,?,?,?)");
  t->Rule(c, "Insert_p", "N4;A#15;A#15;A#15;A#15;D8;D8;D8");
  t->Rule(c, "Ip_NodeId", "0");
  t->Rule(c, "Ip_UneqMag", "1");
  t->Rule(c, "DtoI", "1;2;2;3;3;4");
  t->Rule(c, "Ip_Added", "5");
  t->Rule(c, "Ip_Changed", "6");
  t->Rule(c, "Ip_Removed", "7");
}

// The CP board rules over CPBOARDS (magno, slot, boardtype, serialno): a
// board is found by its serial number and placed by magazine, slot and
// serial; a missing magazine is inserted into CpMags under its own key,
// the node id at parameter 0 (no IMp_NodeId).
template <class T>
void CpBoardRules(T* t) {
  const char* c = "UpdK880CPBoards";
  t->Rule(c, "DbsTable", "CPBOARDS");
  t->Rule(c, "DbsProj", "magno,slot,boardtype,serialno");
  t->Rule(c, "PresToUnk", "update CpBoards set State=1 where NodeId=%u and State=0");
  t->Rule(c, "UnkToRem", "update CpBoards set State=2, Removed=? where NodeId=? and State=1");
  t->Rule(c, "UnkToRem_p", "D8;N4");
  t->Rule(c, "URp_Changed", "0");
  t->Rule(c, "URp_NodeId", "1");
  t->Rule(c, "RemAll", "update CpBoards set Changed=? where SerialNo=?");
  t->Rule(c, "RemAll_p", "D8;A#15");
  t->Rule(c, "RAp_Changed", "0");
  t->Rule(c, "StoRA", "0;1");
  t->Rule(c, "SelMag", "select MagNo from CpMags where NodeId=? and MagNo=?");
  t->Rule(c, "SelMag_p", "N4;A#15");
  t->Rule(c, "SelMag_a", "A#15");
  t->Rule(c, "SMp_NodeId", "0");
  t->Rule(c, "DtoSM", "0;1");
  t->Rule(c, "InsMag", "insert into CpMags (NodeId, MagNo, State, Added, Changed, Removed) values (?,?,?,?,?,?)");
  t->Rule(c, "InsMag_p", "N4;A#15;N1;D8;D8;D8");
  t->Rule(c, "IMp_State", "2");
  t->Rule(c, "IMp_Added", "3");
  t->Rule(c, "IMp_Changed", "4");
  t->Rule(c, "IMp_Removed", "5");
  t->Rule(c, "DtoIM", "0;1");
  t->Rule(c, "Select", "select SerialNo, State from CpBoards where NodeId=? and SerialNo=?");
  t->Rule(c, "Select_p", "N4;A#15");
  t->Rule(c, "Select_a", "A#15;N1");
  t->Rule(c, "Sp_NodeId", "0");
  t->Rule(c, "DtoS", "3;1");
  t->Rule(c, "Sa_State", "1");
  t->Rule(c, "SelLoc", "select SerialNo, BoardType, MagNo, Slot from CpBoards");
  t->Rule(c, "SelLoc2", "where NodeId=? and MagNo=? and Slot=? and SerialNo=?");
  t->Rule(c, "SelLoc_p", "N4;A#15;A#15;A#15");
  t->Rule(c, "SelLoc_a", "A#15;A#15;A#15;A#15");
  t->Rule(c, "SLp_NodeId", "0");
  t->Rule(c, "DtoSL", "0;1;1;2;3;3");
  t->Rule(c, "DeqSL", "2;1");
  t->Rule(c, "Restore", "update CpBoards set State=0, Removed=null where MagNo=? and Slot=? and SerialNo=?");
  t->Rule(c, "Restore_p", "A#15;A#15;A#15");
  t->Rule(c, "SLtoR", "2;0;3;1;0;2");
  t->Rule(c, "Insert", "insert into CpBoards (NodeId, MagNo, Slot, BoardType, SerialNo, State, Added, Changed, Removed)");
  t->Rule(c, "Insert2", "values (?,?,?,?,?,0,?,?,?)");
  t->Rule(c, "Insert_p", "N4;A#15;A#15;A#15;A#15;D8;D8;D8");
  t->Rule(c, "Ip_NodeId", "0");
  t->Rule(c, "DtoI", "0;1;1;2;2;3;3;4");
  t->Rule(c, "Ip_Added", "5");
  t->Rule(c, "Ip_Changed", "6");
  t->Rule(c, "Ip_Removed", "7");
}

// The slot rules over MAGSLOTS (magtype, slot, slottype): no history.
template <class T>
void SlotRules(T* t) {
  const char* c = "UpdK880MagSlots";
  t->Rule(c, "DbsTable", "MAGSLOTS");
  t->Rule(c, "DbsProj", "magtype,slot,slottype");
  t->Rule(c, "Select", "select MagType, Slot, SlotType from MagSlots where MagType=? and Slot=?");
  t->Rule(c, "Select_p", "A#15;A#15");
  t->Rule(c, "Select_a", "A#15;A#15;A#15");
  t->Rule(c, "DtoS", "0;0;1;1");
  t->Rule(c, "DeqS", "2;2");
  t->Rule(c, "Insert", "insert into MagSlots values (?,?,?)");
  t->Rule(c, "Insert_p", "A#15;A#15;A#15");
  t->Rule(c, "DtoI", "0;0;1;1;2;2");
  t->Rule(c, "Update", "update MagSlots set SlotType=? where MagType=? and Slot=?");
  t->Rule(c, "Update_p", "A#15;A#15;A#15");
  t->Rule(c, "DtoU", "2;0");
  t->Rule(c, "StoU", "0;1;1;2");
}

inline TMmlNodeBoard NodeBoard(const char* magazine, const char* slot, const char* type, const char* serial) {
  TMmlNodeBoard board;
  board.magazine = magazine;
  board.slot = slot;
  board.type = type;
  board.serial = serial;
  return board;
}
