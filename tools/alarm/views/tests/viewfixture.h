// The views' tests: a channel of the channel tests' fixture with the
// exchange's classes and categories, and the pages the views run on.
#pragma once

#include "chanfixture.h"
#include "comctrls.h"

class ViewTest : public ChannelTest {
 protected:
  // classes: A1 A2 A3 O1 O2 cut to the count; categories APT EXT POW cut.
  void Exchange(int classes = 5, int categories = 3) {
    TAlarmClasses* c = new TAlarmClasses;
    const char* classNames[] = {"A1", "A2", "A3", "O1", "O2"};
    for (int i = 0; i < classes; ++i) c->Append(classNames[i]);
    Send(WM_USER + 1, 0, (LPARAM)c);
    TAlarmCategories* k = new TAlarmCategories;
    const char* categoryNames[] = {"APT", "EXT", "POW"};
    for (int i = 0; i < categories; ++i) k->Append(categoryNames[i]);
    Send(WM_USER + 2, 0, (LPARAM)k);
  }
  // A page holding a list view and a memo.
  TTabSheet* AlarmPage(const char* caption) {
    TTabSheet* page = pages.AddPage(caption);
    new TListView(page);
    new TMemo(page);
    return page;
  }
  void SetUp() override { pages.SetBounds(0, 0, 640, 480); }
  TPageControl pages;
};
