// The file-system commands.
#include "xdmmlcommands.h"

#include "xddecoders.h"
#include "xdmmlsession.h"

namespace {

// The result headers the commands wait for, by their index in the
// session's table.
const int kRemovingResult = 0;
// Easily confused with kRemovingResult: this one belongs to INFUE, the other to INFIR. Swapped,
// each command would wait for the other's printout.
const int kRemovalResult = 2;
// Shared by all three forms of INFIC: new name, fields and size.
const int kChangingResult = 10;
// The longest volume name the exchange takes.
const int kMaxVolumeLength = 10;

// Only -1 means left out: 0 is written, so ",BLK=" with 0 adds ",BLK=0". The number is made a
// KqString first because adding an int to the keyword would move the pointer instead of joining
// texts.
void AddNumber(KqString& text, const char* keyword, int value) {
  if (value != -1) text += keyword + KqString((long)value);
}
// The keyword brings its own leading comma, so a left-out parameter leaves no stray separator
// behind.
void AddText(KqString& text, const char* keyword, const KqString& value) {
  if (value.Length()) text += keyword + value;
}

}  // namespace

// This and the wrappers below are where a missing session is caught, so the operations can build
// and send their texts without testing m_session.
COpResult CMMLCommands::EnterSubmode(const KqString& command) {
  return m_session ? m_session->EnterSubmode(command.Text()) : COpResult(kOpNotHandled);
}

COpResult CMMLCommands::LeaveSubmode() { return m_session ? m_session->LeaveSubmode() : COpResult(kOpNotHandled); }

// inSubmode has to match the dialogue: true only after Inmct or Immct has succeeded, false for
// commands sent on their own.
COpResult CMMLCommands::SendAndDecode(const KqString& command, CPrintoutDecoder& decoder, bool inSubmode) {
  return m_session ? m_session->SendAndDecode(command.Text(), decoder, inSubmode) : COpResult(kOpNotHandled);
}

// For commands whose outcome comes in a later result printout, picked by its index; the text of
// that printout does not reach the caller.
COpResult CMMLCommands::SendAwaitResult(const KqString& command, int header, bool inSubmode) {
  return m_session ? m_session->SendAwaitResult(command.Text(), header, inSubmode) : COpResult(kOpNotHandled);
}

// Joins the two above: waits for the indexed result and also has the decoder read it, as Inmep and
// Infti need.
COpResult CMMLCommands::SendAwaitAndDecode(const KqString& command, int header, CPrintoutDecoder& decoder,
                                           bool inSubmode) {
  return m_session ? m_session->SendAwaitAndDecode(command.Text(), header, decoder, inSubmode)
                   : COpResult(kOpNotHandled);
}

COpResult CMMLCommands::SendExpectExecuted(const KqString& command, bool inSubmode) {
  return m_session ? m_session->SendExpectExecuted(command.Text(), inSubmode) : COpResult(kOpNotHandled);
}

// For SPG 0 the text is "INMCT:SPG=0;". A negative number is not refused here; the INFIC and INFII
// operations test for it before they come this far.
COpResult CMMLCommands::Inmct(int spg) {
  return EnterSubmode(KqString("INMCT:SPG=") + (long)spg + ";");
}

// When the entry fails, the command is never sent and the entry's own result comes back. After the
// wait no "END;" is sent from here.
COpResult CMMLCommands::SubmodeAwait(int spg, const KqString& command, int header) {
  COpResult result = Inmct(spg);
  if (!result.Succeeded()) return result;
  return SendAwaitResult(command, header, true);
}

// Because SubmodeParse counts the result of "END;", subfiles and attributes may be filled even
// when this reports failure.
COpResult CMMLCommands::InfipFile(int spg, const KqString& file, CObjList& subfiles, CFileAttrRecord& attributes) {
  CFileAttrDecoder decoder(subfiles, attributes);
  return SubmodeParse(spg, "INFIP:FILE=" + file + ";", decoder);
}

COpResult CMMLCommands::Infir(int spg, const KqString& file) {
  return SubmodeAwait(spg, "INFIR:FILE=" + file + ";", kRemovingResult);
}

COpResult CMMLCommands::InficRename(int spg, const KqString& file1, const KqString& file2) {
  // Tested before the sub-mode is entered, so a bad SPG sends nothing at all.
  if (spg < 0) return kOpBadParameters;
  return SubmodeAwait(spg, "INFIC:FILE1=" + file1 + ",FILE2=" + file2 + ";", kChangingResult);
}

// A comma joins the parameters of one field, a colon starts the next field. File F with fno -1, A
// 0 4, B 4 2 and an empty third type gives
// "INFIC:FILE1=F,FTYPE=A,FSTART=0,FLENGTH=4:FTYPE=B,FSTART=4,FLENGTH=2;". The first group is
// written without a test of its type.
KqString CMMLCommands::InficFieldsText(const KqString& file, int fno, const KqString& ftype, int fstart, int flength,
                                       const KqString& ftype2, int fstart2, int flength2, const KqString& ftype3,
                                       int fstart3, int flength3) {
  KqString text = "INFIC:FILE1=" + file;
  if (fno != -1) text += ",FNO=" + KqString((long)fno);
  text += ",FTYPE=" + ftype + ",FSTART=" + KqString((long)fstart) + ",FLENGTH=" + KqString((long)flength);
  // With a field number only that one field is described, and the second and third groups are
  // ignored even when filled. The two are tested apart, so a third may follow the first directly.
  if (fno == -1) {
    if (ftype2.Length())
      text += ":FTYPE=" + ftype2 + ",FSTART=" + KqString((long)fstart2) + ",FLENGTH=" + KqString((long)flength2);
    if (ftype3.Length())
      text += ":FTYPE=" + ftype3 + ",FSTART=" + KqString((long)fstart3) + ",FLENGTH=" + KqString((long)flength3);
  }
  return text + ";";
}

