// corvreel --check on game directories laid out as a sysop lays them out: a ready one passes and
// is left exactly as it was; each missing, unreadable or unwritable piece is named.
#include "check/game_dir_check.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "check/check_fixture.h"
#include "platform/record_lock.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::CheckTest;
using testing::Config;
using testing::DoorSys;
using testing::ReadFile;
using testing::Snapshot;
using testing::WriteFile;

// The fixture's directory must print each line exactly and in this order: directory, file system,
// configuration, drop file, link, screen files, player file, lock, then "ready". Rewording or
// reordering any check line breaks this test. The path in the heading is canonical, so symlinks in
// the fixture's path are resolved before it is printed.
TEST_F(CheckTest, AReadyDirectoryPassesAndIsLeftExactlyAsItWas) {
  // Taken before the check runs, so the comparison at the end catches any change that Snapshot
  // records, whether a file made, removed or rewritten.
  const auto before = Snapshot(dir);
  // The expected output includes a "note" line, so a note alone leaves the result ready.
  EXPECT_EQ(Check(), kDirectoryReady);
  EXPECT_EQ(output,
            "Corvanta Reels 2.0: checking the game directory " + fs::canonical(dir).string() +
                "\n"
                "ok      game directory: readable and writable\n"
                "ok      file system: not a network share; record locks work\n"
                "ok      configuration CORVREEL.CFG: 60 minutes, 50 spins a day, drop file "
                "DOOR.SYS\n"
                "ok      drop file DOOR.SYS (DOOR.SYS): caller \"JOHN SMITH\", port COM1:, 45 "
                "minutes left, ANSI\n"
                "ok      link: COM1: is the caller on the door's standard input and output "
                "(CORVREEL_COM1 unset), telnet off (the default)\n"
                "note    CORVREEL_CONSOLE unset: your local screen goes nowhere while the caller "
                "has standard I/O\n"
                "ok      screen file FIRST.IMG\n"
                "ok      screen file NEWS.IMG\n"
                "ok      screen file CORVREEL.IMG\n"
                "ok      screen file CORVREEL.INS\n"
                "ok      player file Player.$$$: 2 players, month started 12-01-1994\n"
                "ok      lock Player.LCK: free\n"
                "ready\n");
  // The check reads every piece and must write none of them, not even the lock or the error log.
  EXPECT_EQ(Snapshot(dir), before);
}

