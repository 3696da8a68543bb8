#pragma once
// The browser's preferences store: every value lives in the page's localStorage under "carwash." + key,
// as a type letter and its text ("i42", "f0.1", "sHello"), so the browser's developer tools show it
// readably. All values are read once at start and cached; each write goes straight through to storage,
// so it is there when the call returns (localStorage writes are synchronous). A transaction of several
// writes is first stored whole as one journal item under the bare prefix, so a tab that dies halfway
// leaves all of it or none (the next visit finishes it).
//
// Implements: cw::Preferences over a key/value backing. The localStorage backing exists in the browser
// build only; anything else (tests) can supply its own.
// Does not: share values between tabs while both run (each tab keeps its own cache: the page lets one tab
// play at a time, see index.html), or fail the game when storage is full or blocked (private modes): the
// value is kept for this session, stays pending (Preferences.h) and one error is logged.
#include "platform/Preferences.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cw {

// Raw storage of text values by text key (the full key, prefix included).
class KeyValueBacking {
public:
    virtual ~KeyValueBacking() = default;
    virtual std::vector<std::pair<std::string, std::string>> loadAll() = 0;
    // False when the write did not stick (quota, blocked storage).
    virtual bool put(const std::string& key, const std::string& value) = 0;
    virtual void remove(const std::string& key) = 0;
};

// The store over `backing`; keys the backing holds outside `prefix` are neither read nor touched, and
// values that do not parse are ignored.
std::unique_ptr<Preferences> makeWebPreferences(std::unique_ptr<KeyValueBacking> backing,
                                                std::string prefix = "carwash.");

#ifdef __EMSCRIPTEN__
// The page's localStorage, loading only the keys under `prefix` (writes are refused, with the store's
// warning, where the page has no usable storage). Strings are kept as UTF-8 text.
std::unique_ptr<KeyValueBacking> makeLocalStorageBacking(const std::string& prefix = "carwash.");
#endif

} // namespace cw
