// What the plug-ins own beyond their library and that comes later: their
// windows, their script registrations, their property pages and the data
// they keep in the desktop file. Until then a plug-in has none of these.
#pragma once

class TPlugin;

class TPluginWindows {
 public:
  virtual ~TPluginWindows() {}
  // A plug-in is dropped after a fault: its script registrations and
  // windows go with it.
  virtual void Forget(TPlugin* plugin) = 0;
  // A page a plug-in adds to the property sheet being built.
  virtual int AddPropertyPage(void* sheet, void* page) = 0;
  // At exit: the plug-ins' private data into the desktop list.
  virtual void SaveData() = 0;
};
