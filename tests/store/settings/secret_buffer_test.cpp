/*
 * Checks that SecretBuffer keeps its text in memory flagged to be left out of core dumps, both at
 * first and after it grows past a page, and that a move hands over the same memory while Clear
 * empties it. VmFlagsOf scans the process's own memory map for the mapping that holds the buffer
 * and returns that mapping's flags line.
 */
#include "store/secret_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace meldora {
namespace {

// The "VmFlags" line of the mapping that holds `address` (/proc/self/smaps).
std::string VmFlagsOf(const void* address) {
  // Mapping header lines look like "start-end perms ..." in lowercase hex; a line counts as a
  // header only when the text before the first dash is all hex digits and the dash comes before
  // the first space, so other lines never reset `inside`.
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    const size_t dash = line.find('-');
    const size_t blank = line.find(' ');
    if (dash != std::string::npos && blank != std::string::npos && dash < blank &&
        line.find_first_not_of("0123456789abcdef") == dash) {
      const std::uintptr_t start = std::stoull(line.substr(0, dash), nullptr, 16);
      const std::uintptr_t end = std::stoull(line.substr(dash + 1, blank - dash - 1), nullptr, 16);
      inside = start <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      // The added trailing blank lets callers search for " dd " and still match when it is the
      // last flag on the line.
      return line + " ";
    }
  }
  // Empty when no mapping holds the address or it has no flags line, which makes the callers' find
  // fail.
  return "";
}

TEST(SecretBufferTest, ASecretIsKeptOutOfCoreDumpsHoweverItGrows) {
  SecretBuffer secret("s3cret");
  EXPECT_EQ(secret.view(), "s3cret");
  EXPECT_EQ(secret.c_str()[secret.size()], '\0');
  EXPECT_NE(VmFlagsOf(secret.c_str()).find(" dd "), std::string::npos) << VmFlagsOf(secret.c_str());

  // Past a page: moved to larger pages, as well kept.
  const std::string more(5000, 'x');
  secret.Append(more);
  EXPECT_EQ(secret.view(), "s3cret" + more);
  EXPECT_NE(VmFlagsOf(secret.c_str()).find(" dd "), std::string::npos) << VmFlagsOf(secret.c_str());
}

TEST(SecretBufferTest, AMoveTakesTheMemoryAlongAndClearLeavesNothing) {
  SecretBuffer secret("s3cret");
  const char* memory = secret.c_str();
  SecretBuffer moved = std::move(secret);
  // Same pointer, so the move hands over the allocation instead of copying its bytes.
  EXPECT_EQ(moved.c_str(), memory);
  EXPECT_TRUE(secret.empty());  // NOLINT(bugprone-use-after-move): a moved-from secret is empty
  EXPECT_STREQ(secret.c_str(), "");

  SecretBuffer other("other");
  other = std::move(moved);
  EXPECT_EQ(other.view(), "s3cret");
  other.Clear();
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(other.view(), "");
}

}  // namespace
}  // namespace meldora
