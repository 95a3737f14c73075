/*
 * Reads the league's settings text into a LeagueConfig and answers routing and membership
 * questions about it. ParseLeagueConfig takes one keyword and its value per line, skips blank
 * lines and lines starting with '#' or ';', and stops at the first bad line, reporting its number.
 * After the last line it checks the whole: the required lines are present, this board, the hub and
 * every route neighbour are listed as members, and no route loops or overlaps another.
 * ReadLeagueConfig finds and reads the file, and ReadSecret and ReadBoardSecret load this board's
 * private key and check it against the member list.
 */
#include "league/league_config.h"

#include "platform/ascii_case.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "records/sanitise.h"

namespace corvreel::league {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Only the end also drops CR and LF, so lines from a CRLF file lose their CR.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// The first word of `text`, taken off it.
std::string_view TakeWord(std::string_view& text) {
  text = Trim(text);
  std::size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
  // Example: "  21:1/100 ab cd" gives "21:1/100" and leaves "ab cd".
  const std::string_view word = text.substr(0, end);
  text = Trim(text.substr(end));
  return word;
}

// A name from the file, made safe and cut to its length; empty when nothing is left.
std::string SafeName(std::string_view text) {
  std::string name = SanitiseName(text);
  // The cut name is sanitised again, so whatever the cut leaves at its end goes through the same
  // cleaning as the rest.
  if (name.size() > kMaxNameBytes) name = SanitiseName(name.substr(0, kMaxNameBytes));
  return name;
}

std::filesystem::path FromDir(const std::filesystem::path& dir, std::string_view path) {
  const std::filesystem::path given{std::string(path)};
  // Relative paths are taken from the folder the settings came from, not from the working folder.
  return given.is_absolute() ? given : dir / given;
}

// A whole number from 1 to `largest`, nothing otherwise.
std::optional<int> Count(std::string_view text, int largest) {
  // At most nine digits keeps the value below 1,000,000,000, inside an int, before the range test.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > largest) return std::nullopt;
  return value;
}

}  // namespace

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Only ASCII letters change; bytes above 127, as in code page 437 names, stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}

std::string BoardName(std::string_view name) {
  if (name.size() <= kBoardNameWidth) return std::string(name);
  constexpr std::string_view kCut = "...";
  // One character more than fits before "..." is taken, so a blank just after the last character
  // that fits still counts as a word end.
  std::string_view kept = name.substr(0, kBoardNameWidth - kCut.size() + 1);
  const std::size_t blank = kept.rfind(' ');
  // With a width of 10, "Silver Reel Club" keeps "Silver R", cuts at its blank and becomes
  // "Silver..."; when there is no usable blank, the extra character is dropped.
  kept = blank != std::string_view::npos && blank > 0 ? kept.substr(0, blank)
                                                      : kept.substr(0, kept.size() - 1);
  return SanitiseName(kept) + std::string(kCut);
}

bool Route::Covers(const FtnAddress& member) const {
  for (const FtnAddress& one : members) {
    if (one == member) return true;
  }
  for (const auto& [zone, net] : nets) {
    if (member.zone == zone && member.net == net) return true;
  }
  return false;
}

FtnAddress LeagueConfig::RouteTo(const FtnAddress& member) const {
  // The order of these tests decides the route. This board and any route neighbour are reached
  // directly, and after that a covering route wins over the hub.
  if (member == address) return member;
  for (const Route& route : routes) {
    if (route.via == member) return member;
  }
  for (const Route& route : routes) {
    if (route.Covers(member)) return route.via;
  }
  // With no hub, on the hub itself, or for the hub, mail goes straight to the member.
  if (!hub || IsHub() || member == *hub) return member;
  // An empty via_hub list sends every other member's mail through the hub; otherwise only the
  // members listed go through it.
  if (via_hub.empty()) return *hub;
  for (const FtnAddress& through : via_hub) {
    if (through == member) return *hub;
  }
  return member;
}

const Member* LeagueConfig::Find(const FtnAddress& board) const {
  for (const Member& member : members) {
    if (member.address == board) return &member;
  }
  return nullptr;
}

