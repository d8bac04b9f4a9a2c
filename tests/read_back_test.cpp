// Asking the device what it holds: verifying it against a list and reading its data region,
// both without erasing or writing.
#include <gtest/gtest.h>

#include <algorithm>

#include "convert/image_reader.h"
#include "tests/workflow_fixture.h"
#include "workflows/jobs.h"

namespace quorvane {
namespace {

using testing::Harness;
using testing::TempDir;

const std::string kList =
    "Barcode\tName\r\n5012345678900\tPen\r\n4006381333931\tCup\r\n0123456789012\tBook\r\n";

const Pause kNoWait = [](int) {};

// Loads kList into the harness's device; the frames sent so far are then the load's.
void Load(Harness& h, TempDir& dir) {
  h.op.path = dir.Write("loaded.txt", kList);
  ASSERT_TRUE(LoadFileWorker(h.state, h.op, kNoWait));
  h.op = {};
}

bool AnyFlashChange(const std::vector<sim::Report>& frames) {
  return std::any_of(frames.begin(), frames.end(),
                     [](const sim::Report& f) { return f[1] == 0x47 || f[1] == 0x48; });
}

TEST(Verify, ADeviceHoldingTheListEndsGreenWithoutWriting) {
  TempDir dir;
  Harness h(sim::Mode::kLoader);
  Load(h, dir);
  const std::size_t before = h.frames().size();
  h.op.path = dir.Write("same.txt", kList);
  const VerifyOutcome outcome = VerifyFileWorker(h.state, h.op, kNoWait);
  EXPECT_TRUE(outcome.Same());
  const auto frames = h.frames();
  const std::vector<sim::Report> own(frames.begin() + static_cast<std::ptrdiff_t>(before),
                                     frames.end());
  EXPECT_FALSE(AnyFlashChange(own));
  EXPECT_EQ(own.size(), outcome.chunks + 1);  // one read per chunk, then the closing command
  EXPECT_EQ(own.back()[1], 0x4A);
  ASSERT_GE(h.op.log.size(), 6u);
  EXPECT_EQ(h.op.log[4], "Start verifying!");
  EXPECT_TRUE(h.op.log[5].starts_with("The device holds this list: 3 barcodes, ")) << h.op.log[5];
  EXPECT_EQ(h.op.lamps.back(), Lamp::Success);
  EXPECT_EQ(h.op.progress.back(), "100%");
  EXPECT_EQ(h.bus.open_handles(), 0);
}

// Each difference is named in the device's terms, and every differing chunk is counted.
TEST(Verify, DifferencesAreNamedInTheDevicesTerms) {
  const struct {
    const char* name;
    std::string list;  // what is verified against a device loaded with kList
    const char* faults;
    bool load_first;
    std::string where;
  } cases[] = {
      {"a changed record",
       "Barcode\tName\r\n5012345678900\tPen\r\n4006381333931\tCap\r\n"
       "0123456789012\tBook\r\n",
       "", true, "in the record of barcode 4006381333931 (entry 1); 1 of "},
      {"another barcode",
       "Barcode\tName\r\n5012345678900\tPen\r\n4006381333932\tCup\r\n"
       "0123456789012\tBook\r\n",
       "", true, "in group index slot 1; "},
      {"a blank device", kList, "", false, "in the group size; "},
      // The load of kList takes 56 frames; the 58th is the verify's second read.
      {"a read-back corrupted in transit", kList, "corrupt@58", true, "; 1 of 27 chunks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Harness h(sim::Mode::kLoader, c.faults);
    if (c.load_first) Load(h, dir);
    h.op.path = dir.Write("other.txt", c.list);
    const VerifyOutcome outcome = VerifyFileWorker(h.state, h.op, kNoWait);
    EXPECT_EQ(outcome.result, ReadBackResult::kRead);
    EXPECT_FALSE(outcome.Same());
    const std::string verdict = h.op.log.size() >= 2 ? h.op.log[h.op.log.size() - 2] : "";
    EXPECT_TRUE(
        verdict.starts_with("The device does not hold this list: the first difference "
                            "is at flash address 0x12"))
        << verdict;
    EXPECT_NE(verdict.find(c.where), std::string::npos) << verdict;
    EXPECT_EQ(h.op.lamps.back(), Lamp::Failure);
  }
}

// Every way the loader entry can fail ends the verification red, in the entry's own words,
// with nothing read.
TEST(Verify, ALoaderEntryThatFailsEndsRedWithItsReason) {
  const struct {
    const char* name;
    std::optional<sim::Mode> mode;
    const char* faults;
    std::string last;
  } cases[] = {
      {"no device", std::nullopt, "", "Undetected device"},
      {"a direct device that says no", sim::Mode::kDirect, "answer=0", "Undetected device"},
      {"an application that never restarts", sim::Mode::kApplication, "stay",
       "The device took the text commands but did not come back as its loader within 60 seconds. "
       "Unplug it, plug it in again and start again."},
      {"a path that does not open", sim::Mode::kLoader, "noopen@2", testing::kSimCannotOpen},
      {"a read that is not answered", sim::Mode::kLoader, "noreply@1", "SPIR Check failure!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Harness h(c.mode, c.faults);
    h.op.path = dir.Write("list.txt", kList);
    const VerifyOutcome outcome = VerifyFileWorker(h.state, h.op, kNoWait);
    EXPECT_EQ(outcome.result, ReadBackResult::kFailed);
    EXPECT_EQ(h.op.log.back(), c.last);
    EXPECT_EQ(h.op.lamps.back(), Lamp::Failure);
    EXPECT_EQ(outcome.differing_chunks, 0u);
    EXPECT_EQ(h.bus.open_handles(), 0);
  }
}

// Reading gives back exactly what a load wrote, as far as the region's own index tells; a
// blank device gives its fixed part only.
TEST(ReadBack, TheRegionComesBackAsLoadedOrBlank) {
  TempDir dir;
  Harness h(sim::Mode::kLoader);
  Load(h, dir);
  const auto loaded = h.state.image->DataRegion();
  const std::vector<std::uint8_t> expected(loaded.begin(), loaded.end());
  LinkSession session{h.state.link, h.state.buffers, h.op};
  const RegionReadOutcome read = ReadDataRegion(session, kNoWait);
  h.state.link.CloseDeviceHandles();
  ASSERT_EQ(read.result, ReadBackResult::kRead);
  EXPECT_FALSE(read.fixed_part_only);
  EXPECT_EQ(read.region, expected);
  EXPECT_TRUE(DecodeDataRegion(read.region).ok());

  Harness blank(sim::Mode::kLoader);
  LinkSession blank_session{blank.state.link, blank.state.buffers, blank.op};
  const RegionReadOutcome empty = ReadDataRegion(blank_session, kNoWait);
  blank.state.link.CloseDeviceHandles();
  ASSERT_EQ(empty.result, ReadBackResult::kRead);
  EXPECT_TRUE(empty.fixed_part_only);
  EXPECT_EQ(empty.region.size(), 25u * 52);  // the chunks that hold the index and one entry
  EXPECT_FALSE(DecodeDataRegion(empty.region).ok());
  EXPECT_EQ(blank.bus.open_handles(), 0);
}

// One byte changed on the way is told: the region is read twice and the reads compared, since
// the flash holds no checksum and a reply's leading bytes are not examined.
TEST(ReadBack, AByteChangedInTransferIsNotCalledSound) {
  TempDir dir;
  Harness clean(sim::Mode::kLoader);
  Load(clean, dir);
  const long loaded = clean.bus.reports_from_host();
  LinkSession session{clean.state.link, clean.state.buffers, clean.op};
  const RegionReadOutcome read = ReadDataRegion(session, kNoWait);
  clean.state.link.CloseDeviceHandles();
  ASSERT_EQ(read.result, ReadBackResult::kRead);
  EXPECT_FALSE(read.reads_differ_at);
  EXPECT_EQ(clean.op.log.back(),
            "Read twice: both reads agree. The index is checked below; the flash holds no "
            "checksum of the records.");
  const long chunks = (static_cast<long>(read.region.size()) + 51) / 52;

  // The same device, one byte of the second read's second chunk changed on the way.
  Harness h(sim::Mode::kLoader, "corrupt@" + std::to_string(loaded + chunks + 2));
  Load(h, dir);
  LinkSession faulty{h.state.link, h.state.buffers, h.op};
  const RegionReadOutcome differs = ReadDataRegion(faulty, kNoWait);
  h.state.link.CloseDeviceHandles();
  EXPECT_EQ(differs.result, ReadBackResult::kFailed);
  EXPECT_EQ(differs.reads_differ_at, 52u);  // the changed byte is the chunk's first
  EXPECT_EQ(h.op.log.back(),
            "Read twice, the device's data differs between the reads (first at flash address "
            "0x120034): the connection is not reliable. Check the cable and read again.");
  EXPECT_EQ(h.bus.open_handles(), 0);
}

}  // namespace
}  // namespace quorvane
