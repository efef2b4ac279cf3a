// Checks loaded content against what the game code relies on: value ranges, and the links
// each kind of card must carry (a knight's mount, a giant's stomp, a defender's volley...).
#pragma once

class ContentProblems;
class GameContent;

class ContentValidator {
 public:
  static void Validate(const GameContent& content, ContentProblems& problems);
};
