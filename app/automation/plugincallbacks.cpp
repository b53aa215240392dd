// The host callbacks: what a plug-in may ask of the program through the
// addresses it gets in its init block. Each checks its arguments, answers 0
// (or -1) with a trace line where the program names one, and never raises
// an error to the plug-in.
#include "plugincallbacks.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "apprec.h"
#include "appguids.h"
#include "colours.h"
#include "docwin.h"
#include "filetypes.h"
#include "install.h"
#include "iowin.h"
#include "macrorunner.h"
#include "messagesink.h"
#include "pluginbar.h"
#include "pluginhost.h"
#include "prefs.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "sendkinds.h"
#include "traffic.h"
#include "userwin.h"
#include "viewwin.h"

namespace {

// Answers the calls that plug-ins make into the program. BuildPluginInit hands a plug-in the
// addresses of the extern "C" functions, and each call then checks its arguments before it reaches
// a window, channel or property list. Window identifiers are compared with the windows that exist
// now and channel numbers with the host's limit, so most calls need CurrentPluginHost to be set.
// Script plug-ins are tied to channels in one shared list, which PLRegisterScript fills and the
// two Forget functions empty. Several answers point into static buffers, so a plug-in must copy
// such a text before it makes the same call again.
void Bad(const char* text) { TPxTrace::instance().Log(QV_TRACE_ERROR, "%s", text); }

TPluginHost* Host() { return CurrentPluginHost(); }

// Handed out by PLGetFreeValue for the whole run.
DWORD FreeCounter = 0x700;
// Runs from 0x300 to 0x3FF, which gives 256 values in a run. None is taken back, and once they are
// used up PLGetFreeValue answers 0.
DWORD SmallCounter = 0x300;

// The channel window whose identifier a plug-in gave, or null: only the
// windows of the channel table are taken, so a stale or made-up value is
// never followed.
TIOWin* ChannelOfWindow(void* window) {
  if (!window || !Host()) return nullptr;
  // Channels count from 1 and the limit itself is included. The identifier is the address of the
  // TMdiWin part, hence the cast before the comparison; a TIOWin address could differ from it.
  for (unsigned n = 1; n <= Host()->ChannelLimit(); ++n)
    if (TIOWin* win = Host()->Channel(n))
      if ((void*)static_cast<TMdiWin*>(win) == window) return win;
  return nullptr;
}

// The MDI text window of an identifier, found among the frame's windows.
TMdiWin* TextWindow(void* window) {
  // The given pointer is only compared, never read, so an identifier whose window has closed
  // simply finds nothing. Plug-in windows and windows without a kind are refused even when they
  // are found.
  if (!window || !Host() || !Host()->MdiClient()) return nullptr;
  for (TMdiWin* win = NextMdiWin(Host()->MdiClient(), nullptr); win; win = NextMdiWin(Host()->MdiClient(), win))
    if ((void*)win == window)
      return win->Kind() != TMdiWin::KindNone && win->Kind() != TMdiWin::KindPlugin ? win : nullptr;
  return nullptr;
}

// The view the plug-ins see of a text window: a channel's input window.
TViewWin* ViewOf(TMdiWin* win) {
  if (!win) return nullptr;
  if (win->Kind() == TMdiWin::KindChannel)
    if (TIOWin* channel = dynamic_cast<TIOWin*>(win)) return channel->InputPane();
  return win->View();
}

// A channel number from 1 to the limit with a window.
TIOWin* NumberedChannel(int channel) {
  if (!Host() || channel < 1 || channel > (int)Host()->ChannelLimit()) return nullptr;
  return Host()->Channel((unsigned)channel);
}

// One registration of a script plug-in for a channel window. The context is owned through a plain
// pointer, so whoever removes the binding must delete the context as well.
struct TScriptBinding {
  TIOWin* win;
  TPlugin* plugin;
  QvScriptContext* context;
};
std::vector<TScriptBinding> Bindings;

// The result points into the vector and holds only until a binding is added or removed. The
// context records are allocated singly and stay where they are when the vector moves.
TScriptBinding* BindingOf(TIOWin* win) {
  for (TScriptBinding& binding : Bindings)
    if (binding.win == win) return &binding;
  return nullptr;
}

// The answer of PLGetFileInfo: the bytes given, written only when the
// buffer holds them all.
int Answer(const void* data, int length, char* buffer, int size) {
  // The length comes back even when nothing was copied, so a caller can ask with a null buffer
  // first and then call again with enough room.
  if (length <= 0) return 0;
  if (buffer && size >= length) memcpy(buffer, data, length);
  return length;
}

int DirectoryAnswer(int type, char* buffer, int size) {
  char directory[MAX_PATH] = "";
  if (!Host() || !Host()->DefaultDirectory(type, directory) || !directory[0]) return 0;
  // The final zero is counted: a directory of 6 characters answers 7.
  return Answer(directory, (int)strlen(directory) + 1, buffer, size);
}

int FilterAnswer(int type, char* buffer, int size) {
  char* list = GetFileDialogFilter(type);
  if (!list) return 0;
  // Both final zeros count.
  int length = 0;
  while (list[length] || list[length + 1]) ++length;
  // The loop stops at the first of two zeros in a row. For a list of "A", zero, "*.a", zero, zero
  // it stops at 5, and adding 2 gives the full 7 bytes.
  length += 2;
  int answer = Answer(list, length, buffer, size);
  delete[] list;
  return answer;
}

// Gives one print setting as decimal text. A null buffer is answered with the fixed size 5, and a
// smaller buffer gets 0, so unlike in the other answers the size asked for is an upper bound: a
// value of 50 then answers 3, two digits and the zero.
int PrintOptionAnswer(int type, char* buffer, int size) {
  if (!buffer) return 5;
  if (size < 5) return 0;
  if (type >= 775) return 1;
  PrintOptions defaults;
  // Cleared first so that the fields not set below have a defined value when the record serves as
  // the default.
  memset(&defaults, 0, sizeof defaults);
  defaults.FontSize = 11;
  defaults.LineDist = 0;
  defaults.LeftMargin = 50;
  defaults.TopMargin = 40;
  PrintOptions options;
  TPropPlace::Any(nullptr).Load(GUID_QV_PRINT_OPTIONS, 0, &options, sizeof options, &defaults);
  long value = 0;
  switch (type) {
    case 769: value = options.FontSize; break;
    case 770: value = options.LineDist < 0 ? 0 : options.LineDist; break;
    // There is one value for each pair of margins: 771 and 772 both give the left one, 773 and 774
    // the top one.
    case 771:
    case 772: value = options.LeftMargin; break;
    default: value = options.TopMargin; break;
  }
  char text[16];
  snprintf(text, sizeof text, "%ld", value);
  return Answer(text, (int)strlen(text) + 1, buffer, size);
}

// The property context of a channel argument: a channel above 0 by its
// window, 0 the sheet's channel while one is built, else the program's
// lists; below 0 only the sheet's. False when there is none.
bool PropertyChannel(int channel, HCHANNEL* out) {
  *out = nullptr;
  if (channel > 0) {
    TIOWin* win = NumberedChannel(channel);
    if (!win) return false;
    *out = win->NcChannel();
    return true;
  }
  bool building = CurrentPluginSheet() != nullptr;
  if (channel < 0 && !building) return false;
  if (building) *out = (HCHANNEL)CurrentPluginSheetChannel();
  // Channel 0 is valid even with a null context, which stands for the program's lists. A negative
  // channel needs a sheet that has a channel handle, so -1 fails while a sheet without one is
  // being built.
  return channel == 0 || *out != nullptr;
}

// Buffers of PLGetChannelInfo's texts: the next call overwrites them.
char ChannelNameText[300];
char ChannelFileText[MAX_PATH];

}  // namespace

