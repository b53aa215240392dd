// The exchange's file-system commands as the file-system objects call
// them, one operation per MML command, each giving the command's result.
// The channel's command layer implements them; the exchange object hands
// its objects the one it was given, and a null layer answers code 4 while
// no channel is there.
#pragma once

#include <cstdint>

#include "kqstring.h"
#include "objlist.h"
#include "printrec.h"
#include "xdresult.h"

class CExchangeCommands {
 public:
  virtual ~CExchangeCommands() {}
  // "INFIP:FILE=": the file's attributes and, for a composite file, its
  // subfiles as name records.
  virtual COpResult InfipFile(int spg, const KqString& file, CObjList& subfiles, CFileAttrRecord& attributes) = 0;
  // "INFIR": removes the file; waits for its removal result.
  virtual COpResult Infir(int spg, const KqString& file) = 0;
  // "INFIC" with FILE1 and FILE2: a new name.
  virtual COpResult InficRename(int spg, const KqString& file1, const KqString& file2) = 0;
  // "INFIC" with fields: fno -1 adds up to three field groups (a group with
  // an empty type is left out), another number redefines that field.
  virtual COpResult InficFields(int spg, const KqString& file, int fno, const KqString& ftype, int fstart,
                                int flength, const KqString& ftype2, int fstart2, int flength2,
                                const KqString& ftype3, int fstart3, int flength3) = 0;
  // "INFIC" with SIZE and EXP.
  virtual COpResult InficSize(int spg, const KqString& file, int size, int exp) = 0;
  // "INFII": creates a file; -1 numbers and empty texts are left out.
  virtual COpResult Infii(int spg, const KqString& file, const KqString& vol, int rlength, int exp, int size,
                          const KqString& type, const KqString& fclass, int blk, const KqString& ftype, int fstart,
                          int flength) = 0;
  // "INPFI" / "INPFR": protection on and off.
  virtual COpResult Inpfi(const KqString& file) = 0;
  virtual COpResult Inpfr(const KqString& file) = 0;
  // "INFDI": a file process utility destination, with POLL when poll is set.
  virtual COpResult Infdi(const KqString& file, const KqString& dest, int poll) = 0;
  // "INFUE": removes every destination of the file, or one.
  virtual COpResult InfueAll(const KqString& file) = 0;
  virtual COpResult InfueDest(const KqString& file, const KqString& dest) = 0;
  // "INFSI": a subfile into its file's file process utility definition.
  virtual COpResult Infsi(const KqString& file) = 0;

  // The listings and the media: volumes ("INVOP"), the files of a volume
  // as name and file class pairs ("INFIP:VOL="), the files of a class as
  // device file records ("INFIP:FCLASS="), an external volume ("INVEP"),
  // a drive's medium ("INMEP", its volumes as name records), the node
  // pairs of an SPG ("IMCSP" in the "IMMCT" sub-mode; the SPG text and the
  // result error text in status) and the central processors' state
  // ("DPWSP").
  virtual COpResult Invop(int spg, CObjList& volumes) = 0;
  virtual COpResult InfipVol(int spg, const KqString& vol, CObjList& files) = 0;
  virtual COpResult InfipFclass(int spg, const KqString& fclass, CObjList& locations) = 0;
  virtual COpResult Invep(int spg, const KqString& node, const KqString& io, CVolumeRecord& volume) = 0;
  virtual COpResult Inmep(int spg, const KqString& node, const KqString& io, CObjList& volumes,
                          CMediaRecord& media) = 0;
  virtual COpResult Imcsp(int spg, CObjList& nodePairs, CTextPairRecord& status) = 0;
  virtual COpResult Dpwsp(KqString& mau, KqString& sb, KqString& sbState) = 0;
  // Copies: within the exchange ("INFIT", PHYSICAL for method 1), between
  // nodes and devices ("INFET", a node and IO pair only when both are
  // given), and the manual file transfer ("INFTI", its result decoded).
  virtual COpResult Infit(int spg, const KqString& file1, const KqString& file2, int method) = 0;
  virtual COpResult Infet(int spg, const KqString& file1, const KqString& node1, const KqString& io1,
                          const KqString& file2, const KqString& node2, const KqString& io2) = 0;
  virtual COpResult Infti(const KqString& file, const KqString& dest, int reverse) = 0;
  // The media of a drive: load ("INVOL"), unload ("INVOE"), insert a volume
  // ("INVOI") and format ("INMEI").
  virtual COpResult Invol(int spg, const KqString& node, const KqString& io, const KqString& format, int lcat) = 0;
  virtual COpResult Invoe(int spg, const KqString& node, const KqString& io) = 0;
  virtual COpResult Invoi(int spg, const KqString& vol, const KqString& node, const KqString& io) = 0;
  virtual COpResult Inmei(int spg, const KqString& node, const KqString& io, const KqString& vol,
                          const KqString& format) = 0;
  // The channel's file copy over FTP: the PC file and the exchange file in
  // the directories named by the list, outermost first.
  virtual COpResult Upload(const KqString& local, const KqString& remote, CObjList& directories) = 0;
  virtual COpResult Download(const KqString& local, const KqString& remote, CObjList& directories) = 0;
};

