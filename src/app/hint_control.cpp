/*
 * Runs a hint search on a copy of the game on a worker thread. Ask copies the state into a shared
 * Job, which both the worker lambda and job_ hold, so it lives until both let go. The watcher's
 * finished signal runs Arrived on the GUI thread, which shows the result only if it was not
 * cancelled and the game still fits the copy. GameChanged cancels a job that no longer fits and
 * drops a shown hint whose move is gone.
 */
#include "app/hint_control.h"

#include <QtConcurrent/QtConcurrent>

#include <chrono>

#include "app/main_window.h"
#include "app/table/status_panels.h"

namespace meldora {

namespace {

constexpr const char* kNoHintText = "No move to suggest";

// Adding the ask count keeps two asks in the same clock tick from sharing a seed.
std::uint64_t HintSeed(std::uint64_t asked) {
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) + asked;
}

}  // namespace

HintControl::HintControl(MainWindow& window) : window_(window) {
  connect(&watcher_, &QFutureWatcher<void>::finished, this, [this] { Arrived(); });
}

HintControl::~HintControl() {
  StopWorking();
  // Cancels first, then waits, so the worker never writes into a job after this object is gone.
  watcher_.waitForFinished();
}

bool HintControl::Fits(const GameState& asked) const { return HintStillFits(asked, window_.game().state); }

void HintControl::Ask() {
  const GameState& s = window_.game().state;
  if (window_.EngineBusy() || Working() || !HintPossible(s)) return;
  shown_.reset();
  window_.table()->update();
  // The search reads only what the human's seat sees of this copy.
  auto job = std::make_shared<Job>();
  job->asked = s;
  SearchSettings settings;
  settings.budget = budget_;
  settings.cancel = &job->cancel;
  const std::uint64_t seed = HintSeed(++asked_);
  job_ = job;
  watcher_.setFuture(QtConcurrent::run([job, settings, seed] { job->result = ComputeHint(job->asked, settings, seed); }));
}

void HintControl::Arrived() {
  // Moving job_ out clears Working() before any early return, so a new Ask can start.
  const std::shared_ptr<Job> job = std::move(job_);
  if (!job || job->cancel || !Fits(job->asked)) return;
  if (!job->result) {
    window_.ShowMessage(tr(kNoHintText));
    return;
  }
  shown_ = std::make_unique<Shown>(Shown{job->asked, *job->result});
  window_.ShowMessage(QString::fromStdString(job->result->text));
  window_.table()->update();
}

void HintControl::StopWorking() {
  if (job_) job_->cancel = true;
}

void HintControl::GameChanged() {
  if (job_ && !Fits(job_->asked)) StopWorking();
  if (!shown_ || Fits(shown_->asked)) return;
  // The move it named is gone: the status bar says what the game says.
  const QString text = QString::fromStdString(shown_->hint.text);
  shown_.reset();
  const GameState& s = window_.game().state;
  // The phase text replaces the status bar only if the bar still shows this hint, so a newer
  // message stays.
  if (window_.panels()->Text(0) == text) window_.ShowMessage(QString::fromStdString(PhaseText(s, s.turnPhase)));
  window_.table()->update();
}

std::optional<ClickTarget> HintControl::Target() const {
  if (!shown_ || !Fits(shown_->asked)) return std::nullopt;
  return shown_->hint.target;
}

std::vector<ClickTarget> HintControl::Outline() const {
  if (!shown_ || !Fits(shown_->asked)) return {};
  return shown_->hint.outline;
}

std::optional<QString> HintControl::Text() const {
  if (!shown_ || !Fits(shown_->asked)) return std::nullopt;
  return QString::fromStdString(shown_->hint.text);
}

}  // namespace meldora
