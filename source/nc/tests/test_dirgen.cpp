// Channels generated from attribute texts and from templates, through the
// module's selection exports, checked property by property.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "cfgvault.h"
#include "nctest_files.h"

namespace {

// Tells PropOf how to render the bytes: TEXT as a string, DRIVER as a selection record. ABSENT
// expects the property to be missing, and the row's value is then ignored.
enum Kind { TEXT, DRIVER, ABSENT };

struct Expect {
  const GUID* guid;
  // Selects one of several properties under the same GUID: the second protocol of a channel has
  // index 1, and the NCPROP_ constants pick the parts of the identifier.
  unsigned index;
  Kind kind;
  std::string value;  // "%D" stands for the channel directory
};

std::string Replace(std::string text, const std::string& folder) {
  // Replaces the first "%D" still present on each pass until none is left. The rows can't hold the
  // real path, as the channel directory is made when the test runs.
  for (size_t at; (at = text.find("%D")) != std::string::npos;) text.replace(at, 2, folder);
  return text;
}

// A text property, or "file|number|display" of a selection record; "<absent>"
// when the channel has no such property.
std::string PropOf(NCHANNEL channel, const GUID* guid, unsigned index, Kind kind) {
  // Called without a buffer, NCGetProp returns the size needed, and 0 when there is no such
  // property. An empty text still has a size, so "" and "<absent>" stay distinct.
  unsigned size = nc::NCGetProp(channel, guid, index, 0, 0);
  if (!size) return "<absent>";
  std::string bytes(size, '\0');
  nc::NCGetProp(channel, guid, index, &bytes[0], size);
  // Going through c_str() ends the text at its first zero byte, so the terminator counted in the
  // size does not take part in the comparison.
  if (kind != DRIVER) return bytes.c_str();
  // A record of another size is reported by that size instead of being read through the wrong
  // layout.
  if (size != sizeof(NCDRIVERSEL)) return "<size " + std::to_string(size) + ">";
  const NCDRIVERSEL* record = (const NCDRIVERSEL*)bytes.data();
  return std::string(record->DriverFile) + "|" + std::to_string(record->Number) + "|" + record->DisplayName;
}

void CheckAll(NCHANNEL channel, const std::vector<Expect>& expects, const std::string& folder,
              const std::string& row) {
  for (const Expect& e : expects) {
    std::string wanted = e.kind == ABSENT ? "<absent>" : Replace(e.value, folder);
    // A property that should be missing but exists shows up in the failure message with its
    // content, next to the parameters of its row.
    EXPECT_EQ(wanted, PropOf(channel, e.guid, e.index, e.kind)) << row << ", property index " << e.index;
  }
}

std::vector<DWORD> LoginSettings(NCHANNEL channel) {
  // Filled with a pattern none of the rows expects, so a word that NCGetProp failed to write would
  // be noticed.
  std::vector<DWORD> words(8, 0xEEEEEEEE);
  unsigned size = nc::NCGetProp(channel, &GUID_NC_LOGIN_SETTINGS, 0, 0, 0);
  // Eight DWORDs make 32 bytes. Any other size, 0 for a missing property included, gives an empty
  // vector, which is how the rows write "no record".
  if (size != 32) return std::vector<DWORD>();
  nc::NCGetProp(channel, &GUID_NC_LOGIN_SETTINGS, 0, words.data(), 32);
  return words;
}

}  // namespace