ConfigRead ParseLeagueConfig(std::string_view text, const std::filesystem::path& dir) {
  ConfigRead read;
  if (text.size() > kMaxConfigBytes) {
    read.fault = "longer than " + std::to_string(kMaxConfigBytes) + " bytes";
    return read;
  }
  LeagueConfig config;
  bool has_address = false;
  int line_number = 0;
  // Each failure returns the read with only its fault set, naming the line counted from 1.
  auto fail = [&](const std::string& what) {
    read.fault = "line " + std::to_string(line_number) + ": " + what;
    return read;
  };
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    // Keywords are matched in lower case, so "Member" and "MEMBER" both work; every keyword needs
    // a value after it.
    const std::string keyword = LowerCase(TakeWord(line));
    if (line.empty()) return fail(keyword + " has no value");
    if (keyword == "league") {
      config.league = SafeName(line);
      if (config.league.empty()) return fail("the league's name is empty");
    } else if (keyword == "address") {
      const auto address = ParseAddress(line);
      if (!address) return fail("not an address (zone:net/node or zone:net/node.point)");
      config.address = *address;
      has_address = true;
    } else if (keyword == "outbound") {
      config.outbound = FromDir(dir, line);
    } else if (keyword == "outbound-zone") {
      // A lone zone is checked by making it an address: "21" becomes "21:0/0", and zone 0 or any
      // extra text fails.
      const auto zone = ParseAddress(std::string(line) + ":0/0");
      if (!zone) return fail("not a zone number");
      config.outbound_zone = zone->zone;
    } else if (keyword == "inbound") {
      config.inbound = FromDir(dir, line);
    } else if (keyword == "secret") {
      config.secret = FromDir(dir, line);
    } else if (keyword == "member") {
      Member member;
      const auto address = ParseAddress(TakeWord(line));
      if (!address) return fail("the member's address is not an address");
      const auto key = ArrayFromHex<kKeyBytes>(TakeWord(line));
      if (!key) return fail("the member's public key is not 64 hexadecimal digits");
      member.address = *address;
      member.key = *key;
      // Everything after the key is the name, blanks included.
      member.name = SafeName(line);
      if (member.name.empty()) return fail("the member has no name");
      // A repeated address fails even with a different key or name.
      if (config.Find(member.address)) return fail("this member is listed twice");
      if (config.members.size() == kMaxMembers) {
        return fail("more than " + std::to_string(kMaxMembers) + " members");
      }
      config.members.push_back(std::move(member));
    } else if (keyword == "hub") {
      if (config.hub) return fail("a second hub line");
      config.hub = ParseAddress(TakeWord(line));
      if (!config.hub) return fail("the hub's address is not an address");
      // Every word after the hub's own address names a member reached through the hub.
      while (!line.empty()) {
        const auto member = ParseAddress(TakeWord(line));
        if (!member) return fail("not an address of a member reached through the hub");
        config.via_hub.push_back(*member);
      }
    } else if (keyword == "route") {
      Route route;
      const auto via = ParseAddress(TakeWord(line));
      if (!via) return fail("the route's neighbour is not an address");
      route.via = *via;
      if (line.empty()) return fail("the route names no member it reaches");
      while (!line.empty()) {
        const std::string_view word = TakeWord(line);
        if (word.ends_with("/*")) {
          const auto net = ParseAddress(std::string(word.substr(0, word.size() - 1)) + "0");
          if (!net) return fail("not a net (zone:net/*) reached through the route");
          route.nets.emplace_back(net->zone, net->net);
        } else if (const auto member = ParseAddress(word)) {
          route.members.push_back(*member);
        } else {
          return fail("not an address of a member reached through the route");
        }
      }
      config.routes.push_back(std::move(route));
    } else if (keyword == "busy-stale") {
      // 7 * 24 * 60 is one week, 10080 minutes.
      const auto minutes = Count(line, 7 * 24 * 60);
      if (!minutes) return fail("not a number of minutes (1 to 10080)");
      config.stale_busy_minutes = *minutes;
    } else if (keyword == "mailer-user") {
      // Only the first word is used; anything after it is ignored.
      config.mailer_user = SafeName(TakeWord(line));
    } else {
      return fail("unknown keyword " + SafeName(keyword));
    }
  }
  line_number = 0;
  // Only the first missing line, in this order, is reported.
  const char* missing = config.league.empty()     ? "league"
                        : !has_address            ? "address"
                        : config.outbound.empty() ? "outbound"
                        : config.inbound.empty()  ? "inbound"
                        : config.secret.empty()   ? "secret"
                                                  : nullptr;
  if (missing) {
    read.fault = std::string("no ") + missing + " line";
    return read;
  }
  if (!config.Find(config.address)) {
    read.fault = "this board's address " + AddressText(config.address) + " is not a member";
    return read;
  }
  if (config.hub && !config.Find(*config.hub)) {
    read.fault = "the hub " + AddressText(*config.hub) + " is not a member";
    return read;
  }
  for (const FtnAddress& member : config.via_hub) {
    if (!config.Find(member)) {
      read.fault = "the hub's member " + AddressText(member) + " is not a member";
      return read;
    }
  }
  // Routes that would send a packet round in a loop: through this board itself, back to it, or
  // one member through two neighbours.
  for (const Route& route : config.routes) {
    const std::string via = AddressText(route.via);
    // A route's checks run in order and only the first fault is kept; the loop returns after the
    // route that found one.
    if (!config.Find(route.via)) {
      read.fault = "the route's neighbour " + via + " is not a member";
    } else if (route.via == config.address) {
      read.fault = "a route through this board itself loops";
    } else if (route.Covers(config.address)) {
      read.fault = "the route through " + via + " covers this board: it loops";
    }
    for (const FtnAddress& member : route.members) {
      if (read.fault.empty() && !config.Find(member)) {
        read.fault = "the route's member " + AddressText(member) + " is not a member";
      }
    }
    for (const Member& member : config.members) {
      if (!read.fault.empty()) break;
      for (const Route& other : config.routes) {
        // Two different routes covering the same member fail, unless either route's neighbour is
        // that member itself.
        if (&other != &route && route.Covers(member.address) && other.Covers(member.address) &&
            other.via != member.address && route.via != member.address) {
          read.fault = "the member " + AddressText(member.address) +
                       " is reached through two neighbours: " + via + " and " +
                       AddressText(other.via);
          break;
        }
      }
    }
    if (!read.fault.empty()) return read;
  }
  // Zone 0 cannot be parsed, so 0 here means there was no outbound-zone line, and this board's own
  // zone becomes the default.
  if (config.outbound_zone == 0) config.outbound_zone = config.address.zone;
  read.config = std::move(config);
  return read;
}

