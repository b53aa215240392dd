// A channel's link to the documentation browser: started with the window,
// shut down with it and around a browser change, its look-ups and errors.
// The base answers as a channel without a browser, with no error to tell;
// the program's channels get the documentation library's link.
#pragma once

#include <windows.h>

#include <string>

class TDocument;
class TIOWin;

class TDocLink {
 public:
  virtual ~TDocLink() {}

  // A channel's own link, made with the channel's host (null: this one
  // serves every channel), and the window it then serves.
  virtual TDocLink* NewChannelLink(int number) { return nullptr; }
  virtual void SetWindow(TIOWin* win) {}
  // A line of an error reply, with the fault code the target read on it
  // (0: none): the look-up of the failed command is prepared. 0 when the
  // channel's transmission holds the look-up back, else 1.
  virtual int ErrorReplyLine(const char* line, int faultCode) { return 1; }

  virtual void Start() {}
  virtual void ShutDown() {}
  // The browser's error text for the diagnostics; 0 when it has none.
  virtual int BrowserError(char* text, int size) { return 0; }
  // The browser's error report (command 228) with its parameter.
  virtual void ShowError(unsigned parameter) {}
  // The channel's property sheet asked for the browser.
  virtual void Activate() {}
  // The browser's information read again after the property sheet.
  virtual void ReloadBrowserInfo() {}
  // The pending look-up goes out (timer 48).
  virtual void LookUp() {}
  // The document for a text in a browser category: 0 when shown, else the
  // browser's error (7: no browser).
  virtual int RequestDocument(const char* text, unsigned value1, unsigned value2, int category) { return 7; }
  // The document for a text into the buffer; 0 when the link is not ready.
  virtual int FetchDocument(const char* text, char* buffer, int size) { return 0; }
  // A grammar file or the grammar file list fetched from the documentation
  // library into path; 0 when the link is not connected.
  virtual int FetchFile(const char* name, const char* path) { return 0; }

  // The browser answered its information: look-ups can go out.
  virtual int Ready() { return 0; }
  // The keyword of the last command in the channel's output, looked up: 0
  // when shown, else the browser's error (7: no browser).
  virtual int RequestOutputKeyword(TDocument* output) { return 7; }

  // ---- the frame's
  virtual int ActivateBrowser() { return 1; }
  // The documentation has an entry for the word at the caret.
  virtual int AtCaret() { return 1; }
  // The icon of the channel's documentation browser (the link keeps it);
  // null without a browser.
  virtual HICON BrowserIcon(int channel) { return nullptr; }
  // The name of the channel's documentation browser; empty without one.
  virtual std::string BrowserName(int channel) { return std::string(); }
  // Documentation can be shown at all: some browser is installed.
  virtual int CanShowDocuments() { return 0; }
};