TEST(Generation, PropertiesFromAttributeTexts) {
  struct Case {
    // Pairs separated by commas. A keyword's spelling survives in the display name but not in the
    // file or the settings: TELNET gives "telnet.prt|0|TELNET" and "telnet.host".
    const char* params;
    // With 0 the channel gets an identifier and a file in the channel directory; NCSEL_READONLY
    // generates the same settings without either.
    unsigned flags;
    // Lists just what its row is about; properties left out are not checked. Plain keys such as
    // host serve two places: the settings of a protocol without keys of its own, and the plugin
    // text, where they keep their short names.
    std::vector<Expect> expects;
  } cases[] = {
      {"name=ne1,protocol=TELNET,host=10.0.0.1,port=23,target=oss",
       0,
       {{&GUID_NC_NAME, 0, TEXT, "ne1"},
        {&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, TEXT, "%D\\ne1.chn"},
        {&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, TEXT, "%D\\ne1.chn"},
        {&GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, ABSENT, ""},
        {&GUID_NC_PROTOCOL, 0, DRIVER, "telnet.prt|0|TELNET"},
        {&GUID_NC_PROTOCOL_DATA, 0, TEXT, "telnet.host=\"10.0.0.1\",telnet.port=\"23\""},
        {&GUID_NC_PROTOCOL, 1, ABSENT, ""},
        {&GUID_NC_TARGET_TYPE, 0, DRIVER, "tgtravix.trg|4|oss"},
        {&GUID_NC_PLUGINS, 0, TEXT, "name=\"ne1\",host=\"10.0.0.1\",port=\"23\""},
        {&GUID_NC_LOGIN_SEQ, NCPROP_LOGIN_SEQ, ABSENT, ""},
        {&GUID_NC_LOGIN_SETTINGS, 0, ABSENT, ""}}},
      // Two protocols: one from its own keys, one from the plain keys.
      {"name=two,protocol=ssh,protocol.ssh.host=h1,protocol.ssh.port=22,protocol=telnet,host=h2,port=23",
       0,
       {{&GUID_NC_PROTOCOL, 0, DRIVER, "ssh.prt|0|ssh"},
        {&GUID_NC_PROTOCOL_DATA, 0, TEXT, "ssh.host=\"h1\",ssh.port=\"22\""},
        {&GUID_NC_PROTOCOL, 1, DRIVER, "telnet.prt|0|telnet"},
        {&GUID_NC_PROTOCOL_DATA, 1, TEXT, "telnet.host=\"h2\",telnet.port=\"23\""},
        {&GUID_NC_PLUGINS, 0, TEXT, "name=\"two\",host=\"h2\",port=\"23\""}}},
      // The protocol's own spelling of the plain keys, and the optional ones.
      {"name=own,protocol=telnet,protocoltelnethost=h,protocoltelnetport=2,termtype=vt100,nodea=na,trfaddlf=1",
       0,
       {{&GUID_NC_PROTOCOL_DATA, 0, TEXT,
         "telnet.host=\"h\",telnet.port=\"2\",telnet.node.a=\"na\",telnet.termtype=\"vt100\",traffic.addlf=\"1\""}}},
      // Without a port there are no settings; an unknown keyword has no driver.
      {"name=np,protocol=telnet,protocoltelnethost=h,protocol=nowhere,protocolnowherehost=x,protocolnowhereport=9",
       0,
       {{&GUID_NC_PROTOCOL, 0, DRIVER, "telnet.prt|0|telnet"},
        {&GUID_NC_PROTOCOL_DATA, 0, ABSENT, ""},
        {&GUID_NC_PROTOCOL, 1, DRIVER, "|0|nowhere"},
        {&GUID_NC_PROTOCOL_DATA, 1, TEXT, "nowhere.host=\"x\",nowhere.port=\"9\""}}},
      // The gateway login type wins over the target named.
      {"name=gw,target=oss,login.type=PontusSingle",
       0,
       {{&GUID_NC_TARGET_TYPE, 0, DRIVER, "tgtmarlix.trg|0|pontus"}}},
      {"name=gw3,loginType=pontus3single", 0, {{&GUID_NC_TARGET_TYPE, 0, DRIVER, "tgtmarlix.trg|0|pontus"}}},
      {"name=k,target=kestrax", 0, {{&GUID_NC_TARGET_TYPE, 0, DRIVER, "tgtkestrax.trg|0|kestrax"}}},
      {"name=nt,protocol=ssh", 0, {{&GUID_NC_TARGET_TYPE, 0, ABSENT, ""}}},
      // Dangerous-command files: slashes become backslashes, both spellings.
      {"name=d,dangerous.0=C:/risk/a.txt,dangerous1=b/c.txt,dangerous.3=skipped.txt",
       0,
       {{&GUID_NC_DANGEROUS_COMMANDS, 0, TEXT, "C:\\risk\\a.txt"},
        {&GUID_NC_DANGEROUS_COMMANDS, 1, TEXT, "b\\c.txt"},
        {&GUID_NC_DANGEROUS_COMMANDS, 3, ABSENT, ""}}},
      // Browsers: plain keys under the remote name, and a browser's own keys.
      {"name=b,browser=quillon,browserserver=srv,browserbook=bk,browser=leafview,browser.leafview.url=u",
       0,
       {{&GUID_NC_BROWSER_TYPE, 0, DRIVER, "quillonrmt.brs|0|quillon"},
        {&GUID_NC_BROWSER_DATA, 0, TEXT, "quillonremote.server=\"srv\",quillonremote.book=\"bk\""},
        {&GUID_NC_BROWSER_TYPE, 1, DRIVER, "leafview.brs|0|leafview"},
        {&GUID_NC_BROWSER_DATA, 1, TEXT, "leafview.url=\"u\""},
        {&GUID_NC_PLUGINS, 0, TEXT, "name=\"b\",browserserver=\"srv\",browserbook=\"bk\""}}},
      // Login script in prompt order, a prompt without response, logout items.
      {"name=l,login.prompt.1=login:,login.response.1=ops,login.prompt.2=Password:,login.prompt.3=>,"
       "login.response.3=go,logout.1=exit",
       0,
       {{&GUID_NC_LOGIN_SEQ, NCPROP_LOGIN_SEQ, TEXT, "login:=\"ops\",Password:=,>=\"go\""},
        {&GUID_NC_LOGIN_SEQ, NCPROP_LOGOUT_SEQ, TEXT, "1=\"exit\""}}},
      // A prompt out of order is not part of the script.
      {"name=o,login.prompt.2=b,login.prompt.1=a", 0, {{&GUID_NC_LOGIN_SEQ, NCPROP_LOGIN_SEQ, ABSENT, ""}}},
      // No name at all: "New Channel" in the channel directory.
      {"protocol=telnet,host=h,port=1",
       0,
       {{&GUID_NC_NAME, 0, TEXT, "New Channel"},
        {&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, TEXT, "%D\\New Channel.chn"}}},
      // The element identifier names the file; the name is the default one,
      // numbered since the row above left "New Channel.chn" behind.
      {"managedElementID=ME7",
       0,
       {{&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, TEXT, "%D\\ME7.chn"},
        {&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, TEXT, "%D\\ME7.chn"},
        {&GUID_NC_NAME, 0, TEXT, "New Channel 1"}}},
      {"name=file,channel.file=other.chn", 0, {{&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, TEXT, "%D\\other.chn"}}},
      // Read-only: no identifier and no file.
      {"name=ro,protocol=telnet,host=h,port=1",
       NCSEL_READONLY,
       {{&GUID_NC_NAME, 0, TEXT, "ro"},
        {&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, ABSENT, ""},
        {&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, ABSENT, ""},
        {&GUID_NC_PROTOCOL_DATA, 0, TEXT, "telnet.host=\"h\",telnet.port=\"1\""}}},
  };
  // One directory serves all rows, so the files made by earlier rows are still there. The rows
  // have to keep their order: "New Channel 1" is expected only because an earlier row used "New
  // Channel".
  TChannelDirectory directory("ncgen_params");
  for (const Case& c : cases) {
    NCHANNEL channel = nc::NCSelectChannelParam(c.params, c.flags);
    ASSERT_TRUE(channel != 0) << c.params;
    EXPECT_EQ(1, nc::NCIsChannelSelected(channel)) << c.params;
    // Time and owner differ from run to run and from machine to machine, so only their presence
    // can be checked.
    EXPECT_NE("<absent>", PropOf(channel, &GUID_NC_MODIFIED_TIME, 0, TEXT)) << c.params;
    EXPECT_NE("<absent>", PropOf(channel, &GUID_NC_OWNER, 0, TEXT)) << c.params;
    CheckAll(channel, c.expects, directory.Folder(), c.params);
    // Each channel is given back before the next row selects its own.
    nc::NCDeselectChannel(channel);
  }
}