// What the objects reach while no channel's command layer is set: every
// command fails as without a channel.
class CNoExchangeCommands : public CExchangeCommands {
 public:
  COpResult InfipFile(int, const KqString&, CObjList&, CFileAttrRecord&) override { return kOpNotHandled; }
  COpResult Infir(int, const KqString&) override { return kOpNotHandled; }
  COpResult InficRename(int, const KqString&, const KqString&) override { return kOpNotHandled; }
  COpResult InficFields(int, const KqString&, int, const KqString&, int, int, const KqString&, int, int,
                        const KqString&, int, int) override {
    return kOpNotHandled;
  }
  COpResult InficSize(int, const KqString&, int, int) override { return kOpNotHandled; }
  COpResult Infii(int, const KqString&, const KqString&, int, int, int, const KqString&, const KqString&, int,
                  const KqString&, int, int) override {
    return kOpNotHandled;
  }
  COpResult Inpfi(const KqString&) override { return kOpNotHandled; }
  COpResult Inpfr(const KqString&) override { return kOpNotHandled; }
  COpResult Infdi(const KqString&, const KqString&, int) override { return kOpNotHandled; }
  COpResult InfueAll(const KqString&) override { return kOpNotHandled; }
  COpResult InfueDest(const KqString&, const KqString&) override { return kOpNotHandled; }
  COpResult Infsi(const KqString&) override { return kOpNotHandled; }
  COpResult Invop(int, CObjList&) override { return kOpNotHandled; }
  COpResult InfipVol(int, const KqString&, CObjList&) override { return kOpNotHandled; }
  COpResult InfipFclass(int, const KqString&, CObjList&) override { return kOpNotHandled; }
  COpResult Invep(int, const KqString&, const KqString&, CVolumeRecord&) override { return kOpNotHandled; }
  COpResult Inmep(int, const KqString&, const KqString&, CObjList&, CMediaRecord&) override { return kOpNotHandled; }
  COpResult Imcsp(int, CObjList&, CTextPairRecord&) override { return kOpNotHandled; }
  COpResult Dpwsp(KqString&, KqString&, KqString&) override { return kOpNotHandled; }
  COpResult Infit(int, const KqString&, const KqString&, int) override { return kOpNotHandled; }
  COpResult Infet(int, const KqString&, const KqString&, const KqString&, const KqString&, const KqString&,
                  const KqString&) override {
    return kOpNotHandled;
  }
  COpResult Infti(const KqString&, const KqString&, int) override { return kOpNotHandled; }
  COpResult Invol(int, const KqString&, const KqString&, const KqString&, int) override { return kOpNotHandled; }
  COpResult Invoe(int, const KqString&, const KqString&) override { return kOpNotHandled; }
  COpResult Invoi(int, const KqString&, const KqString&, const KqString&) override { return kOpNotHandled; }
  COpResult Inmei(int, const KqString&, const KqString&, const KqString&, const KqString&) override {
    return kOpNotHandled;
  }
  COpResult Upload(const KqString&, const KqString&, CObjList&) override { return kOpNotHandled; }
  COpResult Download(const KqString&, const KqString&, CObjList&) override { return kOpNotHandled; }
};
