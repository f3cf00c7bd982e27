/*
 * Holds the game's fixed English texts and the enums that index them: a Phase value is a position
 * in kPhaseTexts and a StatusError value a position in kStatusErrorTexts. Each enum value must
 * therefore match its string's place, and both arrays must keep ten entries. The discard-refusal
 * reasons, including the two built ones, supply the text appended to the cannot-discard error.
 * Message boxes, menu hints, the whose-turn window and the game-over verdict complete the set, and
 * the last two are built in the matching source file.
 */
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace meldora {

// Status-bar phase messages by turnPhase.
enum Phase : int {
  // The values are array positions in kPhaseTexts, so reordering either the enum or the array
  // changes what the status bar shows.
  kPhaseDraw = 0,
  kPhaseMeld = 1,
  // SetPhase swaps between this and kPhaseMeld by the discard-click option, so callers may pass
  // either one.
  kPhaseMeldDoubleClick = 2,
  kPhaseTopCardPending = 3,
  kPhaseDrawSecond = 4,
  kPhaseKeyMeld = 5,
  kPhaseKeyDiscard = 6,
  kPhaseKeyAddWild = 7,
  // Its fixed text names the computer; PhaseText puts in the opponent's name during a network
  // game.
  kPhaseOpponent = 8,
  kPhaseHandOver = 9,
};

// Indexed directly by Phase, with no bounds check in PhaseText.
inline constexpr std::array<std::string_view, 10> kPhaseTexts = {
    "Draw a card by clicking on the stock or the discard pile",
    "Meld a card by clicking it, discard a card by right-clicking it",
    "Meld by clicking a card, discard by right-clicking it twice",
    "Meld by clicking left, undo taking discard pile by clicking it",
    "Draw a second card from the stock",
    "Select a card to meld by typing one of the characters 2 thru 9, 0 (for 10), J, Q, K, A or W for a wildcard",
    "Select a card to discard by typing one of the characters 2 thru 9, 0 (for 10), J, Q, K, A or W for a wildcard",
    "Select a card to add a wildcard to by typing one of the characters 2 thru 9, 0 (for 10), J, Q, K or A",
    "It's the computer's turn",
    "Please wait for the next hand to be dealt",
};
// Shown instead of the draw text while the stock is exhausted.
inline constexpr std::string_view kStockExhaustedPhaseText = "Stock exhausted; take discard pile or end hand";

// Status errors by index (0 is none).
enum StatusError : int {
  // Numbering starts at 1 because index 0 of kStatusErrorTexts is the empty text for no error.
  kErrMeldBeforeDraw = 1,
  kErrDiscardBeforeDraw = 2,
  kErrAlreadyDrawn = 3,
  // Its text ends in a colon and a space because ShowStatusError appends the stored refusal
  // reason.
  kErrCannotDiscard = 4,
  kErrCannotMeldTopCard = 5,
  kErrBlackThrees = 6,
  kErrSevenWildcards = 7,
  kErrWildCanastaNotAllowed = 8,
  kErrOneCardPile = 9,
};

inline constexpr std::array<std::string_view, 10> kStatusErrorTexts = {
    "",
    "You cannot meld before drawing; please draw first by clicking on the stock or the discard pile",
    "You cannot discard before drawing; please draw first by clicking on the stock or the discard pile",
    "You have already drawn",
    "Discarding is not possible now: ",
    "Taking the discard pile is not possible now because you cannot meld the top card",
    "Black Threes can only be melded as the last cards when going out",
    "You need at least seven wildcards to create a wildcard Canasta",
    "Wildcard Canastas are not allowed with the current rules",
    "You cannot take a pile with one card if you only have one card in hand",
};

// Reasons a discard is refused, in the order the checks run.
inline constexpr std::string_view kRefuseShortMeld = "every melded rank must contain at least three cards";
inline constexpr std::string_view kRefuseTooManyWild = "there are too many wildcards within one rank";
inline constexpr std::string_view kRefuseBlackThrees = "the Black Threes have not been melded correctly";
inline constexpr std::string_view kRefuseWildNotCanasta = "wildcards must be melded as a canasta";
inline constexpr std::string_view kRefuseTopCard = "you have not melded the top card correctly";
// These two are built with numbers filled in and serve as refusal reasons like the fixed ones
// above.
std::string InitialMeldRefusal(int minimum, int points);
std::string GoOutRefusal(int canastasToGoOut);

// Message boxes.
inline constexpr std::string_view kMsgNewGameNetwork =
    "You have a network game running. Are you sure you want to start a new game?";
inline constexpr std::string_view kMsgMustPass =
    "You only have one card left, and not enough Canastas to go out.\r You have to pass the discard.";
inline constexpr std::string_view kMsgForced =
    "You cannot end this hand now, because you must \n\rmeld the top card of the pile. (You are 'forced').";
inline constexpr std::string_view kMsgUndoTakeFailed =
    "An error occurred while undoing taking the discard pile. A new hand will be dealt.";
inline constexpr std::string_view kMsgComputerPasses = "The computer passes the discard.";
inline constexpr std::string_view kMsgInternalFailure = "Internal Failure removing card from computer's hand";
inline constexpr std::string_view kMsgWildcardNotFound = "Meld error: Wildcard not found.";
inline constexpr std::string_view kMsgUnknownToken = "Unknown token: ";

// Hints of the rules menu item.
inline constexpr std::string_view kRulesHintFree = "|Adjust the rules of Canasta to your local variant";
inline constexpr std::string_view kRulesHintLocked = " Changing the rules is only possible when starting a new game";

// The whose-turn window.
std::string WhoseTurnText(bool humanFirst, bool network, const std::string& opponentName);

// End of game.
std::string GameVerdict(int difference, const std::string& playerName, const std::string& longOpponentName);

}  // namespace meldora
