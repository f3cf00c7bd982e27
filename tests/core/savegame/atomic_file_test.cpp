// A file is replaced whole or not at all.
#include "core/util/atomic_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "savegame_fixture.h"

namespace meldora::testing {
namespace {

namespace fs = std::filesystem;

// Names every entry of the folder, hidden ones included, sorted so a check does not depend on the
// order the directory is read in; the tests compare it against a whole expected list, which shows
// no temporary or other file stayed behind.
std::vector<std::string> FolderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The inner block ends the AtomicFile after a successful Write and with no commit; the target
// keeps its old text before and after, and the listing below shows the written bytes did not
// outlive the object.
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
  // ReplaceFile answers std::nullopt on success and a message otherwise; here the old text is
  // replaced and nothing else is left in the folder.
  EXPECT_EQ(ReplaceFile(target, "the new game"), std::nullopt);
  EXPECT_EQ(ReadFile(target), "the new game");
  EXPECT_EQ(FolderListing(folder.path()), std::vector<std::string>{"autosave.mel"});
}

TEST(AtomicFile, FailuresSayWhyAndLeaveNothingBehind) {
  TempFolder folder;
  // A folder stands where the file should be, so the new text can be written beside it but cannot
  // take its name, and the message says it cannot replace it.
  fs::create_directory(folder.path() / "a folder");
  const std::optional<std::string> renameFailed = ReplaceFile(folder.path() / "a folder", "text");
  ASSERT_TRUE(renameFailed);
  EXPECT_NE(renameFailed->find("cannot replace"), std::string::npos) << *renameFailed;
  EXPECT_EQ(FolderListing(folder.path()), std::vector<std::string>{"a folder"});

  // Here the parent folder does not exist, so not even a temporary can be made; the message
  // carries the system's own error text.
  const std::optional<std::string> createFailed = ReplaceFile(folder.path() / "missing" / "x.mel", "text");
  ASSERT_TRUE(createFailed);
  EXPECT_NE(createFailed->find("No such file or directory"), std::string::npos) << *createFailed;
}

TEST(AtomicFile, ALeftoverFromAnEarlierStopDoesNotBlockTheNextSave) {
  TempFolder folder;
  const std::string target = folder.File("game.mel");
  // stopped is still alive and holds its written temporary when ReplaceFile runs in the same
  // process for the same target, so the two temporaries must not collide, and the later save ends
  // up in place.
  AtomicFile stopped(target);
  ASSERT_TRUE(stopped.Write("half a save"));
  EXPECT_EQ(ReplaceFile(target, "the next save"), std::nullopt);
  EXPECT_EQ(ReadFile(target), "the next save");
}

// fs::status follows links, so this reads the bits of the file a link names.
fs::perms Mode(const fs::path& file) { return fs::status(file).permissions(); }

// A save replaces the file's contents; who may read or write it stays as the player set it.
TEST(AtomicFile, TheReplacedFileKeepsItsPermissionBits) {
  TempFolder folder;
  const fs::perms modes[] = {fs::perms::owner_read | fs::perms::owner_write,
                             fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                             fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read,
                             fs::perms::owner_all | fs::perms::group_read | fs::perms::group_write};
  // Each round reuses kept.mel, writes it afresh and sets its bits after the write, so the
  // writer's own creation mode plays no part.
  for (const fs::perms mode : modes) {
    const std::string target = folder.File("kept.mel");
    WriteFile(target, "the old game");
    fs::permissions(target, mode);
    EXPECT_EQ(ReplaceFile(target, "the new game"), std::nullopt);
    EXPECT_EQ(ReadFile(target), "the new game");
    EXPECT_EQ(Mode(target), mode) << static_cast<int>(mode);
  }
  // A new file gets what the process's file-mode mask leaves.
  const mode_t mask = umask(022);
  // umask can only be read by setting it, so the mask that setting 022 returns is put straight
  // back before the save runs.
  umask(mask);
  EXPECT_EQ(ReplaceFile(folder.path() / "new.mel", "a game"), std::nullopt);
  // 0666 is the mode a regular file is created with before the mask; under the common mask 022
  // that gives 0644.
  EXPECT_EQ(static_cast<mode_t>(Mode(folder.path() / "new.mel")), 0666 & ~mask);
}

// A save through a symbolic link replaces the file the link names, in that file's folder; the
// link stays a link.
TEST(AtomicFile, ALinkIsFollowedToTheFileItNames) {
  TempFolder folder;
  const fs::path games = folder.path() / "games";
  const fs::path elsewhere = folder.path() / "elsewhere";
  fs::create_directories(games);
  fs::create_directories(elsewhere);
  WriteFile((elsewhere / "real.mel").string(), "the old game");
  // A relative link target is read from the link's own folder, so this one leads from games into
  // elsewhere.
  fs::create_symlink("../elsewhere/real.mel", games / "link.mel");
  fs::create_symlink("link.mel", games / "link-to-link.mel");
  // An absolute target that does not exist yet: the save has to create that file and not replace
  // the link.
  fs::create_symlink(elsewhere / "not-yet.mel", games / "dangling.mel");

  EXPECT_EQ(ReplaceFile(games / "link.mel", "through one link"), std::nullopt);
  EXPECT_EQ(ReadFile((elsewhere / "real.mel").string()), "through one link");
  EXPECT_EQ(ReplaceFile(games / "link-to-link.mel", "through two links"), std::nullopt);
  EXPECT_EQ(ReadFile((elsewhere / "real.mel").string()), "through two links");
  EXPECT_EQ(ReplaceFile(games / "dangling.mel", "a file where the link points"), std::nullopt);
  EXPECT_EQ(ReadFile((elsewhere / "not-yet.mel").string()), "a file where the link points");

  EXPECT_EQ(fs::read_symlink(games / "link.mel"), "../elsewhere/real.mel");
  EXPECT_EQ(fs::read_symlink(games / "link-to-link.mel"), "link.mel");
  EXPECT_TRUE(fs::is_symlink(games / "dangling.mel"));
  // Nothing was added beside the links, neither a temporary nor a regular file standing in a
  // link's place.
  EXPECT_EQ(FolderListing(games), (std::vector<std::string>{"dangling.mel", "link-to-link.mel", "link.mel"}));
  EXPECT_EQ(FolderListing(elsewhere), (std::vector<std::string>{"not-yet.mel", "real.mel"}));
}

TEST(AtomicFile, LinksInACircleAreRefusedAndLeftAsTheyWere) {
  TempFolder folder;
  // a.mel names b.mel and b.mel names a.mel, so following them never ends at a file; the save has
  // to give up with a message and touch neither link.
  fs::create_symlink("b.mel", folder.path() / "a.mel");
  fs::create_symlink("a.mel", folder.path() / "b.mel");
  const std::optional<std::string> failure = ReplaceFile(folder.path() / "a.mel", "text");
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("symbolic links"), std::string::npos) << *failure;
  EXPECT_EQ(fs::read_symlink(folder.path() / "a.mel"), "b.mel");
  EXPECT_EQ(FolderListing(folder.path()), (std::vector<std::string>{"a.mel", "b.mel"}));
}

