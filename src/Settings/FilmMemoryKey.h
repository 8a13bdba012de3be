// How the player's memory of a film is keyed in the settings file: the film's name without
// its folder and its size, so that a film moved elsewhere is still known.
#pragma once

#include <optional>
#include <string>

// "film.avi:734003200" (an "=" in the name is replaced, as it would end the key); nullopt
// when the film cannot be read.
std::optional<std::string> FilmMemoryKey(const std::string& film);
