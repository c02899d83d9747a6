// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <QUrl>
#include <limits>
#include <string>

#include "spatial/panorama/panorama_fetcher.h"
#include "spatial/panorama/pelorin_spatial_options.h"

namespace nimbara {
namespace spatial {
namespace {

constexpr char kServer[] = "http://service.example/plk";

class RequestUrl : public testing::Test {
 protected:
  RequestUrl() {
    options.ResetToDefault();
    options.meta_data_fetch_server.Set(kServer);
  }
  ~RequestUrl() override { options.ResetToDefault(); }

  std::string ById(const QString& id) const { return Written(fetcher.CreateUrl(id)); }
  std::string ByPosition(double lat, double lng, double radius, const QString& level = {}) const {
    return Written(fetcher.CreateUrl(lat, lng, radius, level));
  }
  std::string ByTile(const MapTile& tile) const { return Written(fetcher.CreateUrl(tile)); }
  // Only the coordinates of a query by position.
  std::string Coordinates(double lat, double lng) const {
    const std::string url = ByPosition(lat, lng, 0.0);
    const std::size_t begin = url.find("ll=") + 3;
    return url.substr(begin, url.find('&', begin) - begin);
  }

  static std::string Written(const QUrl& url) { return url.toString().toStdString(); }

  PelorinSpatialOptions& options = PelorinSpatialOptions::s_settings_;
  PanoramaFetcher fetcher;
};

TEST_F(RequestUrl, ByIdHasItsItemsInOrder) {
  EXPECT_EQ(ById("abc"),
            "http://service.example/plk?output=xml&panoid=abc&pl_client=nimbara&dm=1&pm=1&v=4");
}

TEST_F(RequestUrl, ByTileHasItsItemsInOrderAndAsksForNoMaps) {
  EXPECT_EQ(ByTile(MapTile::At(3, 4, 16)),
            "http://service.example/plk?output=metatile&x=3&y=4&zoom=16&pl_client=nimbara&v=4");
}

TEST_F(RequestUrl, ByPositionHasItsItemsInOrder) {
  EXPECT_EQ(ByPosition(1.5, -2.25, 50.0, "L1"),
            "http://service.example/plk?output=xml&ll=1.500000000000000000,-2.250000000000000000"
            "&radius=50&level_id=L1&dm=1&pm=1&pl_client=nimbara&v=4");
}

TEST_F(RequestUrl, ByPositionLeavesOutRadiusAndLevelThatAreNotGiven) {
  EXPECT_EQ(ByPosition(0.0, 0.0, 0.0),
            "http://service.example/plk?output=xml&ll=0.000000000000000000,0.000000000000000000"
            "&dm=1&pm=1&pl_client=nimbara&v=4");
}

TEST_F(RequestUrl, RadiiAreRoundedToWholeMetres) {
  EXPECT_NE(ByPosition(0, 0, 49.5).find("&radius=50&"), std::string::npos);
  EXPECT_NE(ByPosition(0, 0, 49.49).find("&radius=49&"), std::string::npos);
}

TEST_F(RequestUrl, ARadiusThatRoundsToNothingIsStillSent) {
  EXPECT_NE(ByPosition(0, 0, 0.25).find("&radius=0&"), std::string::npos);
}

TEST_F(RequestUrl, RadiiThatAreNotAboveZeroAreLeftOut) {
  for (const double radius : {0.0, -0.0, -1.0, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(ByPosition(0, 0, radius).find("radius"), std::string::npos) << radius;
  }
}

TEST_F(RequestUrl, RadiiBeyondAnIntAskForTheLargestInt) {
  for (const double radius : {2147483646.5, 3e9, 1e300, std::numeric_limits<double>::infinity()}) {
    EXPECT_NE(ByPosition(0, 0, radius).find("&radius=2147483647&"), std::string::npos) << radius;
  }
  EXPECT_NE(ByPosition(0, 0, 2147483645.0).find("&radius=2147483645&"), std::string::npos);
}

TEST_F(RequestUrl, CoordinatesHaveEighteenDigitsAndNoExponent) {
  EXPECT_EQ(Coordinates(1.5, 0.0), "1.500000000000000000,0.000000000000000000");
  EXPECT_EQ(Coordinates(1.1, -179.9), "1.100000000000000089,-179.900000000000005684");
  EXPECT_EQ(Coordinates(1e-9, 5e-19), "0.000000001000000000,0.000000000000000001");
}

TEST_F(RequestUrl, ZeroIsWrittenWithoutASignAndAVanishingNegativeNumberWithOne) {
  EXPECT_EQ(Coordinates(-0.0, -1e-30), "0.000000000000000000,-0.000000000000000000");
}

TEST_F(RequestUrl, CoordinatesThatAreNoNumbersAreSentAsTheyAre) {
  EXPECT_EQ(Coordinates(std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()),
            "nan,inf");
}

TEST_F(RequestUrl, TheServerIsReadAtEachCall) {
  options.meta_data_fetch_server.Set("http://other.example:8080/plk");
  EXPECT_EQ(ById("a").substr(0, 30), "http://other.example:8080/plk?");
  options.meta_data_fetch_server.Set(kServer);
  EXPECT_EQ(ById("a").substr(0, 27), "http://service.example/plk?");
}

TEST_F(RequestUrl, AQueryInTheSettingStaysInFront) {
  options.meta_data_fetch_server.Set("http://service.example/plk?key=1&v=0");
  EXPECT_EQ(ByTile(MapTile::At(0, 0, 0)),
            "http://service.example/plk?key=1&v=0&output=metatile&x=0&y=0&zoom=0&pl_client=nimbara"
            "&v=4");
}

TEST_F(RequestUrl, AFragmentInTheSettingStaysBehindTheQuery) {
  options.meta_data_fetch_server.Set("http://service.example/plk#part");
  EXPECT_EQ(ById("a"),
            "http://service.example/plk?output=xml&panoid=a&pl_client=nimbara&dm=1&pm=1&v=4#part");
}

TEST_F(RequestUrl, AQuestionMarkThatEndsTheSettingIsNotDoubled) {
  options.meta_data_fetch_server.Set("http://service.example/plk?");
  EXPECT_EQ(ById("a"),
            "http://service.example/plk?output=xml&panoid=a&pl_client=nimbara&dm=1&pm=1&v=4");
}

TEST_F(RequestUrl, AnEmptyServerStillGivesAUrl) {
  options.meta_data_fetch_server.Set("");
  EXPECT_EQ(ById("a"), "?output=xml&panoid=a&pl_client=nimbara&dm=1&pm=1&v=4");
}

TEST_F(RequestUrl, IdsCannotBreakOutOfTheirItem) {
  const QUrl url = fetcher.CreateUrl(QString("a&b=c#d"));
  EXPECT_EQ(url.toEncoded().toStdString(),
            "http://service.example/plk?output=xml&panoid=a%26b%3Dc%23d&pl_client=nimbara&dm=1&pm=1"
            "&v=4");
}

TEST_F(RequestUrl, IdsGoToTheToolkitAsTheyAre) {
  // It leaves a plus sign, reads an escape as what it stands for, and writes other characters as
  // UTF-8.
  EXPECT_EQ(ById("a+b"), ById("a+b"));
  EXPECT_NE(ById("a+b").find("panoid=a+b&"), std::string::npos);
  EXPECT_EQ(ById("%41"), ById("A"));
  EXPECT_NE(
      fetcher.CreateUrl(QString::fromUtf8("\xc3\xa9 z")).toEncoded().indexOf("panoid=%C3%A9%20z&"),
      -1);
}

TEST_F(RequestUrl, AnyTileGivesAUrl) {
  EXPECT_EQ(ByTile(MapTile::At(-1, 7, 40)),
            "http://service.example/plk?output=metatile&x=-1&y=7&zoom=40&pl_client=nimbara&v=4");
}

class TileTemplate : public RequestUrl {
 protected:
  static constexpr char kQuery[] =
      "?output=tile&panoid=%1&zoom=$[level]&x=$[x]&y=$[y]&pl_client=nimbara&v=4";

  TileTemplate() { setting.Set(QString("http://old.example/plk") + kQuery); }

  std::string Moved(const char* base) {
    PanoramaFetcher::UpdateTileTemplateBaseURL(QUrl(QString(base)));
    return setting.Get().toStdString();
  }

  StringSetting& setting = options.pano_tile_template_url;
};

TEST_F(TileTemplate, MovesToTheNewServerAndKeepsItsMarkersLetterForLetter) {
  EXPECT_EQ(Moved("http://new.example/tiles"), std::string("http://new.example/tiles") + kQuery);
}

TEST_F(TileTemplate, TakesUserPortAndPathOfTheBaseButNeitherQueryNorFragment) {
  EXPECT_EQ(Moved("https://me:secret@new.example:81/a%20b/c?x=1#part"),
            std::string("https://me:secret@new.example:81/a%20b/c") + kQuery);
}

TEST_F(TileTemplate, CutsAtTheFirstQuestionMark) {
  setting.Set("http://old.example/plk?a=%1?b=?");
  EXPECT_EQ(Moved("http://new.example/p"), "http://new.example/p?a=%1?b=?");
}

TEST_F(TileTemplate, StaysAsItIsWithoutAQuery) {
  for (const char* kept : {"http://old.example/plk", "http://old.example/plk?", "", "?"}) {
    setting.Set(kept);
    EXPECT_EQ(Moved("http://new.example/p"), kept);
  }
}

TEST_F(TileTemplate, AnInvalidBaseLeavesTheQueryAlone) {
  EXPECT_EQ(Moved(""), kQuery);
}

class CountingListener : public SettingListener {
 public:
  void OnSettingChanged(Setting&) override { ++changes; }
  void OnSettingPreDelete(Setting&) override {}
  int changes = 0;
};

TEST_F(TileTemplate, IsStampedAlsoWhereNothingChangesButNotWhereItIsLeftAlone) {
  CountingListener listener;
  options.AddListener(&listener);
  Setting::s_current_modifier = 41;
  Moved("http://old.example/plk");
  EXPECT_EQ(setting.modifier(), 41);
  EXPECT_EQ(listener.changes, 0);
  Setting::s_current_modifier = 42;
  Moved("http://new.example/plk");
  EXPECT_EQ(setting.modifier(), 42);
  EXPECT_EQ(listener.changes, 1);
  setting.Set("http://old.example/plk?");
  Setting::s_current_modifier = 43;
  Moved("http://new.example/plk");
  EXPECT_EQ(setting.modifier(), 42);
  EXPECT_EQ(listener.changes, 2);
  Setting::s_current_modifier = 0;
  options.RemoveListener(&listener);
}

}  // namespace
}  // namespace spatial
}  // namespace nimbara
