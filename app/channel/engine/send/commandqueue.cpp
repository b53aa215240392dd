// The channel's command queue.
#include "commandqueue.h"

// Keeps waiting lines in a fixed array: slots 0 to count - 1 are in use, the oldest first. Add
// refuses a line when the array is full, and Pop shifts the rest down one slot.
int TCommandQueue::Add(const std::string& text, unsigned flags) {
  if (IsFull()) return 0;
  entries[count].text = text;
  entries[count].flags = flags;
  ++count;
  return 1;
}

int TCommandQueue::ConfirmLast() {
  if (count == 0) return 0;
  entries[count - 1].flags |= TChannelState::SendConfirm;
  return 1;
}

int TCommandQueue::Pop(Entry& entry) {
  if (count == 0) return 0;
  entry = entries[0];
  for (int i = 1; i < count; ++i) entries[i - 1] = entries[i];
  --count;
  entries[count].text.clear();
  return 1;
}

void TCommandQueue::Clear() {
  for (int i = 0; i < count; ++i) entries[i].text.clear();
  count = 0;
}

void TCommandQueue::Keep(const std::vector<int>& keep, int seen) {
  std::vector<Entry> kept;
  // Copied out first, since Clear empties the slots. With four entries, keep {2, 0} and seen 3
  // leave entries 2, 0, 3.
  for (int i : keep)
    if (i >= 0 && i < count && i < seen) kept.push_back(entries[i]);
  // Lines a script queued while the dialog ran stay behind the kept ones.
  for (int i = seen; i < count; ++i) kept.push_back(entries[i]);
  Clear();
  for (const Entry& line : kept)
    if (!IsFull()) entries[count++] = line;
}
