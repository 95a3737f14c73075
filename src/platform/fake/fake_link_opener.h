// A link opener for tests: hands out one fake line, remembers what it was asked for, and can be
// told to refuse or to leave settings unapplied.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/link_opener.h"

namespace corvreel::fake {

class FakeLinkOpener : public LinkOpener {
 public:
  explicit FakeLinkOpener(Link& link) : link_(link) {}

  Link& Open(const LinkRequest& request, std::vector<std::string>& notes) override {
    requests.push_back(request);
    if (refusal) throw *refusal;
    notes.insert(notes.end(), notes_to_give.begin(), notes_to_give.end());
    return link_;
  }

  std::vector<LinkRequest> requests;       // every request, oldest first
  std::optional<Failure> refusal;          // thrown instead of opening when set
  std::vector<std::string> notes_to_give;  // settings the fake platform "could not apply"

 private:
  Link& link_;
};

}  // namespace corvreel::fake
