// The monitor's document: rows built from stores and by the dialog's
// operations, dispatch to the entries that cover a channel, the trees,
// and damaged stores that must never be read past their end.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "monitorhost.h"
#include "qvkinds.h"
#include "qvstorage.h"

namespace {

std::string Image(QvEveMonDocument& document) {
  QvStorage store(65536);
  EXPECT_TRUE(document.Save(store));
  std::string out(store.CopyOut(nullptr, 65536, 1), '\0');
  store.CopyOut(&out[0], (int)out.size(), 1);
  return out;
}

int LoadImage(QvEveMonDocument& document, const std::string& image) {
  document.Clear();
  QvStorage store(image.data(), (int)image.size());
  return document.Load(store);
}

// An action that writes down which handler's event it saw.
std::vector<std::string> Ran;

class TRecordingAction : public QvAction {
 public:
  TRecordingAction(const char* label) : QvAction(14, label, 130) {}
  int Execute(QvEvent& event) override {
    Ran.push_back(std::string(GetName()) + "<" + event.EventTypeName());
    return 1;
  }
};

class TNamedHandler : public QvEventHandler {
 public:
  TNamedHandler(int type, const char* name) : QvEventHandler(type, name, 130) {}
};

// Rows as "kind:name" in row order.
std::vector<std::string> RowList(const QvEveMonDocument& document) {
  std::vector<std::string> out;
  for (QvEveMonComponentRow* row = document.First(); row; row = row->next) {
    QvEveMonComponentInterface* own = row->Own();
    out.push_back(std::to_string(own->Kind()) + ":" + own->GetName());
  }
  return out;
}

std::string Rows(const QvEveMonDocument& document) {
  std::string out;
  for (const std::string& row : RowList(document)) out += row + ";";
  return out;
}

class Document : public ::testing::Test {
 protected:
  void SetUp() override {
    monitorhost::Start();
    monitorhost::HighestChannel = 10;
    Ran.clear();
  }
};

TEST_F(Document, AnEventReachesItsChannelAndAllChannels) {
  QvEveMonDocument document;
  QvChannelX* all = new QvChannelX(0);
  QvChannelX* four = new QvChannelX(4);
  QvChannelX* five = new QvChannelX(5);
  TNamedHandler* onAll = new TNamedHandler(3, "all");
  TNamedHandler* onFour = new TNamedHandler(3, "four");
  TNamedHandler* onFive = new TNamedHandler(3, "five");
  TNamedHandler* secondOnFive = new TNamedHandler(3, "five again");
  TNamedHandler* otherType = new TNamedHandler(2, "other type");
  document.AddEventHandler(five, onFive);
  document.AddEventHandler(five, secondOnFive);
  document.AddEventHandler(five, otherType);
  document.AddEventHandler(four, onFour);
  document.AddEventHandler(all, onAll);
  document.AddAction(onAll, new TRecordingAction("a"));
  document.AddAction(onFour, new TRecordingAction("b"));
  document.AddAction(onFive, new TRecordingAction("c1"));
  document.AddAction(onFive, new TRecordingAction("c2"));
  document.AddAction(secondOnFive, new TRecordingAction("d"));
  document.AddAction(otherType, new TRecordingAction("never"));
  // Entries in ascending channel order, handlers after their entry's rows.
  EXPECT_EQ("1:#All channels;2:all;3:a;1:#4 ;2:four;3:b;1:#5 ;2:five;3:c1;3:c2;2:five again;3:d;2:other type;3:never;",
            Rows(document));

  QvEvent event(3);
  event.SetChannel(5);
  EXPECT_EQ(1, document.Dispatch(event));
  EXPECT_EQ((std::vector<std::string>{"a<all", "c1<five", "c2<five", "d<five again"}), Ran);

  Ran.clear();
  QvEvent unset(3);
  EXPECT_EQ(1, document.Dispatch(unset));
  EXPECT_EQ((std::vector<std::string>{"a<all"}), Ran);
}

TEST_F(Document, AMatchWithoutActionsDoesNotCount) {
  QvEveMonDocument document;
  EXPECT_EQ(0, [&] {
    QvEvent event(1);
    return document.Dispatch(event);
  }());
  document.AddEventHandler(new QvChannelX(2), new TNamedHandler(1, "lonely"));
  QvEvent event(1);
  event.SetChannel(2);
  EXPECT_EQ(0, document.Dispatch(event));
  EXPECT_STREQ("lonely", event.EventTypeName());
}

TEST_F(Document, EveryKindSavesAndLoadsByteForByte) {
  QvEveMonDocument document;
  QvEventHandlerCreator handlers;
  QvActionCreator actions;
  QvChannelX* channel = new QvChannelX(3);
  for (int index = 0; index <= handlers.LastIndex(); ++index) {
    QvEventHandler* handler = (QvEventHandler*)handlers.Create(index);
    ASSERT_TRUE(handler != nullptr);
    document.AddEventHandler(channel, handler);
    for (int kind = 0; kind <= actions.LastIndex(); ++kind) document.AddAction(handler, (QvAction*)actions.Create(kind));
  }
  document.AddEventHandler(new QvChannelX(0), (QvEventHandler*)handlers.Create(2));
  std::string first = Image(document);
  // The defaults of a new text-received handler and a launch action.
  EXPECT_NE(std::string::npos, first.find("2 3 0 1 1 1 0 "));
  EXPECT_NE(std::string::npos, first.find("3 5 0 0 6 Normal0 "));
  EXPECT_NE(std::string::npos, first.find("3 12 0 0 7 Execute0 0 "));

  QvEveMonDocument loaded;
  ASSERT_EQ(1, LoadImage(loaded, first));
  EXPECT_EQ(first, Image(loaded));
  EXPECT_EQ(Rows(document), Rows(loaded));
}

TEST_F(Document, LoadedFlagsBecomeOneButCountsStayAsStored) {
  // A text handler with after-lines 7 and a flag 5; a transmit action with
  // its spare numbers 9 and 4; a message action with icon 768.
  std::string image = "1 0 2 2 3 3 abc5 0 7 0 3 7 3 f.x9 4 3 8 0 0 0 768 ";
  QvEveMonDocument document;
  ASSERT_EQ(1, LoadImage(document, image));
  EXPECT_EQ("1 0 2 2 3 3 abc1 0 7 0 3 7 3 f.x9 1 3 8 0 0 0 768 ", Image(document));
}

TEST_F(Document, LoadRules) {
  struct {
    const char* image;
    int result;
    const char* rows;
  } cases[] = {
      {"", 1, ""},                              // a missing first integer: empty, and fine
      {"2 1 1 1 1 1 ", 0, ""},                  // a handler before any channel
      {"1 0 3 3 1 1 1 1 ", 0, "1:#3 ;"},        // an action without a handler, rows so far kept
      {"1 0 5 9 9 ", 0, "1:#5 ;"},              // an unknown kind
      {"1 0 2 2 7 ", 0, "1:#2 ;"},              // a type the factory does not know
      {"1 0 11 ", 1, "1:#11;"},                 // a number past the host's highest keeps its own name
      {"1 0 2 1 ", 1, "1:#2 ;"},                // a cut record after a complete one
  };
  for (const auto& c : cases) {
    QvEveMonDocument document;
    EXPECT_EQ(c.result, LoadImage(document, c.image)) << "'" << c.image << "'";
    EXPECT_EQ(c.rows, Rows(document)) << "'" << c.image << "'";
  }
}

TEST_F(Document, RemoveTakesAComponentsRowsAndKeepsTheList) {
  QvEveMonDocument document;
  ASSERT_EQ(1, LoadImage(document, "1 0 1 2 1 1 1 1 1 3 2 1 0 1 0 2 2 6 1 1 "));
  EXPECT_EQ("1:#1 ;2:Transmission paused/finished;3:Beep / Sound;1:#2 ;2:Communication port closed/error;",
            Rows(document));
  QvEveMonComponentInterface* firstChannel = document.First()->Own();
  document.Remove(firstChannel);
  delete firstChannel;
  EXPECT_EQ("1:#2 ;2:Communication port closed/error;", Rows(document));
  EXPECT_EQ(nullptr, document.First()->previous);
  QvEveMonComponentInterface* handler = document.First()->next->Own();
  document.Remove(handler);
  delete handler;
  EXPECT_EQ("1:#2 ;", Rows(document));
}

// A tree that writes down what the document inserted where.
class TTreeLog : public QvComponentTree {
 public:
  std::vector<std::string> items;
  void DeleteAllItems() override { items.clear(); }
  void* InsertComponent(QvEveMonComponentInterface* component, void* parent, void*) override {
    std::string parentName = parent ? items[(size_t)(intptr_t)parent - 1] : std::string("root");
    items.push_back(std::string(component->GetName()) + "@" + parentName.substr(0, parentName.find('@')));
    return (void*)(intptr_t)items.size();
  }
};

TEST_F(Document, TreesByEventsAndByActionType) {
  QvEveMonDocument document;
  // Channel 2: a port handler with a print and a beep; channel 1: a
  // transmission handler with a beep, and a handler without actions on 3.
  ASSERT_EQ(1, LoadImage(document, "1 0 1 2 1 1 1 1 1 3 2 1 0 1 0 2 2 6 1 1 3 4 0 3 2 1 0 1 0 3 2 5 0 "));
  TTreeLog tree;
  document.FillTreeByEvents(tree);
  EXPECT_EQ((std::vector<std::string>{"#1 @root", "Transmission paused/finished@#1 ",
                                      "Beep / Sound@Transmission paused/finished", "#2 @root",
                                      "Communication port closed/error@#2 ", "Print event@Communication port closed/error",
                                      "Beep / Sound@Communication port closed/error", "#3 @root",
                                      "DDE execute command@#3 "}),
            tree.items);
  document.FillTreeByActions(tree);
  EXPECT_EQ((std::vector<std::string>{"#1 @root", "Beep / Sound@#1 ", "Transmission paused/finished@Beep / Sound",
                                      "#2 @root", "Beep / Sound@#2 ", "Communication port closed/error@Beep / Sound",
                                      "Print event@#2 ", "Communication port closed/error@Print event"}),
            tree.items);
}

TEST_F(Document, IteratorsWalkChannelsHandlersAndActions) {
  QvEveMonDocument document;
  ASSERT_EQ(1, LoadImage(document, "1 0 1 2 1 1 1 1 1 3 2 1 0 2 5 0 3 4 0 1 0 2 2 6 1 1 "));
  std::string walk;
  for (QvChannelIterator channels(document); !channels.Done(); channels.Next()) {
    walk += "[" + std::to_string(channels.CurrentChannel()->Number());
    for (QvEventHandlerIterator handlers(channels); !handlers.Done(); handlers.Next()) {
      walk += " h" + std::to_string(handlers.CurrentHandler()->TypeNumber());
      for (QvActionIterator actions(handlers); !actions.Done(); actions.Next())
        walk += " a" + std::to_string(actions.CurrentAction()->TypeNumber());
    }
    walk += "]";
  }
  EXPECT_EQ("[1 h1 a2 h5 a4][2 h6]", walk);
}

TEST_F(Document, ChannelNamesComeFromTheHost) {
  int window = 0;
  QvChannelTable()[7].window = &window;
  monitorhost::ChannelNames[&window] = "Exchange North";
  QvChannelCreator channels;
  EXPECT_EQ(10, channels.LastIndex());
  EXPECT_STREQ("#7 Exchange North", channels.NameOf(7));
  EXPECT_STREQ("#All channels", channels.NameOf(0));
  EXPECT_STREQ("#3 ", channels.NameOf(3));
  EXPECT_EQ(nullptr, channels.NameOf(11));
  monitorhost::HighestChannel = 300;
  EXPECT_EQ(99, channels.LastIndex());
  monitorhost::HighestChannel = 0;
  EXPECT_EQ(0, channels.LastIndex());
  QvChannelTable()[7].window = nullptr;
}

TEST_F(Document, EventPropertiesAndDriverRecords) {
  QvEvent event(4);
  event.SetChannel(12);
  event.SetEventTypeName("Alarm/ceasing from target exchange");
  QvString value;
  EXPECT_TRUE(event.GetProperty("ChannelNr", value));
  EXPECT_STREQ("12", value.Text());
  EXPECT_TRUE(event.GetProperty("EVENTTYPE", value));
  EXPECT_STREQ("Alarm/ceasing from target exchange", value.Text());
  EXPECT_FALSE(event.GetProperty("nosuch", value));
  QvEventDriverRecord* record = event.GetDriverRecord();
  QvEventData* data = event.GetDriverData();
  EXPECT_EQ(4u, record->typeNumber);
  EXPECT_EQ(nullptr, record->match);
  EXPECT_EQ(12, record->channel(data));
  EXPECT_EQ(4, record->type(data));
  char buffer[512];
  EXPECT_EQ(2, record->property(data, "channelnr", buffer));
  EXPECT_STREQ("12", buffer);
  EXPECT_EQ(-1, record->property(data, "nosuch", buffer));
}

// An image at the very end of its memory, an inaccessible page after it:
// a read past its end faults.
class TGuardedImage {
 public:
  explicit TGuardedImage(const std::string& image) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    const size_t pages = (image.size() + page - 1) / page + 1;
    base = (char*)VirtualAlloc(nullptr, pages * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    DWORD old = 0;
    if (base && !VirtualProtect(base + (pages - 1) * page, page, PAGE_NOACCESS, &old)) {
      VirtualFree(base, 0, MEM_RELEASE);
      base = nullptr;
    }
    if (base) {
      bytes = base + (pages - 1) * page - image.size();
      memcpy(bytes, image.data(), image.size());
    }
    size = (int)image.size();
  }
  ~TGuardedImage() {
    if (base) VirtualFree(base, 0, MEM_RELEASE);
  }
  // Loads the image read in place.
  int LoadInto(QvEveMonDocument& document) const {
    document.Clear();
    QvStorage store(QvStorage::InPlace{}, bytes, size);
    return document.Load(store);
  }
  bool Made() const { return base != nullptr; }

