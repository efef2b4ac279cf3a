// Names of the objects of "GameScene" that one build step makes and another (or a test)
// finds; and the content files the steps read.
#pragma once

namespace BattlefieldNames {
inline constexpr const char* kBattlefieldFile = "battlefield.json";
inline constexpr const char* kMatchFile = "match.json";
inline constexpr const char* kTerrain = "Terrain";
inline constexpr const char* kMainCamera = "Main Camera";
inline constexpr const char* kSplitScreen = "Split Screen";
inline constexpr const char* kGameManager = "Game Manager";
inline constexpr const char* kTools = "Tools";
inline constexpr const char* Player(int side) { return side == 0 ? "Player P1" : "Player P2"; }
inline constexpr const char* Interface(int side) { return side == 0 ? "P1 Interface" : "P2 Interface"; }
// Below a side's interface root: a canvas each, then the panels the horizontal split moves.
inline constexpr const char* kFloorSelectionPath = "Floor Layer/Floor Panel/Floor Selection";
inline constexpr const char* kCardHandPath = "Card Layer/Card Panel/Card Hand";
}  // namespace BattlefieldNames
