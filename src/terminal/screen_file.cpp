#include "terminal/screen_file.h"

#include <string>

#include "platform/files.h"

namespace corvreel {
namespace {

constexpr char kEndOfFile = '\x1a';

// Box-drawing bytes of code page 437.
constexpr std::string_view kTopLeft = "\xda", kTopRight = "\xbf";
constexpr std::string_view kBottomLeft = "\xc0", kBottomRight = "\xd9";
constexpr std::string_view kLine = "\xc4", kBar = "\xb3";

constexpr std::string_view kAnsiNotice[] = {
    "    We're Sorry. ANSI Graphics Mode is required to play this Door Game...    ",
    "    If it is possible to change Graphics Modes, Please do, and try again.    ",
    "                         - RETURNING YOU TO THE BBS -                        ",
};

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace

void ShowScreenFile(Door& door, std::string_view name, std::string_view clear) {
  const auto path = FindFile(door.dir, name);
  if (!path) {
    door.LocalLine("No " + std::string(name) + " File in this directory. ");
    return;
  }
  if (clear == "Y") door.ClearBoth();
  door.SendText(door.s.CSI + "1;37;44m");
  door.s.CurrentFile = std::string(name);
  std::string content = ReadWholeFile(*path, door.s.CurrentFile);
  if (const auto end = content.find(kEndOfFile); end != std::string::npos) content.resize(end);

  // A line ends at CR, and an LF right after it is dropped; an LF alone (a file saved on Linux)
  // ends a line too. The console gets the line and CR LF; the caller gets the line, LF CR, and
  // the CR that the line adds itself.
  std::size_t at = 0;
  while (at < content.size()) {
    // A plain scan: find_first_of looks up each byte in its set with a call of its own.
    std::size_t end = at;
    while (end < content.size() && content[end] != '\r' && content[end] != '\n') ++end;
    const std::string_view line(content.data() + at, end - at);
    door.ToConsole(line);
    door.ToConsole("\r\n");
    door.ToCaller(line);
    door.ToCaller(door.s.LfCr + "\r");
    at = end + 1;
    if (end < content.size() && content[end] == '\r' && at < content.size() &&
        content[at] == '\n') {
      ++at;
    }
  }
}

void RequireAnsi(Door& door) {
  if (door.s.Graphics == "GR") return;
  const std::string& lf_cr = door.s.LfCr;
  std::string notice = lf_cr;
  notice += std::string(kTopLeft) + Repeat(kLine, 77) + std::string(kTopRight) + lf_cr;
  for (std::string_view line : kAnsiNotice) {
    notice += std::string(kBar) + std::string(line) + std::string(kBar) + lf_cr;
  }
  notice += std::string(kBottomLeft) + Repeat(kLine, 77) + std::string(kBottomRight);
  notice += door.s.CSI + "0m" + lf_cr + lf_cr;
  door.SendText(notice);
  door.PauseFor(pacing::kAnsiNotice);
  door.EndProgram();
}

}  // namespace corvreel
