// An automation client's document reference: it holds the document's lock
// from when it is made until ReleaseDocRef, which gives it back once, or
// until it ends.
#include <gtest/gtest.h>

#include "docref.h"
#include "document.h"

namespace {

// A document that counts the lock hooks the syntax checker is tied to.
class TCountedDocument : public TDocument {
 public:
  void OnLock() override { ++locks; }
  void OnUnlock() override { ++unlocks; }
  int locks = 0, unlocks = 0;
};

TEST(DocRef, HoldsTheLockUntilReleasedOnce) {
  TCountedDocument document;
  ASSERT_TRUE(document.InitEmpty());
  document.locks = document.unlocks = 0;
  {
    TDocRef ref(&document);
    EXPECT_EQ(&document, ref.Document());
    EXPECT_EQ(1, document.GetLockCount());
    EXPECT_EQ(1, document.locks) << "the worker is kept out";
    ReleaseDocRef(ref);
    EXPECT_EQ(0, document.GetLockCount());
    EXPECT_EQ(1, document.unlocks) << "the worker may go on";
    EXPECT_EQ(nullptr, ref.Document()) << "a released reference names no document";
    ReleaseDocRef(ref);
    EXPECT_EQ(0, document.GetLockCount()) << "a second release unlocks nothing";
  }
  EXPECT_EQ(1, document.unlocks) << "nor does its end after the release";
}

// A reference released while another holder keeps the document locked
// leaves that holder's lock; one that ends unreleased gives its own back.
TEST(DocRef, LeavesOtherHoldersLocksAndReleasesAtItsEnd) {
  TCountedDocument document;
  ASSERT_TRUE(document.InitEmpty());
  document.locks = document.unlocks = 0;
  {
    TDocLock other(&document);
    TDocRef ref(&document);
    EXPECT_EQ(2, document.GetLockCount());
    ReleaseDocRef(ref);
    ReleaseDocRef(ref);
    EXPECT_EQ(1, document.GetLockCount()) << "the other holder's lock stays";
    EXPECT_EQ(0, document.unlocks);
  }
  EXPECT_EQ(1, document.unlocks);
  {
    TDocRef ref(&document);
    EXPECT_EQ(1, document.GetLockCount());
  }
  EXPECT_EQ(0, document.GetLockCount()) << "released at its end";
  EXPECT_EQ(2, document.unlocks);
}

TEST(DocRef, AReferenceToNoDocumentHoldsNothing) {
  TDocRef ref(nullptr);
  EXPECT_EQ(nullptr, ref.Document());
  ReleaseDocRef(ref);
  EXPECT_EQ(nullptr, ref.Document());
}

}  // namespace
