// The exchange's file-system commands over the channel session: each
// operation builds its MML text, enters and leaves the SPG's sub-mode
// where the command needs it, and has the answer judged or decoded.
#pragma once

#include "xdcommands.h"
#include "xddecoder.h"

class CMMLChannelSession;

class CMMLCommands : public CExchangeCommands {
 public:
  explicit CMMLCommands(CMMLChannelSession& session) : m_session(session) {}

  // The sub-mode entry of the SPG.
  COpResult Inmct(int spg);

  COpResult InfipFile(int spg, const KqString& file, CObjList& subfiles, CFileAttrRecord& attributes) override;
  COpResult Infir(int spg, const KqString& file) override;
  COpResult InficRename(int spg, const KqString& file1, const KqString& file2) override;
  COpResult InficFields(int spg, const KqString& file, int fno, const KqString& ftype, int fstart, int flength,
                        const KqString& ftype2, int fstart2, int flength2, const KqString& ftype3, int fstart3,
                        int flength3) override;
  COpResult InficSize(int spg, const KqString& file, int size, int exp) override;
  // Code 13, nothing sent, for a negative SPG or a volume name over 10
  // characters.
  COpResult Infii(int spg, const KqString& file, const KqString& vol, int rlength, int exp, int size,
                  const KqString& type, const KqString& fclass, int blk, const KqString& ftype, int fstart,
                  int flength) override;
  COpResult Inpfi(const KqString& file) override;
  COpResult Inpfr(const KqString& file) override;
  COpResult Infdi(const KqString& file, const KqString& dest, int poll) override;
  COpResult InfueAll(const KqString& file) override;
  COpResult InfueDest(const KqString& file, const KqString& dest) override;
  COpResult Infsi(const KqString& file) override;
  // The node pairs' sub-mode entry.
  COpResult Immct(int spg);
  COpResult Invop(int spg, CObjList& volumes) override;
  COpResult InfipVol(int spg, const KqString& vol, CObjList& files) override;
  COpResult InfipFclass(int spg, const KqString& fclass, CObjList& locations) override;
  COpResult Invep(int spg, const KqString& node, const KqString& io, CVolumeRecord& volume) override;
  COpResult Inmep(int spg, const KqString& node, const KqString& io, CObjList& volumes, CMediaRecord& media) override;
  COpResult Imcsp(int spg, CObjList& nodePairs, CTextPairRecord& status) override;
  COpResult Dpwsp(KqString& mau, KqString& sb, KqString& sbState) override;
  COpResult Infit(int spg, const KqString& file1, const KqString& file2, int method) override;
  COpResult Infet(int spg, const KqString& file1, const KqString& node1, const KqString& io1, const KqString& file2,
                  const KqString& node2, const KqString& io2) override;
  COpResult Infti(const KqString& file, const KqString& dest, int reverse) override;
  COpResult Invol(int spg, const KqString& node, const KqString& io, const KqString& format, int lcat) override;
  COpResult Invoe(int spg, const KqString& node, const KqString& io) override;
  COpResult Invoi(int spg, const KqString& vol, const KqString& node, const KqString& io) override;
  COpResult Inmei(int spg, const KqString& node, const KqString& io, const KqString& vol,
                  const KqString& format) override;
  COpResult Upload(const KqString& local, const KqString& remote, CObjList& directories) override;
  COpResult Download(const KqString& local, const KqString& remote, CObjList& directories) override;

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
  // In the sub-mode: waits for the spontaneous result of that index.
  COpResult SubmodeAwait(int spg, const KqString& command, int header);
  // In the sub-mode: the answer decoded, then "END;".
  COpResult SubmodeParse(int spg, const KqString& command, CPrintoutDecoder& decoder);

  CMMLChannelSession& m_session;
};
