// The password the client makes for a server is wiped once it has served:
// after the login no copy of it is left in the process's memory (its heap,
// its threads' stacks, every other writable or anonymous mapping).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "network_harness.h"
#include "server_password.h"

namespace meldora::testing_support {
namespace {

// Where the masked text lies in this process's memory: one line per copy.
std::string FindInMemory(const std::vector<unsigned char>& masked) {
  constexpr size_t kChunk = 1 << 20;
  // The scan's own buffer is a mapping of its own, left out of the scan.
  auto* buffer = static_cast<unsigned char*>(
      mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  const auto bufferStart = reinterpret_cast<uintptr_t>(buffer);
  const int memory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  std::ifstream maps("/proc/self/maps");
  std::ostringstream found;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, path;
    fields >> range >> permissions >> offset >> device >> inode;
    std::getline(fields >> std::ws, path);
    const bool anonymous = path.empty() || path[0] == '[';
    if (permissions[0] != 'r' || !(anonymous || permissions[1] == 'w') || path == "[vvar]" || path == "[vsyscall]")
      continue;
    const uintptr_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    const uintptr_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    if (start == bufferStart) continue;
    for (uintptr_t at = start; at < end; at += kChunk - masked.size()) {
      const size_t want = std::min<uintptr_t>(kChunk, end - at);
      const ssize_t got = pread(memory, buffer, want, static_cast<off_t>(at));
      if (got < static_cast<ssize_t>(masked.size())) break;
      for (size_t i = 0; i + masked.size() <= static_cast<size_t>(got); ++i) {
        size_t same = 0;
        while (same < masked.size() && (buffer[i + same] ^ kPasswordMask) == masked[same]) ++same;
        if (same == masked.size()) found << "  at 0x" << std::hex << at + i << std::dec << " in " << line << "\n";
      }
      if (want < kChunk) break;
    }
  }
  close(memory);
  explicit_bzero(buffer, kChunk);
  munmap(buffer, kChunk);
  return found.str();
}

std::string RandomSecret() {
  std::random_device entropy;
  std::string secret;
  for (int i = 0; i < 32; ++i) secret += static_cast<char>('a' + entropy() % 26);
  return secret;
}

TEST(ServerPasswordMemoryTest, AfterRegistrationAndLoginNoCopyOfThePasswordIsLeft) {
  PrivateGameServer server;
  const std::string secret = RandomSecret();
  const std::vector<unsigned char> masked = MaskedServerPassword(secret, server.domain());
  RecordingClient ann;
  ann.Enter(server, "Ann", secret);  // registers, then logs in
  EXPECT_EQ(FindInMemory(masked), "") << "copies of the server password after the first login";

  // A login of an account that exists, after a failed one.
  ann.api().GS_Disconnect();
  ann.WaitFor(gs::kDisconnected, "");
  RecordingClient again;
  ASSERT_EQ(again.api().GS_Connect(server.domain(), server.port()), 0);
  again.api().GS_Login("Bob", secret, "Meldora501");
  again.WaitFor(gs::kUnknownUser, "Bob");
  again.api().GS_Login("Ann", secret, "Meldora501");
  again.WaitFor(gs::kLoginAccepted, "Ann");
  EXPECT_EQ(FindInMemory(masked), "") << "copies of the server password after the second login";
}

}  // namespace
}  // namespace meldora::testing_support
