#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace meldora::testing_support {

// Faults on purpose, for the tests of everything that writes files. Tests run as root in CI,
// and root passes every permission bit, so the faults that rest on permissions are played in a
// child process that gives root up.

struct ChildResult {
  int status = -1;     // the exit status; 128 + the signal for a child a signal ended
  std::string report;  // what the child wrote to its report
};

// Runs body in a forked child process: body's return value is the child's exit status, and what
// it writes to the stream comes back as the report.
ChildResult RunInChild(const std::function<int(std::ostream& report)>& body);

// In a child: root takes the rights of the user nobody, so that permission bits bind it as they
// bind any user; any other user keeps its own. False when root could not give its rights up.
bool ActAsUser();

// RunInChild with the child acting as a user (status 90 when root could not give its rights up).
ChildResult RunAsUser(const std::function<int(std::ostream& report)>& body);

// Runs body(0) .. body(count - 1) in as many child processes, let go at the same moment, and
// gives their exit statuses.
std::vector<int> RunTogether(int count, const std::function<int(int index)>& body);

// Lets every user through the folders from `root` down to `folder`, and write in `folder`.
void OpenToEveryone(const std::filesystem::path& root, const std::filesystem::path& folder);

// Makes a file or folder read-only for every user but root.
void MakeReadOnly(const std::filesystem::path& path);

// In a child: the disk under folder becomes full. Where the system lets this child mount a file
// system of its own, folder gets a small one (seen by this child alone), setUp puts there what the
// test needs, and the rest of it is filled. Elsewhere setUp runs, and from then on no file may grow
// (a write past a file's end fails as on a full disk). Gives the way it was done, for messages.
std::string MakeDiskFull(const std::filesystem::path& folder, const std::function<void()>& setUp);

}  // namespace meldora::testing_support
