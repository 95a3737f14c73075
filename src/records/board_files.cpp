/*
 * Writes the month's boards into the game directory from a ranked player table. This month's
 * screen and text files are both replaced atomically; last month's screen board is written, or
 * removed when there is nothing to show.
 */
#include "records/board_files.h"

#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "records/game_files.h"
#include "records/scoreboard.h"

namespace corvreel {
namespace {

// The frame prepared at start-up; drawn anew where none was (the board's own texts are fixed).
std::string Frame(const SessionState& s) {
  return s.ScoreboardFrame.empty() ? ScoreboardFrameText() : s.ScoreboardFrame;
}

}  // namespace

void WriteBoards(Door& door, const PlayerTable& ranked) {
  SessionState& s = door.s;
  const std::vector<BoardRow> rows = TopTen(ranked);
  // CurrentFile names the file in any failure thrown while writing, so it is set before each
  // write.
  s.CurrentFile = "bltg.";
  WriteFileAtomically(GamePath(door, files::kBoard), BoardScreenFile(Frame(s), ranked, rows),
                      s.CurrentFile);
  s.CurrentFile = "blt.";
  WriteFileAtomically(GamePath(door, files::kBoardText), BoardTextFile(ranked, rows),
                      s.CurrentFile);
}

void WriteLastMonthBoard(Door& door, const PlayerTable& ranked) {
  SessionState& s = door.s;
  s.CurrentFile = "bltg.lmo";
  const std::vector<BoardRow> rows = TopTen(ranked);
  // An empty top ten removes a stale BLTG.LMO rather than writing an empty board. A file already
  // gone when removed counts as done; other removal errors throw.
  if (rows.empty()) {
    if (const auto stale = FindFile(door.dir, files::kLastMonthBoard)) {
      const std::error_code failed = RemoveDurably(*stale);
      if (failed && failed != std::errc::no_such_file_or_directory) {
        ThrowErrno(failed.value(), s.CurrentFile);
      }
    }
    return;
  }
  WriteFileAtomically(GamePath(door, files::kLastMonthBoard),
                      BoardScreenFile(Frame(s), ranked, rows), s.CurrentFile);
}

}  // namespace corvreel
