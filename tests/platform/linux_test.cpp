/*
 * Tests the Linux platform pieces one at a time. They cover turning terminal escape sequences into
 * PC key codes, code page 437 text into UTF-8, putting a terminal into raw mode and restoring it,
 * dropping a keyboard whose terminal hung up, choosing UTF-8 for the console from the environment,
 * case-blind file lookup, and turning a file-size limit into a Failure. Most tests use a
 * pseudo-terminal pair from openpty as a real terminal. The file-size test forks so that the limit
 * and the signal handlers touch only a child process.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door_fixture.h"
#include "platform/atomic_file.h"
#include "platform/cp437.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {
namespace {

// A function key comes out as two bytes, a zero byte and then a scan-code byte. That is why the
// expected strings are built with an explicit length of 2 or 4, since a plain literal would stop
// at the zero.
TEST(TerminalKeys, FunctionKeysBecomeByteZeroAndScanCode) {
  struct {
    std::string bytes;
    std::string keys;
  } cases[] = {
      {"\x1bOQ", std::string("\0<", 2)},        // F2, xterm
      {"\x1b[12~", std::string("\0<", 2)},      // F2, vt220
      {"\x1b[[B", std::string("\0<", 2)},       // F2, Linux console
      {"\x1bOR", std::string("\0=", 2)},        // F3
      {"a\x1b[13~b", std::string("a\0=b", 4)},  // among other keys
      {"\x7f", "\b"},                           // backspace key
      {"\x1b", "\x1b"},                         // Escape alone
      {"\x1b[99~x", "x"},                       // unknown sequences are dropped
  };
  for (const auto& c : cases) {
    std::string pending;
    EXPECT_EQ(TranslateTerminalKeys(pending, c.bytes), c.keys);
    // Every input here ends on a complete sequence or a plain byte, so nothing may stay held back.
    // A lone Escape is passed through rather than kept as the start of a sequence.
    EXPECT_EQ(pending, "");
  }
}

// The half-read sequence is kept in the caller's `pending` string. The first call returns nothing
// and keeps the fragment. The second call completes it into the same two-byte F2 key as the vt220
// case above.
TEST(TerminalKeys, ASequenceSplitAcrossReadsIsJoined) {
  std::string pending;
  EXPECT_EQ(TranslateTerminalKeys(pending, "\x1b[1"), "");
  EXPECT_EQ(TranslateTerminalKeys(pending, "2~"), std::string("\0<", 2));
}

// Glyph bytes become UTF-8 characters, while an ANSI colour sequence, CR, LF and bell pass through
// unchanged, so colour codes survive the conversion.
TEST(Cp437, BoxDrawingBlocksShadesHeartAndNoteBecomeUtf8) {
  EXPECT_EQ(Cp437ToUtf8("\xc9\xcd\xbb\xdb\xb0\xb2\x03\x0e"), "╔═╗█░▓♥♫");
  EXPECT_EQ(Cp437ToUtf8("\x1b[1;31m\r\n\x07"), "\x1b[1;31m\r\n\x07");
  EXPECT_EQ(Cp437ToUtf8("\xea\xfe\xf0"), "Ω■≡");
}

TEST(RawMode, PutsATerminalInRawModeAndGivesItBack) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  // A fresh slave starts in canonical mode, so the change RawMode makes can be seen.
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    RawMode raw(slave);
    ASSERT_TRUE(raw.active());
    termios during{};
    tcgetattr(slave, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(during.c_oflag & OPOST);
    EXPECT_FALSE(during.c_iflag & ICRNL);
  }
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  close(master);
  close(slave);
}

TEST(LinuxKeyboard, ATerminalThatGoesAwayIsNoLongerWatched) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  LinuxClock clock;
  LinuxKeyboard keyboard(slave);
  LinuxWaiter waiter(clock, slave);
  // Closing the master makes the slave report a hang-up to both objects, which share the same
  // descriptor.
  close(master);
  // Neither reads nor waits on a dead terminal, which would wake every wait at once.
  waiter.WaitForInput(clock.Monotonic() + 5.0, Watch::kKeyboard);
  EXPECT_EQ(keyboard.ReadKeys(), "");
  // -1 is how both the keyboard and the waiter show that they stopped watching. The test still
  // closes the slave itself.
  EXPECT_EQ(keyboard.fd(), -1);
  EXPECT_EQ(waiter.keyboard_fd(), -1);
  close(slave);
}

// The CORVREEL_CONSOLE_CHARSET setting decides first. Otherwise the first non-empty of LC_ALL,
// LC_CTYPE and LANG decides. For example, LC_ALL "C" beats LANG "C.UTF-8" and gives false.
TEST(Console, UsesUtf8WhenTheSettingOrTheLocalesNameSaysSo) {
  struct Case {
    const char* setting;  // CORVREEL_CONSOLE_CHARSET
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, nullptr, "en_GB.utf8@euro", true},
      {nullptr, nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {nullptr, nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, nullptr, nullptr, false},
      {nullptr, "C", nullptr, "C.UTF-8", false},      // LC_ALL first,
      {nullptr, "", "fr_FR.UTF-8", "C", true},        // then LC_CTYPE (an empty one is unset),
      {nullptr, nullptr, "C", "C.UTF-8", false},      // then LANG
      {"cp437", nullptr, nullptr, "C.UTF-8", false},  // the setting over the locale
      {"utf8", nullptr, nullptr, "C", true},
  };
  const auto set = [](const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  // Saves the four variables, nullopt for an unset one, so the last loop can put the environment
  // back. Without this, later tests would see the final case's values.
  std::vector<std::pair<const char*, std::optional<std::string>>> before;
  for (const char* name : {"CORVREEL_CONSOLE_CHARSET", "LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    before.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const Case& c : cases) {
    set("CORVREEL_CONSOLE_CHARSET", c.setting);
    set("LC_ALL", c.lc_all);
    set("LC_CTYPE", c.lc_ctype);
    set("LANG", c.lang);
    // The cases have no names, so the message lists the four inputs, with "-" for an unset one.
    EXPECT_EQ(ConsoleWantsUtf8(), c.utf8)
        << (c.setting ? c.setting : "-") << " " << (c.lc_all ? c.lc_all : "-") << " "
        << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
  for (const auto& [name, value] : before) set(name, value ? value->c_str() : nullptr);
}

TEST(Files, FindFileIgnoresLetterCaseAndPrefersAnExactName) {
  const auto dir = testing::FreshDir("findfile");
  // Starts from an empty directory whatever FreshDir left there, then makes the subdirectory.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "sub");
  testing::WriteFile(dir / "first.img", "x");
  testing::WriteFile(dir / "sub" / "Door.Sys", "x");
  // Letter case is ignored in each path component, so "sub/DOOR.SYS" finds "sub/Door.Sys". A
  // missing name or a directory gives an empty result.
  EXPECT_EQ(FindFile(dir, "FIRST.IMG"), dir / "first.img");
  EXPECT_EQ(FindFile(dir, "sub/DOOR.SYS"), dir / "sub" / "Door.Sys");
  EXPECT_FALSE(FindFile(dir, "NEWS.IMG"));
  EXPECT_FALSE(FindFile(dir, "sub"));  // ordinary files only
}

TEST(Signals, AFileSizeLimitIsTheFileTooLargeFailureNotADeath) {
  // ulimit -f: the write past the limit must fail as the file-size limit (not a full disk), with
  // the old file whole and no temporary left, instead of the kernel's SIGXFSZ killing the door
  // mid-write; for a file replaced at once and for one prepared beside its place alike.
  const auto dir = std::filesystem::temp_directory_path() / "corvreel-file-size-limit";
  // Both ways of writing run, each in a fresh child over a fresh copy of the old file.
  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared, then installed" : "replaced at once");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    testing::WriteFile(dir / "Player.$$$", "OLD\r\n");
    // Forked so that the limit and the handlers apply only to the child. The parent judges by the
    // exit status alone.
    const pid_t child = fork();
    if (child == 0) {
      InstallSignalHandlers();
      // A 100-byte limit under a 300-byte write makes the write cross it, while the old 5-byte
      // file stays under it.
      const rlimit limit{100, 100};
      setrlimit(RLIMIT_FSIZE, &limit);
      try {
        if (prepared) {
          PreparedFile file(dir / "Player.$$$", std::string(300, 'x'), "Player.$$$");
          file.Install();
          file.FlushFolder();
        } else {
          WriteFileAtomically(dir / "Player.$$$", std::string(300, 'x'), "Player.$$$");
        }
      } catch (const Failure& failure) {
        // The exit status carries the Failure's code to the parent. _exit skips the child's copy
        // of the test framework's teardown.
        _exit(failure.code);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // If the child did not exit normally, a signal such as SIGXFSZ killed it mid-write.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), code::kFileTooLarge);  // not a full disk
    EXPECT_EQ(testing::ReadFile(dir / "Player.$$$"), "OLD\r\n");
    // Exactly one entry means the old file is there and no temporary was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  }
}

}  // namespace
}  // namespace corvreel::linux_platform
