// The listing, media, copy and transfer commands, and the file copy over
// the session's FTP.
#include "xddecoders.h"
#include "xdlistdecoders.h"
#include "xdmmlcommands.h"
#include "xdmmlsession.h"

namespace {

// The result headers, by their index in the session's table.
const int kCopyInternalResult = 1;
// These indexes have to agree with the session's table; a shifted entry there would make a command
// wait for another command's result.
const int kMediaResult = 3;
const int kInitiatedResult = 4;
const int kLoadedResult = 5;
const int kUnloadedResult = 6;
const int kCopyExternalResult = 7;
const int kTransferResult = 8;

// Treats a half-given pair as none: a node without an IO, or the reverse, gives false.
bool Both(const KqString& a, const KqString& b) { return a.Length() && b.Length(); }

}  // namespace

// For SPG 2 the text is "IMMCT:SPG=2;". Only Imcsp uses this entry; the other sub-mode commands go
// through Inmct.
COpResult CMMLCommands::Immct(int spg) {
  return EnterSubmode(KqString("IMMCT:SPG=") + (long)spg + ";");
}

// A failed entry or answer returns at once, before "END;" is sent. Since the result of "END;"
// counts, the decoder may already have filled the caller's records when this reports failure.
COpResult CMMLCommands::SubmodeParse(int spg, const KqString& command, CPrintoutDecoder& decoder) {
  COpResult result = Inmct(spg);
  if (!result.Succeeded()) return result;
  result = SendAndDecode(command, decoder, true);
  if (!result.Succeeded()) return result;
  return LeaveSubmode();
}

// Differs from SubmodeParse only in the last step, so choosing between them decides whether a
// failed "END;" spoils an answer already decoded.
COpResult CMMLCommands::SubmodeList(int spg, const KqString& command, CPrintoutDecoder& decoder) {
  COpResult result = Inmct(spg);
  if (!result.Succeeded()) return result;
  result = SendAndDecode(command, decoder, true);
  // The listing stands even when leaving the sub-mode fails.
  if (result.Succeeded()) LeaveSubmode();
  return result;
}

COpResult CMMLCommands::Invop(int spg, CObjList& volumes) {
  CVolumeListDecoder decoder(volumes);
  return SubmodeList(spg, "INVOP;", decoder);
}

COpResult CMMLCommands::InfipVol(int spg, const KqString& vol, CObjList& files) {
  CVolumeFileDecoder decoder(files);
  return SubmodeList(spg, "INFIP:VOL=" + vol + ";", decoder);
}

// Goes through SubmodeParse, unlike the volume listings above, so the locations count only when
// "END;" succeeds too.
COpResult CMMLCommands::InfipFclass(int spg, const KqString& fclass, CObjList& locations) {
  CFileClassDecoder decoder(locations);
  return SubmodeParse(spg, "INFIP:FCLASS=" + fclass + ";", decoder);
}

COpResult CMMLCommands::Invep(int spg, const KqString& node, const KqString& io, CVolumeRecord& volume) {
  CVolumeAttrDecoder decoder(volume);
  return SubmodeParse(spg, "INVEP:NODE=" + node + ",IO=" + io + ";", decoder);
}

// Enters the sub-mode itself because SubmodeAwait has no decoder to offer: this result carries
// data to read, not just an outcome. As in SubmodeAwait, no "END;" is sent from here afterwards.
COpResult CMMLCommands::Inmep(int spg, const KqString& node, const KqString& io, CObjList& volumes,
                              CMediaRecord& media) {
  COpResult result = Inmct(spg);
  if (!result.Succeeded()) return result;
  CMediaAttrDecoder decoder(volumes, media);
  return SendAwaitAndDecode("INMEP:NODE=" + node + ",IO=" + io + ";", kMediaResult,
                                              decoder, true);
}

// Repeats the steps of SubmodeList because that one enters through Inmct, while the node pairs
// need the "IMMCT" sub-mode.
COpResult CMMLCommands::Imcsp(int spg, CObjList& nodePairs, CTextPairRecord& status) {
  COpResult result = Immct(spg);
  if (!result.Succeeded()) return result;
  CNodeStatusDecoder decoder(nodePairs, status);
  result = SendAndDecode("IMCSP;", decoder, true);
  // As with the listings, the node pairs stand whatever "END;" gives.
  if (result.Succeeded()) LeaveSubmode();
  return result;
}

// Sent outside any sub-mode, hence no SPG and false as the last argument.
COpResult CMMLCommands::Dpwsp(KqString& mau, KqString& sb, KqString& sbState) {
  CCpStateDecoder decoder(mau, sb, sbState);
  return SendAndDecode("DPWSP;", decoder, false);
}

// Files A and B with method 1 give "INFIT:FILE1=A, FILE2=B,PHYSICAL;"; every other method leaves
// PHYSICAL out.
KqString CMMLCommands::InfitText(const KqString& file1, const KqString& file2, int method) {
  KqString text = "INFIT:FILE1=" + file1 + ", FILE2=" + file2;
  if (method == 1) text += ",PHYSICAL";
  return text + ";";
}