std::optional<std::filesystem::path> FindLeagueConfig(const std::filesystem::path& dir) {
  return FindFile(dir, kConfigName);
}

std::optional<ConfigRead> ReadLeagueConfig(const std::filesystem::path& dir) {
  const auto path = FindLeagueConfig(dir);
  if (!path) return std::nullopt;
  std::error_code error;
  // The size is trusted only when file_size reports no error; a failure is left for the read below
  // to report.
  if (std::filesystem::file_size(*path, error) > kMaxConfigBytes && !error) {
    return ConfigRead{std::nullopt, "longer than " + std::to_string(kMaxConfigBytes) + " bytes"};
  }
  try {
    return ParseLeagueConfig(ReadWholeFile(*path, std::string(kConfigName)), dir);
  } catch (const std::exception& failure) {
    return ConfigRead{std::nullopt, std::string("cannot be read: ") + failure.what()};
  }
}

SecretRead ReadSecret(const std::filesystem::path& file) {
  // The limit allows two hex digits per key byte plus two bytes for a line ending.
  const PrivateRead read = ReadPrivateFile(file, kKeyBytes * 2 + 2);
  if (!read.bytes) {
    std::string fault = file.string() + ": " + read.fault;
    // A file that others may read also gets the advice to make a new key.
    if (read.fault.starts_with("others may")) fault += "; make a new key too: it may be known";
    return {std::nullopt, fault};
  }
  const auto seed = ArrayFromHex<kKeyBytes>(Trim(*read.bytes));
  if (!seed) return {std::nullopt, file.string() + ": not a secret key of this game"};
  return {seed, ""};
}

SecretRead ReadBoardSecret(const LeagueConfig& config) {
  SecretRead read = ReadSecret(config.secret);
  // A secret that reads but does not give the public key on this board's member line is reported
  // as a fault.
  if (read.seed && PublicKeyOf(*read.seed) != config.Self().key) {
    return {std::nullopt, config.secret.string() +
                              ": not the key whose public half the member list gives for this "
                              "board"};
  }
  return read;
}

}  // namespace corvreel::league