TPlugin* ChannelScriptPlugin(TIOWin* win) {
  TScriptBinding* binding = BindingOf(win);
  return binding ? binding->plugin : nullptr;
}

QvScriptContext* ChannelScriptContext(TIOWin* win) {
  TScriptBinding* binding = BindingOf(win);
  return binding ? binding->context : nullptr;
}

int ScriptVariablesOn(TIOWin* win) { return win->ignoreVariables ? 0 : 1; }

void ForgetScriptRegistrations(TPlugin* plugin) {
  // Runs from the back so that an erase moves only entries already looked at. The test comes
  // before the decrement, which keeps the unsigned index right for an empty list too.
  for (size_t i = Bindings.size(); i-- > 0;) {
    if (Bindings[i].plugin != plugin) continue;
    delete Bindings[i].context;
    Bindings.erase(Bindings.begin() + i);
  }
}

void ForgetChannelScript(TIOWin* win) {
  for (size_t i = Bindings.size(); i-- > 0;) {
    if (Bindings[i].win != win) continue;
    delete Bindings[i].context;
    Bindings.erase(Bindings.begin() + i);
  }
}

extern "C" {

// A plug-in walks the list by counting the index up from 0 until the answer is 0. The size must
// match exactly, because the whole record is overwritten.
int WINAPI PLEnumPlugin(int index, PLInfo* info) {
  if (!info || info->size != sizeof(PLInfo)) {
    Bad("Bad value 'lpPluginInfo->cbSize' in call to PLEnumPlugin()");
    return 0;
  }
  TPlugin* plugin = PluginList;
  for (int i = 0; plugin && i < index; ++i) plugin = plugin->next;
  // A negative index skips the loop and leaves the head of the list in hand, so it has to be
  // refused here.
  if (!plugin || index < 0) return 0;
  *info = plugin->info;
  return (int)(DWORD_PTR)plugin->module;
}

int WINAPI PLGetWindowInfo(void* window, QvWindowInfo* info) {
  if (!window || !info || info->size != sizeof(QvWindowInfo)) return 0;
  TMdiWin* win = TextWindow(window);
  TViewWin* view = ViewOf(win);
  if (!view) return 0;
  // The record gets a pointer to this buffer, not a copy, so the next call changes the text that
  // an earlier record points to.
  static char file[MAX_PATH];
  file[0] = 0;
  if (win->ValidFileName() && win->FileName()) lstrcpynA(file, win->FileName(), sizeof file);
  info->file = file[0] ? file : nullptr;
  info->channel = win->ChannelNumber();
  info->mouseMode = (view->Flags() & 1) && (view->EditLock() & 4) ? 1 : 0;
  info->lines = view->GetLineCount();
  info->lineSize = ProgramPreferences.iLineSize;
  info->caretColumn = view->CaretColumn();
  info->caretLine = view->CaretLine();
  info->leftColumn = view->LeftColumn();
  info->topLine = view->TopLine();
  info->visibleColumns = view->VisibleColumns() - 1;
  info->pageLines = view->LinesPerPage();
  info->blockSelected = view->BlockActive() ? 1 : 0;
  info->squareBlocks = SquareBlockMode;
  info->anchorColumn = view->AnchorColumn();
  info->anchorLine = view->AnchorLine();
  info->endColumn = view->EndColumn();
  info->endLine = view->EndLine();
  info->modified = win->Modified() ? 1 : 0;
  info->reserved = 0;
  return 1;
}

int WINAPI PLGetChannelInfo(void* window, QvChannelInfo* info) {
  // A record larger than the one known here is accepted, whereas PLGetWindowInfo insists on the
  // exact size.
  if (!window || !info || info->size < sizeof(QvChannelInfo)) return 0;
  TIOWin* win = ChannelOfWindow(window);
  if (!win) {
    Bad("Bad window handle 'hWndId' in call to PLGetChannelInfo()");
    return 0;
  }
  // Comes before the name and file are set, so whatever it leaves in those two fields is replaced
  // below.
  win->GetPluginChannelInfo(info);
  ChannelNameText[0] = 0;
  info->name = win->GetChannelName(ChannelNameText) && ChannelNameText[0] ? ChannelNameText : nullptr;
  ChannelFileText[0] = 0;
  if (Nc.GetChannelProp && win->NcChannel()) {
    unsigned got = Nc.GetChannelProp(win->NcChannel(), &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, ChannelFileText,
                                     sizeof ChannelFileText - 1);
    // The property is read with one byte held back for this zero. A count of 30 puts it at index
    // 30; a count of MAX_PATH or more is held to the last byte of the buffer.
    ChannelFileText[got < sizeof ChannelFileText ? got : sizeof ChannelFileText - 1] = 0;
  }
  if (!ChannelFileText[0]) lstrcpyA(ChannelFileText, "File name unknown");
  info->file = ChannelFileText;
  return 1;
}

int WINAPI PLNewWindow(void* plugin, QvWindowCreate* create) {
  if (!create || create->size < sizeof(QvWindowCreate) || !plugin || !ProgramFrame || !create->className) return 0;
  TUserWin* win = new TUserWin(ProgramFrame, (TPlugin*)plugin, *create);
  if (!win->Create()) {
    // Create can fail after the window exists. With a handle the window has to be ended through
    // Destroy; without one there is only the object to delete.
    if (win->Handle())
      win->Destroy();
    else
      delete win;
    return 0;
  }
  return (int)(DWORD_PTR)win->Handle();
}

// The codes select separate number ranges: 1 counts up from 0x700 without a check for an end, 2
// gives a command id for the plug-in, 3 uses the small range and 5 tells the channel limit. Other
// codes answer 0.
int WINAPI PLGetFreeValue(void* plugin, int code) {
  switch (code) {
    case 1: return (int)FreeCounter++;
    case 2: return (int)NewPluginCommandId((TPlugin*)plugin);
    case 3:
      if (SmallCounter > 0x3FF) return 0;
      return (int)SmallCounter++;
    case 5: return Host() ? (int)Host()->ChannelLimit() : (int)GetMaxChannelCount();
  }
  return 0;
}

int WINAPI PLGetAttr(int index, void* window) {
  if (index < 0 || index > 17) {
    Bad("Incorrect value 'iClrIndex' in call to PLGetAttr()");
    return -1;
  }
  // The answer is the colour index itself, with bit 0x10000 added when the window's table marks
  // that colour bold: index 3 gives 3 or 0x10003. An unknown window or a message window gets the
  // bare index.
  int attribute = index;
  TMdiWin* win = TextWindow(window);
  if (win && win->Kind() != TMdiWin::KindMessage) {
    const TColorTable* table = win->ViewOptionsTable();
    // The table may hold fewer than the 18 colours allowed above, so the index is checked against
    // its own count again.
    if (table && table->words && index < table->count && (table->words[index] & CWORD_BOLD)) attribute |= 0x10000;
  }
  return attribute;
}

int WINAPI PLRegisterScript(void* plugin, void* window, void* value, int reg) {
  TIOWin* win = ChannelOfWindow(window);
  if (!win) return 0;
  TScriptBinding* binding = BindingOf(win);
  if (reg) {
    // A channel has one script plug-in at a time. A second registration is refused, even from the
    // same plug-in, until the first is withdrawn.
    if (binding) return 0;
    // The record lives as long as the binding. The plug-in must not use it after it unregisters or
    // after the channel or plug-in is forgotten.
    QvScriptContext* context = new QvScriptContext;
    memset(context, 0, sizeof *context);
    context->size = sizeof *context;
    context->window = window;
    context->value = value;
    // The lock and variables flags are taken as they stand at the moment of registration.
    context->locked = win->IsLocked() ? 1 : 0;
    context->variables = ScriptVariablesOn(win);
    Bindings.push_back({win, (TPlugin*)plugin, context});
    return 1;
  }
  // Only the plug-in that made the binding can withdraw it.
  if (!binding || binding->plugin != (TPlugin*)plugin) return 0;
  ForgetChannelScript(win);
  return 1;
}

int WINAPI PLScriptCommand(void*, QvScriptContext* context, int code, int number, const char* text) {
  if (!context) return 0;
  // The window is looked up in the channel table on each call instead of being kept as a pointer
  // to the channel.
  TIOWin* win = ChannelOfWindow(context->window);
  return win ? win->Engine().script.ScriptCommand(code, number, (void*)text) : 0;
}

int WINAPI PLScriptCommand2(void*, QvScriptContext* context, int code, int value, void* data) {
  if (!context) return 0;
  TIOWin* win = ChannelOfWindow(context->window);
  return win ? win->Engine().script.ScriptTransmitFile(code, value, data) : 0;
}

// Menu items and buttons belong to the plug-ins' bar.
int WINAPI PLNewMenu(void* menu) { return PluginNewMenu(menu); }

int WINAPI PLShowDoc2(int channel, const char* text, DWORD value, DWORD type) {
  TIOWin* win = NumberedChannel(channel);
  if (!win) {
    Bad("Bad value 'iChannel' in call to PLShowDoc2()");
    return 0;
  }
  if (type > 14) {
    Bad("Bad value 'uType' in call to PLShowDoc2()");
    return 0;
  }
  // The browser's categories 13 and 14 are the other way round.
  int category = type == 13 ? 14 : type == 14 ? 13 : (int)type;
  return win->Host().DocLink().RequestDocument(text, value, 0, category);
}

int WINAPI PLFetchDoc(int channel, const char* text, char* buffer, int size) {
  TIOWin* win = NumberedChannel(channel);
  if (!win) {
    Bad("Bad value 'iChannel' in call to PLFetchDoc()");
    return 0;
  }
  if (!text || !buffer) return 0;
  return win->Host().DocLink().FetchDocument(text, buffer, size);
}

int WINAPI PLGetLine(void* window, int line, char* buffer) {
  TViewWin* view = ViewOf(TextWindow(window));
  if (!view || !buffer || !view->GetDocument()) return 0;
  // Lines count from 0, so a view of 10 lines takes 0 to 9. The call carries no buffer size; the
  // caller has to provide room for the longest line.
  if (line < 0 || line >= view->GetLineCount()) return 0;
  return view->GetDocument()->GetLineText(line, buffer);
}

int WINAPI PLAddUserMsg(void* window, const QvUserMsg* message) {
  if (!message || !message->title || !message->text || !Host()) return 0;
  TMessageItem item;
  memset(&item, 0, sizeof item);
  item.flags = message->flags;
  item.number = (int)message->number;
  item.title = message->title;
  item.text = message->text;
  item.cause = message->cause;
  static char file[MAX_PATH];
  file[0] = 0;
  // The window is optional. Without a known one the message still goes out, with no file and
  // channel 0 from the cleared record.
  if (TMdiWin* win = TextWindow(window)) {
    if (win->ValidFileName() && win->FileName()) lstrcpynA(file, win->FileName(), sizeof file);
    item.file = file[0] ? file : nullptr;
    item.channel = win->ChannelNumber();
  }
  return Host()->AddMessage(item);
}

int WINAPI PLGetFileInfo(int type, char* buffer, int size) {
  // The order is part of the interface, as both type ranges index it: 258 asks for the directory
  // and 514 for the filter of the same entry, QV_FT_TRANSMIT.
  static const int kFileTypes[8] = {QV_FT_COMMAND, QV_FT_TRANSMIT, QV_FT_LOG,   QV_FT_CHANNEL,
                                    QV_FT_MESSAGE, QV_FT_MACRO,    QV_FT_ANY,   QV_FT_SCHEDULER};
  if (type >= 257 && type <= 264) return DirectoryAnswer(kFileTypes[type - 257], buffer, size);
  if (type >= 513 && type <= 520) return FilterAnswer(kFileTypes[type - 513], buffer, size);
  if (type == 768) {
    unsigned length = GetPrinterSetup(nullptr, 0);
    if (!length) return 0;
    // A buffer that is too small gets 0 here, not the length needed, so the size must be asked for
    // with a null buffer.
    if (buffer && size < (int)length) return 0;
    if (buffer) GetPrinterSetup(buffer, length);
    return (int)length;
  }
  if (type >= 769 && type <= 1023) return PrintOptionAnswer(type, buffer, size);
  return 0;
}

int WINAPI PLExecute(int code, int channel, const char* text) {
  if (!Host() || channel < 0 || channel > (int)Host()->ChannelLimit()) {
    Bad("Bad value 'iChannel' in call to PLExecute()");
    return 0;
  }
  TIOWin* win = Host()->Channel((unsigned)channel);
  if (!win) return 0;
  TChannelEngine& engine = win->Engine();
  switch (code) {
    case QVEX_CONNECT: return engine.script.ScriptCommand(10, 0, nullptr);
    case QVEX_RELEASE: return engine.script.ScriptCommand(11, 0, nullptr);
    case QVEX_SEND:
      if (text) engine.send.SendCommand(text, SendKindPlugin, 1, 0);
      return 1;
    case QVEX_TRANSMIT: {
      char path[MAX_PATH];
      // The text is copied because ExpandFilePath works on the buffer it is given. The strict
      // length test leaves room for the final zero.
      if (!text || strlen(text) >= sizeof path) return 0;
      lstrcpyA(path, text);
      if (!win->Host().ExpandFilePath(QV_FT_TRANSMIT, path, sizeof path)) return 0;
      return engine.transmit.TransmitFile(path, 0);
    }
    // Without the error beep.
    case QVEX_PAUSE: return engine.script.ScriptCommand(21, 8, (void*)text), 1;
    case QVEX_BREAK:
      // The control is passed on only while the engine or the window reports a transmission; the
      // answer is 1 either way.
      if (engine.transmit.Transmission() || win->TransmissionState()) engine.transmit.OnTransmitControl(10);
      return 1;
    // The comma drops the command's own result, so the plug-in gets 1 whatever came of it.
    case QVEX_STOP: return engine.script.ScriptCommand(20, 0, nullptr), 1;
    case QVEX_MACRO: {
      char path[MAX_PATH];
      if (!text || strlen(text) >= sizeof path) return 0;
      lstrcpyA(path, text);
      if (!win->Host().ExpandFilePath(QV_FT_MACRO, path, sizeof path)) return 0;
      // The quotes keep a path that contains blanks together.
      std::string quoted = std::string("\"") + path + "\"";
      return Host()->Macros().RunMacro(quoted.c_str());
    }
  }
  return 0;
}

int WINAPI PLGetProp(int channel, const GUID* guid, int index, void* buffer, int size) {
  HCHANNEL context;
  // A negative size must stop here, since the cast below would turn -1 into 4294967295.
  if (!guid || size < 0 || !PropertyChannel(channel, &context)) return 0;
  return (int)GetPropAny(context, guid, (unsigned)index, buffer, (unsigned)size);
}

int WINAPI PLPutProp(int channel, const GUID* guid, int index, const void* data, int size) {
  HCHANNEL context;
  if (!guid || size < 0 || !PropertyChannel(channel, &context)) return 0;
  return SetPropAny(context, guid, (unsigned)index, data, (unsigned)size);
}

// The sheet argument is not used: the page goes to the sheet being built.
int WINAPI PLAddPropertyPage(void*, const QvPropertyPage* page) {
  // Pages can be added only while a sheet is being built, that is, while the plug-ins are being
  // asked for them; at other times the answer is 0.
  void* sheet = CurrentPluginSheet();
  if (!sheet || !page || !Nc.AddPropertyPage) return 0;
  PropertyPageRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.instance = page->instance;
  record.pageTemplate = (LPCSTR)(DWORD_PTR)page->word12;
  record.page = page->page;
  record.procedure = (DLGPROC)(DWORD_PTR)page->word20;
  record.parameter = (LPARAM)page->word24;
  record.title = page->title;
  record.description = page->description;
  record.parent = (HANDLE)CurrentPluginSheetAnchor();
  record.after = (HANDLE)(DWORD_PTR)0xFFFF0002;
  return (int)(DWORD_PTR)Nc.AddPropertyPage((HWND)sheet, &record);
}

}  // extern "C"

