// The ANSI music dialects: the exact bytes a tune sends in each, the bells and silence that no
// dialect changes, the local speaker that none touches, and the sysop's settings as read.
#include <gtest/gtest.h>

#include <string>

#include "door_fixture.h"
#include "terminal/caller_settings.h"

namespace corvreel {
namespace {

using testing::DoorTest;

struct DialectCase {
  MusicDialect dialect;
  const char* sent;  // what the click tune "MBO3L44F" sends in music mode
};

class MusicDialectTest : public DoorTest, public ::testing::WithParamInterface<DialectCase> {
 protected:
  void SetUp() override { door.caller_settings.music = GetParam().dialect; }
};

INSTANTIATE_TEST_SUITE_P(
    Dialects, MusicDialectTest,
    ::testing::Values(DialectCase{MusicDialect::kClassic, "\x1b[24;1H\x1b[MBO3L44F\x0e\r"},
                      DialectCase{MusicDialect::kBansi, "\x1b[24;1H\x1b[NMBO3L44F\x0e\r"},
                      DialectCase{MusicDialect::kCterm, "\x1b[24;1H\x1b[|MBO3L44F\x0e\r"},
                      DialectCase{MusicDialect::kOff, "\x1b[24;1H\r"},
                      // Not decided (no terminal was asked): the game's own classic music.
                      DialectCase{MusicDialect::kAuto, "\x1b[24;1H\x1b[MBO3L44F\x0e\r"}));

TEST_P(MusicDialectTest, MusicModeSendsTheTuneInTheDialect) {
  door.PlaySound("Y", "MBO3L44F");
  EXPECT_EQ(Caller(), GetParam().sent);
  door.PlaySound("", "MBO3L44F");  // the empty mode before a player is loaded is music too
  EXPECT_EQ(Caller(), std::string(GetParam().sent) + GetParam().sent);
  EXPECT_EQ(machine.console.shown, "");
}

TEST_P(MusicDialectTest, BellsAndSilenceAreTheSameInEveryDialect) {
  state.WinFlashes = 0;
  door.PlaySound("B", "MFO0T180L34A");
  door.PlaySound("N", "MFO0T180L34A");
  EXPECT_EQ(Caller(), "");
  state.WinFlashes = 4;
  door.PlaySound("B", "MFO0T180L34A");
  door.PlaySound("N", "MFO0T180L34A");
  EXPECT_EQ(Caller(), "\x07\x07\x07");
}

TEST_P(MusicDialectTest, LocalVisitPlaysOnTheSpeaker) {
  MakeLocal();
  door.PlaySound("Y", "MBO1T55L64CP64");
  EXPECT_EQ(machine.speaker.tunes, 1);
  EXPECT_EQ(machine.speaker.played.size(), 2u);  // a note and a pause
  EXPECT_EQ(Console(), "");
}

struct SettingsCase {
  const char* charset;  // nullptr: unset
  const char* music;
  CharsetChoice want_charset;
  MusicDialect want_music;
};

TEST(CallerSettings, ReadFromTheEnvironmentsTexts) {
  const SettingsCase cases[] = {
      {nullptr, nullptr, CharsetChoice::kCp437, MusicDialect::kClassic},
      {"cp437", "classic", CharsetChoice::kCp437, MusicDialect::kClassic},
      {"utf8", "bansi", CharsetChoice::kUtf8, MusicDialect::kBansi},
      {"UTF-8", "CTerm", CharsetChoice::kUtf8, MusicDialect::kCterm},
      {"Auto", "off", CharsetChoice::kAuto, MusicDialect::kOff},
      {"auto", "AUTO", CharsetChoice::kAuto, MusicDialect::kAuto},
      // Not a choice: as if unset.
      {"latin1", "loud", CharsetChoice::kCp437, MusicDialect::kClassic},
      {"", "", CharsetChoice::kCp437, MusicDialect::kClassic},
      {"utf8 ", " off", CharsetChoice::kCp437, MusicDialect::kClassic},
  };
  for (const SettingsCase& c : cases) {
    const CallerSettings settings = ReadCallerSettings(c.charset, c.music);
    const std::string where =
        std::string(c.charset ? c.charset : "(unset)") + " / " + (c.music ? c.music : "(unset)");
    EXPECT_EQ(settings.charset, c.want_charset) << where;
    EXPECT_EQ(settings.music, c.want_music) << where;
  }
}

}  // namespace
}  // namespace corvreel
