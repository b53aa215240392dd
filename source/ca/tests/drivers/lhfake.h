// The fake protocol driver of the linkhub tests: what steers it and where
// it reports what it saw. Shared by the driver and the tests.
#pragma once

#include <windows.h>

// Channel property, index 0: the driver's journal, a text of entries
// "name(arguments);" in call order.
static const GUID GUID_LHFAKE_JOURNAL = {0x6C686661, 0x6B65, 0x4A6F, {0x75, 0x72, 0x6E, 0x61, 0x6C, 0x00, 0x00, 0x01}};
// Channel property, index 0: a TFakeStartUpView written by PROTOCOLStartUp.
static const GUID GUID_LHFAKE_VIEW = {0x6C686661, 0x6B65, 0x5669, {0x65, 0x77, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};

// The start-up block as the driver found it, and what it could reach
// through it.
#pragma pack(push, 4)
struct TFakeStartUpView {
  BYTE block[84];       // the first 84 bytes of the record
  DWORD record;         // the record's address
  DWORD infoSize;       // size word of the record behind offset 44
  char appText[64];     // the text at offset 8, "" when null
  char channelName[64]; // the channel's name, read through offset 32
};
#pragma pack(pop)

// Item of the configuration text (PROTOCOL_DATA) that makes
// PROTOCOLStartUp refuse.
#define LHFAKE_STARTUP_FAIL "fake.startup=fail"

// Open texts: "fail" is refused; "noconfig" opens but gives no
// configuration text. Other texts open, and the configuration text is
// "fake,<text>".
// Asynchronous open texts: "refuse" is refused; "5", "6" and "7" post that
// protocol event at once; "hold" stays opening until aborted; "busy" and
// "stuck" stay opening and refuse the abort with code 4 and 77.

// PROTOCOLMode with this mode sets the operations that fail from then on
// (value: a mask of LHFAKE_FAIL_*). PROTOCOLInfo refusal is process-wide
// until the channel that asked for it shuts down.
enum { LHFAKE_MODE_FAIL = 900 };
enum {
  LHFAKE_FAIL_READ = 1,  // PROTOCOLRead returns -1
  LHFAKE_FAIL_WRITE = 2,
  LHFAKE_FAIL_CLOSE = 4,
  LHFAKE_FAIL_SETUP = 8,
  LHFAKE_FAIL_HANGUP = 16,
  LHFAKE_FAIL_CONFIG = 32,
  LHFAKE_FAIL_INFO = 64,
  LHFAKE_FAIL_REQUEST = 128,
  LHFAKE_FAIL_MODE = 256
};

// Error codes of the driver; an operation failed by mask k reports
// LHFAKE_ERR_FAILED + k with the text "lhfake: failed <k>".
enum {
  LHFAKE_ERR_OPEN = 42,          // "lhfake: open refused"
  LHFAKE_ERR_ASYNC = 43,         // "lhfake: asynchronous open refused"
  LHFAKE_ERR_CONNECT = 44,       // "lhfake: connection failed" (event 6)
  LHFAKE_ERR_ABORT_BUSY = 4,     // "lhfake: cannot abort now"
  LHFAKE_ERR_NOT_OPENING = 5,    // "lhfake: not opening"
  LHFAKE_ERR_ABORT_STUCK = 77,   // "lhfake: abort failed"
  LHFAKE_ERR_FAILED = 1000
};
// Severity the driver reports with every error.
enum { LHFAKE_SEVERITY = 1 };
// What PROTOCOLRequest writes to a non-null data word.
enum { LHFAKE_REQUEST_MARK = 0xFEED0000 };

// lhpages.prt: protocol numbers 0 to 3, number 2 without a name; kind and
// capabilities are these plus the number.
enum { LHPAGES_PROTOCOLS = 4, LHPAGES_KIND = 90, LHPAGES_CAPABILITIES = 0x10, LHPAGES_DIALOG = 300 };
// Configuration text item: how many pages PROTOCOLCanAddPropertyPages adds.
#define LHPAGES_COUNT "fake.pages="