void BuildPluginInit(TPlugin* plugin, PLInitData* data) {
  // Clearing the block first means that any entry not set below reaches the plug-in as null. A new
  // callback therefore needs its own line here as well as its field.
  memset(data, 0, sizeof *data);
  data->size = sizeof *data;
  data->plugin = plugin;
  data->instance = GetModuleHandleA(nullptr);
  data->mainWindow = Host() ? Host()->MainWindow() : nullptr;
  data->hostVersion = QV_HOST_VERSION;
  data->module = plugin->module;
  data->enumPlugin = PLEnumPlugin;
  data->getWindowInfo = PLGetWindowInfo;
  data->getChannelInfo = PLGetChannelInfo;
  data->newWindow = PLNewWindow;
  data->getFreeValue = PLGetFreeValue;
  data->getAttr = PLGetAttr;
  data->registerScript = PLRegisterScript;
  data->scriptCommand = PLScriptCommand;
  data->scriptCommand2 = PLScriptCommand2;
  data->newMenu = PLNewMenu;
  data->showDoc2 = PLShowDoc2;
  data->fetchDoc = PLFetchDoc;
  data->getLine = PLGetLine;
  data->addUserMsg = PLAddUserMsg;
  data->getFileInfo = PLGetFileInfo;
  data->execute = PLExecute;
  data->getProp = PLGetProp;
  data->putProp = PLPutProp;
  data->addPropertyPage = PLAddPropertyPage;
}
