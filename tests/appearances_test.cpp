// Which appearance of a device each listed entry is, where the system tells no instance.
#include "device/appearances.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace quorvane {
namespace {

constexpr std::uint16_t kVendor = 0x0581;

HidDeviceInfo Entry(const std::string& path, std::uint16_t product = 0x020C,
                    std::uint32_t instance = 0, std::uint16_t usage_page = 0xFF00) {
  return {path, kVendor, product, usage_page, 1, "SAME", "", instance};
}

// A run of listings; each entry of each listing is expected to be the appearance named by a
// letter: the same letter, the same appearance, across and within listings.
struct AppearancesCase {
  const char* name;
  std::vector<std::vector<HidDeviceInfo>> listings;
  std::vector<std::string> appearances;  // one letter per entry, listing by listing
};
using testing::PrintTo;

class Numbered : public ::testing::TestWithParam<AppearancesCase> {};

TEST_P(Numbered, AnEntryIsTheSameAppearanceOnlyWhileEveryListingShowsIt) {
  const AppearancesCase& c = GetParam();
  Appearances book;
  std::map<char, std::uint32_t> numbers;
  std::string letters;
  for (const std::string& l : c.appearances) letters += l;
  std::size_t k = 0;
  for (const auto& listing : c.listings) {
    for (const HidDeviceInfo& info : book.Numbered(kVendor, listing)) {
      ASSERT_LT(k, letters.size());
      const char letter = letters[k++];
      const auto [it, fresh] = numbers.emplace(letter, info.instance);
      EXPECT_EQ(it->second, info.instance) << "entry " << k << " is not appearance " << letter;
      if (fresh) {
        for (const auto& [other, number] : numbers) {
          if (other != letter) {
            EXPECT_NE(number, info.instance) << letter << " is " << other;
          }
        }
      }
    }
  }
  EXPECT_EQ(k, letters.size());
}

INSTANTIATE_TEST_SUITE_P(
    Appearances, Numbered,
    ::testing::Values(
        AppearancesCase{
            "StaysWhileListed", {{Entry("p0")}, {Entry("p0")}, {Entry("p0")}}, {"a", "a", "a"}},
        AppearancesCase{"BackAfterAListingMissedIt",
                        {{Entry("p0")}, {}, {Entry("p0")}, {Entry("p0")}},
                        {"a", "", "b", "b"}},
        AppearancesCase{"ItsLoaderIsAnother",
                        {{Entry("p0")}, {Entry("p0", 0x0110)}, {Entry("p0")}},
                        {"a", "b", "c"}},
        AppearancesCase{"CollectionsOfOneInterfaceShareOne",
                        {{Entry("p0", 0x020C, 0, 0x0001), Entry("p0")}, {Entry("p0")}},
                        {"aa", "a"}},
        AppearancesCase{"OneSerialAtTwoPaths",
                        {{Entry("p0"), Entry("p1")}, {Entry("p1")}, {Entry("p0"), Entry("p1")}},
                        {"ab", "b", "cb"}},
        AppearancesCase{"TheSystemsOwnIsKept",
                        {{Entry("p0", 0x020C, 7)}, {}, {Entry("p0", 0x020C, 7)}},
                        {"a", "", "a"}}));

}  // namespace
}  // namespace quorvane
