#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "store/secret_store.h"

namespace meldora {

// The desktop's keyring (the Secret Service of GNOME and others, or KDE's
// wallet) through QtKeychain. Its jobs run on a thread of their own, so a
// call waits without running the caller's event loop. Where no keyring
// service runs on the session bus, every call answers "unavailable" at once;
// a keyring that does not answer within `patience` (the player may be typing
// its password into an unlock prompt) is left alone for the rest of the run.
class KeyringSecretStore : public SecretStore {
 public:
  explicit KeyringSecretStore(std::string service = "Meldora",
                              std::chrono::milliseconds patience = std::chrono::seconds(30));
  ReadResult Read(const std::string& name) override;
  bool Write(const std::string& name, const std::string& value) override;
  bool Remove(const std::string& name) override;

 private:
  bool Usable();

  std::string service_;
  std::chrono::milliseconds patience_;
  std::optional<bool> usable_;
};

// The program's secrets: the keyring, and the secrets folder where no keyring
// runs; notice hears, once a run, that the keyring could not be reached.
std::unique_ptr<SecretStore> MakeSecretStore(FallbackSecretStore::Notice notice = {});

}  // namespace meldora