// In the expected records the first word equals the record's size of 32. The third to fifth words
// are 1 when there is a login script, and the last three when there is a logout command, so the
// two halves vary independently. With neither script no record is made.
TEST(Generation, LoginSettingsFollowTheScripts) {
  struct Case {
    const char* params;
    std::vector<DWORD> words;  // empty: no record
  } cases[] = {
      {"name=a,login.prompt.1=p,login.response.1=r", {32, 3, 1, 1, 1, 0, 0, 0}},
      {"name=b,logout.cmd=bye", {32, 3, 0, 0, 0, 1, 1, 1}},
      {"name=c,login.prompt.1=p,logout.cmd=bye", {32, 3, 1, 1, 1, 1, 1, 1}},
      {"name=d,protocol=telnet", {}},
  };
  TChannelDirectory directory("ncgen_login");
  for (const Case& c : cases) {
    // Read-only selection is enough here, because the settings come from the parameters alone and
    // no file is wanted.
    NCHANNEL channel = nc::NCSelectChannelParam(c.params, NCSEL_READONLY);
    ASSERT_TRUE(channel != 0) << c.params;
    EXPECT_EQ(c.words, LoginSettings(channel)) << c.params;
    nc::NCDeselectChannel(channel);
  }
}

TEST(Generation, NewChannelNameSkipsExistingFiles) {
  TChannelDirectory directory("ncgen_unique");
  // Both files are in place before the call, so the plain name and number 1 are taken and 2 is the
  // first one free.
  ASSERT_TRUE(WriteChannelFile(directory.Path("New Channel.chn"), "taken"));
  ASSERT_TRUE(WriteChannelFile(directory.Path("New Channel 1.chn"), "taken too"));
  NCHANNEL channel = nc::NCSelectChannelParam("protocol=telnet", 0);
  ASSERT_TRUE(channel != 0);
  EXPECT_EQ("New Channel 2", PropOf(channel, &GUID_NC_NAME, 0, TEXT));
  // The number becomes part of the file name as well, so the name shown and the file agree.
  EXPECT_EQ(directory.Path("New Channel 2.chn"), PropOf(channel, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, TEXT));
  nc::NCDeselectChannel(channel);
}

