// cmdcore's receive side over arbitrary chunks: each chunk taken into the
// receiver in the screen's set, cut at CRs into lines of at most 255
// counted characters, and each line so far checked for a prompt and
// against the target's lists, as a channel does with each read.
#include <string.h>

#include <string>

#include "mmlint.h"
#include "targets.h"

namespace {

// The lists of a Ravix 11 target, as its driver gives them.
const char kPrompts[] = "\x03<\0<\0";
const char kSubPrompts[] = ":\0?\0";
const char kRejected[] = "NOT ACCEPTED\0UNKNOWN COMMAND\0";
const char kExecuted[] = "EXECUTED\0";
const char kOrdered[] = "ORDERED\0";
const char kBusy[] = "BUSY\0";
const char kPrintoutEnd[] = "END\0";
const char kPassword[] = "PASSWORD\0";
const char kLoginFailure[] = "USER AUTHORIZATION FAILURE\0";

void Check(const TLineBuilder& line) {
  if (line.rawLength < 0 || line.rawLength >= MML_LINE_SIZE || line.pieceLength < 0 ||
      line.pieceLength >= MML_LINE_SIZE || line.rawTextLength > line.rawLength || line.pieceLength > line.counted ||
      line.counted >= MML_LINE_SIZE)
    FuzzFail("line lengths raw %d/%d piece %d counted %d", line.rawLength, line.rawTextLength, line.pieceLength,
             line.counted);
  if (line.raw[line.rawLength] != 0 || line.Piece()[line.pieceLength] != 0) FuzzFail("a line without its end");
}

// Byte 0 chooses how the stream is cut into reads (a channel reads at most
// 255 bytes at once); the rest is what the exchange sent.
int RunLines(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TReceiver receiver;
  receiver.SetList(TRG_LIST_PROMPTS, kPrompts);
  receiver.SetList(TRG_LIST_SUBPROMPTS, kSubPrompts);
  receiver.SetList(TRG_LIST_REJECTED, kRejected);
  receiver.SetList(TRG_LIST_EXECUTED, kExecuted);
  receiver.SetList(TRG_LIST_ORDERED, kOrdered);
  receiver.SetList(TRG_LIST_BUSY, kBusy);
  receiver.SetList(TRG_LIST_PRINTOUT_END, kPrintoutEnd);
  receiver.SetList(TRG_LIST_PASSWORD, kPassword);
  receiver.SetList(TRG_LIST_LOGIN_FAILURE, kLoginFailure);
  receiver.KeyLists();
  const size_t cut = 1 + data[0] % (MML_LINE_SIZE - 1);
  const char* stream = reinterpret_cast<const char*>(data + 1);
  size_t left = size - 1;
  int prompts = 0, listed = 0, lines = 0;
  while (left) {
    int n = (int)(left < cut ? left : cut);
    receiver.Take(stream, n);
    if (receiver.ChunkLength() != n) FuzzFail("a read of %d bytes became %d", n, receiver.ChunkLength());
    stream += n;
    left -= n;
    TLineBuilder& line = receiver.Line();
    const char* text = receiver.Chunk();
    const char* end = text + receiver.ChunkLength();
    while (text < end) {
      const char* cr = (const char*)memchr(text, '\r', (size_t)(end - text));
      const char* stop = cr ? cr : end;
      for (;;) {
        const char* was = text;
        const bool full = line.counted >= MML_LINE_SIZE - 1 || line.rawLength >= MML_LINE_SIZE - 1;
        text = line.Append(text, stop);
        Check(line);
        bool cut = text < stop;
        if (cut && text == was && !full) {
          FuzzFail("a full line took nothing more");
          return -1;
        }
        int kind = 0;
        if (receiver.EndsWithPrompt(line.raw, line.rawTextLength, &kind) ||
            receiver.EndsWithPrompt(line.Piece(), line.pieceLength, &kind))
          ++prompts;
        for (int list = 3; list <= TRG_LIST_COUNT; ++list)
          if (receiver.IsListText(list, line.Piece(), line.pieceLength)) ++listed;
        if (cut || cr) {
          receiver.NoteOrdinary(line.Piece(), line.pieceLength);
          line.Clear();
          ++lines;
        }
        if (!cut) break;
      }
      text = cr ? cr + 1 : end;
    }
    receiver.ChunkDone();
  }
  return (prompts ? 1 : 0) + (listed ? 2 : 0) + (lines > 3 ? 4 : lines);
}

const char* const kLineTokens[] = {"\r\n", "\r", "\n", "\x03<", "<", "\b", "\x00", "END", "EXECUTED", "NOT ACCEPTED",
                                   "ORDERED", "PASSWORD", "\t", "\x81", nullptr};

}  // namespace

const TFuzzTarget kFuzzCmdcoreLines = {"cmdcore", RunLines, 16384, nullptr, kLineTokens};
