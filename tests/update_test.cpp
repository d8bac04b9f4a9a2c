// A load with skip-same writes only the sectors that differ: on random lists and random
// changes, what it leaves is what a plain load leaves, and an update cut short anywhere leaves
// a device that verify calls different, told in the right words.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion.h"
#include "convert/image_reader.h"
#include "tests/test_support.h"
#include "tests/workflow_fixture.h"
#include "workflows/jobs.h"
#include "workflows/read_back.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

using testing::Harness;
using testing::RecordingOperator;
using testing::TempDir;

struct Item {
  std::string barcode;  // 13 digits
  std::string name;
  std::string price;  // "dd.dd"
};

std::string Price(std::mt19937& random) {
  const int cents = 1000 + static_cast<int>(random() % 9000);
  return std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) +
         std::to_string(cents % 10);
}

Item NewItem(std::mt19937& random, int n) {
  return {std::to_string(4000000000000ull + random() % 999999999999ull),
          "Item " + std::to_string(n), Price(random)};
}

// A list of `count` distinct barcodes with names of a few lengths: some ten sectors.
std::vector<Item> RandomList(std::mt19937& random, int count) {
  std::vector<Item> items;
  std::set<std::string> seen;
  while (static_cast<int>(items.size()) < count) {
    Item item = NewItem(random, static_cast<int>(items.size()));
    item.name += std::string(random() % 40, 'x');
    if (seen.insert(item.barcode).second) items.push_back(item);
  }
  return items;
}

std::unique_ptr<LookupImage> Convert(TempDir& dir, const std::vector<Item>& items,
                                     const std::string& name) {
  std::string text = "Barcode\tName\tPrice\r\n";
  for (const Item& item : items)
    text += item.barcode + "\t" + item.name + "\t" + item.price + "\r\n";
  auto image = std::make_unique<LookupImage>();
  RecordingOperator op;
  const std::atomic<bool> require{true};
  EXPECT_EQ(ConvertList(dir.Write(name, text), require, op, *image), ConversionResult::kConverted);
  return image;
}

// What head office changes between two days.
struct Change {
  const char* name;
  void (*apply)(std::vector<Item>& items, std::mt19937& random);
};

const Change kChanges[] = {
    {"OnePriceChanged",
     [](std::vector<Item>& items, std::mt19937& random) {
       Item& item = items[random() % items.size()];
       const std::string old = item.price;
       while (item.price == old) item.price = Price(random);
     }},
    {"SomePricesChanged",
     [](std::vector<Item>& items, std::mt19937& random) {
       for (int k = 0; k < 3; ++k) items[random() % items.size()].price = Price(random);
     }},
    {"OneInsertedNearTheStart",
     [](std::vector<Item>& items, std::mt19937& random) {
       Item item = NewItem(random, 9999);
       item.barcode = "1000000000" + std::to_string(100 + random() % 900);
       items.push_back(item);
     }},
    {"OneRemoved",
     [](std::vector<Item>& items, std::mt19937& random) {
       items.erase(items.begin() + static_cast<long>(random() % items.size()));
     }},
    {"Longer",
     [](std::vector<Item>& items, std::mt19937& random) {
       for (int k = 0; k < 60; ++k) items.push_back(NewItem(random, 5000 + k));
     }},
    {"Shorter", [](std::vector<Item>& items, std::mt19937&) { items.resize(items.size() - 90); }},
    {"Unchanged", [](std::vector<Item>&, std::mt19937&) {}},
};

struct Lists {
  TempDir dir;
  std::unique_ptr<LookupImage> before;
  std::unique_ptr<LookupImage> after;
};

std::unique_ptr<Lists> MakeLists(const Change& change, unsigned seed) {
  auto lists = std::make_unique<Lists>();
  std::mt19937 random(seed);
  std::vector<Item> items = RandomList(random, 500 + static_cast<int>(random() % 300));
  lists->before = Convert(lists->dir, items, "before.txt");
  change.apply(items, random);
  lists->after = Convert(lists->dir, items, "after.txt");
  return lists;
}

