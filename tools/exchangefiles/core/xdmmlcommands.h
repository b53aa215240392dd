// The exchange's file-system commands, one operation per MML command,
// each giving the command's result: it builds the MML text, enters and
// leaves the SPG's sub-mode where the command needs it and has the answer
// judged or decoded by the channel session. The objects reach the one the
// exchange object was given; one without a session (the objects' layer
// while no channel is open) answers every command with code 4.
#pragma once

#include <cstdint>

#include "kqstring.h"
#include "objlist.h"
#include "printrec.h"
#include "xddecoder.h"
#include "xdresult.h"

class CMMLChannelSession;

class CMMLCommands {
 public:
  CMMLCommands() {}
  explicit CMMLCommands(CMMLChannelSession& session) : m_session(&session) {}
  virtual ~CMMLCommands() {}
  // False for the layer without a session.
  bool IsLinked() const { return m_session != nullptr; }

  // "INFIP:FILE=": the file's attributes and, for a composite file, its
  // subfiles as name records.
  virtual COpResult InfipFile(int spg, const KqString& file, CObjList& subfiles, CFileAttrRecord& attributes);
  // "INFIR": removes the file; waits for its removal result.
  virtual COpResult Infir(int spg, const KqString& file);
  // "INFIC" with FILE1 and FILE2: a new name.
  virtual COpResult InficRename(int spg, const KqString& file1, const KqString& file2);
  // "INFIC" with fields: fno -1 adds up to three field groups (a group with
  // an empty type is left out), another number redefines that field.
  virtual COpResult InficFields(int spg, const KqString& file, int fno, const KqString& ftype, int fstart,
                                int flength, const KqString& ftype2, int fstart2, int flength2,
                                const KqString& ftype3, int fstart3, int flength3);
  // "INFIC" with SIZE and EXP.
  virtual COpResult InficSize(int spg, const KqString& file, int size, int exp);
  // "INFII": creates a file; -1 numbers and empty texts are left out. Code
  // 13, nothing sent, for a negative SPG or a volume name over 10
  // characters.
  virtual COpResult Infii(int spg, const KqString& file, const KqString& vol, int rlength, int exp, int size,
                          const KqString& type, const KqString& fclass, int blk, const KqString& ftype, int fstart,
                          int flength);
  // "INPFI" / "INPFR": protection on and off.
  virtual COpResult Inpfi(const KqString& file);
  virtual COpResult Inpfr(const KqString& file);
  // "INFDI": a file process utility destination, with POLL when poll is set.
  virtual COpResult Infdi(const KqString& file, const KqString& dest, int poll);
  // "INFUE": removes every destination of the file, or one.
  virtual COpResult InfueAll(const KqString& file);
  virtual COpResult InfueDest(const KqString& file, const KqString& dest);
  // "INFSI": a subfile into its file's file process utility definition.
  virtual COpResult Infsi(const KqString& file);
  // "INFUP;": the files the file process utility knows, as name records.
  virtual COpResult Infup(CObjList& files);

