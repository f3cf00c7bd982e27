#pragma once

#include <QColor>
#include <QDialog>

#include <functional>
#include <string>

#include "services/netplay/lobby.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace meldora {

class SettingsStore;

// "Meldora Online Lobby": shows the lobby's state, lists and chat, and hands
// every click to the lobby. It may close only while the player is offline, in
// the lobby (the player stays available) or has a match set up (the OK result).
class LobbyWindow : public QDialog {
 public:
  struct Hooks {
    // "Network Settings...": the proxy and the game server; true after OK.
    std::function<bool(QWidget* parent)> editSettings;
  };

  // Reads the stored lobby settings (the nickname defaults to the player's
  // name); offline, the lobby takes the stored game server and lobby type.
  LobbyWindow(Lobby& lobby, SettingsStore& store, const std::string& playerName, Hooks hooks,
             QWidget* parent = nullptr);
  ~LobbyWindow() override;

  // The fields as the lobby reads them.
  LobbyFields Fields() const;

  // What the lobby reports.
  void AddLine(const std::string& line);
  void ClearChat();
  void Refresh();
  void CloseWithMatch();
  // The program closes: the window goes whatever the lobby is doing.
  void CloseForExit();

  // Closing is refused while a login, an invitation or a logout is under way.
  void done(int result) override;

 private:
  QWidget* BuildAccountBox();
  QWidget* BuildChat();
  QWidget* BuildLists();
  void ReadSettings(const std::string& playerName);
  void WriteSettings();
  void ShowServer();
  void TakeStoredServer();
  bool MayClose() const;
  QString SelectedName() const;
  void FillList(QListWidget* list, const std::vector<std::string>& items);
  void ApplyColors(bool chatColored, bool privateRoomEnabled);
  void ApplyLobbyFont();
  void SendChat();
  void CopyChat();
  void ChangeFont();
  void ChangeColor();
  void ShowChatMenu(QPoint at);

  Lobby& lobby_;
  SettingsStore& store_;
  Hooks hooks_;
  QColor background_;
  int lobbyType_ = kJustForFun;

  QLineEdit* nickname_;
  QButtonGroup* lobbyTypes_;
  QLineEdit* privateRoom_;
  QLabel* serverLabel_;
  QPushButton* settingsButton_;
  QPushButton* loginButton_;
  QPushButton* logoutButton_;
  QPushButton* inviteButton_;
  QPushButton* cancelButton_;
  QPushButton* closeButton_;
  QPushButton* sendButton_;
  QPlainTextEdit* lobbyChatLog_;
  QLineEdit* lobbyChatEntry_;
  QListWidget* lobbyList_;
  QListWidget* matchList_;
};

}  // namespace meldora
