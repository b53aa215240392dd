// Receive machine and send filter.
#include "filter.h"

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "mspbase.h"
#include "textutil.h"

namespace telnet {

namespace {

const BYTE CR = 13, LF = 10, NUL = 0, XON = 17, XOFF = 19;
const BYTE CARET = 94, LETTER_D = 68, RELEASE = 4;

// The negotiation trace goes into the data as far as it fits.
int AppendTrace(TMSP_Protocol_Base& layer, const TReceiveOptions& options, BYTE* out, int count, int capacity) {
  std::string& trace = layer.TraceText();
  if (!options.showNegotiation || trace.empty()) return count;
  int room = capacity - count;
  int n = (int)trace.size() < room ? (int)trace.size() : room;
  if (n > 0) memcpy(out + count, trace.data(), n);
  trace.clear();
  return count + (n > 0 ? n : 0);
}

// Where the run of words from end on stops: at the first word holding a
// control character, IAC or (when looked for) the caret. The caret test is
// settled per call, so the loop carries no test of its own for it; two
// words a step, their tests joined.
template <bool withCaret>
int PlainWordsEnd(const BYTE* in, int end, int length) {
  const uint32_t caretWord = 0x01010101u * CARET;
  auto stops = [](uint32_t word) {
    return WordHasByteBelow(word, 32) | WordHasZeroByte(~word) | (withCaret ? WordHasZeroByte(word ^ caretWord) : 0);
  };
  while (end + 8 <= length) {
    uint32_t first, second;
    memcpy(&first, in + end, 4);
    memcpy(&second, in + end + 4, 4);
    if (stops(first) | stops(second)) break;
    end += 8;
  }
  while (end + 4 <= length) {
    uint32_t word;
    memcpy(&word, in + end, 4);
    if (stops(word)) break;
    end += 4;
  }
  return end;
}

// The same sixteen bytes a step, to the stopping byte itself; the last
// bytes short of a step go by words. With lineEnds a CR LF pair within a
// step is passed over: a printout's lines then go by in one scan, not one
// call and its return a line.
// The stopping bytes of a block. One more than IAC (255) wraps to 0 and one
// more than a control character is at most 32, so both are, unsigned, their
// own minimum with 32.
template <bool withCaret>
__attribute__((target("sse2"), always_inline)) inline __m128i StopsOf(__m128i block) {
  __m128i next = _mm_add_epi8(block, _mm_set1_epi8(1));
  __m128i stops = _mm_cmpeq_epi8(_mm_min_epu8(next, _mm_set1_epi8(32)), next);
  return withCaret ? _mm_or_si128(stops, _mm_cmpeq_epi8(block, _mm_set1_epi8(CARET))) : stops;
}

template <bool withCaret, bool lineEnds>
__attribute__((target("sse2"))) int PlainBlocksEnd(const BYTE* in, int end, int length) {
  for (;;) {
    // Two steps at once while both are plain, as most of a line is; a step
    // with a stop is looked at on its own.
    for (; end + 32 <= length; end += 32) {
      __m128i first = StopsOf<withCaret>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + end)));
      __m128i second = StopsOf<withCaret>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + end + 16)));
      if (_mm_movemask_epi8(_mm_or_si128(first, second))) break;
    }
    if (end + 16 > length) break;
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + end));
    int mask = _mm_movemask_epi8(StopsOf<withCaret>(block));
    if (lineEnds && mask) {
      int crs = _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(CR)));
      int lfs = _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(LF)));
      int pairs = crs & (lfs >> 1);
      mask &= ~(pairs | (pairs << 1));
    }
    if (mask) return end + __builtin_ctz((unsigned)mask);
    end += 16;
  }
  return PlainWordsEnd<withCaret>(in, end, length);
}

}  // namespace

