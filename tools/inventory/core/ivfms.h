// Exchange file handling: a database table printed into the current
// subfile of one of the table files "DBTABFILE0" .. "DBTABFILE9" (DBTSP),
// its hex dump fetched over MML (IOFAT) and converted to bytes, and the
// printed subfile removed again, on the I/O group or on the adjunct
// processor through its shell. On a Sarnex 40 node the shell dialogue also
// collects the adjunct processor's position and board list.
#pragma once

#include <unknwn.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ivbuffers.h"
#include "ivterm.h"
#include "kqstring.h"

constexpr int kTableFiles = 10;

// Failures of the table print.
constexpr long kFmsNotStarted = -6888800;
constexpr long kFmsWrongEvent = -6888801;
constexpr long kFmsInterrupted = -6888802;

// Where the table files lie.
enum : uint8_t {
  kFmsIoGroup = 0,
  kFmsInspecting = 1,  // the adjunct processor is being inspected
  kFmsAdjunct = 2,
};

struct IFms : public IUnknown {
  // The bytes of the table's printed file; 0 or a negative failure whose
  // text is pending.
  virtual HRESULT STDMETHODCALLTYPE GetTableFile(const char* table, TByteBuffer* contents, bool keep) = 0;
  virtual HRESULT STDMETHODCALLTYPE Free() = 0;
};

struct TTableFileEntry {
  KqString name, activeSubfile, nextSubfile, subfileCount;
};

class CFms final : public IFms {
 public:
  explicit CFms(ITerminal* terminal);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTableFile(const char* table, TByteBuffer* contents, bool keep) override;
  HRESULT STDMETHODCALLTYPE Free() override;

  const TTableFileEntry& Entry(int i) const { return m_entries[i]; }
  uint8_t FileSystem() const { return m_fileSystem; }
  const KqString& PrintedSubfile() const { return m_printedSubfile; }
  bool Printed() const { return m_printed; }

 private:
  ~CFms() = default;
  long UpdateFileInfo();
  long PrintTable(const char* table);
  long ReadSubfile(TByteBuffer* contents);
  long RemoveSubfile(const KqString& subfile);
  long RemoveNextSubfile(int entry);
  long InspectAdjunct();
  long Command(const char* command, long timeoutMs, std::string* answer);

  long m_refs = 1;
  ITerminal* m_terminal;
  TTableFileEntry m_entries[kTableFiles];
  KqString m_printedSubfile;
  bool m_printed = false;
  bool m_keep = false;
  uint8_t m_fileSystem = kFmsIoGroup;
  KqString m_modelDirectory;
  KqString m_printedFile;
};

IFms* CreateFms(ITerminal* terminal);

// What the adjunct processor's inspection found, process-wide.
enum {
  kBoardProdName,
  kBoardMaDate,
  kBoardSerialNo,
  kBoardBoardRev,
  kBoardPcbRev,
  kBoardPosX,
  kBoardPosY,
  kBoardPciBnr,
  kBoardPciDnr,
  kBoardPciFnr,
  kBoardFields
};
struct TAdjunctBoard {
  KqString fields[kBoardFields];
};
// X and Y, "?" when not found.
void GetAdjunctPosition(KqString* x, KqString* y);
void FreeAdjunctPosition();
long GetAdjunctBoardCount();
// The records, or null when there are none.
const TAdjunctBoard* GetAdjunctBoards();
void FreeAdjunctBoards();

// The pieces of the dialogue, on their own.
// The bytes of the dump's lines whose words are all eight hex digits.
void ConvertDump(const char* dump, TByteBuffer* contents);
// Fills the records from an "fcc_getbib" listing.
void FillBoardList(const std::string& listing, std::vector<TAdjunctBoard>* boards);
// X and Y from an "hwils" listing's labels; false when it has neither.
bool PositionFromLabels(const std::string& listing, KqString* x, KqString* y);
// X and Y from the first two lines with ":" of an "hwifetch" listing.
void PositionFromLines(const std::string& listing, KqString* x, KqString* y);
// The ten digits of the generation before the subfile's.
std::string PreviousGeneration(const std::string& subfile);
// The next subfile after the active one of n, four digits at least; empty
// when the active one is not a number.
std::string NextSubfileNumber(const char* active, const char* count);
// The text of an interrupted print's fault code.
std::string PrintFaultText(long fcode, const char* table, const char* file);
