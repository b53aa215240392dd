// Channel files on disk: reading, the moved-file repair, writing, clone and
// rename, with damaged files that must be refused and never crash.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "cfgvault.h"
#include "nctest_files.h"

namespace {

const GUID kForeign = {0xDEADBEEF, 0x0102, 0x0304, {9, 8, 7, 6, 5, 4, 3, 2}};

std::string UserName() {
  // 257 is the Windows limit of 256 characters for a user name plus the terminator.
  char user[257] = "";
  DWORD size = sizeof user;
  GetUserNameA(user, &size);
  return user;
}

// Without a semicolon find returns npos and the whole identifier is the first field.
// "C:\x.chn;host5;99" gives "C:\x.chn".
std::string FirstField(const std::string& identifier) { return identifier.substr(0, identifier.find(';')); }

// The leading semicolon stays in the result, so a path followed by the rest is again a full
// identifier: "C:\x.chn;host5;99" gives ";host5;99". Without a semicolon the rest is empty.
std::string RestFields(const std::string& identifier) {
  size_t semicolon = identifier.find(';');
  return semicolon == std::string::npos ? std::string() : identifier.substr(semicolon);
}

}  // namespace

// ------------------------------------------------------------------ writing

TEST(ChannelFile, WriteIsByteIdenticalToThePropertyList) {
  std::string folder = NewFolder("ncfile_bytes");
  std::string path = folder + "\\bytes.chn";
  {
    // The starting file is built straight from a property list, with text, a raw structure and
    // binary data holding zero bytes, so that the later comparison covers values that are not
    // plain strings.
    TPropList list("CHN", 256);
    SetText(list, GUID_NC_NAME, 0, "bytes");
    SetText(list, GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
    SetText(list, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, path + ";host;23");
    NCDRIVERSEL protocol = {"telnet.prt", 2, "Telnet"};
    list.Set(&GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol);
    const unsigned char binary[] = {0, 1, 2, 0xFF, 0, 0x80};
    list.Set(&kForeign, 42, binary, sizeof binary);
    ASSERT_TRUE(list.Write(path.c_str(), 0));
  }
  const char added[] = "added value";
  std::string expectedPath = folder + "\\expected.bin";
  {
    // The reference file: the same change is made on a bare TPropList, without any channel. It
    // must be made before the channel is opened, because the channel overwrites the starting file.
    TPropList list("CHN", 256);
    ASSERT_TRUE(list.Read(path.c_str(), 256));
    list.Set(&kForeign, 7, added, sizeof added);
    ASSERT_TRUE(list.Write(expectedPath.c_str(), 0));
  }

  NCHANNEL channel = OpenChannel(path);
  ASSERT_TRUE(channel != 0);
  ASSERT_EQ(1, nc::NCSetProp(channel, &kForeign, 7, added, sizeof added));
  ASSERT_EQ(1, nc::NCWritePropertiesToFile(channel, 0, 1));
  std::string written = ReadBytes(path);
  // Equal bytes mean that opening, changing and writing through a channel adds nothing of its own
  // and keeps the order of the properties. This holds only because FILENAME already names the real
  // path; otherwise the open would repair it.
  EXPECT_EQ(ReadBytes(expectedPath), written);
  // The file header takes 34 bytes. The size is asserted first so that the byte checks below stay
  // inside the string.
  ASSERT_GE(written.size(), 34u);
  EXPECT_EQ(0, memcmp(written.data(), "CHN\0", 4));
  EXPECT_EQ(0, written[6]);  // caller word 0
  EXPECT_EQ(0, written[7]);
  // The version is stored low byte first: 256 is 0x0100, so byte 8 is 0 and byte 9 is 1.
  EXPECT_EQ(0, written[8]);  // version 256
  EXPECT_EQ(1, written[9]);
  nc::NCDeselectChannel(channel);
}

TEST(ChannelFile, UnknownGuidIsKeptAndFiled) {
  std::string folder = NewFolder("ncfile_foreign");
  std::string path = folder + "\\foreign.chn";
  {
    TPropList list("CHN", 256);
    SetText(list, GUID_NC_NAME, 0, "foreign");
    SetText(list, GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
    // A GUID outside the channel's own set, in a file without a CHANNEL_ID. The property has to
    // survive both a write through the channel and a rename.
    SetText(list, kForeign, 5, "kept by nobody");
    ASSERT_TRUE(list.Write(path.c_str(), 0));
  }
  NCHANNEL channel = OpenChannel(path);
  if (channel) {
    char text[64] = "";
    // 14 characters and the terminator make 15 bytes.
    EXPECT_EQ(15u, nc::NCGetProp(channel, &kForeign, 5, text, sizeof text));
    EXPECT_STREQ("kept by nobody", text);
    EXPECT_EQ(1, nc::NCWritePropertiesToFile(channel, 0, 1));
    nc::NCDeselectChannel(channel);
  }
  // NCRenameChannel writes the final display name back into this buffer, so it must be writable
  // and have room for an added number.
  char name[100] = "renamed foreign";
  char newPath[MAX_PATH] = "";
  ASSERT_EQ(1, nc::NCRenameChannel(path.c_str(), name, newPath));
  std::unique_ptr<TPropList> list(ReadChannelFile(newPath));
  ASSERT_TRUE(list != nullptr);
  EXPECT_EQ("kept by nobody", TextOf(*list, kForeign, 5));
}

TEST(ChannelFile, WritePropertiesFlags) {
  TChannelDirectory directory("ncfile_flags");
  std::string path = directory.Path("flags.chn");
  std::string defaults = directory.Path("default.chn");
  ASSERT_TRUE(WriteChannelFile(path, "flags"));
  std::string before = ReadBytes(path);
  NCHANNEL channel = OpenChannel(path);
  ASSERT_TRUE(channel != 0);
  ASSERT_EQ(1, nc::NCSetProp(channel, &kForeign, 1, "new", 4));

  // Reads the file back from disk, so it tells what was written and not what the channel holds in
  // memory. A file that cannot be read counts as not holding the value.
  auto holdsNew = [](const std::string& file) {
    std::unique_ptr<TPropList> list(ReadChannelFile(file));
    return list && TextOf(*list, kForeign, 1) == "new";
  };

  // Own file exists: left alone without flag 1.
  EXPECT_EQ(0, nc::NCWritePropertiesToFile(channel, 0, 0));
  EXPECT_EQ(before, ReadBytes(path));
  EXPECT_EQ(1, nc::NCWritePropertiesToFile(channel, 0, 1));
  EXPECT_TRUE(holdsNew(path));

  // Flag 2: default.chn in the channel directory, the own file untouched.
  ASSERT_FALSE(FileExists(defaults));
  // Taken after the flag 1 write, so it already contains the new property. The later comparisons
  // with own show that writes to default.chn leave this file alone.
  std::string own = ReadBytes(path);
  EXPECT_EQ(1, nc::NCWritePropertiesToFile(channel, 0, 2));
  EXPECT_TRUE(holdsNew(defaults));
  // An old default without the property is put in place: flag 2 alone must refuse to replace it,
  // while 3, both flags together, must overwrite it.
  ASSERT_TRUE(WriteChannelFile(defaults, "old default"));
  std::string oldDefault = ReadBytes(defaults);
  EXPECT_EQ(0, nc::NCWritePropertiesToFile(channel, 0, 2));
  EXPECT_EQ(oldDefault, ReadBytes(defaults));
  EXPECT_EQ(1, nc::NCWritePropertiesToFile(channel, 0, 3));
  EXPECT_TRUE(holdsNew(defaults));
  EXPECT_EQ(own, ReadBytes(path));

  // A non-zero second argument is the channel's error 13.
  ASSERT_EQ(1, nc::NCSetProp(channel, &kForeign, 1, "newer", 6));
  EXPECT_EQ(0, nc::NCWritePropertiesToFile(channel, 5, 1));
  EXPECT_EQ(own, ReadBytes(path));
  EXPECT_EQ(13u, nc::NCGetLastError(channel));

  nc::NCDeselectChannel(channel);
  // A released handle is answered like a null one, with error 1. It is read with a null argument,
  // as there is no channel left to hold it.
  EXPECT_EQ(0, nc::NCWritePropertiesToFile(channel, 0, 1));
  EXPECT_EQ(1u, nc::NCGetLastError(0));
  EXPECT_EQ(0, nc::NCWritePropertiesToFile(0, 0, 1));
  EXPECT_EQ(1u, nc::NCGetLastError(0));
}

// ------------------------------------------------------------------ reading

TEST(ChannelFile, MovedFileIsRepairedOnFirstRead) {
  std::string folder = NewFolder("ncfile_moved");
  // A file counts as moved when its FILENAME is not its path, which includes an empty FILENAME.
  // The repair sets FILENAME and the first field of CHANNEL_ID and keeps the rest: row 0 ends as
  // path + ";host1;23". Where there is no CHANNEL_ID, none is added.
  struct Case {
    const char* filedAs;  // FILENAME inside the file; null: its own path
    const char* idRest;   // CHANNEL_ID after the first field; null: none
    bool rewritten;
  } cases[] = {
      {"C:\\elsewhere\\a.chn", ";host1;23", true},
      {"C:\\elsewhere\\a.chn", "", true},
      {"C:\\elsewhere\\a.chn", 0, true},
      {"", ";h;1", true},
      {0, ";host1;23", false},
  };
  int row = 0;
  for (const Case& c : cases) {
    std::string path = folder + "\\moved" + std::to_string(row) + ".chn";
    ASSERT_TRUE(WriteChannelFile(path, "moved", c.filedAs, c.idRest)) << "row " << row;
    std::string before = ReadBytes(path);
    NCHANNEL channel = OpenChannel(path);
    ASSERT_TRUE(channel != 0);
    // Repaired on disk by the read itself, before any release.
    std::unique_ptr<TPropList> list(ReadChannelFile(path));
    ASSERT_TRUE(list != nullptr) << "row " << row;
    EXPECT_EQ(path, TextOf(*list, GUID_NC_CHANNEL_ID, NCPROP_FILENAME)) << "row " << row;
    if (c.idRest) {
      EXPECT_EQ(path + c.idRest, TextOf(*list, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID)) << "row " << row;
    } else {
      EXPECT_FALSE(HasProp(*list, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID)) << "row " << row;
    }
    // The last row already carries its own path and must stay byte for byte the same, so a file
    // that was not moved is not rewritten by opening it.
    EXPECT_EQ(c.rewritten, before != ReadBytes(path)) << "row " << row;
    nc::NCDeselectChannel(channel);
    ++row;
  }
}

// Windows file names ignore case, so a FILENAME that differs from the path only in case is no move
// and must not trigger the repair.
TEST(ChannelFile, SameFileNameInOtherCaseIsNotRewritten) {
  std::string folder = NewFolder("ncfile_case");
  std::string path = folder + "\\Case.chn";
  std::string upper = path;
  // The cast keeps characters above 127 from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  ASSERT_TRUE(WriteChannelFile(path, "case", upper.c_str()));
  std::string before = ReadBytes(path);
  NCHANNEL channel = OpenChannel(path);
  ASSERT_TRUE(channel != 0);
  EXPECT_EQ(before, ReadBytes(path));
  nc::NCDeselectChannel(channel);
}

TEST(ChannelFile, DamagedFilesAreRefusedWithoutCrash) {
  std::string folder = NewFolder("ncfile_damaged");
  std::string good = folder + "\\good.chn";
  ASSERT_TRUE(WriteChannelFile(good, "good"));
  const std::string bytes = ReadBytes(good);
  // Makes the fixed offsets below valid: 34 bytes of file header and the 24-byte header of the
  // first property, whose size field starts at 34 + 20.
  ASSERT_GT(bytes.size(), 34u + 24u + 4u);

  // Most rows start as a copy of the good file and are damaged by index below, so a row inserted
  // in the middle shifts those indexes.
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"bad crc", bytes}, {"truncated property", bytes.substr(0, bytes.size() - 5)},
      {"header only", bytes.substr(0, 34)}, {"half a header", bytes.substr(0, 20)},
      {"empty", ""}, {"foreign signature", bytes}, {"version 255", bytes}, {"huge size", bytes},
      {"zero size", bytes},
  };
  cases[0].content[cases[0].content.size() - 2] ^= 0x55;
  cases[5].content[0] = 'X';
  // Version 255, low byte first: one less than the 256 that the good file carries.
  cases[6].content[8] = (char)0xFF;
  cases[6].content[9] = 0;
  // The size of the first property becomes 0x7FFFFFFF, the largest positive 32-bit value and far
  // more than the file holds. A reader has to check it against the remaining bytes before it
  // allocates or adds to it.
  cases[7].content[34 + 20] = (char)0xFF, cases[7].content[34 + 21] = (char)0xFF,
                        cases[7].content[34 + 22] = (char)0xFF, cases[7].content[34 + 23] = 0x7F;
  cases[8].content[34 + 20] = cases[8].content[34 + 21] = cases[8].content[34 + 22] = cases[8].content[34 + 23] = 0;

  // Each damaged file goes through opening, renaming and cloning. All three must refuse it, and
  // the rename must neither change the file nor create the new one.
  for (const Case& c : cases) {
    std::string path = folder + "\\" + c.name + ".chn";
    ASSERT_TRUE(WriteBytes(path, c.content)) << c.name;

    NCHANNEL channel = OpenChannel(path);
    EXPECT_TRUE(channel == 0) << c.name;
    if (channel) nc::NCDeselectChannel(channel);

    char name[100] = "renamed";
    char newPath[MAX_PATH] = "";
    EXPECT_EQ(0, nc::NCRenameChannel(path.c_str(), name, newPath)) << c.name;
    EXPECT_EQ(c.content, ReadBytes(path)) << c.name;
    EXPECT_FALSE(FileExists(folder + "\\renamed.chn")) << c.name;

    char clonePath[MAX_PATH] = "";
    EXPECT_EQ(0, nc::NCCloneChannelFile(path.c_str(), clonePath, 0)) << c.name;
  }
}