int PlainDataEnd(const BYTE* in, int end, int length, bool caret, bool lineEnds, bool sse2) {
  if (sse2 && lineEnds)
    return caret ? PlainBlocksEnd<true, true>(in, end, length) : PlainBlocksEnd<false, true>(in, end, length);
  if (sse2) return caret ? PlainBlocksEnd<true, false>(in, end, length) : PlainBlocksEnd<false, false>(in, end, length);
  return caret ? PlainWordsEnd<true>(in, end, length) : PlainWordsEnd<false>(in, end, length);
}

int RunReceiveMachine(TMSP_Protocol_Base& layer, const TReceiveOptions& options, const BYTE* in, int length,
                      BYTE* out, int count, int capacity) {
  const int start = count;
  auto put = [&](BYTE b) {
    if (count < capacity) out[count++] = b;
  };
  // Only a CR that this receive put out is taken back: after a CR used as an
  // option byte the last output byte is data that must stay.
  auto dropLastCR = [&]() {
    if (count > start && out[count - 1] == CR) --count;
  };

  // The bytes that need the machine; runs of the others are data as they
  // stand and are copied whole, which keeps a large receive cheap.
  bool special[256] = {};
  special[TN_IAC] = true;
  if (!options.binary) {
    special[NUL] = special[CR] = true;
    if (options.translateRelease) special[CARET] = true;
    if (options.filterXonXoff) special[XON] = special[XOFF] = true;
  }

  // Every special byte is a control character, IAC or the caret: a word of
  // four bytes with none of them is passed over whole.
  const bool caret = special[CARET];
  const bool blocks = ProcessorHasSse2();

  for (int i = 0; i < length; ++i) {
    BYTE b = in[i];
    if (!special[b] && !layer.pendingCommand && !layer.InSubNegotiation() &&
        (options.binary || layer.previousByte != CR)) {
      int end = i + 1;
      for (;;) {
        end = PlainDataEnd(in, end, length, caret, !options.binary, blocks);
        while (end < length && !special[in[end]]) ++end;
        // A line end behind data is data as it stands, whatever the CR
        // rule: the run goes on past it.
        if (!options.binary && end + 1 < length && in[end] == CR && in[end + 1] == LF) {
          end += 2;
          continue;
        }
        break;
      }
      layer.previousByte = in[end - 1];
      int n = end - i < capacity - count ? end - i : capacity - count;
      if (n > 0) {
        // Filtered where it was received, a run stays where it is until a
        // byte before it was dropped.
        if (out + count != in + i) memmove(out + count, in + i, n);
        count += n;
      }
      i = end - 1;
      continue;
    }
    bool inSub = layer.InSubNegotiation();
    // A command inside an unclosed sub-negotiation ends it and counts.
    if (inSub && !layer.ParseServerMessage(b)) {
      inSub = false;
      layer.pendingCommand = TN_IAC;
    }
    if (inSub) {
      count = AppendTrace(layer, options, out, count, capacity);
    } else if (b == TN_IAC) {
      if (layer.pendingCommand == TN_IAC) {
        put(TN_IAC);
        layer.pendingCommand = 0;
      } else {
        layer.pendingCommand = TN_IAC;
      }
    } else if (layer.pendingCommand == TN_IAC) {
      // SE to GA stand alone; the others take an option byte.
      if (b >= TN_SE && b <= TN_GA)
        layer.pendingCommand = 0;
      else
        layer.pendingCommand = b;
    } else if (layer.pendingCommand) {
      BYTE command = layer.pendingCommand;
      layer.pendingCommand = 0;
      layer.HandleOption(command, b);
      count = AppendTrace(layer, options, out, count, capacity);
    } else if (options.binary) {
      put(b);
    } else if (b == NUL) {
      if (layer.previousByte == CR) {
        if (options.filterCR) dropLastCR();
      } else if (options.replaceNul) {
        put((BYTE)options.nulChar);
      }
    } else if (options.translateRelease && b == CARET && i + 1 < length && in[i + 1] == LETTER_D) {
      put(RELEASE);
      b = in[++i];
    } else if (options.filterXonXoff && (b == XON || b == XOFF)) {
      // dropped
    } else {
      if (options.filterCR && layer.previousByte == CR && b != LF) dropLastCR();
      put(b);
    }
    layer.previousByte = b;
  }
  return count;
}