// Runs the built program itself, through the shell, rather than calling Check() in this process.
TEST_F(CheckTest, TheBuiltProgramChecksWithoutMakingAnyFile) {
  // No player file and no lock yet: a visit would make both, the check makes neither.
  fs::remove(dir / "Player.$$$");
  // With no lock file, the check must report "none yet" and leave it absent; creating it to test
  // locking would change the snapshot.
  fs::remove(dir / "Player.LCK");
  fs::remove(dir / "Dorerror.dat");
  // Taken after the removals, so it records the directory without the three files; any file the
  // program creates shows up as a difference.
  const auto before = Snapshot(dir);
  // The output goes to a fresh directory outside the game directory, because a redirect target
  // inside it would itself change the snapshot.
  const fs::path out = testing::FreshDir("out") / "check.txt";
  // The command takes no directory argument, so it is run from inside the game directory. The
  // variable prefix sets CORVREEL_COM1 for this one command only, and 2>&1 puts any error text
  // into the printed output for the failure messages.
  const std::string run = "cd '" + dir.string() + "' && CORVREEL_COM1=stdio " +
                          std::string(CORVREEL_BINARY) + " --check >'" + out.string() + "' 2>&1";
  const int status = std::system(run.c_str());
  const std::string printed = ReadFile(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
  EXPECT_NE(printed.find("ok      player file Player.$$$: none yet"), std::string::npos);
  EXPECT_NE(printed.find("ok      lock Player.LCK: none yet"), std::string::npos);
  // Checks that "ready" is the last line and stands on its own line.
  EXPECT_TRUE(printed.ends_with("\nready\n")) << printed;
  EXPECT_EQ(Snapshot(dir), before);
}

// Each case spoils exactly one piece of a fresh copy of the directory and expects exactly one
// FAILED line, so a fault must not spill into the checks that follow it.
TEST_F(CheckTest, EachMissingOrWrongPieceIsNamedAlone) {
  struct Case {
    std::string piece;
    // Takes the fixture so that a case can change the command line or the probe as well as files.
    std::function<void(CheckTest&)> spoil;
    std::string named;  // the start of the one FAILED line
  };
  // The lambdas capture this reference, so they always see the fixture's directory.
  const fs::path& d = dir;
  const Case cases[] = {
      {"no configuration", [&](CheckTest&) { fs::remove(d / "CORVREEL.CFG"); },
       "FAILED  configuration CORVREEL.CFG: not found in the game directory."},
      {"the named configuration missing", [](CheckTest& t) { t.command.tail = "node1.cfg"; },
       "FAILED  configuration node1.cfg: not found"},
      {"five configuration lines",
       [&](CheckTest&) { WriteFile(d / "CORVREEL.CFG", "DOOR.SYS\n60\n50\n1\n\n"); },
       "FAILED  configuration CORVREEL.CFG: it has 5 lines and needs six"},
      {"an IRQ of 16",
       [&](CheckTest&) { WriteFile(d / "CORVREEL.CFG", Config().Irq("16").Text()); },
       "FAILED  configuration CORVREEL.CFG: line 5, the IRQ, is \"16\": give 2 to 15"},
      {"no spins a day",
       [&](CheckTest&) { WriteFile(d / "CORVREEL.CFG", Config().Turns("0").Text()); },
       "FAILED  configuration CORVREEL.CFG: line 3, the spins a day, is 0 or not a number."},
      {"no drop file", [&](CheckTest&) { fs::remove(d / "DOOR.SYS"); },
       "FAILED  drop file DOOR.SYS: not found."},
      {"--dropfile naming a missing file", [](CheckTest& t) { t.command.drop_file = "n2.SYS"; },
       "FAILED  drop file n2.SYS: not found."},
      {"a drop file cut short",
       [&](CheckTest&) { WriteFile(d / "DOOR.SYS", "COM1\n38400\n8\n1\n38400\n"); },
       "FAILED  drop file DOOR.SYS (DOOR.SYS): DOOR.SYS has fewer than 20 lines"},
      {"a drop file no reader takes",
       [&](CheckTest&) { WriteFile(d / "CORVREEL.CFG", Config().DropFile("CALLER.TXT").Text()); },
       "FAILED  drop file CALLER.TXT: the name ends in neither SYS"},
      {"no FIRST.IMG", [&](CheckTest&) { fs::remove(d / "FIRST.IMG"); },
       "FAILED  screen file FIRST.IMG: missing, so the door stops at once"},
      {"no CORVREEL.IMG", [&](CheckTest&) { fs::remove(d / "CORVREEL.IMG"); },
       "FAILED  screen file CORVREEL.IMG: missing, so callers would see no machine."},
      {"no CORVREEL.INS", [&](CheckTest&) { fs::remove(d / "CORVREEL.INS"); },
       "FAILED  screen file CORVREEL.INS: missing"},
      {"an empty CORVREEL.INS", [&](CheckTest&) { WriteFile(d / "CORVREEL.INS", ""); },
       "FAILED  screen file CORVREEL.INS: empty, so callers asking for the instructions would "
       "see none."},
      {"an empty FIRST.IMG", [&](CheckTest&) { WriteFile(d / "FIRST.IMG", ""); },
       "FAILED  screen file FIRST.IMG: empty, so callers see a blank first screen."},
      {"a CORVREEL.IMG of line ends, then its end",
       [&](CheckTest&) { WriteFile(d / "CORVREEL.IMG", "\r\n  \r\n\x1a\x1b[2Jmachine"); },
       "FAILED  screen file CORVREEL.IMG: empty, so callers would see no machine."},
      {"a player file of prose",
       [&](CheckTest&) {
         // Eight comma-separated fields, so the failure comes from the first field not being an
         // MM-DD-YYYY date, not from a wrong field count.
         WriteFile(d / "Player.$$$", "Dear sysop,the reels,are,fine,today,and,always,yes\r\n");
       },
       "FAILED  player file Player.$$$: not a player file, its first field \"Dear sysop\" is not "
       "the month's date (MM-DD-YYYY)"},
      {"a player file of binary bytes",
       [&](CheckTest&) {
         // The length is given explicitly because the bytes contain NULs; built from the literal
         // alone, the string would stop at the first one, after 8 bytes instead of 16.
         WriteFile(d / "Player.$$$", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
       },
       "FAILED  player file Player.$$$: not a player file, its first field"},
      {"a record without the date of its last visit",
       [&](CheckTest&) {
         // Record 1 is valid, so the check must parse past it; records count from 1, so the second
         // record's date "yesterday" is reported as record 2 by its name.
         WriteFile(d / "Player.$$$",
                   "12-01-1994\r\nJOHN SMITH,SMITTY, 400, 35, 12,12-09-1994,N\r\n"
                   "JANE DOE,LUCKY JANE, 25300, 212, 15,yesterday,Y\r\n");
       },
       "FAILED  player file Player.$$$: not a player file, record 2 (\"JANE DOE\") has no date "
       "of its last visit"},
      {"a player file cut short",
       [&](CheckTest&) { WriteFile(d / "Player.$$$", "12-01-1994\r\nJOHN SMITH,SMITTY, 400"); },
       "FAILED  player file Player.$$$: "},
      {"a port beyond COM4 with two digits",
       [&](CheckTest&) {
         WriteFile(d / "DOOR.SYS", DoorSys("COM10", "38400", "John Smith", "45", "GR"));
       },
       "FAILED  link: the drop file's port \"COM10:\" is not COM1 to COM4: a visit ends with "
       "error 98"},
      {"an empty port line",
       [&](CheckTest&) {
         WriteFile(d / "DOOR.SYS", DoorSys("", "38400", "John Smith", "45", "GR"));
       },
       "FAILED  link: the drop file's port line is empty: a visit ends with error 98"},
      {"COM5",
       [&](CheckTest&) {
         WriteFile(d / "DOOR.SYS", DoorSys("COM5", "38400", "John Smith", "45", "GR"));
       },
       "FAILED  link: the drop file's port \"COM5:\" is not COM1 to COM4: a visit ends with "
       "error 64 \"BAD FILE NAME\""},
      {"a port device that is not there",
       [](CheckTest& t) {
         // The probe's device map decides where COM1: points, and its variables stand in for the
         // environment. Both are set so that the message shows the variable and its value.
         t.probe.devices["COM1:"] = "/dev/ttyNONE9";
         t.probe.variables["CORVREEL_COM1"] = "/dev/ttyNONE9";
       },
       "FAILED  link: COM1: is /dev/ttyNONE9 (CORVREEL_COM1=/dev/ttyNONE9), which does not "
       "exist."},
      {"a port set to a plain file",
       [&](CheckTest& t) { t.probe.devices["COM1:"] = (d / "NEWS.IMG").string(); },
       "FAILED  link: COM1: is " + (dir / "NEWS.IMG").string() +
           " (CORVREEL_COM1 unset), which is not a serial device."},
      {"a port address of three digits",
       [&](CheckTest&) { WriteFile(d / "CORVREEL.CFG", Config().Address("3F8").Text()); },
       "FAILED  link: configuration line 6, the port address, is \"3F8\""},
      {"a byte-order mark before line 1",
       [&](CheckTest&) { WriteFile(d / "CORVREEL.CFG", "\xEF\xBB\xBF" + Config().Text()); },
       "FAILED  configuration CORVREEL.CFG: line 1 begins with a byte-order mark (the bytes EF "
       "BB BF, which some editors write first and do not show)"},
      // A folder where a file belongs is named as a folder, never as a file not there.
      {"the configuration a folder",
       [&](CheckTest&) {
         // The file is removed and a lower-case folder made in its place, yet the message names
         // CORVREEL.CFG as a directory; the check finds the name regardless of case.
         fs::remove(d / "CORVREEL.CFG");
         fs::create_directory(d / "corvreel.cfg");
       },
       "FAILED  configuration CORVREEL.CFG: a directory stands there, not a file. Copy the "
       "sample"},
      {"the drop file a folder",
       [&](CheckTest&) {
         fs::remove(d / "DOOR.SYS");
         // Here the folder has the exact name, so the drop-file check must reject a directory even
         // when the name matches exactly.
         fs::create_directory(d / "DOOR.SYS");
       },
       "FAILED  drop file DOOR.SYS: a directory stands there, not a file, so a visit ends with "
       "error 64."},
      {"FIRST.IMG a folder",
       [&](CheckTest&) {
         fs::remove(d / "FIRST.IMG");
         // FIRST.IMG is required, so a folder in its place must fail; the message says the door
         // would stop at once.
         fs::create_directory(d / "FIRST.IMG");
       },
       "FAILED  screen file FIRST.IMG: a directory stands there, not a file, so the door stops "
       "at once"},
      {"the player file a folder",
       [&](CheckTest&) {
         fs::remove(d / "Player.$$$");
         // A folder in place of the player file must be named as a folder, never reported as "none
         // yet" the way a missing player file is.
         fs::create_directory(d / "Player.$$$");
       },
       "FAILED  player file Player.$$$: a directory stands there, not a file, so every visit "
       "would end with error 64."},
      {"the lock a folder",
       [&](CheckTest&) {
         fs::remove(d / "Player.LCK");
         // The lower-case name again tests the lookup that ignores case, this time for the lock.
         fs::create_directory(d / "player.lck");
       },
       "FAILED  lock Player.LCK: a directory stands there, not a file, so every visit would end "
       "with error 64."},
      {"a DOOR32.SYS cut short",
       [&](CheckTest&) {
         // The configuration selects a DOOR32.SYS reader for the lower-case file, and the message
         // gives the file's name as written with its kind in upper case.
         WriteFile(d / "CORVREEL.CFG", Config().DropFile("door32.sys").Text());
         // Six lines against the 11 the message says DOOR32.SYS needs.
         WriteFile(d / "door32.sys", "0\r\n0\r\n38400\r\nBBS\r\n1\r\nJohn Smith\r\n");
       },
       "FAILED  drop file door32.sys (DOOR32.SYS): door32.sys has fewer than 11 lines"},
  };
  // One untouched copy is made before any case runs, because every spoil changes the directory.
  const fs::path pristine = testing::FreshDir("pristine");
  fs::copy(dir, pristine, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const Case& c : cases) {
    // Restoring the whole directory before each case keeps earlier spoils from adding extra FAILED
    // lines.
    fs::remove_all(dir);
    fs::copy(pristine, dir, fs::copy_options::recursive);
    // Reset because some spoils change the command line or the probe rather than files.
    command = {};
    probe = testing::FakeProbe();
    c.spoil(*this);
    // Taken after the spoil, so even a failing check must leave the spoiled directory as it was.
    const auto before = Snapshot(dir);
    EXPECT_EQ(Check(), kDirectoryNotReady) << c.piece;
    const std::vector<std::string> failed = Lines("FAILED");
    ASSERT_EQ(failed.size(), 1u) << c.piece << "\n" << output;
    EXPECT_TRUE(failed[0].starts_with(c.named)) << c.piece << "\n" << failed[0];
    // The summary counts the failures, so a second failure would change this line as well.
    EXPECT_TRUE(output.ends_with("not ready: 1 check failed\n")) << c.piece;
    EXPECT_EQ(Snapshot(dir), before) << c.piece;
  }
}

// A separate process holds the lock, as another node would. Pipe "ready" reports whether the child
// took it, and pipe "release" keeps the child alive until the parent closes its write end.
TEST_F(CheckTest, TheLockHeldByAnotherProcessIsNamed) {
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t node = fork();
  if (node == 0) {
    close(release[1]);
    auto lock = RecordLock::TryExclusive(dir / "Player.LCK", "Player.LCK");
    // Sends 'x' rather than nothing when the lock fails, so the parent's check at 352 fails
    // instead of the test hanging.
    char byte = lock ? 'L' : 'x';
    (void)!write(ready[1], &byte, 1);
    (void)!read(release[0], &byte, 1);  // holds the lock until told to end
    // _exit leaves the child without running the test framework's exit handlers.
    _exit(0);
  }
  char byte = 0;
  // Blocks until the child has tried the lock, so the check never runs before the lock is held.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'L');
  EXPECT_EQ(Check(), kDirectoryNotReady);
  EXPECT_EQ(Lines("FAILED"),
            std::vector<std::string>{
                "FAILED  lock Player.LCK: held by another program right now. A node holds it only "
                "for the milliseconds of a save: if it stays held, a node has hung (lslocks shows "
                "which); end that program."});
  // End-of-file on "release" lets the child exit, and its lock goes with it.
  close(release[1]);  // the other node ends, and its lock goes with it
  // Waiting for the child ensures the lock is gone before the second check; without this, the
  // check could still see it held.
  waitpid(node, nullptr, 0);
  EXPECT_EQ(Check(), kDirectoryReady);
  for (int fd : {ready[0], ready[1], release[0]}) close(fd);
}

// A local visit reads no drop file, so removing DOOR.SYS must not fail the check.
TEST_F(CheckTest, ALocalVisitNeedsNoDropFile) {
  fs::remove(dir / "DOOR.SYS");
  // The switch is given in lower case while the output shows "/L", so it is matched regardless of
  // case.
  command.tail = "/l";
  EXPECT_EQ(Check(), kDirectoryReady);
  EXPECT_NE(output.find("ok      caller: a local visit (/L): you type the caller's name; no drop "
                        "file is read\n"),
            std::string::npos);
  // No line mentions the link at all: the link check is skipped entirely for a local visit.
  EXPECT_EQ(output.find("link"), std::string::npos);
}

// The news is optional: an empty one is worth a word, not a failure.
TEST_F(CheckTest, AnEmptyNewsScreenIsWarnedOf) {
  // An empty NEWS.IMG still gives kDirectoryReady; only a warning line names it.
  WriteFile(dir / "NEWS.IMG", "");
  EXPECT_EQ(Check(), kDirectoryReady);
  EXPECT_EQ(Lines("warning"),
            (std::vector<std::string>{
                "warning screen file NEWS.IMG: empty, so callers see a blank news screen. Copy "
                "it from the installed files (corvreel-setup DIR lays out a ready directory), or "
                "remove it to skip the news."}));
}

// An NFS mount of the game directory as mountinfo lists it, with the given super-block options.
FileSystemInfo Share(FileSystemKind kind, const std::string& options) {
  // The fields before " - " are the mount's ids, device, root, mount point (/srv/bbs), mount
  // options and a tag; after it come the type, the source (files:/export/bbs) and the super-block
  // options, which `options` supplies. The messages show the source and mount point.
  FileSystemInfo info;
  info.kind = kind;
  info.mount = ParseMountInfoLine(
      "91 29 0:52 / /srv/bbs rw,relatime shared:48 - nfs "
      "files:/export/bbs " +
      options);
  return info;
}

// Each case only replaces the probe's file system, and every case is still ready: a share with
// locks kept local is a warning, never a failure.
TEST_F(CheckTest, ANetworkShareIsNamedAndLocksKeptLocalAreWarnedOf) {
  struct {
    FileSystemInfo file_system;
    std::string line;
  } cases[] = {
      {Share(FileSystemKind::kNfs, "rw,vers=3,hard,nolock,proto=tcp,local_lock=all,addr=10.0.0.5"),
       "warning file system: an NFS share (files:/export/bbs on /srv/bbs) mounted with nolock, "
       "local_lock=all: record locks stay on this machine, so nodes on other machines overwrite "
       "each other's records without a sign."},
      {Share(FileSystemKind::kNfs, "rw,vers=3,hard,proto=tcp,local_lock=posix,addr=10.0.0.5"),
       "warning file system: an NFS share (files:/export/bbs on /srv/bbs) mounted with "
       "local_lock=posix: record locks stay"},
      {Share(FileSystemKind::kNfs, "rw,vers=4.2,hard,proto=tcp,local_lock=none,addr=10.0.0.5"),
       "ok      file system: an NFS share (files:/export/bbs on /srv/bbs): record locks go to "
       "the server's lock service"},
      {Share(FileSystemKind::kNfs, "rw,vers=3,hard,proto=tcp,local_lock=flock,addr=10.0.0.5"),
       "ok      file system: an NFS share (files:/export/bbs on /srv/bbs): record locks go to "
       "the server's lock service"},
      {Share(FileSystemKind::kCifs, "rw,vers=3.1.1,nobrl,addr=10.0.0.5"),
       "warning file system: a CIFS/SMB share (files:/export/bbs on /srv/bbs) mounted with "
       "nobrl: record locks stay"},
      {FileSystemInfo{0, FileSystemKind::kNfs, std::nullopt},
       "warning file system: an NFS share, its mount options not found."},
  };
  // The directory and other probe settings stay the same across cases, so only the file-system
  // line changes between them.
  for (const auto& c : cases) {
    probe.file_system = c.file_system;
    EXPECT_EQ(Check(), kDirectoryReady) << c.line;
    // The match begins after a newline, so the expected text must start its own line, not sit
    // inside another one.
    EXPECT_NE(output.find("\n" + c.line), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace corvreel
