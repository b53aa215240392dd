// FORM: a dialog of the terminal that the script lays out control by
// control. Each input control edits a form item in place (its text buffer
// or its integer); RUN copies the items back into the script's variables.
#include <windows.h>

#include <string.h>

#include <string>

#include "channel.h"
#include "cmdtext.h"

namespace {

// The order is that of kSubCommands, since SubCommand returns the index of the word it found.
// FormUnknown stays last: it is both the number of words and the answer for no match.
enum { FormCreate, FormRun, FormText, FormEditText, FormEditNumber, FormGetChannel, FormUnknown };

const char* const kSubCommands[] = {"CREATE", "RUN", "TEXT", "EDITTEXT", "EDITNUMBER", "GETCHANNEL"};

const char kFull[] = "FORM dialogue out of memory, to much data/controls (TEXT, EDITTEXT, EDITNUMBER)";

// Room for 1999 characters, the zero and one spare byte.
enum { kItemBuffer = 2001 };

// Ignores case and accepts a word only when a blank or the end of the text follows, so "TEXTS" is
// not TEXT. "edittext {A}" gives 3 with after at the blank; an unknown word leaves after as it
// was.
int SubCommand(const char* text, const char** after) {
  for (int k = 0; k < FormUnknown; ++k) {
    size_t n = strlen(kSubCommands[k]);
    if (_strnicmp(text, kSubCommands[k], n)) continue;
    char c = text[n];
    if (c == 0 || c == ' ' || c == '\t') {
      *after = text + n;
      return k;
    }
  }
  return FormUnknown;
}

// The control record: eight words as the terminal reads them, and a zero
// ninth word for the label that only the terminal's check box has.
struct Control {
  DWORD words[9] = {};
};

}  // namespace

int TChannel::Form(const char* args) {
  const char* p = SkipBlanks(args);
  int sub = SubCommand(p, &p);
  switch (sub) {
    case FormCreate: {
      context->ClearContext(false, false, false, true);
      std::string title;
      if (!ReadArgument(title, p, true)) return Error("Incorrect title"), 0;
      Command(70, 0, title.empty() ? "Transmitting" : title.c_str());
      // Ties the form to the context that created it; RUN compares this with the context it is
      // called in.
      formContext = context;
      return 1;
    }
    case FormRun: {
      // A form whose items went with the end of its file is not run: the
      // terminal would write into their freed buffers.
      int ran = formContext == context ? Command(71, 0, nullptr) : 0;
      // Makes a new CREATE necessary before the next RUN, whether or not this one succeeded.
      formContext = nullptr;
      if (ran) {
        for (TVar* item = context->formItems; item; item = item->next) {
          // The item of an indexed variable carries the index in its name: "LIST[3]" is split into
          // "LIST" and 3. Without a bracket the index stays -1 and the variable is set without
          // one.
          std::string name = item->name;
          int index = -1;
          size_t open = name.find('[');
          if (open != std::string::npos) {
            index = atoi(name.c_str() + open + 1);
            name.erase(open);
          }
          bool hasIndex = index >= 0;
          if (item->numeric) {
            context->SetVariable(searchParents != 0, name.c_str(), Format("%ld", item->value).c_str(), item->value,
                                 hasIndex, index);
          } else {
            // The buffer was widened with zeros for the terminal; going through c_str() keeps the
            // text up to the first zero and drops the padding.
            std::string text = item->text.c_str();
            context->SetVariableFromText(searchParents != 0, name.c_str(), text.c_str(), hasIndex, index);
          }
        }
      }
      context->ClearContext(false, false, false, true);
      if (!ran) return Error("Cannot run form dialog"), 0;
      return 1;
    }
    case FormText: {
      p = SkipBlanks(p);
      std::string text;
      if (*p == '"') {
        const char* close = strchr(p + 1, '"');
        if (!close) return Error("Missing text"), 0;
        text.assign(p + 1, close);
        p = close + 1;
      } else if (*p == '{') {
        if (!(p = RefText(p, text))) return Error(msgBuf), 0;
      } else {
        return Error("Missing text"), 0;
      }
      long x, y, width, height;
      if (!(p = NumberArg(p, &x, nullptr)) || !(p = NumberArg(p, &y, nullptr)) ||
          !(p = NumberArg(p, &width, nullptr)) || !(p = NumberArg(p, &height, nullptr)))
        return Error(msgBuf), 0;
      Control c;
      // The record holds the address of a local string, so it is valid only until this case
      // returns.
      DWORD words[] = {(DWORD)x, (DWORD)y, (DWORD)width, (DWORD)height, (DWORD)(DWORD_PTR)text.c_str(), 0, 0, 0};
      memcpy(c.words, words, sizeof words);
      if (!Command(74, 0, (const char*)c.words)) return Error(kFull), 0;
      return 1;
    }
    case FormEditText: case FormEditNumber: case FormGetChannel: {
      p = SkipBlanks(p);
      if (*p != '{') return Error("Missing variable"), 0;
      // ParseRef moves p past the reference, but RefText below needs its start again. The name and
      // index are copied because a later parse can replace refName and refIndex.
      const char* refStart = p;
      if (!(p = ParseRef(p))) return Error("Invalid variable"), 0;
      std::string name = refName;
      int index = refIndex;
      std::string itemName = name;
      std::string text;
      long value = 0;
      if (index >= 0) {
        itemName = Format("%s[%d]", name.c_str(), index);
        if (!RefText(refStart, text)) return Error(msgBuf), 0;
        if (sub == FormEditNumber) value = atol(text.c_str());
      } else if (TVar* v = context->FindVariable(name.c_str(), false)) {
        text = v->text;
        value = v->value;
      }
      TVar* item = context->AddFormItem(itemName.c_str(), nullptr, sub == FormEditText ? 0 : 1, text.c_str(), value);
      long x, y, width;
      if (!(p = NumberArg(p, &x, nullptr)) || !(p = NumberArg(p, &y, nullptr)) ||
          !(p = NumberArg(p, &width, nullptr)))
        return Error(msgBuf), 0;
      Control c;
      DWORD words[] = {(DWORD)x, (DWORD)y, (DWORD)width, 0, 0, 0, 0, kMaxText};
      int code = 75;
      if (sub == FormEditText) {
        code = 72;
        // The text gets its full length before its address is taken, since a resize can move the
        // buffer. 2000 characters and the string's own zero make the 2001 bytes.
        item->text.resize(kItemBuffer - 1, '\0');
        words[4] = (DWORD)(DWORD_PTR)&item->text[0];
      } else {
        words[4] = (DWORD)(DWORD_PTR)item->IntAddress(-1);
      }
      if (sub == FormEditNumber) {
        code = 73;
        // Up to three optional numbers, read from the left; those left out keep the full range of
        // a long and 1. "0 100" puts 0 and 100 in words 5 and 6 and leaves word 7 at 1.
        long limits[3] = {(long)0x80000000L, 0x7FFFFFFFL, 1};
        for (long& limit : limits) {
          if (LineEnds(p)) break;
          if (!(p = NumberArg(p, &limit, nullptr))) return Error(msgBuf), 0;
        }
        words[5] = (DWORD)limits[0];
        words[6] = (DWORD)limits[1];
        words[7] = (DWORD)limits[2];
      }
      memcpy(c.words, words, sizeof words);
      if (!Command(code, 0, (const char*)c.words)) return Error(kFull), 0;
      return 1;
    }
  }
  return Error("Incorrect @FORM sub command"), 0;
}