// A loader holding `image`, loaded the plain way.
void LoadPlain(Harness& h, const LookupImage& image) {
  RecordingOperator op;
  h.state.skip_same = false;
  ASSERT_EQ(LoadImageWorker(h.state, image, op), DownloadResult::DownloadDone);
}

std::size_t Erases(const std::vector<sim::Report>& frames, std::size_t from) {
  return static_cast<std::size_t>(std::count_if(frames.begin() + static_cast<long>(from),
                                                frames.end(),
                                                [](const sim::Report& f) { return f[1] == 0x47; }));
}

// The flash address an erase or write frame names, as the device reads it.
std::uint32_t AddressOf(const sim::Report& frame) {
  return static_cast<std::uint32_t>(frame[3]) << 24 | static_cast<std::uint32_t>(frame[4]) << 16 |
         static_cast<std::uint32_t>(frame[5]) << 8 | frame[6];
}

bool Told(const RecordingOperator& op, const std::string& text) {
  return std::find(op.log.begin(), op.log.end(), text) != op.log.end();
}

bool RegionEqual(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                 const LookupImage& image) {
  const auto from = static_cast<long>(image.FlashAddress());
  return std::equal(a.begin() + from, a.begin() + from + image.DataLength(), b.begin() + from);
}

TEST(SectorUpdate, LeavesWhatAPlainLoadLeavesAndWritesOnlyWhatDiffers) {
  for (const Change& change : kChanges) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(change.name) + ", seed " + std::to_string(seed));
      const auto lists = MakeLists(change, seed);
      Harness updated(sim::Mode::kLoader);
      Harness loaded(sim::Mode::kLoader);
      LoadPlain(updated, *lists->before);
      LoadPlain(loaded, *lists->before);
      LoadPlain(loaded, *lists->after);

      const std::size_t frames_before = updated.frames().size();
      updated.state.skip_same = true;
      const DownloadResult result = LoadImageWorker(updated.state, *lists->after, updated.op);
      EXPECT_TRUE(RegionEqual(updated.bus.flash(), loaded.bus.flash(), *lists->after));
      EXPECT_EQ(updated.op.lamps.back(), Lamp::Success);
      const std::size_t erases = Erases(updated.frames(), frames_before);
      const std::size_t sectors = SectorCount(lists->after->DataLength());
      if (std::string(change.name) == "Unchanged") {
        EXPECT_EQ(result, DownloadResult::DownloadSkipped);
        EXPECT_EQ(erases, 0u);
        continue;
      }
      EXPECT_EQ(result, DownloadResult::DownloadDone);
      // Every sector written is told, and erased once.
      EXPECT_TRUE(Told(updated.op, messages::SectorsWritten(erases, sectors))) << erases;
      // The index is written again with any sector, whether it differs or not.
      if (std::string(change.name) == "OnePriceChanged") {
        EXPECT_LE(erases, 3u);
      } else if (std::string(change.name) == "SomePricesChanged") {
        EXPECT_LE(erases, 7u);  // a record may lie across two sectors
      }
    }
  }
}

