// A SCSI target of the project's own. Wine answers pass-through requests
// only for the drives it maps to a Linux CD-ROM device, and a kernel driver
// under its driver host cannot reach the caller's buffer of a direct
// request: so the target plugs in as a drive unit's port and serves
// READ(10), WRITE(10), READ CAPACITY, FORMAT UNIT and the adapter inquiry
// from a raw file of sectors, with scripted sense answers.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "scsiport.h"

class TScsiTarget : public TScsiPort {
 public:
  // What the target saw of one request.
  struct TRequest {
    DWORD code;
    uint8_t opcode;
    uint32_t lba;
    uint32_t blocks;
    uint32_t transfer;  // the DataTransferLength asked
    uint32_t timeout;
    uint8_t dataIn;
    uint8_t cdbLength;
    const void* data;  // a direct request's buffer
    DWORD inSize, outSize;
  };

  ~TScsiTarget() override;
  // A unit on a drive letter whose sectors are the file's, made or cut to
  // sectors x sectorSize bytes.
  bool AddUnit(char letter, const std::string& file, int32_t sectorSize, int32_t sectors);
  void SetWriteProtected(char letter, bool on);
  // The next request of the opcode (0: any) answers CHECK CONDITION with
  // this sense, after moving movedSectors sectors of its data. A key of -1
  // fails the request itself (ERROR_IO_DEVICE).
  void Script(char letter, uint8_t opcode, int key, int asc, int ascq, int responseCode = 0x70,
              int movedSectors = 0);
  // The answers claim twice the bytes they moved, as a faulty driver might.
  void SetOverstated(char letter, bool on);
  std::vector<TRequest> Requests(char letter) const;
  int Opens(char letter) const;

  HANDLE Open(const std::string& devicePath) override;
  BOOL Control(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD* returned) override;
  void Close(HANDLE device) override;

 private:
  struct TSense {
    uint8_t opcode;
    int key, asc, ascq, responseCode, movedSectors;
  };
  struct TUnit {
    char letter;
    HANDLE file = INVALID_HANDLE_VALUE;
    int32_t sectorSize = 0;
    int32_t sectors = 0;
    bool writeProtected = false;
    bool overstated = false;
    int opens = 0;
    std::deque<TSense> script;
    std::vector<TRequest> requests;
  };
  TUnit* UnitOf(char letter) const;
  TUnit* UnitOfHandle(HANDLE device) const;
  // Runs one CDB: the SCSI status, the sense area and the bytes moved.
  uint8_t Execute(TUnit& unit, const uint8_t* cdb, uint8_t* data, uint32_t length, uint8_t* sense,
                  uint32_t& moved);
  std::vector<std::unique_ptr<TUnit>> units_;
};
