// The module loads by name and exports its operations by ordinal.
#include <gtest/gtest.h>
#include <windows.h>

// Looks up a table of exports twice, by ordinal and by name, and expects one address from both,
// while ordinal 1 must lead nowhere.
TEST(Module, LoadsAndExportsByOrdinal) {
  HMODULE nc = LoadLibraryA("cfgvault.dll");
  ASSERT_TRUE(nc != 0);
  struct Case {
    int ordinal;
    const char* name;
  } cases[] = {{2, "NCStartup"}, {11, "NCGetProp"}, {16, "NCSelectChannelDirectly"}, {43, "NCEnumChannels"},
               {52, "NCGetNumberValueFromInfoHandle"}, {21, "NCShowProperties"}, {22, "NCAddPropertyPage"},
               {23, "NCGetPropertyPage"}, {24, "NCDeletePropertyPage"}, {25, "NCFocusPropertyPage"}};
  for (const Case& c : cases) {
    FARPROC byOrdinal = GetProcAddress(nc, MAKEINTRESOURCEA(c.ordinal));
    // Checked apart from the comparison below, because two failed lookups are both null and would
    // compare equal.
    EXPECT_TRUE(byOrdinal != 0) << c.name;
    EXPECT_EQ(byOrdinal, GetProcAddress(nc, c.name)) << c.name;
  }
  EXPECT_TRUE(GetProcAddress(nc, MAKEINTRESOURCEA(1)) == 0);
  FreeLibrary(nc);
}