TEST(Template, ChannelAndFileFromATemplate) {
  TChannelDirectory directory("ncgen_template");
  // Commas and semicolons both separate pairs, even mixed within one template as here.
  NCHANNEL channel = nc::NCCreateChannelFromTemplate(
      "protocol=telnet,telnet.host=10.1.1.1,telnet.port=23;telnet.mode=\"line\",target=ravix20", "Tmpl", 0);
  ASSERT_TRUE(channel != 0) << nc::NCGetLastError(0);
  std::string path = directory.Path("Tmpl.chn");
  // Unlike a channel made from attribute texts, this one has the distinguished names, but empty.
  // The protocol data repeats host and port under their short names, adds the terminal type
  // "dtterm" since none was given, and puts the mode after it although the template has no
  // terminal type in between.
  std::vector<Expect> expects = {
      {&GUID_NC_NAME, 0, TEXT, "Tmpl"},
      {&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, TEXT, "%D\\Tmpl.chn"},
      {&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, TEXT, "%D\\Tmpl.chn"},
      {&GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, TEXT, ""},
      {&GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME, TEXT, ""},
      {&GUID_NC_PROTOCOL, 0, DRIVER, "telnet.prt|0|telnet"},
      {&GUID_NC_TARGET_TYPE, 0, DRIVER, "tgtravix.trg|2|ravix20"},
      {&GUID_NC_PROTOCOL_DATA, 0, TEXT,
       "protocol=\"telnet\",telnet.host=\"10.1.1.1\",host=\"10.1.1.1\",telnet.port=\"23\",port=\"23\","
       "telnet.termtype=\"dtterm\",telnet.mode=\"line\",target=\"ravix20\""},
  };
  CheckAll(channel, expects, directory.Folder(), "template");
  EXPECT_EQ(1, nc::NCIsChannelSelected(channel));
  // The file is written at once, and the channel is reserved.
  std::unique_ptr<TPropList> file(ReadChannelFile(path));
  ASSERT_TRUE(file != nullptr);
  EXPECT_EQ("Tmpl", TextOf(*file, GUID_NC_NAME, 0));
  EXPECT_EQ(1, nc::NCIsChannelReserved(&path[0]));

  // The same name again is numbered.
  NCHANNEL second = nc::NCCreateChannelFromTemplate(
      "protocol=ssh;ssh.host=h;ssh.port=22;ssh.termtype=vt220;ssh.mode=m;target=oss", "Tmpl", NCSEL_READONLY);
  ASSERT_TRUE(second != 0);
  // The file written for the first channel occupies "Tmpl", and the name is numbered for a
  // read-only channel too.
  EXPECT_EQ("Tmpl 1", PropOf(second, &GUID_NC_NAME, 0, TEXT));
  // The terminal type named in the template, vt220, takes the place of the default.
  EXPECT_EQ("protocol=\"ssh\",ssh.host=\"h\",host=\"h\",ssh.port=\"22\",port=\"22\",ssh.termtype=\"vt220\","
            "ssh.mode=\"m\",target=\"oss\"",
            PropOf(second, &GUID_NC_PROTOCOL_DATA, 0, TEXT));
  nc::NCDeselectChannel(second);
  nc::NCDeselectChannel(channel);
  // The reservation lasts as long as the channel is selected: it was 1 after creation and is 0
  // once the first channel is released.
  EXPECT_EQ(0, nc::NCIsChannelReserved(&path[0]));
}

