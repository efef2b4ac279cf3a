/*
 * Supplies the names of simulated opponents and the test that decides whether a name can be used.
 * GetRandomOpponentName either builds a numbered player id or copies a handle from the table,
 * without testing the handle's length. IsValidName is a separate step for the caller and counts
 * characters rather than bytes.
 */
#include "match/gvar.h"

#include "platform/core/random.h"

// Handles of simulated online opponents. Written to look like what players pick online:
// gamer tags, names with numbers, a few long ones that the HUD will replace by a player id.
const std::array<std::string_view, GVar::kOpponentNameCount> GVar::opponentNames = {
    "IronWarden",     "xX_Slayer_Xx",    "MoatDiver77",     "Ser_Pounce",      "Catapultz",
    "grimbold_9",     "TowerTopper",     "LadyArrowfall",   "NoobKnight",      "RampartRex",
    "bolt-thrower",   "Siegefox",        "KeepKeeper42",    "arrow_magnet",    "OgreLord_",
    "tinytrebuchet",  "Merlinette",      "HalberdHank",     "Crenel8",         "dragonbait99",
    "SirLancelittle", "GateCrasher",     "wallflower_x",    "Boulderdash",     "KnightOwl_3",
    "pikeman-pete",   "CastleCrumbler",  "M4ceMaster",      "the_bastion",     "Grunt0rious",
    "LongbowLarry",   "Ravenmoor",       "quietquiver",     "FlagBearer_1",    "Trebbie_Jr",
    "stormthewall",   "HornedHelm",      "Mangonel_Mo",     "ArcherAnnie",     "Dunmore_88",
    "SkyScorch",      "ShieldMaid3n",    "bannerman",       "Wyrmling_7",      "Portcullis",
    "Kingsguard_K",   "oilpotboiler",    "FrostGiant21",    "sapper_sam",      "Battlement_Bob",
    "cobblestone",    "Zweihander",      "MightyMortar",    "lil_longsword",   "Hammerhold",
    "ThaneOfNorth",   "RookAndRoll",     "fletcher_fin",    "WarHorse_Wendy",  "Gargoyle64",
    "broadsword_bea", "Keepsake",        "parapet_pat",     "Ironclad-Ivy",    "SpearItOut",
    "Drawbridge_D",   "Rubblemaker",     "Axiom_Archer",    "knightfall_21",   "Bulwark",
    "MageOfMoors",    "skirmish_sue",    "Garrison_G",      "TwoTowers_Tom",   "PalisadePaul",
    "Volley_Vince",   "conquest-cora",   "HighGround_H",
};

namespace {

// Number of UTF-8 code points: continuation bytes (10xxxxxx) do not start a character.
size_t CharacterCount(std::string_view str) {
  size_t count = 0;
  for (unsigned char c : str) {
    // "é" is the two bytes C3 A9: C3 is counted, A9 masks to 0x80 and is skipped, so the result is
    // one character.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

bool GVar::IsValidName(std::string_view str) {
  if (str.empty() || str.find(' ') != std::string_view::npos) return false;
  const size_t length = CharacterCount(str);
  return length >= 3 && length < 13;
}

bool GVar::IsValidName(const char* str) {
  // The null test has to come first: building a string_view from a null pointer is undefined.
  return str != nullptr && IsValidName(std::string_view(str));
}

std::string GVar::GetRandomPlayerID() {
  std::string id = "PlayerID";
  for (int i = 0; i < 5; ++i) {
    // Relies on Range leaving out its upper bound: a 10 would append ':' instead of a digit.
    id += static_cast<char>('0' + engine::Random::Range(0, 10));
  }
  return id;
}

std::string GVar::GetRandomOpponentName() {
  if (engine::Random::Value() <= 0.3f) return GetRandomPlayerID();
  // The index runs from 0 to 77; the count itself must not come up, being one past the last
  // handle.
  return std::string(opponentNames[static_cast<size_t>(engine::Random::Range(0, kOpponentNameCount))]);
}
