/*
 * Holds a fixed table of tool looks and works out from the preferences which are owned, which is
 * in use and whether one can be bought. The table is built once and never changed, so pointers and
 * references into it stay valid and looks can be compared by address. Purchases and selections are
 * saved, while the revision count lives in memory and starts at 0 in each run.
 */
#include "shell/ToolLooks.h"

#include "shell/SavedState.h"

namespace ToolLooks {

namespace {

unsigned s_revision = 0;

std::string ownedKey(const Look& look) {
    return std::string("zev_ozad_look_owned_") + look.id;
}
// Shares its prefix with the owned keys, so a tool name beginning with "owned_" could collide with
// one of them.
std::string selectedKey(std::string_view tool) {
    return "zev_ozad_look_" + std::string(tool);
}

} // namespace

const std::vector<std::string>& tools() {
    static const std::vector<std::string> t = {"water_gun", "soap_gun", "sponge"};
    return t;
}

const std::vector<Look>& catalogue() {
    // Shop cards refer to looks by position, so moving a row changes what a card sells. Saved keys
    // are built from the id, so renaming one loses the purchase.
    static const std::vector<Look> looks = {
        {"water_gun", "water_gun", "tool_water_gun", 0},
        {"water_gun_ocean", "water_gun", "tool_water_gun_ocean", 150},
        {"water_gun_candy", "water_gun", "tool_water_gun_candy", 400},
        {"water_gun_lime", "water_gun", "tool_water_gun_lime", 900},
        {"soap_gun", "soap_gun", "tool_soap_gun", 0},
        {"soap_gun_mint", "soap_gun", "tool_soap_gun_mint", 200},
        {"soap_gun_sunset", "soap_gun", "tool_soap_gun_sunset", 500},
        {"soap_gun_grape", "soap_gun", "tool_soap_gun_grape", 1000},
        {"sponge", "sponge", "tool_sponge", 0},
        {"sponge_bubblegum", "sponge", "tool_sponge_bubblegum", 250},
        {"sponge_sky", "sponge", "tool_sponge_sky", 600},
        {"sponge_lime", "sponge", "tool_sponge_lime", 1200},
    };
    return looks;
}

const Look* find(std::string_view id) {
    for (const Look& l : catalogue())
        if (id == l.id) return &l;
    return nullptr;
}

bool owned(const cw::Preferences& prefs, const Look& look) {
    return look.price <= 0 || prefs.getInt(ownedKey(look)) == 1;
}

const Look& selected(const cw::Preferences& prefs, std::string_view tool) {
    const Look* classic = nullptr;
    for (const Look& l : catalogue())
        if (tool == l.tool && l.price <= 0) classic = &l;
    const Look* chosen = find(prefs.getString(selectedKey(tool)));
    // The tool is checked too: "sponge_sky" stored under the soap gun's key is ignored, even when
    // owned.
    if (chosen && tool == chosen->tool && owned(prefs, *chosen)) return *chosen;
    // A reference must be returned, so a tool name not in the table gets the first row.
    return classic ? *classic : catalogue().front();
}

Purchase buy(cw::Preferences& prefs, const Look& look) {
    if (owned(prefs, look)) {
        select(prefs, look);
        return Purchase::AlreadyOwned;
    }
    const int balance = prefs.getInt(keys::kCurrentBucks);
    // A balance equal to the price is enough: 150 bucks buy a look at 150 and leave 0.
    if (balance < look.price) return Purchase::LowFunds;
    {
        cw::PreferencesTransaction transaction(prefs);
        prefs.setInt(keys::kCurrentBucks, balance - look.price);
        prefs.setInt(ownedKey(look), 1);
        prefs.setString(selectedKey(look.tool), look.id);
    }
    // Raised after the transaction's scope has closed, with all three writes made.
    ++s_revision;
    return Purchase::Bought;
}

bool select(cw::Preferences& prefs, const Look& look) {
    if (!owned(prefs, look)) return false;
    prefs.setString(selectedKey(look.tool), look.id);
    // Also rises when the look was already in use, so a new number does not prove a different
    // look.
    ++s_revision;
    return true;
}

unsigned revision() {
    return s_revision;
}

} // namespace ToolLooks
