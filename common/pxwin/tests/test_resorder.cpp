// Every named resource of a built module is found by its name: the build
// puts the names in the order of the loader's search.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

BOOL CALLBACK Names(HMODULE, LPCSTR, LPSTR name, LONG_PTR out) {
  if (!IS_INTRESOURCE(name)) reinterpret_cast<std::vector<std::string>*>(out)->push_back(name);
  return TRUE;
}

TEST(ResourceOrder, EveryNameIsFound) {
  HMODULE self = GetModuleHandleA(nullptr);
  for (LPCSTR type : {(LPCSTR)RT_DIALOG, (LPCSTR)RT_RCDATA}) {
    std::vector<std::string> names;
    EnumResourceNamesA(self, type, Names, (LONG_PTR)&names);
    EXPECT_GE(names.size(), 4u);
    for (const std::string& name : names) EXPECT_TRUE(FindResourceA(self, name.c_str(), type)) << name;
  }
  // The ones that went missing before.
  for (const char* name : {"DLG_A", "DLG_B"}) {
    HWND dialog = CreateDialogParamA(self, name, nullptr, nullptr, 0);
    EXPECT_TRUE(dialog) << name;
    if (dialog) DestroyWindow(dialog);
  }
  EXPECT_TRUE(FindResourceA(self, "TXT_ONE", (LPCSTR)RT_RCDATA));
}

}  // namespace