// An update cut short: unplugged at frames spread over the update up to its last write, or
// stopped at every tenth of its percentage. Verify calls the device different each time; a stop
// says "unchanged" only where nothing was erased.
TEST(SectorUpdate, CutShortAnywhereLeavesADeviceVerifyCallsDifferent) {
  for (const char* name : {"SomePricesChanged", "OneInsertedNearTheStart", "Shorter"}) {
    const Change& change =
        *std::find_if(std::begin(kChanges), std::end(kChanges),
                      [&](const Change& c) { return std::string(c.name) == name; });
    const unsigned seed = 7;
    const auto lists = MakeLists(change, seed);
    long loading = 0;
    long updating = 0;
    {
      Harness probe(sim::Mode::kLoader);
      LoadPlain(probe, *lists->before);
      loading = probe.bus.reports_from_host();
      probe.state.skip_same = true;
      ASSERT_EQ(LoadImageWorker(probe.state, *lists->after, probe.op),
                DownloadResult::DownloadDone);
      // Up to its last write: an unplug after it leaves the whole list written.
      const std::vector<sim::Report> frames = probe.frames();
      for (long i = loading; i < static_cast<long>(frames.size()); ++i) {
        if (frames[static_cast<std::size_t>(i)][1] == 0x48) updating = i - loading + 1;
      }
    }
    const auto verify_differs = [&](Harness& h) {
      RecordingOperator op;
      const VerifyOutcome outcome = VerifyImageWorker(h.state, *lists->after, op);
      return outcome.result == ReadBackResult::kRead && !outcome.Same();
    };
    for (long at = 2; at < updating; at += updating / 23) {
      SCOPED_TRACE(std::string(name) + ", seed " + std::to_string(seed) + ", unplugged at frame " +
                   std::to_string(at) + " of " + std::to_string(updating));
      Harness h(sim::Mode::kLoader, "unplug@" + std::to_string(loading + at));
      LoadPlain(h, *lists->before);
      h.state.skip_same = true;
      EXPECT_EQ(LoadImageWorker(h.state, *lists->after, h.op), DownloadResult::DownloadFailed);
      h.bus.Plug();
      EXPECT_TRUE(verify_differs(h));
    }
    for (int percent = 10; percent < 100; percent += 10) {
      SCOPED_TRACE(std::string(name) + ", seed " + std::to_string(seed) + ", stopped at " +
                   std::to_string(percent) + "%");
      Harness h(sim::Mode::kLoader);
      LoadPlain(h, *lists->before);
      const std::vector<std::uint8_t> before = h.bus.flash();
      h.op.on_progress = [&](std::string_view text) {
        if (std::stoi(std::string(text)) >= percent) h.state.stop.requested = true;
      };
      h.state.skip_same = true;
      EXPECT_EQ(LoadImageWorker(h.state, *lists->after, h.op), DownloadResult::DownloadFailed);
      h.state.stop.Reset();
      h.op.on_progress = nullptr;
      const bool unchanged = h.bus.flash() == before;
      EXPECT_TRUE(
          Told(h.op, unchanged ? messages::kStoppedUnchanged : messages::kStoppedIncomplete));
      EXPECT_TRUE(verify_differs(h));
    }
  }
}

// Where the index differs, it is erased before any other sector is written and written last:
// an update cut short in between leaves no index over a half-written body.
TEST(SectorUpdate, TheIndexIsErasedFirstAndWrittenLast) {
  const auto lists = MakeLists(kChanges[2], 3);  // one barcode inserted near the start
  Harness h(sim::Mode::kLoader);
  LoadPlain(h, *lists->before);
  const std::size_t from = h.frames().size();
  h.state.skip_same = true;
  ASSERT_EQ(LoadImageWorker(h.state, *lists->after, h.op), DownloadResult::DownloadDone);
  const std::vector<sim::Report> frames = h.frames();
  std::vector<std::uint32_t> erased;
  for (std::size_t i = from; i < frames.size(); ++i) {
    const sim::Report& frame = frames[i];
    if (frame[1] == 0x47) {
      erased.push_back(AddressOf(frame));
    }
  }
  ASSERT_FALSE(erased.empty());
  EXPECT_EQ(erased.front(), lists->after->FlashAddress());
  EXPECT_EQ(std::count(erased.begin(), erased.end(), lists->after->FlashAddress()), 1);
  // The index's first chunk is the last chunk written.
  std::uint32_t last_written = 0;
  for (std::size_t i = from; i < frames.size(); ++i) {
    const sim::Report& frame = frames[i];
    if (frame[1] == 0x48) {
      last_written = AddressOf(frame);
    }
  }
  EXPECT_LT(last_written, lists->after->FlashAddress() + FlashSectorSize);
  EXPECT_TRUE(Told(h.op, messages::RestWrittenWhole(4)));
}

// The records a flash dump reads as: none where its region does not read as a whole list.
std::optional<std::vector<std::string>> RecordsOn(const std::vector<std::uint8_t>& flash,
                                                  const LookupImage& image) {
  const std::span<const std::uint8_t> region(flash.data() + image.FlashAddress(),
                                             flash.size() - image.FlashAddress());
  auto decoded = DecodeDataRegion(region);
  if (!decoded) return std::nullopt;
  return decoded.value().records;
}

