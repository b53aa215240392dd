// An automation client's document reference.
#include "docref.h"

#include "document.h"

// Locks a document on construction and unlocks it once, on explicit release or in the destructor,
// whichever comes first.
TDocRef::TDocRef(TDocument* held) : document(held) {
  if (document) document->Lock();
}

TDocRef::~TDocRef() { ReleaseDocRef(*this); }

void ReleaseDocRef(TDocRef& ref) {
  TDocument* document = ref.document;
  ref.document = nullptr;
  if (document) document->Unlock(0);
}