  // The SPG's sub-mode entries: "INMCT:SPG=", and "IMMCT:SPG=" for the
  // node pairs.
  virtual COpResult Inmct(int spg);
  virtual COpResult Immct(int spg);
  // The listings and the media: volumes ("INVOP"), the files of a volume
  // as name and file class pairs ("INFIP:VOL="), the files of a class as
  // device file records ("INFIP:FCLASS="), an external volume ("INVEP"),
  // a drive's medium ("INMEP", its volumes as name records), the node
  // pairs of an SPG ("IMCSP" in the "IMMCT" sub-mode; the SPG text and the
  // result error text in status) and the central processors' state
  // ("DPWSP").
  virtual COpResult Invop(int spg, CObjList& volumes);
  virtual COpResult InfipVol(int spg, const KqString& vol, CObjList& files);
  virtual COpResult InfipFclass(int spg, const KqString& fclass, CObjList& locations);
  virtual COpResult Invep(int spg, const KqString& node, const KqString& io, CVolumeRecord& volume);
  virtual COpResult Inmep(int spg, const KqString& node, const KqString& io, CObjList& volumes,
                          CMediaRecord& media);
  virtual COpResult Imcsp(int spg, CObjList& nodePairs, CTextPairRecord& status);
  virtual COpResult Dpwsp(KqString& mau, KqString& sb, KqString& sbState);
  // Copies: within the exchange ("INFIT", PHYSICAL for method 1), between
  // nodes and devices ("INFET", a node and IO pair only when both are
  // given), and the manual file transfer ("INFTI", its result decoded).
  virtual COpResult Infit(int spg, const KqString& file1, const KqString& file2, int method);
  virtual COpResult Infet(int spg, const KqString& file1, const KqString& node1, const KqString& io1,
                          const KqString& file2, const KqString& node2, const KqString& io2);
  virtual COpResult Infti(const KqString& file, const KqString& dest, int reverse);
  // The media of a drive: load ("INVOL"), unload ("INVOE"), insert a volume
  // ("INVOI") and format ("INMEI").
  virtual COpResult Invol(int spg, const KqString& node, const KqString& io, const KqString& format, int lcat);
  virtual COpResult Invoe(int spg, const KqString& node, const KqString& io);
  virtual COpResult Invoi(int spg, const KqString& vol, const KqString& node, const KqString& io);
  virtual COpResult Inmei(int spg, const KqString& node, const KqString& io, const KqString& vol,
                          const KqString& format);
  // The channel's file copy over FTP: the PC file and the exchange file in
  // the directories named by the list, outermost first.
  virtual COpResult Upload(const KqString& local, const KqString& remote, CObjList& directories);
  virtual COpResult Download(const KqString& local, const KqString& remote, CObjList& directories);

  // The texts the operations send, for the operations and their tests.
  static KqString InficFieldsText(const KqString& file, int fno, const KqString& ftype, int fstart, int flength,
                                  const KqString& ftype2, int fstart2, int flength2, const KqString& ftype3,
                                  int fstart3, int flength3);
  static KqString InfiiText(const KqString& file, const KqString& vol, int rlength, int exp, int size,
                            const KqString& type, const KqString& fclass, int blk, const KqString& ftype, int fstart,
                            int flength);
  static KqString InfitText(const KqString& file1, const KqString& file2, int method);
  static KqString InfetText(const KqString& file1, const KqString& node1, const KqString& io1,
                            const KqString& file2, const KqString& node2, const KqString& io2);
  static KqString InftiText(const KqString& file, const KqString& dest, int reverse);
  static KqString InvolText(const KqString& node, const KqString& io, const KqString& format, int lcat);
  static KqString InmeiText(const KqString& node, const KqString& io, const KqString& vol, const KqString& format);
  // A transfer's printed result: "STOPPED" and "FAILED" give code 1.
  static COpResult TransferOutcome(const COpResult& sent, const KqString& printed);

 private:
  // The session's operations; code 4 without a session.
  COpResult EnterSubmode(const KqString& command);
  COpResult LeaveSubmode();
  COpResult SendAndDecode(const KqString& command, CPrintoutDecoder& decoder, bool inSubmode);
  COpResult SendAwaitResult(const KqString& command, int header, bool inSubmode);
  COpResult SendAwaitAndDecode(const KqString& command, int header, CPrintoutDecoder& decoder, bool inSubmode);
  COpResult SendExpectExecuted(const KqString& command, bool inSubmode);
  // In the sub-mode: waits for the spontaneous result of that index.
  COpResult SubmodeAwait(int spg, const KqString& command, int header);
  // In the sub-mode: the answer decoded, then "END;", whose result counts.
  COpResult SubmodeParse(int spg, const KqString& command, CPrintoutDecoder& decoder);
  // In the sub-mode: the answer decoded and, when that succeeded, "END;",
  // whose result is dropped.
  COpResult SubmodeList(int spg, const KqString& command, CPrintoutDecoder& decoder);

  CMMLChannelSession* m_session = nullptr;
};