// -------------------------------------------------------------------- clone

TEST(Clone, NamesTheCopyAfterTheFirstFreeNumber) {
  // A number in brackets at the end of NAME is dropped, then the bare name, (1), (2) and so on are
  // tried. "Exchange 1 (1)" becomes "Exchange 1"; that and "(1)" are taken, so the copy is
  // "Exchange 1 (2)". "(x1)" is no number and stays, outer spaces are trimmed, and a slash turns
  // into a space in both file and display name.
  struct Case {
    const char* name;       // NAME of the source
    const char* existing;   // files already in the channel directory, "|" separated
    const char* expected;   // file and display name of the copy
  } cases[] = {
      {"Exchange 1", "Exchange 1|Exchange 1 (1)", "Exchange 1 (2)"},
      {"Exchange 1 (1)", "Exchange 1|Exchange 1 (1)", "Exchange 1 (2)"},
      {"Exchange 1 (7)", "", "Exchange 1"},
      {"  Fresh  ", "", "Fresh"},
      {"Fresh", "Fresh", "Fresh (1)"},
      {"Branch (x1)", "", "Branch (x1)"},
      {"a/b", "", "a b"},
  };
  std::string sources = NewFolder("ncfile_clonesrc");
  int row = 0;
  for (const Case& c : cases) {
    // Each row needs an empty channel directory: an "Exchange 1.chn" left by row 0 would give row
    // 2 a number it does not expect.
    TChannelDirectory directory("ncfile_clone");
    std::string list = c.existing;
    // Splits at the bars. The last entry has none, so bar becomes the list's size and start moves
    // past it, which ends the loop; an empty list creates no file.
    for (size_t start = 0; start < list.size();) {
      size_t bar = list.find('|', start);
      if (bar == std::string::npos) bar = list.size();
      ASSERT_TRUE(WriteChannelFile(directory.Path(list.substr(start, bar - start) + ".chn"), "existing"));
      start = bar + 1;
    }
    // The source lies outside the channel directory, so it does not occupy a name there. Its file
    // name also differs from NAME, which shows that the copy is named after the property.
    std::string source = sources + "\\source" + std::to_string(row) + ".chn";
    ASSERT_TRUE(WriteChannelFile(source, c.name, 0, ";host9;2323"));
    std::string sourceBytes = ReadBytes(source);

    char newPath[MAX_PATH] = "";
    ASSERT_EQ(1, nc::NCCloneChannelFile(source.c_str(), newPath, 0)) << "row " << row;
    std::string expectedPath = directory.Path(std::string(c.expected) + ".chn");
    EXPECT_EQ(expectedPath, std::string(newPath)) << "row " << row;
    std::unique_ptr<TPropList> copy(ReadChannelFile(expectedPath));
    ASSERT_TRUE(copy != nullptr) << "row " << row;
    EXPECT_EQ(c.expected, TextOf(*copy, GUID_NC_NAME, 0)) << "row " << row;
    EXPECT_EQ(expectedPath, TextOf(*copy, GUID_NC_CHANNEL_ID, NCPROP_FILENAME)) << "row " << row;
    // Only the first field of the identifier changes to the new path. The other fields are carried
    // over, while the owner becomes the current user.
    EXPECT_EQ(expectedPath + ";host9;2323", TextOf(*copy, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID)) << "row " << row;
    EXPECT_EQ(UserName(), TextOf(*copy, GUID_NC_OWNER, 0)) << "row " << row;
    EXPECT_EQ("telnet.host=\"h\",telnet.port=\"23\"", TextOf(*copy, GUID_NC_PROTOCOL_DATA, 0)) << "row " << row;
    EXPECT_EQ(sourceBytes, ReadBytes(source)) << "row " << row;
    ++row;
  }
}