 private:
  char* base = nullptr;
  char* bytes = nullptr;
  int size = 0;
};

// Every cut and every single-byte change of a real image loads as success
// or failure, never reading past the end: each is read in place before a
// page that faults. A cut image keeps the rows that came before the cut.
TEST_F(Document, DamagedImagesNeverReadPastTheirEnd) {
  QvEveMonDocument source;
  QvEventHandlerCreator handlers;
  QvActionCreator actions;
  QvChannelX* channel = new QvChannelX(1);
  for (int index = 0; index <= handlers.LastIndex(); ++index) {
    QvEventHandler* handler = (QvEventHandler*)handlers.Create(index);
    source.AddEventHandler(channel, handler);
    source.AddAction(handler, (QvAction*)actions.Create(index * 2));
  }
  std::string image = Image(source);
  const std::string rows = Rows(source);
  for (size_t cut = 0; cut <= image.size(); ++cut) {
    TGuardedImage guarded(image.substr(0, cut));
    ASSERT_TRUE(guarded.Made());
    QvEveMonDocument document;
    int result = guarded.LoadInto(document);
    EXPECT_TRUE(result == 0 || result == 1) << cut;
    // The rows before the cut record are the image's own; the cut one
    // may have taken a number cut short.
    const std::vector<std::string> kept = RowList(document), all = RowList(source);
    ASSERT_LE(kept.size(), all.size()) << cut;
    for (size_t i = 0; i + 1 < kept.size(); ++i) EXPECT_EQ(all[i], kept[i]) << "cut at " << cut << ", row " << i;
    if (cut == image.size()) EXPECT_EQ(rows, Rows(document));
    Image(document);
  }
  const char replacements[] = {'9', ' ', 'x', '0', '\0', '-'};
  for (size_t at = 0; at < image.size(); ++at)
    for (char c : replacements) {
      std::string damaged = image;
      damaged[at] = c;
      TGuardedImage guarded(damaged);
      ASSERT_TRUE(guarded.Made());
      QvEveMonDocument document;
      guarded.LoadInto(document);
      Image(document);
    }
}

}  // namespace

// A negative count, as the handler's dialog takes one, is written with its
// sign and read back: the records after it are not lost.
TEST_F(Document, ANegativeFieldReadsBackWithTheRecordsAfterIt) {
  const std::string image = "1 0 3 2 3 0 1 1 -5 0 1 0 4 ";
  QvEveMonDocument document;
  ASSERT_EQ(1, LoadImage(document, image));
  EXPECT_EQ("1:#3 ;2:" + std::string(document.First()->next->Own()->GetName()) + ";1:#4 ;", Rows(document));
  EXPECT_EQ(image, Image(document));
}
