#pragma once
// libX11 reads the locale's whole compose table each time an input method is
// opened, as SDL does while it starts (some 14 ms, a third of the way to the
// first window), unless it may keep the parsed table in the folder that
// XCOMPOSECACHE names. Nothing creates its default folder, ~/.compose-cache,
// so the editor keeps one of its own while SDL opens the input method. libX11
// checks a kept table against the compose file it came from, and keeps none
// for root.

#include <filesystem>
#include <optional>

namespace zand::shell {

// $XDG_CACHE_HOME/zand/compose when that is absolute, else
// $HOME/.cache/zand/compose when HOME is; none when XCOMPOSECACHE is set
// already (the user's folder stands) or for root (libX11 keeps nothing for
// root).
std::optional<std::filesystem::path> compose_cache_folder(const char* xcomposecache, const char* xdg_cache_home,
                                                          const char* home, bool root);

// Points XCOMPOSECACHE at that folder, made private (0700) when missing, and
// only when it is a folder no one else can write to. It changes the
// environment, so it runs before any thread starts.
void use_compose_cache();

// Takes the variable out again when use_compose_cache put it in, so that
// the programs started later do not inherit it.
void stop_using_compose_cache();

} // namespace zand::shell
