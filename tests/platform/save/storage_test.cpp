/*
 * Exercises the save storage against a real file system: where the data folder is, how files are
 * read, and what a write leaves behind when it succeeds or fails. Each test works in its own
 * temporary folder, which the fixture creates and removes. The failure tests first put a good save
 * or a special file in place, provoke the failure, and then check the return value, the log line
 * and that the old content is still there. Some change state of the whole process, such as
 * environment variables, the umask or a file size limit, so the order of restoring and asserting
 * matters.
 */
#include "platform/save/storage.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "tests/support/env_guard.h"
#include "tests/platform/save/file_size_limit.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> BytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class StorageTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/siegeline-storage-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // With an error code, removal cannot throw, so a cleanup problem does not turn into a test
    // failure.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Names in `folder` other than `keep`: leftovers of a write.
  static std::vector<std::string> Others(const fs::path& folder, const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename() != keep) names.push_back(entry.path().filename());
    return names;
  }

  fs::path root_;
  EnvGuard dataDir_{"SIEGELINE_DATA_DIR"};
  EnvGuard xdg_{"XDG_DATA_HOME"};
  EnvGuard home_{"HOME"};
};

}  // namespace

TEST_F(StorageTest, DataFolderFollowsTheOverrideThenXdgThenHomeAndIsCreated) {
  // The trailing slash must not appear in the result, and both missing levels have to be created.
  setenv("SIEGELINE_DATA_DIR", (root_ / "override" / "deep/").c_str(), 1);
  EXPECT_EQ(Storage::DataFolder(), (root_ / "override" / "deep").string());
  EXPECT_TRUE(fs::is_directory(root_ / "override" / "deep"));

  unsetenv("SIEGELINE_DATA_DIR");
  // The override is used as it stands, while under XDG the program's own subfolder is added.
  setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
  EXPECT_EQ(Storage::DataFolder(), (root_ / "xdg" / "siegeline").string());

  setenv("XDG_DATA_HOME", "relative/ignored", 1);  // XDG says relative values do not count
  setenv("HOME", root_.c_str(), 1);
  EXPECT_EQ(Storage::DataFolder(), (root_ / ".local/share/siegeline").string());
  EXPECT_TRUE(fs::is_directory(root_ / ".local/share/siegeline"));
}

TEST_F(StorageTest, GameFileNamesJoinWithTheDoubledSeparator) {
  setenv("SIEGELINE_DATA_DIR", root_.c_str(), 1);
  // A doubled slash inside a path counts as one, so this names profile0.dat directly in the root
  // folder.
  const std::string path = Storage::DataFolder() + "//profile" + "0" + ".dat";
  EXPECT_FALSE(Storage::Exists(path));
  ASSERT_TRUE(Storage::WriteAll(path, BytesOf("first")));
  EXPECT_TRUE(Storage::Exists(path));
  EXPECT_TRUE(fs::exists(root_ / "profile0.dat"));
  ASSERT_TRUE(Storage::WriteAll(path, BytesOf("second, longer")));
  EXPECT_EQ(Storage::ReadAll(path), BytesOf("second, longer"));
  EXPECT_TRUE(Others(root_, "profile0.dat").empty()) << "a temporary file was left behind";
  // An empty save is still a save.
  ASSERT_TRUE(Storage::WriteAll(path, {}));
  // The result must be an empty vector, not an empty optional, which is how a failed read is
  // reported.
  EXPECT_EQ(Storage::ReadAll(path), std::vector<uint8_t>());
}

TEST_F(StorageTest, ReadingMissingFoldersAndOversizedFilesFailsWithALine) {
  LogCapture log;
  EXPECT_FALSE(Storage::Exists((root_ / "missing.dat").string()));
  EXPECT_FALSE(Storage::Exists(root_.string())) << "a folder is not a file";
  EXPECT_FALSE(Storage::ReadAll((root_ / "missing.dat").string()));
  EXPECT_TRUE(log.Contains("Cannot open " + (root_ / "missing.dat").string()));
  EXPECT_FALSE(Storage::ReadAll(root_.string()));

  const fs::path big = root_ / "big.dat";
  // One byte over the limit, the smallest size that must be refused.
  std::ofstream(big) << std::string(Storage::kMaxFileBytes + 1, 'x');
  log.Clear();
  EXPECT_FALSE(Storage::ReadAll(big.string()));
  EXPECT_TRUE(log.Contains("larger than"));
}