// The source may be a full channel identifier: the text before the first semicolon is the file
// path, and ";host2;23" plays no part in finding the file.
TEST(Clone, SourceGivenAsIdentifier) {
  TChannelDirectory directory("ncfile_cloneid");
  std::string sources = NewFolder("ncfile_cloneidsrc");
  std::string source = sources + "\\by id.chn";
  ASSERT_TRUE(WriteChannelFile(source, "By Id", 0, 0));
  std::string identifier = source + ";host2;23";
  char newPath[MAX_PATH] = "";
  ASSERT_EQ(1, nc::NCCloneChannelFile(identifier.c_str(), newPath, 0));
  EXPECT_EQ(directory.Path("By Id.chn"), std::string(newPath));
  std::unique_ptr<TPropList> copy(ReadChannelFile(newPath));
  ASSERT_TRUE(copy != nullptr);
  // No identifier in the source: the copy's is its path alone.
  EXPECT_EQ(std::string(newPath), TextOf(*copy, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID));

  // A missing file, a null source and a null result buffer all return 0; for the null source the
  // error is 13.
  EXPECT_EQ(0, nc::NCCloneChannelFile((sources + "\\missing.chn;x;1").c_str(), newPath, 0));
  EXPECT_EQ(0, nc::NCCloneChannelFile(0, newPath, 0));
  EXPECT_EQ(13u, nc::NCGetLastError(0));
  EXPECT_EQ(0, nc::NCCloneChannelFile(source.c_str(), 0, 0));
}