COpResult CMMLCommands::InficFields(int spg, const KqString& file, int fno, const KqString& ftype, int fstart,
                                    int flength, const KqString& ftype2, int fstart2, int flength2,
                                    const KqString& ftype3, int fstart3, int flength3) {
  if (spg < 0) return kOpBadParameters;
  return SubmodeAwait(
      spg, InficFieldsText(file, fno, ftype, fstart, flength, ftype2, fstart2, flength2, ftype3, fstart3, flength3),
      kChangingResult);
}

// Both numbers are always written as given; -1 does not leave a parameter out here as it does in
// InfiiText.
COpResult CMMLCommands::InficSize(int spg, const KqString& file, int size, int exp) {
  if (spg < 0) return kOpBadParameters;
  return SubmodeAwait(
      spg, "INFIC:FILE1=" + file + ",SIZE=" + KqString((long)size) + ",EXP=" + KqString((long)exp) + ";",
      kChangingResult);
}

// The arguments take exp before size, but the text puts SIZE before EXP, so mind the order when
// calling. File F with rlength 512, size 10, the other numbers -1 and the texts empty gives
// "INFII:FILE=F,RLENGTH=512,SIZE=10;".
KqString CMMLCommands::InfiiText(const KqString& file, const KqString& vol, int rlength, int exp, int size,
                                 const KqString& type, const KqString& fclass, int blk, const KqString& ftype,
                                 int fstart, int flength) {
  KqString text = "INFII:FILE=" + file;
  AddText(text, ",VOL=", vol);
  AddNumber(text, ",RLENGTH=", rlength);
  AddNumber(text, ",SIZE=", size);
  AddNumber(text, ",EXP=", exp);
  AddText(text, ",TYPE=", type);
  AddText(text, ",FCLASS=", fclass);
  AddNumber(text, ",BLK=", blk);
  AddText(text, ",FTYPE=", ftype);
  AddNumber(text, ",FSTART=", fstart);
  AddNumber(text, ",FLENGTH=", flength);
  return text + ";";
}

COpResult CMMLCommands::Infii(int spg, const KqString& file, const KqString& vol, int rlength, int exp, int size,
                              const KqString& type, const KqString& fclass, int blk, const KqString& ftype,
                              int fstart, int flength) {
  // A name of 10 characters passes and one of 11 is refused. An empty name passes too, and
  // InfiiText then leaves VOL out.
  if (spg < 0 || (int)vol.Length() > kMaxVolumeLength) return kOpBadParameters;
  COpResult result = Inmct(spg);
  if (!result.Succeeded()) return result;
  result = SendExpectExecuted(
      InfiiText(file, vol, rlength, exp, size, type, fclass, blk, ftype, fstart, flength), true);
  if (!result.Succeeded()) return result;
  // The result of "END;" becomes the result of the whole operation, so a failure here can follow a
  // creation the exchange has already carried out.
  return LeaveSubmode();
}

COpResult CMMLCommands::Inpfi(const KqString& file) {
  return SendExpectExecuted("INPFI:FILE=" + file + ";", false);
}

COpResult CMMLCommands::Inpfr(const KqString& file) {
  return SendExpectExecuted("INPFR:FILE=" + file + ";", false);
}

// File F to D with a non-zero poll gives "INFDI:FILE=F,DEST=D,POLL;".
COpResult CMMLCommands::Infdi(const KqString& file, const KqString& dest, int poll) {
  KqString text = "INFDI:FILE=" + file + ",DEST=" + dest;
  if (poll) text += ",POLL";
  return SendExpectExecuted((text + ";"), false);
}

// Leaving DEST out is what makes this cover every destination. It waits for the same result header
// as InfueDest, so the two are told apart only by the text sent.
COpResult CMMLCommands::InfueAll(const KqString& file) {
  return SendAwaitResult("INFUE:FILE=" + file + ";", kRemovalResult, false);
}

COpResult CMMLCommands::InfueDest(const KqString& file, const KqString& dest) {
  return SendAwaitResult("INFUE:FILE=" + file + ",DEST=" + dest + ";", kRemovalResult, false);
}

COpResult CMMLCommands::Infsi(const KqString& file) {
  return SendExpectExecuted("INFSI:FILE=" + file + ";", false);
}

// Takes no SPG and runs outside the sub-mode, so the decoded answer ends the operation with no
// "END;" to follow.
COpResult CMMLCommands::Infup(CObjList& files) {
  CFpuFileDecoder decoder(files);
  return SendAndDecode("INFUP;", decoder, false);
}
