#include "game/screen_texts.h"

namespace corvreel {

void PrepareScreenTexts(SessionState&) {}

}  // namespace corvreel