TEST(Clone, BufferSizeGivenByAddress) {
  TChannelDirectory directory("ncfile_clonesize");
  std::string sources = NewFolder("ncfile_clonesizesrc");
  std::string source = sources + "\\sized.chn";
  ASSERT_TRUE(WriteChannelFile(source, "Sized", 0, 0));
  std::string expected = directory.Path("Sized.chn");
  char newPath[1001] = "";
  // The size counts bytes including the terminator, so the bare length of the path is one too few.
  // The call has to fail without leaving a copy behind.
  DWORD tooSmall = (DWORD)expected.size();  // no room for the terminator
  EXPECT_EQ(0, nc::NCCloneChannelFile(source.c_str(), newPath, &tooSmall));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(expected.c_str()));  // no copy left
  DWORD size = sizeof newPath;
  // Getting "Sized.chn" without a number confirms that the failed call did not use up the name.
  // The next clone finds it taken and gets "Sized (1)".
  ASSERT_EQ(1, nc::NCCloneChannelFile(source.c_str(), newPath, &size));
  EXPECT_EQ(expected, std::string(newPath));
  // A size word of 0 stands for a full path's room, as before.
  DWORD zero = 0;
  ASSERT_EQ(1, nc::NCCloneChannelFile(source.c_str(), newPath, &zero));
  EXPECT_EQ(directory.Path("Sized (1).chn"), std::string(newPath));
}

