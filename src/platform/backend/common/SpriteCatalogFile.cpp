#include "platform/backend/common/SpriteCatalogFile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace cw {

bool parseSpriteCatalog(const std::string& text, SpriteCatalog& catalog, std::string* error) {
    SpriteCatalog read;
    try {
        const nlohmann::json doc = nlohmann::json::parse(text);
        for (const auto& [name, s] : doc.at("sprites").items()) {
            SpriteCatalog::Entry entry;
            const double ppu = s.at("ppu").get<double>();
            if (!(ppu > 0)) throw std::runtime_error("sprite \"" + name + "\" has no ppu");
            entry.size = {float(s.at("w").get<double>() / ppu), float(s.at("h").get<double>() / ppu)};
            if (s.contains("anchors"))
                for (const auto& [anchor, p] : s.at("anchors").items())
                    entry.anchors[anchor] = {p.at(0).get<float>(), p.at(1).get<float>()};
            if (s.contains("outline"))
                for (const auto& p : s.at("outline"))
                    entry.outline.push_back({p.at(0).get<float>(), p.at(1).get<float>()});
            read.add(name, std::move(entry));
        }
    } catch (const std::exception& e) {
        if (error) *error = std::string("atlas description: ") + e.what();
        return false;
    }
    catalog = std::move(read);
    return true;
}

bool loadSpriteCatalog(const std::string& dir, SpriteCatalog& catalog, std::string* error) {
    const std::string path = dir + "/atlas.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseSpriteCatalog(text.str(), catalog, error);
}

} // namespace cw