TEST_F(StorageTest, WriteIntoAFolderThatCannotExistFailsCleanly) {
  // A regular file used as a parent folder stops even root, which permission bits would not.
  const fs::path file = root_ / "plain";
  std::ofstream(file) << "x";
  LogCapture log;
  EXPECT_FALSE(Storage::WriteAll((file / "profile0.dat").string(), BytesOf("data")));
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("Could not save"));

  setenv("SIEGELINE_DATA_DIR", (file / "sub").c_str(), 1);
  log.Clear();
  // The returned path is ignored on purpose; only the logged error matters here.
  Storage::DataFolder();
  EXPECT_TRUE(log.Contains("Cannot create the data folder"));
}

// The disk fills up in the middle of a save: the file size limit makes the kernel refuse
// the write part-way, as a full disk would, and works as root and in any CI container.
TEST_F(StorageTest, AFailedWriteKeepsThePreviousSave) {
  const std::string path = root_.string() + "//profile0.dat";
  ASSERT_TRUE(Storage::WriteAll(path, BytesOf("previous save")));

  LogCapture log;
  bool written = false;
  {
    // The limit applies to the whole process, so the block holds it for the write alone. 64 bytes
    // are far fewer than the 1000 written, and the destructor lifts the limit even if the
    // assertion leaves early.
    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.Active());
    written = Storage::WriteAll(path, std::vector<uint8_t>(1000, 'n'));
  }

  EXPECT_FALSE(written);
  EXPECT_TRUE(log.Contains("Could not save " + path));
  EXPECT_TRUE(log.Contains("the previous file is kept"));
  EXPECT_EQ(Storage::ReadAll(path), BytesOf("previous save"));
  EXPECT_TRUE(Others(root_, "profile0.dat").empty()) << "the temporary file was not removed";
}

// The same on a really full file system: a 16 KiB tmpfs. Needs the right to mount.
TEST_F(StorageTest, AFullDiskKeepsThePreviousSave) {
  const fs::path disk = root_ / "disk";
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root with mount rights); the file size limit test covers this";
  const std::string path = disk.string() + "//campaignProfile.dat";
  // Results are kept in variables and asserted after the unmount. A fatal assertion here would
  // return with the file system still mounted inside the folder that TearDown removes.
  const bool wroteOld = Storage::WriteAll(path, BytesOf("old progress"));
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(1024, 'f');
    // Up to 64 KiB is offered to a 16 KiB disk, so the stream fails and ends the loop early.
    // Flushing each block makes the failure show up at once instead of staying in the buffer.
    for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
  }
  LogCapture log;
  const bool wroteNew = Storage::WriteAll(path, std::vector<uint8_t>(8192, 'n'));
  const auto content = Storage::ReadAll(path);
  const auto leftovers = Others(disk, "campaignProfile.dat");
  // The content and the leftover names have been collected by now, because a tmpfs loses its files
  // when it is unmounted.
  umount(disk.c_str());

  ASSERT_TRUE(wroteOld);
  EXPECT_FALSE(wroteNew);
  EXPECT_TRUE(log.Contains("No space left on device")) << (log.Lines().empty() ? "" : log.Lines()[0].text);
  EXPECT_EQ(content, BytesOf("old progress"));
  EXPECT_EQ(leftovers, std::vector<std::string>{"filler"});
}

// A save replaces only a regular file; what else sits at the path is left exactly as it was.
TEST_F(StorageTest, AnythingButARegularFileIsRefusedAndLeftAlone) {
  const fs::path fifo = root_ / "pipe.dat";
  // Opening a FIFO for writing waits for a reader, so a write that simply opened the path would
  // hang here instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = root_ / "folder.dat";
  fs::create_directory(folder);
  const fs::path linkToFifo = root_ / "via-link.dat";
  fs::create_symlink(fifo, linkToFifo);

  // The last fragment leaves out the subject, so it matches whatever name the message puts before
  // it.
  const std::pair<fs::path, const char*> cases[] = {
      {fifo, "it is a FIFO, not a regular file"},
      {folder, "it is a folder, not a regular file"},
      {linkToFifo, " is a FIFO, not a regular file"},
  };
  for (const auto& [path, reason] : cases) {
    LogCapture log;
    EXPECT_FALSE(Storage::WriteAll(path.string(), BytesOf("data"))) << path;
    // A refusal is reported once, with the path, the reason and the outcome all in the same line.
    ASSERT_EQ(log.Lines().size(), 1u) << path;
    EXPECT_NE(log.Lines()[0].text.find("Could not save " + path.string() + ": "), std::string::npos);
    EXPECT_NE(log.Lines()[0].text.find(reason), std::string::npos) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find("nothing was changed"), std::string::npos) << log.Lines()[0].text;
  }
  // symlink_status does not follow links, so a link that had been replaced by a regular file would
  // be noticed.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(linkToFifo)));
  EXPECT_TRUE(fs::is_empty(folder));
  // Just the pipe, the folder and the link made above.
  EXPECT_EQ(Others(root_, "").size(), 3u) << "a temporary file was left behind";

  // Device files can be made only by root; /dev/null is there for everyone.
  struct stat before{}, after{};
  ASSERT_EQ(stat("/dev/null", &before), 0);
  LogCapture log;
  EXPECT_FALSE(Storage::WriteAll("/dev/null", BytesOf("data")));
  EXPECT_TRUE(log.Contains("it is a character device, not a regular file"));
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  // The device number shows that the node is still the same device and not a new one put in its
  // place.
  EXPECT_EQ(after.st_rdev, before.st_rdev);
}

