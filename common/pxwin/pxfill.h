// How list and combo boxes fill themselves from their data sources. Not
// part of the library's interface: both box classes' sources use it.
#pragma once

#include <windows.h>

#include <vector>

// Every item after the first is appended while the box does not redraw;
// the first goes in last, at the top. Each item's data goes to the index
// the box gave its text, so data and text stay together also in a sorted
// box or one that had items already. Answers 0 when the source is empty.
template <class Source, class Box>
int PxFillFromSource(Source& source, Box* box, int redraw) {
  const int kTextSize = 2048;
  if (!box || !source.FirstItem())
    return 0;
  SendMessageA(box->Handle(), WM_SETREDRAW, 0, 0);
  std::vector<char> text(kTextSize);
  auto add = [&](bool first) {
    text[0] = 0;
    source.GetItemText(text.data(), kTextSize);
    text[kTextSize - 1] = 0;
    int index = first ? box->Insert(text.data(), 0) : box->Append(text.data());
    if (index >= 0)
      box->SetItemData(index, source.GetItemData());
  };
  while (source.NextItem())
    add(false);
  if (redraw)
    SendMessageA(box->Handle(), WM_SETREDRAW, 1, 0);
  source.FirstItem();
  add(true);
  return 1;
}
