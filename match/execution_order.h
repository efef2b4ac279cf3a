// The one table of first-frame and per-frame order for the match's behaviours (lower runs
// first; the engine's interface canvases run at -30000, before all of these). The match
// setup in GameManager's first frame fills the hands, floors and profiles that everything
// after it reads, so every reader sits later in this table. A new behaviour takes its
// constant from here rather than inventing a number.
#pragma once

namespace ExecutionOrder {
// Singletons that only need their creation hook, placed first for clarity.
inline constexpr int kTools = -2000;
// Match setup: profiles, hands, floors, CustomStart, defenders, floor 0 selected.
inline constexpr int kGameManager = -1000;
// Each side: registers its castle's morale share and then steps mana and the computer.
inline constexpr int kPlayer = -900;
// Readers of what setup put in place, in no particular order among themselves.
inline constexpr int kCardUI = -800;
inline constexpr int kFloorSelectionUI = -800;
inline constexpr int kObjectPooler = -800;
inline constexpr int kSplitScreenController = -800;
inline constexpr int kTerrainScaler = -700;  // after the split layout is chosen
inline constexpr int kMatchHud = -600;       // reads the sides and the split layout
// Touches reach the sides after the interface has taken its own and the sides have stepped.
inline constexpr int kTouchIdentifier = -500;
// Field units: after everything that reads or steps the match.
inline constexpr int kUnit = 0;
}  // namespace ExecutionOrder