// Head office's changes that keep every record's length, so that the index stays as it was, and
// one that moves it: each cut short by every fault the device may show, at frames spread from
// the first erase to the last write, and by a stop. What the device holds then is the old list,
// the new one whole, or what reads as no whole list; never a whole-looking mix of the two.
TEST(SectorUpdate, CutShortNeverLeavesAMixThatReadsAsWhole) {
  const struct {
    const char* name;
    void (*apply)(std::vector<Item>& items);
  } changes[] = {
      {"the first barcode's price, the index unchanged",
       [](std::vector<Item>& items) {
         auto first =
             std::min_element(items.begin(), items.end(),
                              [](const Item& a, const Item& b) { return a.barcode < b.barcode; });
         first->price = first->price == "10.00" ? "10.01" : "10.00";
       }},
      {"prices across the list, the index unchanged",
       [](std::vector<Item>& items) {
         for (std::size_t k = 0; k < items.size(); k += items.size() / 5) {
           items[k].price = items[k].price == "10.00" ? "10.01" : "10.00";
         }
       }},
      {"a barcode inserted near the start, the index moved",
       [](std::vector<Item>& items) {
         items.push_back({"1000000000123", "New", "12.34"});
       }},
  };
  for (const auto& change : changes) {
    std::mt19937 random(11);
    TempDir dir;
    std::vector<Item> items = RandomList(random, 600);
    const auto before = Convert(dir, items, "before.txt");
    change.apply(items);
    const auto after = Convert(dir, items, "after.txt");
    // The update's frames, from its first to its last write.
    long loading = 0;
    long updating = 0;
    std::optional<std::vector<std::string>> old_records;
    std::optional<std::vector<std::string>> new_records;
    {
      Harness probe(sim::Mode::kLoader);
      LoadPlain(probe, *before);
      loading = probe.bus.reports_from_host();
      old_records = RecordsOn(probe.bus.flash(), *before);
      probe.state.skip_same = true;
      ASSERT_EQ(LoadImageWorker(probe.state, *after, probe.op), DownloadResult::DownloadDone);
      new_records = RecordsOn(probe.bus.flash(), *after);
      ASSERT_TRUE(old_records && new_records && *old_records != *new_records);
      const std::vector<sim::Report> frames = probe.frames();
      for (long i = loading; i < static_cast<long>(frames.size()); ++i) {
        if (frames[static_cast<std::size_t>(i)][1] == 0x48) updating = i - loading + 1;
      }
    }
    ASSERT_GT(updating, 0);
    const auto holds_no_mix = [&](Harness& h) {
      const auto records = RecordsOn(h.bus.flash(), *before);
      return !records || records == old_records || records == new_records;
    };
    for (const char* fault : {"noreply", "unplug", "corrupt", "refuse"}) {
      for (long at = 1; at <= updating; at += std::max(1L, updating / 9)) {
        SCOPED_TRACE(std::string(change.name) + ", " + fault + " at frame " + std::to_string(at) +
                     " of " + std::to_string(updating));
        Harness h(sim::Mode::kLoader, std::string(fault) + "@" + std::to_string(loading + at));
        LoadPlain(h, *before);
        h.state.skip_same = true;
        if (LoadImageWorker(h.state, *after, h.op) == DownloadResult::DownloadFailed) {
          EXPECT_TRUE(holds_no_mix(h));
        }
      }
    }
    for (int percent = 5; percent < 100; percent += 10) {
      SCOPED_TRACE(std::string(change.name) + ", stopped at " + std::to_string(percent) + "%");
      Harness h(sim::Mode::kLoader);
      LoadPlain(h, *before);
      h.op.on_progress = [&](std::string_view text) {
        if (std::stoi(std::string(text)) >= percent) h.state.stop.requested = true;
      };
      h.state.skip_same = true;
      if (LoadImageWorker(h.state, *after, h.op) == DownloadResult::DownloadFailed) {
        EXPECT_TRUE(holds_no_mix(h));
      }
    }
  }
}

}  // namespace
}  // namespace quorvane
