// The processor load printout ("PLLDP;"), the answer the tool tests the
// connection with, read into a time series of rows.
#pragma once

#include "vclfw.h"

class TProcessorLoadData : public TObject {
 public:
  TProcessorLoadData();
  TDateTime Time;
  // The row's columns 2 to 11: PLOAD, CALIM, OFFDO and seven more.
  int Columns[10];
  int& PLOAD() { return Columns[0]; }
  int& CALIM() { return Columns[1]; }
  int& OFFDO() { return Columns[2]; }
  bool ParseLoadRow(const AnsiString& line, TDateTime now);
};

// Owns its rows, oldest first.
class TProcessorLoadDataList : public TObjectList {
 public:
  TProcessorLoadDataList() : TObjectList(true) {}
  TProcessorLoadData* Row(int index) const { return static_cast<TProcessorLoadData*>(Items(index)); }
  void Add(TProcessorLoadData* row);
  void Merge(const TProcessorLoadDataList& other);
  TProcessorLoadData* Latest() const { return Count() ? Row(Count() - 1) : nullptr; }
};

bool ParseLoadRow(const AnsiString& line, TDateTime now, TProcessorLoadData& row);
// The table of `rows` intervals after the printout's title and column
// header; true when the list then holds exactly that many rows. A printout
// that ends before the last row's line is refused.
bool ParseProcessorLoad(TProcessorLoadDataList& list, const TStrings& printout, int rows = 12);
// The same with the reading time given.
bool ParseProcessorLoadAt(TProcessorLoadDataList& list, const TStrings& printout, int rows, TDateTime now);
