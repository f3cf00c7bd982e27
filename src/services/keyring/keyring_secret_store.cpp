#include "services/keyring/keyring_secret_store.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QThread>
#include <functional>
#include <future>

namespace meldora {

namespace {

// QtKeychain queues its jobs on the thread that ran the first one and keeps
// that queue for the whole run, so every job runs on this one thread, which
// is never ended.
class KeychainThread {
 public:
  static KeychainThread& Instance() {
    static auto* const instance = new KeychainThread;
    return *instance;
  }

  // Runs start on the thread; start hands its outcome to the function it gets.
  // Nothing when the outcome did not come within patience.
  template <typename Outcome>
  std::optional<Outcome> Run(std::function<void(std::function<void(Outcome)>)> start,
                             std::chrono::milliseconds patience) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> outcome = promise->get_future();
    QMetaObject::invokeMethod(
        context_,
        [start = std::move(start), promise] {
          auto once = std::make_shared<std::once_flag>();
          start([promise, once](Outcome value) { std::call_once(*once, [&] { promise->set_value(std::move(value)); }); });
        },
        Qt::QueuedConnection);
    if (outcome.wait_for(patience) != std::future_status::ready) return std::nullopt;
    return outcome.get();
  }

 private:
  KeychainThread() {
    thread_.setObjectName("keychain");
    thread_.start();
    context_ = new QObject;
    context_->moveToThread(&thread_);
  }

  QThread thread_;
  QObject* context_ = nullptr;
};

// Some keyring service on the session bus, running or ready to be started.
bool KeyringServiceExists() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
  for (const char* service : {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"}) {
    if (bus.interface()->isServiceRegistered(service).value()) return true;
    if (activatable.isValid() && activatable.value().contains(service)) return true;
  }
  return false;
}

struct JobOutcome {
  QKeychain::Error error = QKeychain::OtherError;
  QByteArray data;
};

// Starts a job of type Job on the keychain thread and waits for its end.
template <typename Job>
std::optional<JobOutcome> RunJob(const std::string& service, const std::string& name,
                                 std::function<void(Job&)> prepare, std::chrono::milliseconds patience) {
  return KeychainThread::Instance().Run<JobOutcome>(
      [service, name, prepare = std::move(prepare)](std::function<void(JobOutcome)> done) {
        auto* job = new Job(QString::fromStdString(service));
        job->setAutoDelete(true);
        job->setInsecureFallback(false);  // never a plain-text copy in a settings file
        job->setKey(QString::fromStdString(name));
        if (prepare) prepare(*job);
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) {
          JobOutcome outcome{finished->error(), {}};
          if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) outcome.data = read->binaryData();
          done(outcome);
        });
        job->start();
      },
      patience);
}

}  // namespace

KeyringSecretStore::KeyringSecretStore(std::string service, std::chrono::milliseconds patience)
    : service_(std::move(service)), patience_(patience) {}

bool KeyringSecretStore::Usable() {
  if (!usable_) {
    usable_ = KeychainThread::Instance().Run<bool>([](std::function<void(bool)> done) { done(KeyringServiceExists()); },
                                                   patience_)
                  .value_or(false);
  }
  return *usable_;
}

SecretStore::ReadResult KeyringSecretStore::Read(const std::string& name) {
  if (!Usable()) return {Status::kUnavailable, {}};
  const std::optional<JobOutcome> outcome = RunJob<QKeychain::ReadPasswordJob>(service_, name, nullptr, patience_);
  if (!outcome) usable_ = false;
  if (!outcome || (outcome->error != QKeychain::NoError && outcome->error != QKeychain::EntryNotFound))
    return {Status::kUnavailable, {}};
  if (outcome->error == QKeychain::EntryNotFound) return {Status::kNotFound, {}};
  return {Status::kFound, outcome->data.toStdString()};
}

bool KeyringSecretStore::Write(const std::string& name, const std::string& value) {
  if (!Usable()) return false;
  const std::optional<JobOutcome> outcome = RunJob<QKeychain::WritePasswordJob>(
      service_, name, [value](QKeychain::WritePasswordJob& job) { job.setBinaryData(QByteArray::fromStdString(value)); },
      patience_);
  if (!outcome) usable_ = false;
  return outcome && outcome->error == QKeychain::NoError;
}

bool KeyringSecretStore::Remove(const std::string& name) {
  if (!Usable()) return false;  // what the keyring holds stays there
  const std::optional<JobOutcome> outcome = RunJob<QKeychain::DeletePasswordJob>(service_, name, nullptr, patience_);
  if (!outcome) usable_ = false;
  return outcome && (outcome->error == QKeychain::NoError || outcome->error == QKeychain::EntryNotFound);
}

std::unique_ptr<SecretStore> MakeSecretStore(FallbackSecretStore::Notice notice) {
  return std::make_unique<FallbackSecretStore>(std::make_unique<KeyringSecretStore>(),
                                               std::make_unique<FileSecretStore>(SecretsFolder()), std::move(notice));
}

}  // namespace meldora
