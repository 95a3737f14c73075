#include "check/check_report.h"

#include <cstring>
#include <sstream>

#include "platform/files.h"

namespace corvreel::check {

void Report::Line(Verdict verdict, std::string_view text) {
  static constexpr std::string_view kWords[] = {"ok      ", "note    ", "warning ", "FAILED  "};
  out_ << kWords[static_cast<int>(verdict)] << text << '\n';
  if (verdict == Verdict::kFailed) ++failures_;
  if (verdict == Verdict::kWarning) ++warnings_;
}

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

std::string Reason(int error_number) {
  return std::strerror(error_number);
}

std::string StandsThere(const std::filesystem::path& dir, std::string_view name) {
  const std::string what = NotAnOrdinaryFile(dir, name);
  return what.empty() ? std::string() : ": " + what + " stands there, not a file";
}

}  // namespace corvreel::check