TEST_F(StorageTest, ASymbolicLinkIsWrittenThroughToItsTarget) {
  fs::create_directory(root_ / "real");
  const fs::path real = root_ / "real" / "real.dat";
  std::ofstream(real) << "old";
  // A relative link resolves against the link's folder, not the current one.
  const fs::path link = root_ / "link.dat";
  fs::create_symlink("real/real.dat", link);
  const fs::path chain = root_ / "chain.dat";
  // Two hops: this link is absolute and leads to the relative one, so each link must be resolved
  // in turn.
  fs::create_symlink(link, chain);

  ASSERT_TRUE(Storage::WriteAll(chain.string(), BytesOf("new")));
  // Renaming a new file over the given path would turn the link into a regular file, so the
  // replacement has to happen at the end of the chain.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(chain)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(Storage::ReadAll(real.string()), BytesOf("new"));
  EXPECT_EQ(Others(root_ / "real", "real.dat"), std::vector<std::string>{}) << "the temporary file belongs beside the target";

  // A dangling link names the file to create.
  const fs::path dangling = root_ / "dangling.dat";
  fs::create_symlink("real/created.dat", dangling);
  ASSERT_TRUE(Storage::WriteAll(dangling.string(), BytesOf("fresh")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling)));
  EXPECT_EQ(Storage::ReadAll((root_ / "real" / "created.dat").string()), BytesOf("fresh"));

  // A loop of links has no file at its end.
  fs::create_symlink(root_ / "loop-b", root_ / "loop-a");
  // Each link names the other, so resolving them must stop after a bounded number of steps.
  fs::create_symlink(root_ / "loop-a", root_ / "loop-b");
  LogCapture log;
  EXPECT_FALSE(Storage::WriteAll((root_ / "loop-a").string(), BytesOf("x")));
  EXPECT_TRUE(log.Contains("too many levels of symbolic links"));
}

TEST_F(StorageTest, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
  const fs::path privateFile = root_ / "private.dat";
  std::ofstream(privateFile) << "old";
  ASSERT_EQ(chmod(privateFile.c_str(), 0600), 0);
  const fs::path shared = root_ / "shared.dat";
  std::ofstream(shared) << "old";
  ASSERT_EQ(chmod(shared.c_str(), 0664), 0);

  // Mask 027 takes write from the group and everything from others. A new file asked for as 0666
  // becomes 0640, and 0664 would too if the mask were wrongly applied to a replaced file, which
  // makes the cases distinguishable.
  const mode_t oldMask = umask(027);
  const bool wrotePrivate = Storage::WriteAll(privateFile.string(), BytesOf("new"));
  const bool wroteShared = Storage::WriteAll(shared.string(), BytesOf("new"));
  const bool wroteFresh = Storage::WriteAll((root_ / "fresh.dat").string(), BytesOf("new"));
  // The umask belongs to the process, so it is restored before any assertion can leave the test.
  umask(oldMask);

  ASSERT_TRUE(wrotePrivate && wroteShared && wroteFresh);
  const auto mode = [](const fs::path& p) {
    struct stat info{};
    stat(p.c_str(), &info);
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type bits.
    return info.st_mode & 07777;
  };
  EXPECT_EQ(mode(privateFile), 0600u);
  EXPECT_EQ(mode(shared), 0664u) << "the umask applies to new files only";
  EXPECT_EQ(mode(root_ / "fresh.dat"), 0640u);
  EXPECT_EQ(Storage::ReadAll(privateFile.string()), BytesOf("new"));
}
