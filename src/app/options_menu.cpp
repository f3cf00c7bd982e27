/*
 * Opens the Options menu's dialogs from the main window's actions. Each handler does nothing while
 * the engine is busy, runs its dialog modally and, on OK, hands the result to the main window and
 * its settings. The customize and rules dialogs reopen on the page last left in this run, because
 * the page is stored whether or not the dialog was accepted.
 */
#include "app/options_menu.h"

#include <QAction>

#include "app/dialogs/customize_dialog.h"
#include "app/dialogs/decks_dialog.h"
#include "app/dialogs/form_helpers.h"
#include "app/dialogs/rules_dialog.h"
#include "app/dialogs/sound_dialog.h"
#include "app/main_window.h"
#include "app/network_match.h"
#include "services/netplay/network_play.h"
#include "store/game_settings.h"
#include "store/paths.h"

namespace meldora {

OptionsMenu::OptionsMenu(MainWindow& window) : window_(window) {}

void OptionsMenu::ConnectMenu() {
  const MainActions& actions = window_.actions();
  QObject::connect(actions.customize, &QAction::triggered, &window_, [this] { customize(); });
  QObject::connect(actions.decks, &QAction::triggered, &window_, [this] { chooseDecks(); });
  QObject::connect(actions.sound, &QAction::triggered, &window_, [this] { chooseSound(); });
  QObject::connect(actions.rules, &QAction::triggered, &window_, [this] { changeRules(); });
}

void OptionsMenu::customize() {
  if (window_.EngineBusy()) return;
  GameState& s = window_.game().state;
  // The target carries references into the window's live settings and an applied callback, so the
  // dialog can apply options through ApplyOptions before it closes; OK applies once more with the
  // dialog's final resolution.
  CustomizeTarget target{.settings = window_.tableSettings(),
                         .options = s.options,
                         .records = window_.records(),
                         .store = window_.store(),
                         .resolution = window_.resolution(),
                         .maxResolution = window_.maxResolution(),
                         .gameInProgress = s.gameInProgress,
                         .networkGameActive = s.networkGameActive,
                         .autosaveFile = DataDir() / kAutosaveFileName,
                         .applied = [this](int resolution) { window_.ApplyOptions(resolution); }};
  CustomizeDialog dialog(std::move(target), customizePage_, &window_);
  CentreOn(&dialog, &window_);
  const int result = dialog.exec();
  customizePage_ = dialog.Page();
  if (result == QDialog::Accepted) window_.ApplyOptions(dialog.Resolution());
}

void OptionsMenu::chooseDecks() {
  if (window_.EngineBusy()) return;
  // The dialog gets takeOver too, so it can put new backs on the table before OK; OK then takes
  // over the chosen backs once more.
  const auto takeOver = [this](const CardBacks& backs) {
    window_.tableSettings().cardBacks = backs;
    window_.ReloadCardImages();
    window_.table()->update();
  };
  DecksDialog dialog(window_.store(), takeOver, &window_);
  if (dialog.exec() == QDialog::Accepted) takeOver(dialog.Backs());
}

void OptionsMenu::chooseSound() {
  if (window_.EngineBusy()) return;
  SoundDialog dialog(window_.media(), window_.store(), &window_);
  if (dialog.exec() == QDialog::Accepted) window_.media().TakeOver(dialog.Chosen());
}

void OptionsMenu::changeRules() {
  if (window_.EngineBusy()) return;
  GameState& s = window_.game().state;
  RulesDialog dialog(s.rules, s.gameInProgress, rulesPage_, &window_);
  const int result = dialog.exec();
  rulesPage_ = dialog.Page();
  if (result != QDialog::Accepted) return;
  const RuleSettings rules = dialog.Rules();
  SaveRules(window_.store(), rules);
  // This is compared before s.rules is replaced. When the initial freeze changed, the pile's
  // frozen state is reset to the new initial value and the table repainted.
  const bool freezeChanged = rules.initiallyFrozen != s.rules.initiallyFrozen;
  s.rules = rules;
  if (freezeChanged) {
    s.pileFrozen = rules.initiallyFrozen;
    window_.table()->update();
  }
  // A network peer learns the new rules, and the two sides compare them.
  window_.network().play().AnnounceRules();
}

}  // namespace meldora
