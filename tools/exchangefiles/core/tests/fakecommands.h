// A recording command layer for the object tests: each call is written as
// one line (the operation and its arguments), and the file query answers
// what the test set up for the file.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "xdmmlcommands.h"
#include "xdfsobject.h"

// Lets object tests check which commands were issued, in what order and with which arguments,
// without an exchange behind them. A test fills in the answers first, runs the code under test,
// then reads calls. Each command appends its line before its result is chosen, so a refused
// command is recorded too. The file query takes its result from files, the changes that go through
// Record share one code, and the commands that go through Query fail by operation name. The
// caller's lists and records are filled only on success.
struct TFakeFile {
  CFileAttrRecord record;
  std::vector<std::string> subfiles;
  // Nonzero makes InfipFile return before it hands out the record or the subfiles.
  int code = 0;  // the query's result
};

class CRecordingCommands : public CMMLCommands {
 public:
  std::vector<std::string> calls;
  std::map<std::string, TFakeFile> files;
  // Read by Record alone; commands that go through Query look in codes instead, and InfipFile
  // looks in files.
  int code = 0;  // the result of every other command

  // A null Text() becomes an empty string, because building a std::string from a null pointer is
  // undefined.
  static std::string S(const KqString& s) { return s.Text() ? s.Text() : ""; }
  COpResult Record(const std::string& line) {
    calls.push_back(line);
    return code;
  }

  // A file missing from the map gives kOpMmlError, so a test has to register each file it expects
  // to be found. Subfiles are appended at the tail, which keeps the order the test listed them in.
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
  // Commas join the parts of one field group and spaces separate the groups. Unused groups are
  // still written: field 2 of KEYF as DATA from 5, length 8, with the other groups empty and zero,
  // gives "InficFields 0 KEYF 2 DATA,5,8 ,0,0 ,0,0".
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
  // The text arguments after the file carry labels, so an empty one still shows in the line, as in
  // "vol= ", and can't be mistaken for its neighbour.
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

  // What the listings and queries answer, and each one's result.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> volumeFiles;  // by volume
  std::vector<std::string> volumes;
  std::vector<CDeviceFileRecord> devices;
  std::map<std::string, CVolumeRecord> loaded;  // by IO device
  CMediaRecord media;
  std::vector<CNodeStatusRecord> nodePairs;
  // Imcsp returns these two as the name and second text of its status record.
  std::string spgText = "SPG 0", resultError = "-";
  // Dpwsp returns these three, in this order.
  std::string mau = "A", sb = "B", sbState = "WO";
  std::map<std::string, int> codes;  // by operation name: a failure
  // The last directory list of a file copy, outermost first.
  std::vector<std::string> directories;

