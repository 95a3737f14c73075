/*
 * Drives OpenChannels against a fake link opener that records each LinkRequest and opens
 * machine.link. It checks how the door state's port name, speed, address and IRQ become a request,
 * a description, and the state's PortBase, CurrentFile and CommPort. A local visit opens nothing.
 * A bad port name or address stops before any request is made. Notes the opener gives back go to
 * the console and the visit goes on. LeadingHexValue, which reads the port address, is checked on
 * its own.
 */
#include "handover/channels.h"

#include <gtest/gtest.h>

#include "door_fixture.h"
#include "handover/config.h"
#include "platform/fake/fake_link_opener.h"

namespace corvreel {
namespace {

using testing::DoorTest;

// The settings text every remote description carries after the port name and the speed 19200; an
// IRQ part, when one is given, follows it.
constexpr std::string_view kOptions = ", N,8,1,CS7000,DS7000,CD7000,DT";

struct ChannelsTest : DoorTest {
  // Every open is kept in requests, and the link it opens is machine.link, which door.io.link is
  // compared against.
  fake::FakeLinkOpener opener{machine.link};
  ChannelsTest() {
    door.io.link = nullptr;  // no line before the channels open
    state.PortSpeed = "19200";
  }
};

TEST_F(ChannelsTest, ALocalVisitOpensOnlyTheConsole) {
  state.CommPort = "LOCAL";
  OpenChannels(door, opener);
  EXPECT_TRUE(opener.requests.empty());
  EXPECT_EQ(door.io.link, nullptr);
  EXPECT_EQ(state.CurrentFile, "CONS:");
  EXPECT_EQ(state.PortBase, 0);
}

TEST_F(ChannelsTest, AStandardPortOpensWithItsOwnAddress) {
  state.CommPort = "COM2";
  OpenChannels(door, opener);
  ASSERT_EQ(opener.requests.size(), 1u);
  const LinkRequest& request = opener.requests[0];
  EXPECT_EQ(request.port, "COM2:");
  EXPECT_EQ(request.speed, 19200);
  EXPECT_EQ(request.base_address, 0);  // the device keeps its own address
  EXPECT_EQ(request.irq, 0);
  EXPECT_EQ(request.description, "COM2:19200" + std::string(kOptions));
  EXPECT_EQ(state.CurrentFile, request.description);
  EXPECT_EQ(state.CommPort, "COM2:");
  // The state records COM2's standard base even though the request leaves the address to the
  // device.
  EXPECT_EQ(state.PortBase, 0x2F8);
  EXPECT_EQ(door.io.link, &machine.link);
}

TEST_F(ChannelsTest, NonStandardAddressIrqAndTrueSpeedGoToTheLine) {
  state.CommPort = "COM1:";
  state.PortAddress = "02E8";
  state.IrqSpec = "5";
  state.PortSpeed = "28800";
  OpenChannels(door, opener);
  ASSERT_EQ(opener.requests.size(), 1u);
  const LinkRequest& request = opener.requests[0];
  EXPECT_EQ(request.base_address, 0x2E8);
  EXPECT_EQ(request.irq, 5);
  EXPECT_EQ(request.speed, 28800);  // the description names 19200, the line runs at 28800
  EXPECT_EQ(request.description, "COM1:19200" + std::string(kOptions) + ",IR5");
  // The IRQ text is rewritten into its settings form, and that same suffix ends the description.
  EXPECT_EQ(state.IrqSpec, ",IR5");
  EXPECT_EQ(state.PortBase, 0x2E8);
}

TEST_F(ChannelsTest, APortAddressOfOtherThanFourCharactersEndsTheProgram) {
  state.CommPort = "COM1:";
  state.PortAddress = "3F8";
  try {
    OpenChannels(door, opener);
    FAIL() << "the program goes on";
  } catch (const ProgramEnd& end) {
    // A wrong address length ends the program with the refused-start status rather than a Failure,
    // after printing the message below.
    EXPECT_EQ(end.status, kStartRefused);
  }
  EXPECT_EQ(Console(),
            "---------------Error in GAME.CFG File--------------------\r\n"
            "Incorrectly specified NON-STANDARD Port Address in .CFG File..\r\n"
            "NON-STANDARD Port must be 4 HEX Digits. i.e. 03F8, 02E8 etc..\r\n"
            "Terminating Program..\r\n");
  EXPECT_TRUE(opener.requests.empty());
}

TEST_F(ChannelsTest, APortNameOfOtherThanFiveCharactersIsCode98) {
  // Too long, empty, and five characters with no closing colon all fail with the same code.
  for (const std::string port : {"COM10:", "", "COM1X"}) {
    state.CommPort = port;
    try {
      OpenChannels(door, opener);
      ADD_FAILURE() << port << " opened";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code, code::kBadPort) << port;
    }
  }
  EXPECT_TRUE(opener.requests.empty());
}

TEST_F(ChannelsTest, AnUnknownFiveCharacterPortTakesOnlyAGivenAddress) {
  // COM5: has no standard base, so without a PortAddress the base stays 0.
  state.CommPort = "COM5:";
  OpenChannels(door, opener);
  EXPECT_EQ(state.PortBase, 0);
  state.CommPort = "COM5:";
  state.PortAddress = "03g8";  // a bad digit ends the number: 03 and 0
  OpenChannels(door, opener);
  // 0x300 is 0x03 in the high byte, read from "03", and 0 in the low byte, read from "g8", whose
  // first character stops the read; back() is the second open's request.
  EXPECT_EQ(state.PortBase, 0x300);
  EXPECT_EQ(opener.requests.back().base_address, 0x300);
}

TEST_F(ChannelsTest, SettingsTheLineCouldNotTakeAreToldAndTheVisitGoesOn) {
  state.CommPort = "COM1:";
  // The fake returns these notes from the open; each is printed on its own line and the link is
  // still attached.
  opener.notes_to_give = {"NON-STANDARD Port settings not applied: no permission."};
  OpenChannels(door, opener);
  EXPECT_EQ(Console(), "NON-STANDARD Port settings not applied: no permission.\r\n");
  EXPECT_EQ(door.io.link, &machine.link);
}

TEST(HexValue, DigitsAreReadUntilTheFirstOtherCharacter) {
  EXPECT_EQ(LeadingHexValue("2E"), 0x2E);
  EXPECT_EQ(LeadingHexValue("ff"), 0xFF);
  EXPECT_EQ(LeadingHexValue("3G"), 3);
  // A string with no leading hex digit reads as 0, not as an error.
  EXPECT_EQ(LeadingHexValue("G8"), 0);
}

}  // namespace
}  // namespace corvreel