// Protocol, host, port, mode and target must all be named, and host, port and mode only count with
// the protocol's own prefix: plain host=h does not stand in for telnet.host.
TEST(Template, IncompleteTemplatesAreRefused) {
  const char* templates[] = {
      "telnet.host=h,telnet.port=1,telnet.mode=m,target=oss",            // no protocol
      "protocol=telnet,telnet.port=1,telnet.mode=m,target=oss",          // no host
      "protocol=telnet,telnet.host=h,telnet.mode=m,target=oss",          // no port
      "protocol=telnet,telnet.host=h,telnet.port=1,target=oss",          // no mode
      "protocol=telnet,telnet.host=h,telnet.port=1,telnet.mode=m",       // no target
      "protocol=telnet,host=h,port=1,mode=m,target=oss",                 // keys without the protocol
      "",
  };
  TChannelDirectory directory("ncgen_badtemplate");
  for (const char* text : templates) {
    // Refusal shows as a null channel; the reason has to be fetched separately through
    // NCGetLastError.
    EXPECT_TRUE(nc::NCCreateChannelFromTemplate(text, "bad", 0) == 0) << text;
    EXPECT_EQ(13u, nc::NCGetLastError(0)) << text;
  }
  // The check comes before anything is written, so no half-made channel file stays behind.
  EXPECT_FALSE(FileExists(directory.Path("bad.chn")));
  // Without a name the channel is a "New Channel".
  NCHANNEL channel = nc::NCCreateChannelFromTemplate("protocol=x,x.host=h,x.port=1,x.mode=m,target=t", 0, 0);
  ASSERT_TRUE(channel != 0);
  // Not numbered, because this test has a directory of its own and the refused templates left
  // nothing in it.
  EXPECT_EQ("New Channel", PropOf(channel, &GUID_NC_NAME, 0, TEXT));
  // An unknown protocol is no reason for refusal: the record keeps the keyword as its display
  // name, with an empty driver file and number 0.
  EXPECT_EQ("|0|x", PropOf(channel, &GUID_NC_PROTOCOL, 0, DRIVER));
  EXPECT_TRUE(FileExists(directory.Path("New Channel.chn")));
  nc::NCDeselectChannel(channel);

  // A mode named but empty, as a command line without one gives it: the
  // channel is made, and its data names no mode.
  NCHANNEL noMode = nc::NCCreateChannelFromTemplate(
      "target=\"ravix11\",protocol=\"telnet\",telnet.host=\"127.0.0.1\",telnet.port=\"23\",telnet.mode=\"\","
      "telnet.termtype=\"\"",
      "nomode", 0);
  ASSERT_TRUE(noMode != 0) << nc::NCGetLastError(0);
  // An empty value counts as named, so the template passes where one lacking the mode key is
  // refused. The empty mode is then left out of the data, while the empty terminal type is
  // replaced by "dtterm". The target stands last although the template starts with it: the order
  // of the data is fixed and does not follow the template.
  EXPECT_EQ("protocol=\"telnet\",telnet.host=\"127.0.0.1\",host=\"127.0.0.1\",telnet.port=\"23\",port=\"23\","
            "telnet.termtype=\"dtterm\",target=\"ravix11\"",
            PropOf(noMode, &GUID_NC_PROTOCOL_DATA, 0, TEXT));
  nc::NCDeselectChannel(noMode);
}