// ------------------------------------------------------------------- rename

TEST(Rename, NamingCases) {
  // Unlike a clone, a rename keeps the slash in NAME and replaces it only in the file name. A
  // taken name gets a number in both, and counting goes on from a number already given: "y (3)" is
  // taken, so the result is "y (4)", although plain "y" is free.
  struct Case {
    const char* newName;
    const char* existing;      // another file in the folder, or null
    const char* expectedFile;  // base name of the result
    const char* expectedName;  // display name (and newName afterwards)
    bool oldFileGone;
  } cases[] = {
      {"a/b", 0, "a b", "a/b", true},
      {"taken", "taken", "taken (1)", "taken (1)", true},
      {"y (3)", "y (3)", "y (4)", "y (4)", true},
      {"X", 0, "x", "X", false},  // same base name: the file stays
      {"New name", 0, "New name", "New name", true},
  };
  int row = 0;
  for (const Case& c : cases) {
    std::string folder = NewFolder("ncfile_rename");
    std::string path = folder + "\\x.chn";
    ASSERT_TRUE(WriteChannelFile(path, "x", 0, ";host5;99"));
    if (c.existing) {
      ASSERT_TRUE(WriteChannelFile(folder + "\\" + c.existing + ".chn", "other"));
    }

    // The new name is passed in a writable buffer because the call returns the final display name
    // in it: "taken" comes back as "taken (1)".
    char name[100];
    strcpy(name, c.newName);
    char newPath[MAX_PATH] = "";
    ASSERT_EQ(1, nc::NCRenameChannel(path.c_str(), name, newPath)) << "row " << row;
    std::string expectedPath = folder + "\\" + c.expectedFile + ".chn";
    // Case is ignored because in the "X" row the old and the new name mean the same file, and
    // either spelling may come back.
    EXPECT_EQ(0, lstrcmpiA(expectedPath.c_str(), newPath)) << "row " << row << ": " << newPath;
    EXPECT_STREQ(c.expectedName, name) << "row " << row;
    EXPECT_EQ(c.oldFileGone, !FileExists(path)) << "row " << row;
    std::unique_ptr<TPropList> list(ReadChannelFile(newPath));
    ASSERT_TRUE(list != nullptr) << "row " << row;
    EXPECT_EQ(c.expectedName, TextOf(*list, GUID_NC_NAME, 0)) << "row " << row;
    EXPECT_EQ(std::string(newPath), TextOf(*list, GUID_NC_CHANNEL_ID, NCPROP_FILENAME)) << "row " << row;
    std::string identifier = TextOf(*list, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID);
    EXPECT_EQ(0, lstrcmpiA(newPath, FirstField(identifier).c_str())) << "row " << row;
    EXPECT_EQ(";host5;99", RestFields(identifier)) << "row " << row;
    // The file that already had the wanted name must keep its own content, so the rename has not
    // overwritten it.
    if (c.existing) {
      std::unique_ptr<TPropList> other(ReadChannelFile(folder + "\\" + c.existing + ".chn"));
      ASSERT_TRUE(other != nullptr) << "row " << row;
      EXPECT_EQ("other", TextOf(*other, GUID_NC_NAME, 0)) << "row " << row;
    }
    ++row;
  }
}

