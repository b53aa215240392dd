// An automation client's reference to one of the program's documents (the
// channel's last printout, which the client reads while event 100 is
// delivered). The reference holds the document locked, so that the
// syntax-check worker keeps out while the client reads its lines, until
// ReleaseDocRef gives the lock back; a reference still held when it ends
// gives it back then.
#pragma once

class TDocument;

class TDocRef {
 public:
  // Locks the document; none: a reference to nothing.
  explicit TDocRef(TDocument* document);
  ~TDocRef();
  TDocRef(const TDocRef&) = delete;
  TDocRef& operator=(const TDocRef&) = delete;

  // The document while the reference holds it, else null.
  TDocument* Document() const { return document; }

 private:
  friend void ReleaseDocRef(TDocRef& ref);
  TDocument* document;
};

// Gives the reference's lock back once: afterwards it names no document,
// and a second release unlocks nothing another holder took.
void ReleaseDocRef(TDocRef& ref);
