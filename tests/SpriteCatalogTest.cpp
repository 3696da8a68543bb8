// The sprite catalog: the art's sizes, anchors and outlines as the atlas description carries them, and the
// build's own description giving the rigs what they lay the car and the tools out by.
#include "platform/SpriteCatalog.h"
#include "platform/backend/common/SpriteCatalogFile.h"
#include "platform/backend/headless/Harness.h"

#include <gtest/gtest.h>

namespace {

TEST(SpriteCatalog, ReadsSizesAnchorsAndOutlinesAndKeepsWhatItHadOnBadText) {
    cw::SpriteCatalog c;
    const std::string text = R"({"pages":["a_0.png"],"sprites":{
        "gun":{"page":0,"x":0,"y":0,"w":360,"h":660,"pivot":[0.5,0.5],"border":[0,0,0,0],"ppu":1.5,
               "anchors":{"tip":[-44.1,207.4]}},
        "mask":{"page":0,"x":0,"y":0,"w":30,"h":30,"pivot":[0.5,0.5],"border":[0,0,0,0],"ppu":1.5,
                "outline":[[0,0],[10,0],[0,10]]}}})";
    std::string error;
    ASSERT_TRUE(cw::parseSpriteCatalog(text, c, &error)) << error;
    ASSERT_NE(c.find("gun"), nullptr);
    EXPECT_FLOAT_EQ(c.find("gun")->size.x, 240);
    EXPECT_FLOAT_EQ(c.find("gun")->size.y, 440);
    ASSERT_TRUE(c.anchor("gun", "tip"));
    EXPECT_FLOAT_EQ(c.anchor("gun", "tip")->x, -44.1f);
    EXPECT_FALSE(c.anchor("gun", "grip"));
    EXPECT_FALSE(c.anchor("nothing", "tip"));
    EXPECT_EQ(c.outline("mask").size(), 3u);
    EXPECT_TRUE(c.outline("gun").empty());

    for (const char* bad : {"", "{", R"({"sprites":{"x":{"w":1,"h":1,"ppu":0}}})",
                            R"({"sprites":{"x":{"w":1,"h":1,"ppu":1,"anchors":{"tip":[1]}}}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(cw::parseSpriteCatalog(bad, c, &error));
        EXPECT_NE(c.find("gun"), nullptr) << "a failed read keeps the catalog";
    }
}

// The rigs take the car's silhouette and the tools' tips from the art; the build must carry them.
TEST(SpriteCatalog, TheBuildsArtCarriesTheCarOutlineAndTheToolTips) {
    cw::Harness h;
    const cw::SpriteCatalog& c = h.engine().sprites();
    EXPECT_GE(c.outline("mask_car_body").size(), 3u);
    for (const char* tool : {"tool_water_gun", "tool_soap_gun"})
        EXPECT_TRUE(c.anchor(tool, "tip")) << tool;
    ASSERT_TRUE(c.anchor("car_body", "wheel_right"));
    EXPECT_FLOAT_EQ(c.anchor("car_body", "wheel_right")->x, 254);
}

} // namespace
