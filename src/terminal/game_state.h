// The one record of a visit: door and channel settings, the visit clock, the caller's player
// values, the game in progress and the screen and sound texts prepared at start-up. Exactly one
// instance exists per run; every part of the game reads and writes its fields directly.
//
// Types follow the game's data model: texts are code page 437 byte strings, money is whole
// dollars in 32-bit integers, and counters, positions, minutes and rolls are single-precision
// values holding whole numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvreel {

struct SessionState {
  // Door and channel (set during start-up, then read-only).
  std::string ConfigFile;     // configuration file name in use
  std::string DropFile;       // drop-file path from the configuration; emptied in local mode
  float MinutesAllowed = 0;   // minutes the caller may stay in this run
  float TurnsPerDay = 0;      // spins a player may make per calendar day
  float ConfigValue4 = 0;     // fourth configuration value; only tested to be non-zero
  std::string IrqSpec;        // serial interrupt line, empty for the port's default
  std::string PortAddress;    // non-standard port base address as 4 hex digits, or empty
  std::string UserName;       // caller's full name, upper case; the player record's key
  std::string CommPort;       // "LOCAL" or a port name such as "COM1:"
  std::string Graphics;       // "GR" when the caller has ANSI graphics
  std::string ConnectSpeed;   // connect speed as text; "CONSL" on the status line locally
  std::string PortSpeed;      // speed to open the serial port with
  float DropMinutes = 0;      // minutes left according to the drop file
  std::int16_t PortBase = 0;  // I/O base address of the serial port
  float SpeedFactor = 0;      // animation pause factor (7 in local mode)
  std::string CurrentFile;    // file or device opened last, for error reports
  std::string CSI = "\x1b[";  // starts every colour and cursor sequence
  std::string LfCr = "\n\r";  // ends a line sent to the caller
  int Door32Type = -1;        // DOOR32.SYS line 1: 0 local, 1 serial, 2 telnet; -1 without it
  long Door32Handle = 0;      // DOOR32.SYS line 2: the descriptor of the caller's line

  // Visit clock, in seconds since local midnight.
  std::int32_t SessionStart = 0;  // time of day at the start of the visit, whole seconds
  float LastKeyTime = 0;          // when the program last began to wait for a key
  float SecondsUsed = 0;          // seconds since SessionStart
  float IdleSeconds = 0;          // seconds since LastKeyTime
  float MinutesLeft = 1;          // whole minutes left; 1 before the watchdog first runs

  // The player and the game.
  float PlayerIndex = 0;         // 1-based slot of the caller in the player table; 0 unloaded
  float IsNewPlayer = 0;         // 1 when the caller was not found in the player file
  std::string Alias;             // name under which the player is known at the casino
  std::int32_t Cash = 1000;      // money on hand at the machines, whole dollars
  std::int32_t BankBalance = 0;  // money left in the bank after the withdrawal
  std::int32_t Bet = 0;          // stake per spin, 0..10000
  std::string SoundMode;         // "Y" music, "B" bell, "N" silent; empty until loaded
  std::string HotSpin;           // "Y": the next spin lands three of a kind
  float MachineNo = 0;           // machine played, 1..8
  float SpinsToday = 0;          // spins made on LastPlayDate
  float SpinsTotal = 0;          // spins made in this month's player file
  float TurnsLeft = 0;           // spins left today
  std::string LastPlayDate;      // date of the last play, "MM-DD-YYYY"
  float WinFlashes = 0;          // celebration rounds of the current win, 0 when none
  float FirstDraw = 0;           // first symbol number drawn in a spin
  float EventRoll = 0;           // latest roll for events and idle reels, 1..10
  float PreviousRoll = 0;        // EventRoll before the latest roll
  // The last key GetKey took, upper case; also why the visit ends ("K" idle, "Q" quit or out
  // of time, set by the watchdog too) and, at the machine, a slow pull (the blank).
  std::string ExitReason;
  std::string MenuEcho;  // echo flag of the menu and the events: "N"

  // Further fields of the start-up, the player file, the events and the error trap.
  float NameColumn = 0;          // column of the caller's name on the first screen
  std::string PlayerFileDate;    // first line of the player file
  bool PlayerLoaded = false;     // set by the first load of the player file
  bool Played = false;           // a play was attempted: from then on a hang-up keeps the record
  std::string MugResult;         // the mugger's outcome line, 40 characters
  int DeviceTimeoutRetries = 0;  // device time-outs retried so far in this run

  // Screen and sound texts, prepared once at start-up.
  std::string MessageRowFrame;
  std::string MachinePanel;
  std::array<std::string, 12> ReelSymbols;
  std::array<std::string, 10> TrayPieces;
  std::string MuggerScreen;
  std::string SweepstakesScreen;
  std::string TipScreen;
  std::string GoodbyeScreen;
  std::string ScoreboardFrame;
  std::string WelcomeTune, MenuTune, ClickTune, MuggerTune, HandleTune, WinTune, FanfareTune;
  std::string ReelStopTune1, ReelStopTune2, ReelStopTune3;
};

}  // namespace corvreel
