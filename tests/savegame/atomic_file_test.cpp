// A file is replaced whole or not at all.
#include "savegame/atomic_file.h"

#include "savegame_fixture.h"

namespace meldora::testing {
namespace {

namespace fs = std::filesystem;

// The names are sorted so the comparison does not depend on directory order; an exact listing
// shows that no temporary file was left behind.
std::vector<std::string> FolderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, AStopBetweenWritingAndRenamingLeavesTheOldFileWhole) {
  TempFolder folder;
  const std::string target = folder.File("autosave.mel");
  WriteFile(target, "the old game");
  {
    AtomicFile file(target);
    ASSERT_TRUE(file.Write(std::string(100000, 'n')));
    EXPECT_EQ(ReadFile(target), "the old game") << "written, not yet renamed";
  }
  EXPECT_EQ(ReadFile(target), "the old game");
  EXPECT_EQ(FolderListing(folder.path()), std::vector<std::string>{"autosave.mel"});
}

TEST(AtomicFile, ACommitPutsTheNewTextInPlace) {
  TempFolder folder;
  const std::string target = folder.File("autosave.mel");
  WriteFile(target, "the old game");
  // ReplaceFile returns nullopt on success and an error message on failure.
  EXPECT_EQ(ReplaceFile(target, "the new game"), std::nullopt);
  EXPECT_EQ(ReadFile(target), "the new game");
  EXPECT_EQ(FolderListing(folder.path()), std::vector<std::string>{"autosave.mel"});
}

TEST(AtomicFile, FailuresSayWhyAndLeaveNothingBehind) {
  TempFolder folder;
  fs::create_directory(folder.path() / "a folder");
  // The target is a directory, so the rename over it fails after the temporary file has been
  // written.
  const std::optional<std::string> renameFailed = ReplaceFile(folder.path() / "a folder", "text");
  ASSERT_TRUE(renameFailed);
  EXPECT_NE(renameFailed->find("cannot replace"), std::string::npos) << *renameFailed;
  EXPECT_EQ(FolderListing(folder.path()), std::vector<std::string>{"a folder"});

  // The parent folder does not exist, so the temporary file cannot be created and the message
  // carries the system's error text.
  const std::optional<std::string> createFailed = ReplaceFile(folder.path() / "missing" / "x.mel", "text");
  ASSERT_TRUE(createFailed);
  EXPECT_NE(createFailed->find("No such file or directory"), std::string::npos) << *createFailed;
}

TEST(AtomicFile, ALeftoverFromAnEarlierStopDoesNotBlockTheNextSave) {
  TempFolder folder;
  const std::string target = folder.File("game.mel");
  // stopped stays alive until the end of the test, so its half-written leftover is still there
  // when ReplaceFile runs.
  AtomicFile stopped(target);
  ASSERT_TRUE(stopped.Write("half a save"));
  EXPECT_EQ(ReplaceFile(target, "the next save"), std::nullopt);
  EXPECT_EQ(ReadFile(target), "the next save");
}

}  // namespace
}  // namespace meldora::testing