  // The operation is the text before the first space; a line without one, such as "Dpwsp", is
  // taken whole, since substr accepts npos as its length. Setting codes["Invol"] = 11 therefore
  // fails every Invol whatever its arguments, while operations without an entry succeed.
  COpResult Query(const std::string& line) {
    calls.push_back(line);
    std::string op = line.substr(0, line.find(' '));
    auto it = codes.find(op);
    return it == codes.end() ? COpResult() : COpResult(it->second);
  }
  // AddHead reverses the order: volumes {"V1", "V2"} reach the caller as V2, V1.
  COpResult Invop(int spg, CObjList& list) override {
    COpResult r = Query("Invop " + std::to_string(spg));
    if (r.Succeeded())
      for (const std::string& v : volumes) list.AddHead(new CNameRecord(v.c_str()));
    return r;
  }
  // The parameter hides the files member here. A volume the test did not set up succeeds with an
  // empty list, because operator[] adds an empty entry for it. The order is reversed, as in Invop.
  COpResult InfipVol(int spg, const KqString& vol, CObjList& files) override {
    COpResult r = Query("InfipVol " + std::to_string(spg) + " " + S(vol));
    if (r.Succeeded())
      for (const auto& f : volumeFiles[S(vol)]) files.AddHead(new CTextPairRecord(f.first.c_str(), f.second.c_str()));
    return r;
  }
  // The class asked for is recorded but does not filter: every entry of devices is returned, last
  // one first.
  COpResult InfipFclass(int spg, const KqString& fclass, CObjList& locations) override {
    COpResult r = Query("InfipFclass " + std::to_string(spg) + " " + S(fclass));
    if (r.Succeeded())
      for (const CDeviceFileRecord& d : devices) {
        CDeviceFileRecord* record = new CDeviceFileRecord(d.m_name, d.m_fileClass, "", d.m_volume, d.m_node,
                                                          d.m_ioDevice);
        // The group number is not among the constructor's arguments, so it is copied separately.
        record->m_spg = d.m_spg;
        locations.AddHead(record);
      }
    return r;
  }
  // A code set for Invep wins over the lookup. The volume is found by IO device alone, so the same
  // device name on two nodes gives the same volume. A device without an entry is refused with the
  // report text, and the caller's volume stays as it was.
  COpResult Invep(int spg, const KqString& node, const KqString& io, CVolumeRecord& volume) override {
    COpResult r = Query("Invep " + std::to_string(spg) + " " + S(node) + " " + S(io));
    if (!r.Succeeded()) return r;
    auto it = loaded.find(S(io));
    if (it == loaded.end()) return COpResult(kOpNotAccepted, "NOT ACCEPTED\nNO VOLUME LOADED");
    volume = it->second;
    return r;
  }
  // The same media record answers for every device, and the list argument is left untouched.
  COpResult Inmep(int spg, const KqString& node, const KqString& io, CObjList&, CMediaRecord& record) override {
    COpResult r = Query("Inmep " + std::to_string(spg) + " " + S(node) + " " + S(io));
    if (r.Succeeded()) record = media;
    return r;
  }
  // Pairs keep the test's order, as they are added at the tail. On failure neither the pairs nor
  // the status is written.
  COpResult Imcsp(int spg, CObjList& pairs, CTextPairRecord& status) override {
    COpResult r = Query("Imcsp " + std::to_string(spg));
    if (!r.Succeeded()) return r;
    for (const CNodeStatusRecord& p : nodePairs) pairs.AddTail(new CNodeStatusRecord(p));
    status.m_name = spgText.c_str();
    status.m_second = resultError.c_str();
    return r;
  }
  COpResult Dpwsp(KqString& a, KqString& b, KqString& c) override {
    COpResult r = Query("Dpwsp");
    if (r.Succeeded()) {
      a = mau.c_str();
      b = sb.c_str();
      c = sbState.c_str();
    }
    return r;
  }
  COpResult Infit(int spg, const KqString& file1, const KqString& file2, int method) override {
    return Query("Infit " + std::to_string(spg) + " " + S(file1) + " " + S(file2) + " " + std::to_string(method));
  }
  // Node and device are joined by a slash after each file, as in "Infet 0 F1 N1/IO1 F2 N2/IO2".
  COpResult Infet(int spg, const KqString& file1, const KqString& node1, const KqString& io1, const KqString& file2,
                  const KqString& node2, const KqString& io2) override {
    return Query("Infet " + std::to_string(spg) + " " + S(file1) + " " + S(node1) + "/" + S(io1) + " " + S(file2) +
                 " " + S(node2) + "/" + S(io2));
  }
  COpResult Infti(const KqString& file, const KqString& dest, int reverse) override {
    return Query("Infti " + S(file) + " " + S(dest) + " " + std::to_string(reverse));
  }
  COpResult Invol(int spg, const KqString& node, const KqString& io, const KqString& format, int lcat) override {
    return Query("Invol " + std::to_string(spg) + " " + S(node) + " " + S(io) + " " + S(format) + " " +
                 std::to_string(lcat));
  }
  COpResult Invoe(int spg, const KqString& node, const KqString& io) override {
    return Query("Invoe " + std::to_string(spg) + " " + S(node) + " " + S(io));
  }
  COpResult Invoi(int spg, const KqString& vol, const KqString& node, const KqString& io) override {
    return Query("Invoi " + std::to_string(spg) + " " + S(vol) + " " + S(node) + " " + S(io));
  }
  COpResult Inmei(int spg, const KqString& node, const KqString& io, const KqString& vol,
                  const KqString& format) override {
    return Query("Inmei " + std::to_string(spg) + " " + S(node) + " " + S(io) + " " + S(vol) + " " + S(format));
  }
  // Clearing first means directories holds just the latest copy's list. Entries that are not a
  // CNameRecord are skipped.
  void TakeDirectories(CObjList& list) {
    directories.clear();
    for (int i = 0; i < list.GetCount(); ++i) {
      const CNameRecord* name = dynamic_cast<const CNameRecord*>(list.GetAt(i));
      if (name) directories.push_back(S(name->m_name));
    }
  }
  // The directories are taken before the result is known, so a test can check them after a failed
  // copy as well. They do not appear in the recorded line.
  COpResult Upload(const KqString& local, const KqString& remote, CObjList& list) override {
    TakeDirectories(list);
    return Query("Upload " + S(local) + " " + S(remote));
  }
  COpResult Download(const KqString& local, const KqString& remote, CObjList& list) override {
    TakeDirectories(list);
    return Query("Download " + S(local) + " " + S(remote));
  }
};

// A clock the test moves by hand.
class CManualClock : public CFsClock {
 public:
  // Stays at this value until the test changes it, so elapsed time is exactly what the test adds.
  int now = 1000000;
  int Now() override { return now; }
};