// Whichever argument is missing, the call returns 0 and the existing file stays where it is.
TEST(Rename, MissingFileAndNullArguments) {
  std::string folder = NewFolder("ncfile_renamebad");
  std::string path = folder + "\\there.chn";
  ASSERT_TRUE(WriteChannelFile(path, "there"));
  char name[100] = "new";
  char newPath[MAX_PATH] = "";
  EXPECT_EQ(0, nc::NCRenameChannel((folder + "\\absent.chn").c_str(), name, newPath));
  EXPECT_EQ(0, nc::NCRenameChannel(0, name, newPath));
  EXPECT_EQ(0, nc::NCRenameChannel(path.c_str(), 0, newPath));
  EXPECT_EQ(0, nc::NCRenameChannel(path.c_str(), name, 0));
  EXPECT_TRUE(FileExists(path));
}

// The stored FILENAME points to another drive, and the new name equals the current one. The result
// must stay in the folder where the file really lies, with FILENAME and the first identifier field
// corrected and ";host7;70" kept.
TEST(Rename, MovedFileGetsItsIdentityBeforeRenaming) {
  std::string folder = NewFolder("ncfile_renamemoved");
  std::string path = folder + "\\old.chn";
  ASSERT_TRUE(WriteChannelFile(path, "old", "D:\\far\\away.chn", ";host7;70"));
  char name[100] = "old";
  char newPath[MAX_PATH] = "";
  ASSERT_EQ(1, nc::NCRenameChannel(path.c_str(), name, newPath));
  EXPECT_EQ(path, std::string(newPath));
  std::unique_ptr<TPropList> list(ReadChannelFile(path));
  ASSERT_TRUE(list != nullptr);
  EXPECT_EQ(path, TextOf(*list, GUID_NC_CHANNEL_ID, NCPROP_FILENAME));
  EXPECT_EQ(path + ";host7;70", TextOf(*list, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID));
}

