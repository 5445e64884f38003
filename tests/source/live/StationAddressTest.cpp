#include "source/live/StationAddress.h"

#include <gtest/gtest.h>

#include "source/live/StationText.h"

namespace kyv {
namespace {

TEST(StationAddress, SplitsHostPortAndChannel) {
  TStationAddress a = SplitStationAddress("kyvs://station.example/demo");
  EXPECT_EQ(a.Host, "station.example");
  EXPECT_EQ(a.Port, 0);  // the client then uses 1804
  EXPECT_EQ(a.Channel, "demo");

  a = SplitStationAddress("KYVS://10.0.0.7:2000/room/one");
  EXPECT_EQ(a.Host, "10.0.0.7");
  EXPECT_EQ(a.Port, 2000);
  EXPECT_EQ(a.Channel, "room/one");

  a = SplitStationAddress("kyvs://user:secret@host:0");
  EXPECT_EQ(a.Host, "host");
  EXPECT_EQ(a.Port, 0);
  EXPECT_EQ(a.Channel, "");
}

TEST(StationAddress, DecodesEscapesAndTrims) {
  const TStationAddress a = SplitStationAddress("kyvs://%20host%20/ my%20channel%41 ");
  EXPECT_EQ(a.Host, "host");
  EXPECT_EQ(a.Channel, "my channelA");
  // A "%" that starts no escape stays.
  EXPECT_EQ(SplitStationAddress("kyvs://h/100%").Channel, "100%");
  EXPECT_EQ(SplitStationAddress("kyvs://h/%4").Channel, "%4");
}

TEST(StationAddress, WhatCannotBeSplitHasNoHost) {
  for (const char* address : {"kyvs:host/demo", "host/demo", "kyvs://   /demo", "kyvs:///demo",
                              "kyvs://h:80x/demo", "kyvs://h:65536/demo", "://h/demo", ""})
    EXPECT_EQ(SplitStationAddress(address).Host, "") << address;
  EXPECT_EQ(SplitStationAddress("kyvs://h:65535/").Port, 65535);
}

TEST(StationText, LinesEndInAnyOfTheUsualWays) {
  const auto lines = SplitLines("a\r\nb\nc\rd\r\n\r\ne");
  EXPECT_EQ(lines, (std::vector<std::string_view>{"a", "b", "c", "d", "", "e"}));
  EXPECT_TRUE(SplitLines("").empty());
}

TEST(StationText, ValuesAreFoundByNameWithoutRegardToCase) {
  const std::string reply =
      "permission=false\r\nTitle=A=B\r\nTITLE=second\r\nAuthor=\r\nnoequals\r\n";
  EXPECT_EQ(FindLineValue(reply, "Permission"), "false");
  EXPECT_EQ(FindLineValue(reply, "Title"), "A=B");  // the first line of a name counts
  EXPECT_EQ(FindLineValue(reply, "Author"), "");
  EXPECT_EQ(FindLineValue(reply, "Copyright"), std::nullopt);
  EXPECT_EQ(FindLineValue(reply, "noequals"), std::nullopt);
  // Names are not trimmed: " Title" is another name.
  EXPECT_EQ(FindLineValue(" Title=x", "Title"), std::nullopt);
}

}  // namespace
}  // namespace kyv
