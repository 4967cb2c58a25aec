// velmora_game is built from game/; until game/ holds a class this keeps the library valid.