// A save stopped by kill -9 between writing and renaming: the old file stays whole, and its
// temporary file is cleared away later, while those of running saves and others' files stay.
TEST(AtomicFile, TheTemporaryFileOfASaveStoppedByACrashIsClearedAway) {
  TempFolder folder;
  const std::string target = folder.File("autosave.mel");
  WriteFile(target, "the old game");
  // The pipe tells the parent that the child's Write is done, so the kill lands between writing
  // and renaming and never before the temporary exists.
  std::array<int, 2> written{};
  ASSERT_EQ(pipe(written.data()), 0);
  const pid_t saver = fork();
  ASSERT_GE(saver, 0);
  // The child sends one byte, w on success and f on failure, then waits in pause until the
  // parent's SIGKILL ends it, so no destructor runs and its temporary stays behind.
  if (saver == 0) {
    AtomicFile file(target);
    const bool ok = file.Write(std::string(200000, 's'));
    (void)!write(written[1], ok ? "w" : "f", 1);
    pause();
    _exit(0);
  }
  char step = 0;
  // Blocks until the child's byte arrives.
  ASSERT_EQ(read(written[0], &step, 1), 1);
  ASSERT_EQ(step, 'w');
  kill(saver, SIGKILL);
  int status = 0;
  // waitpid reaps the child so its process ID names no running process, and WIFSIGNALED shows it
  // died of the signal rather than exiting.
  ASSERT_EQ(waitpid(saver, &status, 0), saver);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The temporary's name carries the saver's process ID and a counter, here 0 for the child's
  // first one; the sweep below goes by that ID.
  const std::string leftover = ".meldora-" + std::to_string(saver) + "-0.tmp";
  EXPECT_EQ(FolderListing(folder.path()), (std::vector<std::string>{leftover, "autosave.mel"}));
  EXPECT_EQ(ReadFile(target), "the old game");

  // running stays alive through the sweep, so its temporary, named with this process's ID, belongs
  // to a save under way.
  AtomicFile running(folder.File("other.mel"));
  ASSERT_TRUE(running.Write("a save under way"));
  const std::string ours = ".meldora-" + std::to_string(getpid()) + "-0.tmp";
  // Names that only look alike: a word where the ID should be, a counter that is not a number, no
  // leading dot, and another pattern entirely.
  for (const char* name : {".meldora-notes.tmp", ".meldora-1-x.tmp", "meldora-1-0.tmp", "game.tmp"})
    WriteFile(folder.File(name), "someone else's");
  // A folder with a dead saver's name and counter: only files are cleared.
  fs::create_directory(folder.path() / (".meldora-" + std::to_string(saver) + "-1.tmp"));

  RemoveStaleTemporaries(folder.path());
  // Everything stays except the killed child's temporary.
  std::vector<std::string> kept = {".meldora-1-x.tmp", ".meldora-" + std::to_string(saver) + "-1.tmp", ours,
                                   ".meldora-notes.tmp", "autosave.mel", "game.tmp", "meldora-1-0.tmp"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(FolderListing(folder.path()), kept);
}

TEST(AtomicFile, ASaveClearsTheLeftoversOfStoppedSavesInItsFolder) {
  TempFolder folder;
  // A child that exits at once and is reaped leaves an ID that no running process has, for a
  // leftover's name.
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  WriteFile(folder.File(".meldora-" + std::to_string(ended) + "-0.tmp"), "half a save");
  // The save itself sweeps its folder, so afterwards only the game is there.
  EXPECT_EQ(ReplaceFile(folder.File("game.mel"), "a game"), std::nullopt);
  EXPECT_EQ(FolderListing(folder.path()), std::vector<std::string>{"game.mel"});
}

}  // namespace
}  // namespace meldora::testing
