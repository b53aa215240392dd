// A recording command layer for the object tests: each call is written as
// one line (the operation and its arguments), and the file query answers
// what the test set up for the file.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "xdcommands.h"
#include "xdfsobject.h"

struct TFakeFile {
  CFileAttrRecord record;
  std::vector<std::string> subfiles;
  int code = 0;  // the query's result
};

class CRecordingCommands : public CExchangeCommands {
 public:
  std::vector<std::string> calls;
  std::map<std::string, TFakeFile> files;
  int code = 0;  // the result of every other command

  static std::string S(const KqString& s) { return s.Text() ? s.Text() : ""; }
  COpResult Record(const std::string& line) {
    calls.push_back(line);
    return code;
  }

  COpResult InfipFile(int spg, const KqString& file, CObjList& subfiles, CFileAttrRecord& attributes) override {
    calls.push_back("InfipFile " + std::to_string(spg) + " " + S(file));
    auto it = files.find(S(file));
    if (it == files.end()) return kOpMmlError;
    if (it->second.code) return it->second.code;
    attributes = it->second.record;
    for (const std::string& name : it->second.subfiles) subfiles.AddTail(new CNameRecord(name.c_str()));
    return COpResult();
  }
  COpResult Infir(int spg, const KqString& file) override {
    return Record("Infir " + std::to_string(spg) + " " + S(file));
  }
  COpResult InficRename(int spg, const KqString& file1, const KqString& file2) override {
    return Record("InficRename " + std::to_string(spg) + " " + S(file1) + " " + S(file2));
  }
  COpResult InficFields(int spg, const KqString& file, int fno, const KqString& ftype, int fstart, int flength,
                        const KqString& ftype2, int fstart2, int flength2, const KqString& ftype3, int fstart3,
                        int flength3) override {
    std::ostringstream line;
    line << "InficFields " << spg << " " << S(file) << " " << fno << " " << S(ftype) << "," << fstart << ","
         << flength << " " << S(ftype2) << "," << fstart2 << "," << flength2 << " " << S(ftype3) << "," << fstart3
         << "," << flength3;
    return Record(line.str());
  }
  COpResult InficSize(int spg, const KqString& file, int size, int exp) override {
    return Record("InficSize " + std::to_string(spg) + " " + S(file) + " " + std::to_string(size) + " " +
                  std::to_string(exp));
  }
  COpResult Infii(int spg, const KqString& file, const KqString& vol, int rlength, int exp, int size,
                  const KqString& type, const KqString& fclass, int blk, const KqString& ftype, int fstart,
                  int flength) override {
    std::ostringstream line;
    line << "Infii " << spg << " " << S(file) << " vol=" << S(vol) << " " << rlength << " " << exp << " " << size
         << " type=" << S(type) << " fclass=" << S(fclass) << " " << blk << " ftype=" << S(ftype) << " " << fstart
         << " " << flength;
    return Record(line.str());
  }
  COpResult Inpfi(const KqString& file) override { return Record("Inpfi " + S(file)); }
  COpResult Inpfr(const KqString& file) override { return Record("Inpfr " + S(file)); }
  COpResult Infdi(const KqString& file, const KqString& dest, int poll) override {
    return Record("Infdi " + S(file) + " " + S(dest) + " " + std::to_string(poll));
  }
  COpResult InfueAll(const KqString& file) override { return Record("InfueAll " + S(file)); }
  COpResult InfueDest(const KqString& file, const KqString& dest) override {
    return Record("InfueDest " + S(file) + " " + S(dest));
  }
  COpResult Infsi(const KqString& file) override { return Record("Infsi " + S(file)); }
};

// A clock the test moves by hand.
class CManualClock : public CFsClock {
 public:
  int now = 1000000;
  int Now() override { return now; }
};
