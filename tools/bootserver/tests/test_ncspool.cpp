// The transport handler's packet records: the pool of 700 with its extra
// records, send completion over the sent lists, and the two threads that
// use them at once.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ncspool.h"

namespace {

PacketRecord* Record(NcsPool& pool, int frames, bool complete) {
  PacketRecord* r = pool.Take();
  r->frames = frames;
  r->complete = complete;
  r->buffer = NcsAlloc(4);
  return r;
}

void Finish(NcsPool& pool, const std::vector<PacketRecord*>& done) {
  for (PacketRecord* r : done) {
    NcsFree(r->buffer);
    pool.Give(r);
  }
}

TEST(NcsPool, The701stRecordIsExtraAndFreedWhenGivenBack) {
  NcsPool pool;
  std::vector<PacketRecord*> taken;
  for (int i = 0; i < kPoolRecords; ++i) taken.push_back(pool.Take());
  EXPECT_EQ(pool.Free(), 0);
  EXPECT_EQ(pool.Extra(), 0);
  PacketRecord* extra = pool.Take();
  ASSERT_TRUE(extra);
  EXPECT_EQ(pool.Extra(), 1);
  pool.Give(extra);
  EXPECT_EQ(pool.Extra(), 0);
  EXPECT_EQ(pool.Free(), 0);  // freed, not kept
  for (PacketRecord* r : taken) pool.Give(r);
  EXPECT_EQ(pool.Free(), kPoolRecords);
}

TEST(NcsPool, ThreeFramesAcknowledgedOverRecordsOfTwo) {
  NcsPool pool;
  PacketRecord* a = Record(pool, 2, true);
  PacketRecord* b = Record(pool, 2, true);
  pool.Append(17, a);
  pool.Append(17, b);
  std::vector<PacketRecord*> done = pool.Acknowledge(17, 3);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], a);
  EXPECT_EQ(pool.Head(17), b);
  EXPECT_EQ(b->frames, 1);
  Finish(pool, done);
  Finish(pool, pool.Acknowledge(17, 1));
  EXPECT_EQ(pool.Listed(17), 0);
  EXPECT_EQ(pool.Free(), kPoolRecords);
}

TEST(NcsPool, AStartAcknowledgedBeforeItsEndWaitsAtTheHead) {
  NcsPool pool;
  PacketRecord* start = Record(pool, 1, false);
  pool.Append(17, start);
  EXPECT_TRUE(pool.Acknowledge(17, 1).empty());
  EXPECT_EQ(pool.Head(17), start);
  EXPECT_EQ(start->frames, 0);
  pool.AddFrames(start, 1, true);  // the End
  std::vector<PacketRecord*> done = pool.Acknowledge(17, 1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], start);
  Finish(pool, done);
  EXPECT_TRUE(pool.Acknowledge(17, 5).empty());  // an empty list stops
}

TEST(NcsPool, SendersAndCompletionAtOnce) {
  // Two senders append to one node's list on their threads while the
  // manager thread acknowledges frame by frame, the list often running
  // empty between them: every record comes back exactly once.
  NcsPool pool;
  const int per_sender = 100000;
  std::vector<std::thread> senders;
  for (int s = 0; s < 2; ++s)
    senders.emplace_back([&] {
      for (int i = 0; i < per_sender; ++i) pool.Append(10, Record(pool, 1, true));
    });
  int finished = 0;
  DWORD until = GetTickCount() + 60000;
  while (finished < 2 * per_sender && (int)(GetTickCount() - until) < 0) {
    std::vector<PacketRecord*> done = pool.Acknowledge(10, 1);
    finished += (int)done.size();
    Finish(pool, done);
  }
  for (std::thread& t : senders) t.join();
  EXPECT_EQ(finished, 2 * per_sender);
  EXPECT_EQ(pool.Listed(10), 0);
  EXPECT_EQ(pool.Free(), kPoolRecords);
  EXPECT_EQ(pool.Extra(), 0);
}

}  // namespace
