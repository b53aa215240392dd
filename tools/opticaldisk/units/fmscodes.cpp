// FMS return codes and their texts.
#include "fmscodes.h"

namespace {

// The exchange's texts, spacing and code 7's trailing blank included.
const char* const kTexts[kFmsLastCode + 1] = {
    "",
    "1 - Unit Not Installed OR Volume Not Started",
    "2 - Volume Not Open",
    "3 - Volume Not Available Momentarily (RETRY!)",
    "4 - Media Is Not Usable In This System",
    "5 - Volume Or File (Already) Open (NOT AN ERROR!)",
    "6 - FILER EFERENCE NOT VALID",
    "7 - Block Number (OR FILE NUMBER) ILLEGAL ",
    "8 - File Was Expanded (NOT AN ERROR!)",
    "9 - Create Or Expand Could Not Take Place",
    "10- Read/Write Error That Can not Be Corrected",
    "11- Read Error That Could Be Partly Corrected",
    "12- NO FILECB ELEMENTS LEFT - CATASTROPHE!",
    "13- PARAMETER ERROR OR VOLUME/MEDIA INDEX ERROR",
    "14- FILE NAME/TYPE/VERSION NOT FOUND ON THIS VOLUME",
    "15- FILE NAME/TYPE/VERSION ALREADY ON THIS VOLUME",
    "16- OPERATION NOT PERMITTED FOR THIS FILE TYPE",
    "17- OPERATION NOT PERMITTED BY OWNER OR CONCURR. US.",
    "18- PARTIAL DATA TRANSFER DUE TO NO MORE MATCHING DATA",
    "19- INDEX FILE NEW RECORD LENGTH > BLOCK LENGTH-sep-sss/2",
    "20- SYNONYM NUMBER 0 NOT PERMITTED IN THIS OPERATION",
    "21- NO MORE SYNONYMS PERMITTED FOR THIS KEY VALUE",
};

}  // namespace

// Turns return codes into display texts and unit states into return codes. The text lookup keeps
// the low seven bits, so 0x8E reads as 14 and a negative code cannot index before the table. It
// also holds the caller's limit to the table's end; with a limit of 18, code 19 gets the undefined
// text.
std::string FmsCodeText(int code, int lastCode) {
  code &= 0x7F;
  if (lastCode > kFmsLastCode) lastCode = kFmsLastCode;
  std::string text = code <= lastCode ? kTexts[code] : "?? Undefined return code !!";
  if (text.size() > 80) text.resize(80);
  return text;
}

// The result tells only whether the unit number is valid: a unit that is not installed still gives
// true, with code 1.
bool UnitStateCode(int unit, const TOdUnitStates& states, uint8_t& code) {
  // Checked before the lookup, so State is asked only for units 1 to 16.
  if (unit < 1 || unit > kOdMaxUnits) {
    code = kFmsParameterError;
    return false;
  }
  switch (states.State(unit)) {
    case odNotInstalled: code = kFmsNotInstalled; break;
    case odInstalled: code = kFmsVolumeNotOpen; break;
    case odMounted:
    case odFileOpen: code = kFmsAlreadyOpen; break;
    case odBusy: code = kFmsRetry; break;
    // A bad medium lands here, as would a state added later without its own case.
    default: code = kFmsMediaNotUsable; break;
  }
  return true;
}
