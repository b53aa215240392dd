// The operation result and its standard texts.
#include "xdresult.h"

namespace {

// Gives each result code its standard text and sums up the results of one command over several
// objects. The table is indexed by the code, so its order must follow TOpCode; a COpResult made
// from a code alone takes its text here. COpSummary collects results through Add, and Outcome
// reduces its counts and cancel mark to one value.
const char* const kStandardTexts[] = {
    "No error detected",
    "The command was not successfully sent and processed.",
    "MML error:\n",
    "The MML module could not send the data.",
    "The command could not be properly handled by the switch",
    "Timed out.",
    "The printout could not be parsed.",
    "The PPM file needed to parse this operation could no be found.",
    "Could not enter sub command mode.",
    "The command was not accepted:\n",
    "The program is busy sending or receiving. Wait for the operation to finish or select 'Cancel'.",
    "The command was not executed:\n",
    "Could not leave sub command mode.",
    "Invalid parameters in command.",
    "This object does not support this operation.",
    "Invalid file parameters.",
    "Invalid channel type.",
};
static_assert(sizeof kStandardTexts / sizeof kStandardTexts[0] == kOpBadChannelType + 1, "a text for each code");

}  // namespace

const char* COpResult::StandardText(int32_t code) {
  if (code < 0) return "Canceled";
  if (code > kOpBadChannelType) return "";
  return kStandardTexts[code];
}

COpResult::COpResult(int32_t code) : m_code(code), m_text(StandardText(code)) {}

void COpSummary::Add(const COpResult& result, const KqString& name) {
  ++m_count;
  if (result.Code() > 0) {
    m_text += name + ": \n" + result.Text() + "\n";
    ++m_failures;
  } else if (result.Code() < 0) {
    m_cancelled = true;
  }
}

int COpSummary::Outcome() const {
  if (m_cancelled) return m_count > 0 ? kCancelled : kCancelledBeforeAny;
  // Tested before the comparison below, since an empty summary has 0 failures of 0 results and
  // would otherwise answer kAllFailed. One failure in three gives kSomeFailed.
  if (m_failures == 0) return kAllSucceeded;
  return m_failures == m_count ? kAllFailed : kSomeFailed;
}