COpResult CMMLCommands::Infit(int spg, const KqString& file1, const KqString& file2, int method) {
  return SubmodeAwait(spg, InfitText(file1, file2, method), kCopyInternalResult);
}

KqString CMMLCommands::InfetText(const KqString& file1, const KqString& node1, const KqString& io1,
                                 const KqString& file2, const KqString& node2, const KqString& io2) {
  KqString text = "INFET:FILE1=" + file1;
  if (Both(node1, io1)) text += ",NODE1=" + node1 + ",IO1=" + io1;
  text += ",FILE2=" + file2;
  if (Both(node2, io2)) text += ",NODE2=" + node2 + ",IO2=" + io2;
  return text + ";";
}

COpResult CMMLCommands::Infet(int spg, const KqString& file1, const KqString& node1, const KqString& io1,
                              const KqString& file2, const KqString& node2, const KqString& io2) {
  return SubmodeAwait(spg, InfetText(file1, node1, io1, file2, node2, io2), kCopyExternalResult);
}

KqString CMMLCommands::InftiText(const KqString& file, const KqString& dest, int reverse) {
  KqString text = "INFTI:FILE=" + file + ",DEST=" + dest;
  if (reverse) text += ",REVERSE";
  return text + ";";
}

// A failed send comes first and is handed back unchanged, whatever was printed. After a good send
// only the two texts below turn success into failure; other text, even none, leaves it standing.
COpResult CMMLCommands::TransferOutcome(const COpResult& sent, const KqString& printed) {
  if (!sent.Succeeded()) return sent;
  if (printed == KqString("STOPPED")) return COpResult(kOpNotProcessed, "File transfer stopped");
  if (printed == KqString("FAILED")) return COpResult(kOpNotProcessed, "File transfer failed.");
  return sent;
}

// Success from the session says only that the result printout came and was decoded. Whether the
// transfer itself worked stands in the record's text, so both go through TransferOutcome.
COpResult CMMLCommands::Infti(const KqString& file, const KqString& dest, int reverse) {
  CTransferResultRecord record;
  CTransferResultDecoder decoder(record);
  COpResult result =
      SendAwaitAndDecode(InftiText(file, dest, reverse), kTransferResult, decoder, false);
  return TransferOutcome(result, record.m_result);
}

KqString CMMLCommands::InvolText(const KqString& node, const KqString& io, const KqString& format, int lcat) {
  KqString text = "INVOL:NODE=" + node + ",IO=" + io;
  if (format.Length()) text += ",FORMAT=" + format;
  if (lcat) text += ",LCAT";
  return text + ";";
}

// Like the other drive commands here, it returns the awaited result without sending "END;" itself.
COpResult CMMLCommands::Invol(int spg, const KqString& node, const KqString& io, const KqString& format, int lcat) {
  return SubmodeAwait(spg, InvolText(node, io, format, lcat), kLoadedResult);
}

COpResult CMMLCommands::Invoe(int spg, const KqString& node, const KqString& io) {
  return SubmodeAwait(spg, "INVOE:NODE=" + node + ",IO=" + io + ";", kUnloadedResult);
}

// Waits for the same result header as Inmei, so that header alone does not tell which of the two
// commands it answers.
COpResult CMMLCommands::Invoi(int spg, const KqString& vol, const KqString& node, const KqString& io) {
  return SubmodeAwait(spg, "INVOI:VOL=" + vol + ",NODE=" + node + ",IO=" + io + ";", kInitiatedResult);
}

// An empty volume or format drops its whole parameter, keyword included: N, I, no volume and
// format F give "INMEI:NODE=N, IO=I,FORMAT=F;".
KqString CMMLCommands::InmeiText(const KqString& node, const KqString& io, const KqString& vol,
                                 const KqString& format) {
  KqString text = "INMEI:NODE=" + node + ", IO=" + io;
  if (vol.Length()) text += ",VOL=" + vol;
  if (format.Length()) text += ",FORMAT=" + format;
  return text + ";";
}

COpResult CMMLCommands::Inmei(int spg, const KqString& node, const KqString& io, const KqString& vol,
                              const KqString& format) {
  return SubmodeAwait(spg, InmeiText(node, io, vol, format), kInitiatedResult);
}

// No MML text is built and no sub-mode entered here; the session does the copy. Without a session
// the answer is kOpNotHandled, as for the MML commands.
COpResult CMMLCommands::Upload(const KqString& local, const KqString& remote, CObjList& directories) {
  return m_session ? m_session->Upload(local, remote, &directories) : COpResult(kOpNotHandled);
}

// The PC file is the first argument here as well, although it is now the destination.
COpResult CMMLCommands::Download(const KqString& local, const KqString& remote, CObjList& directories) {
  return m_session ? m_session->Download(local, remote, &directories) : COpResult(kOpNotHandled);
}
