#pragma once
// The shop's goods: looks for the hand tools (the water gun, the soap gun and the sponge). Each tool
// has its classic look, owned from the start, and three looks bought with bucks. A bought look is the
// player's for good; the one selected for a tool is what that tool looks like in every level.
//
// Saved state: "zev_ozad_look_owned_<look id>" = 1 once bought; "zev_ozad_look_<tool>" = the id of the
// look in use (absent: the classic look). A stored id that is unknown or not owned reads as the classic
// look, so a damaged store never shows a look the player has not paid for.
#include "platform/Preferences.h"

#include <string>
#include <string_view>
#include <vector>

namespace ToolLooks {

struct Look {
    const char* id;     // "water_gun_ocean"; a classic look's id is its tool's
    const char* tool;   // "water_gun", "soap_gun", "sponge"
    const char* sprite; // the tool's body sprite in this look
    int price;          // bucks; 0 for the classic look
};

// The three tools in shop-tab order.
const std::vector<std::string>& tools();
// Every look, tab by tab (a tool's classic look first).
const std::vector<Look>& catalogue();
// The look of this id, or null.
const Look* find(std::string_view id);

bool owned(const cw::Preferences& prefs, const Look& look);
// The look in use for `tool` (its classic look unless an owned one is selected).
const Look& selected(const cw::Preferences& prefs, std::string_view tool);

enum class Purchase { Bought, AlreadyOwned, LowFunds };
// Buys `look` if the balance covers its price: the price off the balance, the look owned and selected,
// all in one transaction (a failed write leaves the disk with neither). An owned look is only selected;
// a balance below the price changes nothing.
Purchase buy(cw::Preferences& prefs, const Look& look);
// Puts an owned look in use; false (and nothing changed) for a look not owned.
bool select(cw::Preferences& prefs, const Look& look);

// Counts every change of a selection in this run, so that tools in play can follow it cheaply.
unsigned revision();

} // namespace ToolLooks