TEST(Rename, FileWithANumberCanKeepItsOwnName) {
  // "x (1).chn" renamed to "x" while "x.chn" exists: the first free name is
  // its own, since the old file is given up by the rename.
  std::string folder = NewFolder("ncfile_renameown");
  std::string path = folder + "\\x (1).chn";
  ASSERT_TRUE(WriteChannelFile(path, "x (1)"));
  ASSERT_TRUE(WriteChannelFile(folder + "\\x.chn", "other"));
  char name[100] = "x";
  char newPath[MAX_PATH] = "";
  ASSERT_EQ(1, nc::NCRenameChannel(path.c_str(), name, newPath));
  EXPECT_EQ(0, lstrcmpiA(path.c_str(), newPath)) << newPath;
  // The number goes into the display name too, so the caller sees "x (1)" and not the "x" it asked
  // for.
  EXPECT_STREQ("x (1)", name);
  EXPECT_TRUE(FileExists(path));
  // If the file's own name counted as taken, the search would go on to "x (2)".
  EXPECT_FALSE(FileExists(folder + "\\x (2).chn"));
}

// ------------------------------------------------------------ failed writes

// On a full disk every writer of channel files fails, says so, and leaves
// the files as they were.
TEST(FullDisk, EveryWriterKeepsTheChannelFiles) {
  TFullDisk disk("ncfull");
  // An empty folder means that the small disk is not there. The test then fails at once, since no
  // write could be made to fail for lack of room.
  ASSERT_FALSE(disk.Folder().empty()) << "the test command mounts the small disk (TELLARC_TEST_FULLDISK)";
  // The channel directory is on the small disk too, so that a clone, which is created there, also
  // runs out of room.
  TChannelDirectory directory("chn", disk.Folder() + "\\");
  const std::string a = directory.Path("a.chn"), b = directory.Path("b.chn"), moved = directory.Path("moved.chn");
  ASSERT_TRUE(WriteChannelFile(a, "a"));
  ASSERT_TRUE(WriteChannelFile(b, "b"));
  ASSERT_TRUE(WriteChannelFile(moved, "moved", "C:\\elsewhere\\moved.chn"));
  // The files and their reference bytes have to be in place before the disk is filled, as nothing
  // could be written afterwards.
  const std::string aBytes = ReadBytes(a), bBytes = ReadBytes(b), movedBytes = ReadBytes(moved);
  ASSERT_TRUE(disk.Fill(0));

  // Release: the channel goes, the file stays, the caller is told.
  NCHANNEL channel = OpenChannel(a);
  ASSERT_TRUE(channel != 0);
  EXPECT_EQ(0, nc::NCDeselectChannel(channel));
  // Releasing writes the file. The channel is gone even though that write failed, so its error is
  // read with a null argument.
  EXPECT_EQ((DWORD)NCERR_WRITE_FILE, nc::NCGetLastError(0));
  EXPECT_EQ(aBytes, ReadBytes(a));

  // Writing the properties.
  channel = OpenChannel(b);
  ASSERT_TRUE(channel != 0);
  EXPECT_EQ(0, nc::NCWritePropertiesToFile(channel, 0, 1));
  // Here the channel still exists and keeps the error itself. The release below tries to write
  // again and fails as well.
  EXPECT_EQ((DWORD)NCERR_WRITE_FILE, nc::NCGetLastError(channel));
  EXPECT_EQ(bBytes, ReadBytes(b));
  EXPECT_EQ(0, nc::NCDeselectChannel(channel));
  EXPECT_EQ(bBytes, ReadBytes(b));

  // Rename: neither the old file goes nor a new one stays.
  char name[100] = "renamed";
  char newPath[MAX_PATH] = "";
  EXPECT_EQ(0, nc::NCRenameChannel(a.c_str(), name, newPath));
  EXPECT_EQ((DWORD)NCERR_WRITE_FILE, nc::NCGetLastError(0));
  EXPECT_EQ(aBytes, ReadBytes(a));
  EXPECT_FALSE(FileExists(directory.Path("renamed.chn")));

  // Clone.
  EXPECT_EQ(0, nc::NCCloneChannelFile(a.c_str(), newPath, 0));
  EXPECT_EQ((DWORD)NCERR_WRITE_FILE, nc::NCGetLastError(0));
  EXPECT_FALSE(FileExists(directory.Path("a (1).chn")));

  // A moved file is read (and would be repaired): the channel is there, the
  // file is left as it was until it can be written.
  channel = OpenChannel(moved);
  ASSERT_TRUE(channel != 0) << "reading does not depend on the repair";
  char stored[MAX_PATH] = "";
  // One byte less than the buffer is offered, so the last zero from the initialiser remains and
  // the text is terminated even if it fills the room.
  nc::NCGetProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, stored, sizeof stored - 1);
  EXPECT_EQ(0, lstrcmpiA(moved.c_str(), stored));
  EXPECT_EQ(movedBytes, ReadBytes(moved));
  EXPECT_EQ(0, nc::NCDeselectChannel(channel));
  EXPECT_EQ(movedBytes, ReadBytes(moved));
  EXPECT_EQ(0, disk.Count("~px*")) << "no new file is left behind";

  // With room again the rename goes through, the new file before the old
  // one is removed.
  disk.Free();
  // Set again because NCRenameChannel uses this buffer for output as well as input.
  strcpy(name, "renamed");
  ASSERT_EQ(1, nc::NCRenameChannel(a.c_str(), name, newPath));
  EXPECT_FALSE(FileExists(a));
  EXPECT_TRUE(FileExists(directory.Path("renamed.chn")));
}

