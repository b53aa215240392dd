// The optical disk library's exceptions: raised inside the library, turned
// into FMS return codes at its public operations (FmsGuard).
#pragma once

#include <stdint.h>

#include "fmscodes.h"
#include "sysutils.h"

// The base of the library's exceptions; the code it becomes at the boundary.
class EOdLibError : public Exception {
 public:
  EOdLibError(const AnsiString& message, uint8_t code) : Exception(message), code_(code) {}
  virtual uint8_t FmsCode() const { return code_; }

 private:
  uint8_t code_;
};

#define OD_EXCEPTION(Name, Code)                                              \
  class Name : public EOdLibError {                                           \
   public:                                                                    \
    explicit Name(const AnsiString& message) : EOdLibError(message, Code) {} \
  }

OD_EXCEPTION(BAD_MEDIA, kFmsMediaNotUsable);
OD_EXCEPTION(WRITE_ERROR, kFmsWriteError);
OD_EXCEPTION(READ_ERROR, kFmsReadError);
// 11 where a probe reads the volume descriptor sequence: that caller says so.
OD_EXCEPTION(CHECKSUM_ERROR, kFmsMediaNotUsable);
OD_EXCEPTION(ILLEGAL_STANDARD_ID, kFmsMediaNotUsable);
OD_EXCEPTION(FORMAT_ERROR, kFmsMediaNotUsable);
OD_EXCEPTION(ILLEGAL_TAG_ID, kFmsMediaNotUsable);
OD_EXCEPTION(MISSING_TERMINATOR, kFmsReadError);
OD_EXCEPTION(CORRUPT_ICB_CHAIN, kFmsMediaNotUsable);
OD_EXCEPTION(END_OF_FILE, kFmsEndOfData);
OD_EXCEPTION(PARAMETER_ERROR, kFmsParameterError);
OD_EXCEPTION(MEDIA_FULL, kFmsNoSpace);
OD_EXCEPTION(WRONG_BLOCK_NUMBER, kFmsIllegalBlock);
OD_EXCEPTION(ASK_ERROR, kFmsNotInstalled);
// A mount that fails leaves the unit with a bad medium.
OD_EXCEPTION(MISSING_PARTITION, kFmsMediaNotUsable);
OD_EXCEPTION(MISSING_FILE_SET, kFmsMediaNotUsable);
// The ends of walks: handled by the walks. One that escapes to the boundary
// is an internal failure.
OD_EXCEPTION(END_OF_SEQUENCE, kFmsWriteError);
OD_EXCEPTION(END_OF_EXTENT, kFmsWriteError);
OD_EXCEPTION(ILLEGAL_AD, kFmsWriteError);

#undef OD_EXCEPTION

// An internal step of a file operation failed; it carries the code that
// step set, 10 when it set none.
class _ERROR : public EOdLibError {
 public:
  explicit _ERROR(const AnsiString& message, uint8_t code = kFmsOk) : EOdLibError(message, code) {}
  uint8_t FmsCode() const override {
    uint8_t code = EOdLibError::FmsCode();
    return code ? code : kFmsWriteError;
  }
};

// Runs a public operation's body: a library exception becomes its code in
// rc and false; otherwise true (rc as the body left it). Platform failures
// pass through.
template <class Body>
bool FmsGuard(uint8_t& rc, Body body) {
  try {
    body();
    return true;
  } catch (const EOdLibError& error) {
    rc = error.FmsCode();
    return false;
  }
}
