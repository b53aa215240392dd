// The monitor plug-in's stored configuration: the property's bytes read
// into the monitoring document as the plug-in loads them at its start. A
// read never runs past the bytes, and what it took is saved again in one
// form, which reads back to itself.
#include <string>

#include "monitorhost.h"
#include "plugintargets.h"
#include "qvkinds.h"
#include "qvstorage.h"

namespace {

std::string Image(QvEveMonDocument& document) {
  QvStorage store(1 << 20);
  if (!document.Save(store)) FuzzFail("a loaded document could not be saved");
  std::string out(store.CopyOut(nullptr, 1 << 20, 1), '\0');
  if (!out.empty()) store.CopyOut(&out[0], (int)out.size(), 1);
  return out;
}

void SetUp() { monitorhost::Start(); }

int RunMonitor(const uint8_t* data, size_t size) {
  // The store reads from an exact copy, so that a read past its end reads
  // past the bytes of this one too.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  QvEveMonDocument document;
  QvStorage store(bytes.data(), (int)bytes.size());
  int loaded = document.Load(store);
  if (store.Position() > (int)size) FuzzFail("the read went %d bytes past the end", store.Position() - (int)size);
  int rows = 0;
  for (QvEveMonComponentRow* row = document.First(); row; row = row->next) ++rows;
  if (!loaded) return 1 + (rows ? 2 : 0);
  std::string first = Image(document);
  QvEveMonDocument again;
  QvStorage saved(first.data(), (int)first.size());
  if (!again.Load(saved)) FuzzFail("a saved document does not load");
  if (Image(again) != first) FuzzFail("a saved document reads back to another one");
  return 10 + (rows < 30 ? rows : 30);
}

const char* const kMonitorTokens[] = {"1 0 ", "2 1 ", "2 3 ", "3 1 ", "3 7 ", "0 ", "1 ", "-1 ", "6 Normal", "5 abcde",
                                      "2147483647 ", "99999 ", nullptr};

}  // namespace

const TFuzzTarget kFuzzMonitor = {"monitor", RunMonitor, 8192, SetUp, kMonitorTokens};