// -------------------------------------------------------------------- Vorpa

TEST(Vorpa, IdentifierWithoutChannelYieldsNothing) {
  TChannelDirectory directory("ncfile_vorpa_bad");
  // There is no semicolon and so no channel part after the manager, which a Vorpa identifier
  // needs.
  char identifier[] = "VORPA:manageronly";
  EXPECT_TRUE(nc::NCSelectChannelDirectly(identifier, NCSEL_NORESERVE) == 0);
  // Not taken for a Vorpa identifier: the routes run out at the last one.
  EXPECT_EQ((DWORD)NCERR_NO_RESOURCE_MANAGER, nc::NCGetLastError(0));
}

TEST(Vorpa, ChannelIsFilledFromTheIdentifier) {
  TChannelDirectory directory("ncfile_vorpa");
  // Takes number 0, so the new channel has to move on to "Vorpa channel 1.chn". Numbering starts
  // at 0 here, without the brackets used for clones.
  ASSERT_TRUE(WriteChannelFile(directory.Path("Vorpa channel 0.chn"), "taken"));
  char identifier[] = "VORPA:mgr1;chan1";
  NCHANNEL channel = nc::NCSelectChannelDirectly(identifier, NCSEL_NORESERVE);
  ASSERT_TRUE(channel != 0);
  char text[512] = "";
  std::string expected = directory.Path("Vorpa channel 1.chn");
  nc::NCGetProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, text, sizeof text);
  EXPECT_EQ(expected, std::string(text));
  nc::NCGetProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, text, sizeof text);
  // CHANNEL_ID is the file path alone, with no further fields. The manager and channel are found
  // in NAME, without the prefix, and in DISTINGUISHEDNAME, with it.
  EXPECT_EQ(expected, std::string(text));
  nc::NCGetProp(channel, &GUID_NC_NAME, 0, text, sizeof text);
  EXPECT_STREQ("mgr1;chan1", text);
  nc::NCGetProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, text, sizeof text);
  EXPECT_STREQ("VORPA:mgr1;chan1", text);
  nc::NCGetProp(channel, &GUID_NC_PROTOCOL_DATA, 0, text, sizeof text);
  // The part after "VORPA:" is split at the semicolon: "mgr1" becomes the manager and "chan1" the
  // channel.
  EXPECT_STREQ("vorpa.manager=mgr1,vorpa.channel=chan1", text);
  NCDRIVERSEL protocol;
  ASSERT_EQ(sizeof protocol, nc::NCGetProp(channel, &GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol));
  EXPECT_STREQ("vorpa.prt", protocol.DriverFile);
  EXPECT_EQ(0, protocol.Number);
  EXPECT_STREQ("vorpa", protocol.DisplayName);
  // A null buffer asks for the size only, as the time itself differs from run to run.
  EXPECT_EQ(16u, nc::NCGetProp(channel, &GUID_NC_CREATED_TIME, 0, 0, 0));
  nc::NCDeselectChannel(channel);
  // Checked after the release, by which time the channel's file must be on disk.
  EXPECT_TRUE(FileExists(expected));
}
