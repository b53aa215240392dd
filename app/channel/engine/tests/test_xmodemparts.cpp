// The parts of an X-modem transfer on their own: how a collected block is
// judged, what the dialog's lines say at each step, and who else may open
// the file while it is sent or received.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "pxtest_dir.h"
#include "xmodemparts.h"

namespace {

// Collects the bytes as the transfer reads them from the link.
void Arrive(TXModemBlocks& blocks, const unsigned char* bytes, int n) {
  memcpy(blocks.Incoming(), bytes, n);
  blocks.Collect(n);
}

// The receiver's verdicts: the complement is looked at before the number,
// the number modulo 256, the sum last.
TEST(XModemBlocks, ACollectedBlockIsJudged) {
  const struct {
    const char* name;
    int expected;  // the block number the receiver waits for
    int sent;      // the number the block carries
    int complement, sum;  // added to the right byte (0: as made)
    int verdict;
  } rows[] = {
      {"good", 2, 2, 0, 0, TXModemCodes::NoError},
      {"block 256 as 0", 256, 256, 0, 0, TXModemCodes::NoError},
      {"bad complement", 2, 2, 1, 0, TXModemCodes::BadBlockNumber},
      {"bad complement before bad number", 2, 3, 1, 0, TXModemCodes::BadBlockNumber},
      {"block 3 for 2", 2, 3, 0, 0, TXModemCodes::BadSequence},
      {"block 1 for 257", 257, 1, 0, 0, TXModemCodes::NoError},
      {"bad sum", 2, 2, 0, 1, TXModemCodes::ChecksumFault},
  };
  unsigned char data[TXModemCodes::DataSize];
  for (int i = 0; i < TXModemCodes::DataSize; ++i) data[i] = (unsigned char)(i * 7 + 3);
  for (const auto& row : rows) {
    TXModemBlocks blocks;
    blocks.Start(0);
    while (blocks.Number() < row.expected) blocks.Next();
    unsigned char block[TXModemCodes::BlockSize];
    TXModemBlocks::MakeBlock(block, row.sent, data);
    block[2] = (unsigned char)(block[2] + row.complement);
    block[TXModemCodes::BlockSize - 1] = (unsigned char)(block[TXModemCodes::BlockSize - 1] + row.sum);
    Arrive(blocks, block, TXModemCodes::BlockSize);
    EXPECT_EQ(row.verdict, blocks.Check()) << row.name;
    EXPECT_EQ(0, memcmp(data, blocks.Data(), TXModemCodes::DataSize)) << row.name;
    EXPECT_EQ(0, blocks.Collecting()) << row.name << ": the next block starts anew";
    EXPECT_EQ(TXModemCodes::BlockSize, blocks.Room()) << row.name;
  }
}

// A block that comes in pieces is whole only with its last byte.
TEST(XModemBlocks, ABlockInPiecesIsWholeWithItsLastByte) {
  unsigned char data[TXModemCodes::DataSize] = {9, 8, 7};
  unsigned char block[TXModemCodes::BlockSize];
  TXModemBlocks::MakeBlock(block, 1, data);
  TXModemBlocks blocks;
  blocks.Start(0);
  const int pieces[] = {1, 60, 70, 1};
  int at = 0;
  for (int piece : pieces) {
    EXPECT_EQ(TXModemCodes::BlockSize - at, blocks.Room()) << at;
    memcpy(blocks.Incoming(), block + at, piece);
    at += piece;
    EXPECT_EQ(at == TXModemCodes::BlockSize, blocks.Collect(piece) == 1) << at;
    EXPECT_EQ(1, blocks.Collecting()) << at;
  }
  EXPECT_EQ(XM_SOH, blocks.Received()[0]);
  EXPECT_EQ(TXModemCodes::NoError, blocks.Check());
}

// What the dialog's label and status line say at each step, and whether
// the transfer counts as ready.
TEST(XModemProgress, TheDialogsLinesFollowTheSteps) {
  TXModemProgress progress;
  const struct {
    const char* step;
    int state;
    const char* label;
    const char* status;
    int ready;
  } rows[] = {
      {"reset", TXModemCodes::Prepared, "Time:", "waiting", 0},
      {"wait", TXModemCodes::Waiting, "Time:", "waiting", 0},
      {"send", TXModemCodes::Sending, "Block:", "sending", 0},
      {"receive", TXModemCodes::Receiving, "Block:", "receiving", 0},
      {"ready", TXModemCodes::Ready, "Block:", "ready", 1},
      {"timed out", TXModemCodes::TimedOut, "Block:", "timeout", 0},
      {"aborted", TXModemCodes::Aborted, "Block:", "aborted by remote end", 0},
      {"failed", TXModemCodes::Failed, "Block:", "error", 0},
  };
  for (const auto& row : rows) {
    std::string step = row.step;
    if (step == "reset") {
      progress.Run(TXModemCodes::Sending);
      progress.End(TXModemCodes::Ready, TXModemCodes::NoError);
      progress.Reset();
    } else if (step == "wait") {
      progress.Wait();
    } else if (step == "send" || step == "receive") {
      progress.Run(row.state);
    } else {
      progress.Run(TXModemCodes::Receiving);
      progress.End(row.state, TXModemCodes::NoError);
    }
    EXPECT_EQ(row.state, progress.GetState()) << row.step;
    EXPECT_STREQ(row.label, progress.Label()) << row.step;
    EXPECT_STREQ(row.status, progress.StatusText()) << row.step;
    EXPECT_EQ(row.ready, progress.IsReady()) << row.step;
  }
}

// The retries start at -1: the sixth retry of a fresh transfer is one too
// many, the fifth after a block went through.
TEST(XModemProgress, RetriesCountFromTheStartOrTheLastBlock) {
  TXModemProgress progress;
  progress.Reset();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0, progress.Retry()) << i;
  EXPECT_EQ(1, progress.Retry());
  progress.Acknowledged();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0, progress.Retry()) << i;
  EXPECT_EQ(1, progress.Retry());
}

// A file being sent may still be read by others, not written; a file being
// received is the transfer's alone. Closing lets it go.
TEST(XModemFile, OthersMayReadAFileThatIsSentOnly) {
  std::string folder = NewTestFolder("xmfile");
  ASSERT_FALSE(folder.empty());
  std::string path = folder + "\\shared.bin";
  FILE* out = fopen(path.c_str(), "wb");
  ASSERT_TRUE(out);
  fputs("contents", out);
  fclose(out);
  auto opens = [&](DWORD access) {
    HANDLE other = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    CloseHandle(other);
    return true;
  };
  TXModemFile file;
  ASSERT_EQ(1, file.Open(path.c_str(), 1));
  EXPECT_STREQ(path.c_str(), file.Name());
  EXPECT_TRUE(opens(GENERIC_READ)) << "sending";
  EXPECT_FALSE(opens(GENERIC_WRITE)) << "sending";
  ASSERT_EQ(1, file.Open(path.c_str(), 0));
  EXPECT_EQ(0u, file.Length()) << "receiving starts an empty file";
  EXPECT_FALSE(opens(GENERIC_READ)) << "receiving";
  EXPECT_EQ(1, file.Close());
  EXPECT_TRUE(opens(GENERIC_WRITE)) << "closed";
  EXPECT_EQ(1, file.Close()) << "nothing open";
}

}  // namespace