int CountSendExtra(const BYTE* data, int length, bool lineFeeds, bool doubleIac) {
  int extra = 0;
  for (int i = 0; i < length; ++i) {
    if (lineFeeds && data[i] == CR && (i + 1 == length || data[i + 1] != LF)) ++extra;
    if (doubleIac && data[i] == TN_IAC) ++extra;
  }
  return extra;
}

void ExpandSend(const BYTE* data, int length, bool lineFeeds, bool doubleIac, BYTE* out) {
  for (int i = 0; i < length; ++i) {
    *out++ = data[i];
    if (lineFeeds && data[i] == CR && (i + 1 == length || data[i + 1] != LF)) *out++ = LF;
    if (doubleIac && data[i] == TN_IAC) *out++ = TN_IAC;
  }
}

int CountMissingLineFeeds(const BYTE* data, int length) { return CountSendExtra(data, length, true, false); }

void AddMissingLineFeeds(const BYTE* data, int length, BYTE* out) { ExpandSend(data, length, true, false, out); }

TLoginAnswers::TLoginAnswers()
    : userStep(0), passwordStep(0), domainStep(0), lineLength(0), lineEnded(false), lastAppended(0) {
  memset(line, 0, sizeof line);
}

void TLoginAnswers::Arm(bool user, bool password, bool domain) {
  userStep = user ? 1 : 0;
  passwordStep = password ? 1 : 0;
  domainStep = domain ? 1 : 0;
}

bool TLoginAnswers::Found(const char* prompt) const {
  return lastAppended != CR && lineLength > 0 && prompt && *prompt && strstr(line, prompt) != 0;
}

std::string TLoginAnswers::Run(const BYTE* data, int length, const TLoginPrompts& prompts, char* password,
                               bool* isPassword) {
  *isPassword = false;
  if (!Armed() || length <= 0) return std::string();
  for (int i = 0; i < length; ++i) {
    if (lineEnded) {
      lineLength = 0;
      lineEnded = false;
    }
    // A full line takes no more, but its CR still ends it.
    if (lineLength >= 79) {
      if (data[i] == CR) lineEnded = true, lastAppended = CR;
      continue;
    }
    line[lineLength++] = data[i] ? (char)data[i] : ' ';
    lastAppended = data[i];
    if (data[i] == CR) lineEnded = true;
  }
  line[lineLength] = 0;

  std::string answer;
  auto replaceLine = [&](const char* text) {
    answer = std::string(text ? text : "") + "\r";
    lstrcpynA(line, answer.c_str(), sizeof line);
    lineLength = lstrlenA(line);
    lineEnded = true;
  };
  if (userStep) {
    bool found = Found(prompts.user);
    if (found) replaceLine(prompts.userName);
    if (found || userStep >= 10) {
      userStep = 0;
      // A password nobody was asked for is never typed.
      if (prompts.detectPassword) passwordStep = 1;
    } else {
      ++userStep;
    }
  } else if (passwordStep) {
    bool found = Found(prompts.password);
    if (found) {
      replaceLine(password);
      *isPassword = true;
    }
    if (found || passwordStep >= 5) {
      memset(password, 0, 40);
      passwordStep = 0;
      if (prompts.sarnex40) domainStep = 1;
    } else {
      ++passwordStep;
    }
  } else if (domainStep) {
    bool found = Found(prompts.domain);
    if (found) replaceLine(prompts.domainName);
    if (found || domainStep >= 5)
      domainStep = 0;
    else
      ++domainStep;
  }
  return answer;
}

}  // namespace telnet
