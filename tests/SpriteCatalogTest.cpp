// The sprite catalog: the art's sizes, anchors and outlines as the atlas description carries them, and the
// build's own description giving the rigs what they lay the car and the tools out by.
#include "platform/SpriteCatalog.h"
#include "platform/backend/common/SpriteCatalogFile.h"
#include "platform/backend/headless/Harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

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

// The description is read without building a JSON tree of it: what the catalog does not take is stepped
// over whatever its shape, names may carry escapes, and anything that is not JSON is refused.
TEST(SpriteCatalog, StepsOverWhatItDoesNotTakeAndRefusesWhatIsNotJson) {
    cw::SpriteCatalog c;
    std::string error;
    const std::string text = R"( { "pages" : [ "a.png" , {"x":[true,false,null,-1.5e2,"]}"]} ],
        "sprites": { "tab\tname\u00e9\ud83d\ude00": { "hull": [[1,2],[3,4]], "opaque": true, "w": 3e2, "h": 150,
                     "ppu": 2, "anchors": { "a\"b": [1, -2, 9] }, "outline": [] } }, "cues": {} } )";
    ASSERT_TRUE(cw::parseSpriteCatalog(text, c, &error)) << error;
    const std::string name = "tab\tname\xc3\xa9\xf0\x9f\x98\x80";
    ASSERT_NE(c.find(name), nullptr);
    EXPECT_FLOAT_EQ(c.find(name)->size.x, 150);
    EXPECT_FLOAT_EQ(c.find(name)->size.y, 75);
    ASSERT_TRUE(c.anchor(name, "a\"b"));
    EXPECT_FLOAT_EQ(c.anchor(name, "a\"b")->y, -2);

    for (const char* bad : {
             R"({"sprites":{}} x)",                                   // text after the description
             R"({"pages":[]})",                                       // no sprites
             R"({"sprites":{"x":{"h":1,"ppu":1}}})",                  // no width
             R"({"sprites":{"x":{"w":"1","h":1,"ppu":1}}})",          // a width that is no number
             R"({"sprites":{"x":{"w":1,"h":1,"ppu":1,}}})",           // a trailing comma
             R"({"sprites":{"x\q":{"w":1,"h":1,"ppu":1}}})",         // a bad escape
             R"({"sprites":{"x":{"w":1,"h":1,"ppu":1,"k":tru}}})",    // a broken word in a skipped value
             R"({"sprites":{"x":{"w":1,"h":1,"ppu":1,"outline":[[1,2],[3]]}}})",
             "{\"sprites\":{\"x\":{\"w\":1,\"h\":1,\"ppu\":1,\"k\":\"a\nb\"}}}", // a raw newline in a string
         }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(cw::parseSpriteCatalog(bad, c, &error));
        EXPECT_NE(c.find(name), nullptr) << "a failed read keeps the catalog";
    }
}

// The build's own description reads as a JSON library reads it: every sprite's size, anchors and outline.
TEST(SpriteCatalog, TheBuildsDescriptionReadsAsAJsonLibraryReadsIt) {
    std::ifstream file(std::string(CW_ASSETS_DIR) + "/atlas.json", std::ios::binary);
    ASSERT_TRUE(file) << CW_ASSETS_DIR << "/atlas.json";
    std::ostringstream text;
    text << file.rdbuf();
    cw::SpriteCatalog c;
    std::string error;
    ASSERT_TRUE(cw::parseSpriteCatalog(text.str(), c, &error)) << error;
    const nlohmann::json doc = nlohmann::json::parse(text.str());
    ASSERT_GT(doc.at("sprites").size(), 100u);
    for (const auto& [name, s] : doc.at("sprites").items()) {
        SCOPED_TRACE(name);
        const cw::SpriteCatalog::Entry* e = c.find(name);
        ASSERT_NE(e, nullptr);
        const double ppu = s.at("ppu").get<double>();
        EXPECT_EQ(e->size.x, float(s.at("w").get<double>() / ppu));
        EXPECT_EQ(e->size.y, float(s.at("h").get<double>() / ppu));
        const size_t anchors = s.contains("anchors") ? s.at("anchors").size() : 0;
        ASSERT_EQ(e->anchors.size(), anchors);
        if (anchors)
            for (const auto& [anchor, p] : s.at("anchors").items()) {
                ASSERT_TRUE(e->anchors.count(anchor)) << anchor;
                EXPECT_EQ(e->anchors.at(anchor).x, p.at(0).get<float>());
                EXPECT_EQ(e->anchors.at(anchor).y, p.at(1).get<float>());
            }
        const size_t points = s.contains("outline") ? s.at("outline").size() : 0;
        ASSERT_EQ(e->outline.size(), points);
        for (size_t i = 0; i < points; ++i) {
            EXPECT_EQ(e->outline[i].x, s.at("outline").at(i).at(0).get<float>());
            EXPECT_EQ(e->outline[i].y, s.at("outline").at(i).at(1).get<float>());
        }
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
