// Reading a file entry and walking its allocation descriptors.
#include "odfilewalk.h"

#include <stdlib.h>

#include <algorithm>
#include <set>

#include "odexcept.h"
#include "odspace.h"
#include "odunittab.h"
#include "odvolfmt.h"

namespace {
// Bounds a chain of continuation blocks on a damaged medium.
const size_t kMaxContinuations = 100000;
}  // namespace

uint64_t TOdFileEntryRead::InformationLength() const { return OdGet64(bytes.data() + 56); }

// The file number packs both places: 0x10000005 gives partition 1 and block 5. The returned entry
// owns a copy of the descriptor's bytes, so the cached read can be freed at once.
TOdFileEntryRead OdReadFileEntry(int unit, uint32_t fileNumber) {
  TOdFileEntryRead fe;
  fe.partition = (int16_t)(fileNumber >> 28);
  fe.block = fileNumber & 0x0FFFFFFF;
  OdCheckExtent(unit, fe.partition, fe.block, 1);
  TOdCached* read = OdReadDescriptorAtBlock(unit, (int32_t)fe.block, fe.partition);
  fe.bytes.assign(read->Data(), read->Data() + read->length);
  free(read);
  uint16_t tag = OdGet16(fe.bytes.data());
  if (tag != TI_FILE_ENTRY && tag != TI_EXT_FILE_ENTRY) throw ILLEGAL_TAG_ID(" Illegal tag id ");
  // The extended entry of foreign volumes keeps its lengths 40 bytes further.
  fe.fixed = tag == TI_FILE_ENTRY ? 176 : 216;
  fe.form = OdGet16(fe.bytes.data() + 34) & 7;
  // The two lengths are the last two words before the attributes: at 168 and 172 when the fixed
  // part is 176 bytes.
  fe.eaLength = OdGet32(fe.bytes.data() + fe.fixed - 8);
  fe.adLength = OdGet32(fe.bytes.data() + fe.fixed - 4);
  // The sum is taken in 64 bits, since two large 32-bit lengths could wrap and pass. It keeps
  // Descriptors() and adLength inside bytes for the walk.
  if ((uint64_t)fe.fixed + fe.eaLength + fe.adLength > fe.bytes.size()) throw BAD_MEDIA(" File entry lengths ");
  return fe;
}

void OdWalkAllocation(int unit, const TOdFileEntryRead& fe, const std::function<bool(const TOdExtent&)>& visit) {
  if (fe.form == 3) return;  // the data lies in the entry
  // A copy, because each continuation block replaces the list while the entry stays as it was.
  std::vector<uint8_t> list(fe.Descriptors(), fe.Descriptors() + fe.adLength);
  std::set<uint32_t> seen;
  for (;;) {
    bool next = false;
    for (const TOdExtent& e : OdReadExtents(list.data(), (int)list.size(), fe.form)) {
      // Neither allocated nor recorded: no place on the medium.
      if (e.type != 2) OdCheckExtent(unit, fe.partition, e.position, e.type == kOdNextExtent ? 1 : e.length);
      if (!visit(e)) return;
      if (e.type != kOdNextExtent) continue;
      // The entry's partition serves for the whole chain, so the block alone tells whether a
      // continuation was met before.
      if (!seen.insert(e.position).second || seen.size() > kMaxContinuations)
        throw CORRUPT_ICB_CHAIN(" Looping descriptors ");
      TOdCached* aed = OdReadDescriptorAtBlock(unit, (int32_t)e.position, fe.partition);
      if (OdGet16(aed->Data()) != TI_ALLOC_EXT_DESC) {
        free(aed);
        throw ILLEGAL_TAG_ID(" Illegal tag id ");
      }
      uint32_t bytes = std::min<uint32_t>(OdGet32(aed->Data() + 20), (uint32_t)aed->length - 24);
      list.assign(aed->Data() + 24, aed->Data() + 24 + bytes);
      free(aed);
      next = true;
      // Descriptors that stand after a continuation in the same list are not visited; the walk
      // goes on in the new block.
      break;
    }
    if (!next) return;
  }
}
