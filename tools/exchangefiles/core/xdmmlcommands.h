// The exchange's file-system commands over the channel session: each
// operation builds its MML text, enters and leaves the SPG's sub-mode
// where the command needs it, and has the answer judged or decoded.
#pragma once

#include "xdcommands.h"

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

  // The texts the operations send, for the operations and their tests.
  static KqString InficFieldsText(const KqString& file, int fno, const KqString& ftype, int fstart, int flength,
                                  const KqString& ftype2, int fstart2, int flength2, const KqString& ftype3,
                                  int fstart3, int flength3);
  static KqString InfiiText(const KqString& file, const KqString& vol, int rlength, int exp, int size,
                            const KqString& type, const KqString& fclass, int blk, const KqString& ftype, int fstart,
                            int flength);

 private:
  // In the sub-mode: waits for the spontaneous result of that index.
  COpResult SubmodeAwait(int spg, const KqString& command, int header);

  CMMLChannelSession& m_session;
};
